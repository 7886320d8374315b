/*
 * Builds and sends the two key-exchange messages. Both Make functions encrypt a key and pass the
 * result through the same length prefix, and both Send functions finish building before they
 * write, so a failed encryption puts nothing on the wire.
 */
#include "net/transport/AesKeyIV.h"

#include <openssl/rand.h>

#include "net/transport/AesEncryptor.h"
#include "net/transport/NetHelper.h"
#include "net/transport/Rsa.h"

namespace Net::Tcp::Common {
namespace {

// The prefix counts the block alone and follows NetHelper's current byte order: a 128-byte cipher
// text becomes 132 bytes.
Bytes WithLength(const Bytes& block) {
  Bytes out = Helper::NetHelper::ToBytes(static_cast<int32_t>(block.size()));
  out.insert(out.end(), block.begin(), block.end());
  return out;
}

void WriteMessage(const std::shared_ptr<AsyncSocket>& sock, const Bytes& message) {
  // The write blocks, so the buffer can point into the message without a copy.
  sock->Write({asio::buffer(message)});
}

}  // namespace

Bytes AesKeyIV::GenKeyIV() {
  Bytes key(kKeySize);
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) throw TransportError("RAND_bytes failed");
  return key;
}

bool AesKeyIV::Check(const Bytes* bytes) { return bytes && bytes->size() == kKeySize; }

Bytes AesKeyIV::MakeAesKeyIVRsa(const std::string& rsaPub, const Bytes& kiv) {
  Bytes cipher;
  if (!Crypto::Rsa::Encrypt(rsaPub, kiv, cipher)) throw TransportError("Rsa Encrypt error");
  return WithLength(cipher);
}

Bytes AesKeyIV::MakeAesKeyIVAes(const Bytes& aesKIV, const Bytes& kiv) {
  // The same 16 bytes serve as key and initial counter, so the receiving side must build its
  // decryptor in the same way.
  Crypto::AesEncryptor encryptor(aesKIV, aesKIV);
  return WithLength(encryptor.Encrypt(kiv));
}

void AesKeyIV::SendAesKeyIVRsa(const std::shared_ptr<AsyncSocket>& sock, const std::string& rsaPub, const Bytes& kiv) {
  if (!sock || !sock->IsConnected()) return;
  Bytes message;
  try {
    message = MakeAesKeyIVRsa(rsaPub, kiv);
  } catch (const TransportError&) {
    sock->Close();
    throw;
  }
  WriteMessage(sock, message);
}

void AesKeyIV::SendAesKeyIVAes(const std::shared_ptr<AsyncSocket>& sock, const Bytes& aesKIV, const Bytes& kiv) {
  if (!sock || !sock->IsConnected()) return;
  WriteMessage(sock, MakeAesKeyIVAes(aesKIV, kiv));
}

}  // namespace Net::Tcp::Common
