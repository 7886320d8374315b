#pragma once
// The client's half of the key exchange: reads message 2 and recovers the
// session key with the client's own key K_c.
#include <functional>
#include <optional>

#include "net/transport/KeyExchangeReader.h"

namespace Net::Tcp::Common {

class AesKeyIVAes : public KeyExchangeReader, public std::enable_shared_from_this<AesKeyIVAes> {
 public:
  using ConnectedFunc = std::function<void(const std::shared_ptr<AsyncSocket>&, const Bytes&)>;
  using CloseFunc = std::function<void(const std::shared_ptr<AsyncSocket>&)>;

  AesKeyIVAes(std::shared_ptr<AsyncSocket> sock, ConnectedFunc conn, CloseFunc close, const Bytes& kiv);
  // Creates the reader and starts its receive loop.
  static std::shared_ptr<AesKeyIVAes> Start(std::shared_ptr<AsyncSocket> sock, ConnectedFunc conn, CloseFunc close,
                                            const Bytes& kiv);

  // The session key in a message-2 block, or nothing (logged) when it decrypts
  // to anything but 16 bytes.
  static std::optional<Bytes> ReadSessionKey(const Bytes& block, const Bytes& kiv);

  void IOCPClose() override;

 protected:
  void OnBlock(const Bytes& block) override;

 private:
  const Bytes m_KeyIV;
  ConnectedFunc m_HandleConnected;
  CloseFunc m_HandleClose;
};

}  // namespace Net::Tcp::Common
