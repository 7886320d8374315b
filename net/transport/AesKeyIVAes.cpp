/*
 * Recovers the session key from the one block the client waits for and passes socket and key to
 * the connected callback. OnBlock either succeeds or goes through IOCPClose, and both paths take
 * the socket out of the reader before they call out, so the callback's receiver decides what
 * happens to it.
 */
#include "net/transport/AesKeyIVAes.h"

#include <string>

#include "engine/runtime/Log.h"
#include "net/transport/AesEncryptor.h"
#include "net/transport/AesKeyIV.h"

namespace Net::Tcp::Common {

AesKeyIVAes::AesKeyIVAes(std::shared_ptr<AsyncSocket> sock, ConnectedFunc conn, CloseFunc close, const Bytes& kiv)
    : KeyExchangeReader(std::move(sock)), m_KeyIV(kiv), m_HandleConnected(std::move(conn)),
      m_HandleClose(std::move(close)) {}

std::shared_ptr<AesKeyIVAes> AesKeyIVAes::Start(std::shared_ptr<AsyncSocket> sock, ConnectedFunc conn, CloseFunc close,
                                                const Bytes& kiv) {
  auto reader = std::make_shared<AesKeyIVAes>(std::move(sock), std::move(conn), std::move(close), kiv);
  IOCPConn::Start(reader);
  return reader;
}

std::optional<Bytes> AesKeyIVAes::ReadSessionKey(const Bytes& block, const Bytes& kiv) {
  Crypto::AesDecryptor decryptor(kiv, kiv);
  // Counter mode keeps the length, so the check below fails exactly when the block itself is not
  // 16 bytes.
  Bytes key = decryptor.Decrypt(block, 0, -1);
  if (!AesKeyIV::Check(&key)) {
    engine::Log::Error("Aes Key IV len error " + std::to_string(key.size()));
    return std::nullopt;
  }
  return key;
}

void AesKeyIVAes::OnBlock(const Bytes& block) {
  auto key = ReadSessionKey(block, m_KeyIV);
  if (!key) {
    IOCPClose();
    return;
  }
  auto sock = TakeSocket();
  if (m_HandleConnected) m_HandleConnected(sock, *key);
}

void AesKeyIVAes::IOCPClose() {
  auto sock = TakeSocket();
  if (m_HandleClose) m_HandleClose(sock);
}

}  // namespace Net::Tcp::Common
