#pragma once
// The server's half of the key exchange: reads message 1, answers with message
// 2 and hands the socket, as a connection, to the server's registry.
#include <optional>
#include <string>

#include "net/transport/IHandlerServer.h"
#include "net/transport/KeyExchangeReader.h"

namespace Net::Tcp::Common {

class AesKeyIVRsa : public KeyExchangeReader, public std::enable_shared_from_this<AesKeyIVRsa> {
 public:
  AesKeyIVRsa(std::shared_ptr<AsyncSocket> sock, std::shared_ptr<Server::IHandlerServer> handler,
              std::weak_ptr<Server::IServer> server, std::string rsa, uint8_t cccflag);
  // Creates the reader and starts its receive loop.
  static std::shared_ptr<AesKeyIVRsa> Start(std::shared_ptr<AsyncSocket> sock,
                                            std::shared_ptr<Server::IHandlerServer> handler,
                                            std::weak_ptr<Server::IServer> server, std::string rsa, uint8_t cccflag);

  // The client's key in a message-1 block, or nothing (logged) when it does not
  // decrypt under the private key or is not 16 bytes.
  static std::optional<Bytes> ReadClientKey(const Bytes& block, const std::string& rsaKey);

  void IOCPClose() override;

 protected:
  void OnBlock(const Bytes& block) override;

 private:
  const std::shared_ptr<Server::IHandlerServer> m_Handler;
  const std::weak_ptr<Server::IServer> m_Server;
  const std::string m_RsaKey;
  const uint8_t m_CCCFlag;
};

}  // namespace Net::Tcp::Common
