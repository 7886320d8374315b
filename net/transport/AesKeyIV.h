#pragma once
// The two messages of the session-key exchange. Message 1 (client to server):
// [length][the client's key K_c under the server's RSA public key]. Message 2
// (server to client): [16][the session key K_s under AES-CTR keyed with K_c].
#include <memory>
#include <string>

#include "net/transport/AsyncSocket.h"
#include "net/transport/TransportError.h"

namespace Net::Tcp::Common {

class AesKeyIV {
 public:
  static constexpr size_t kKeySize = 16;

  // Fresh key material from a cryptographically secure generator.
  static Bytes GenKeyIV();
  // Whether the array exists and holds exactly 16 bytes.
  static bool Check(const Bytes* bytes);

  // Message 1; throws TransportError("Rsa Encrypt error") when the key cannot encrypt.
  static Bytes MakeAesKeyIVRsa(const std::string& rsaPub, const Bytes& kiv);
  // Message 2: kiv encrypted with the stream whose key and counter are aesKIV.
  static Bytes MakeAesKeyIVAes(const Bytes& aesKIV, const Bytes& kiv);

  // Write the messages with a blocking send; nothing for a missing or closed
  // socket. SendAesKeyIVRsa closes the socket when encryption fails.
  static void SendAesKeyIVRsa(const std::shared_ptr<AsyncSocket>& sock, const std::string& rsaPub, const Bytes& kiv);
  static void SendAesKeyIVAes(const std::shared_ptr<AsyncSocket>& sock, const Bytes& aesKIV, const Bytes& kiv);
};

}  // namespace Net::Tcp::Common
