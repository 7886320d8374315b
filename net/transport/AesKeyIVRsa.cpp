/*
 * Runs the server side of one key exchange under a time limit. Start arms a deadline and begins
 * receiving; OnBlock disarms it, decrypts the client's key, sends back a fresh session key
 * encrypted with it and gives the handler a factory for the connection. The socket is the shared
 * state: the deadline callback, IOCPClose and OnBlock each take it out of the reader, so whoever
 * comes first settles its fate.
 */
#include "net/transport/AesKeyIVRsa.h"

#include <string>

#include "engine/runtime/Clock.h"
#include "engine/runtime/Log.h"
#include "net/transport/AesKeyIV.h"
#include "net/transport/DeadlineWatch.h"
#include "net/transport/Rsa.h"
#include "net/transport/TCPConnection.h"
#include "net/transport/TransportSettings.h"

namespace Net::Tcp::Common {

AesKeyIVRsa::AesKeyIVRsa(std::shared_ptr<AsyncSocket> sock, std::shared_ptr<Server::IHandlerServer> handler,
                         std::weak_ptr<Server::IServer> server, std::string rsa, uint8_t cccflag)
    : KeyExchangeReader(std::move(sock)), m_Handler(std::move(handler)), m_Server(std::move(server)),
      m_RsaKey(std::move(rsa)), m_CCCFlag(cccflag) {}

std::shared_ptr<AesKeyIVRsa> AesKeyIVRsa::Start(std::shared_ptr<AsyncSocket> sock,
                                                std::shared_ptr<Server::IHandlerServer> handler,
                                                std::weak_ptr<Server::IServer> server, std::string rsa,
                                                uint8_t cccflag) {
  auto reader = std::make_shared<AesKeyIVRsa>(std::move(sock), std::move(handler), std::move(server),
                                              std::move(rsa), cccflag);
  // A peer that stays silent or stops half-way loses its socket after the limit.
  const int64_t limitMs = Net::TransportSettings::ExchangeTimeoutMs();
  if (limitMs > 0) {
    // A weak pointer keeps the pending deadline from prolonging the reader's life.
    std::weak_ptr<AesKeyIVRsa> weak = reader;
    // The reader's address is the key under which OnBlock and IOCPClose remove the entry. The
    // limit goes from milliseconds to nanoseconds: 5000 ms adds 5,000,000,000.
    DeadlineWatch::Transport().Add(reader.get(), engine::Clock::MonotonicNs() + limitMs * 1'000'000, [weak, limitMs] {
      auto self = weak.lock();
      auto sock = self ? self->TakeSocket() : nullptr;
      if (!sock) return;
      const auto remote = sock->RemoteEndPoint();
      engine::Log::Error("NetServer key exchange time-out after " + std::to_string(limitMs) + " ms: " +
                         remote.address().to_string() + ":" + std::to_string(remote.port()));
      IOCPConn::Close(sock);
    });
  }
  IOCPConn::Start(reader);
  return reader;
}

std::optional<Bytes> AesKeyIVRsa::ReadClientKey(const Bytes& block, const std::string& rsaKey) {
  Bytes plain;
  if (!Crypto::Rsa::Decrypt(rsaKey, block, plain)) {
    engine::Log::Error("Rsa Decrypt Error ");
    return std::nullopt;
  }
  if (!AesKeyIV::Check(&plain)) {
    engine::Log::Error("Aes Key IV len error " + std::to_string(plain.size()));
    return std::nullopt;
  }
  return plain;
}

void AesKeyIVRsa::OnBlock(const Bytes& block) {
  DeadlineWatch::Transport().Remove(this);
  auto clientKey = ReadClientKey(block, m_RsaKey);
  if (!clientKey) {
    IOCPClose();
    return;
  }
  // Removing the deadline does not undo a callback that has already taken the socket, hence the
  // check.
  auto sock = Socket();
  if (!sock) return;  // timed out meanwhile
  const Bytes sessionKey = AesKeyIV::GenKeyIV();
  AesKeyIV::SendAesKeyIVAes(sock, *clientKey, sessionKey);
  auto server = m_Server.lock();
  if (!server || !m_Handler) {
    IOCPClose();
    return;
  }
  // From here the local sock is the one to close on failure, since the reader no longer holds the
  // socket.
  TakeSocket();
  auto pack = server->Pack();
  const uint8_t cccflag = m_CCCFlag;
  std::shared_ptr<Net::Common::IHandlerMessage> handler;
  try {
    // The factory captures copies, so it does not depend on this reader staying alive.
    handler = m_Handler->HandleAcceptConnected(
        [sock, pack, sessionKey, cccflag](std::shared_ptr<Net::Common::IHandlerMessage> h,
                                          Server::IHandlerServer::CloseFunc c) {
          return std::make_shared<TCPConnection>(sock, std::move(h), pack, std::move(c), sessionKey, cccflag);
        });
  } catch (...) {
    IOCPConn::Close(sock);
    throw;
  }
  if (!handler) IOCPConn::Close(sock);  // refused: the registry is closed
}

void AesKeyIVRsa::IOCPClose() {
  DeadlineWatch::Transport().Remove(this);
  IOCPConn::Close(TakeSocket());
}

}  // namespace Net::Tcp::Common
