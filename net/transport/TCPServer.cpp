/*
 * Accepts sockets one at a time and starts the key exchange on each, passing along the registry
 * that makes and tracks the connections. Start binds, listens and begins the first accept;
 * ProcessAccept begins the next one, or after a failure a timed retry does. Each of these steps
 * checks m_Running, which Stop clears before it closes the registry and the listening socket.
 * Pending callbacks hold the server weakly, so they do not keep it alive. Log lines, key exchange
 * and connection closing run outside the locks, because they can call back into this code.
 */
#include "net/transport/TCPServer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/runtime/Clock.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"
#include "net/transport/AesKeyIVRsa.h"
#include "net/transport/CPack.h"
#include "net/transport/DeadlineWatch.h"
#include "net/transport/Rsa.h"
#include "net/transport/TransportSettings.h"

namespace Net::Tcp::Server {

using Net::Common::IConnection;
using Net::Common::IHandlerMessage;

void TCPServerHandler::SetHandleConnFunc(ConnFunc func) {
  std::lock_guard lock(m_Lock);
  HandleConnFunc = std::move(func);
}

void TCPServerHandler::Close() {
  // The connections are closed from a copy, after the lock is released: closing one runs its close
  // function, which calls Remove and takes the same lock.
  std::vector<std::shared_ptr<IConnection>> snapshot;
  {
    std::lock_guard lock(m_Lock);
    // Stays set, so a connection whose key exchange ends later is refused by HandleAcceptConnected
    // or closed by Add.
    m_Closed = true;
    for (auto& [raw, entry] : m_Connections) snapshot.push_back(entry.first);
    m_Connections.clear();
  }
  for (auto& conn : snapshot) conn->Close();
}

void TCPServerHandler::Add(const std::shared_ptr<IConnection>& conn) {
  {
    std::lock_guard lock(m_Lock);
    if (!m_Closed) {
      // The entry shares ownership of the connection, so its address cannot be reused as a key
      // while it is registered. Adding the same connection twice keeps the first entry.
      m_Connections.try_emplace(conn.get(), conn, conn->Handler());
      return;
    }
  }
  conn->Close();
}

void TCPServerHandler::Remove(const std::shared_ptr<IConnection>& conn) {
  std::lock_guard lock(m_Lock);
  // Erasing a missing key does nothing, which is the normal case when Close has already emptied
  // the map.
  m_Connections.erase(conn.get());
}

size_t TCPServerHandler::Count() const {
  std::lock_guard lock(m_Lock);
  return m_Connections.size();
}

std::shared_ptr<IHandlerMessage> TCPServerHandler::HandleAcceptConnected(const NewConnFunc& newConnFunc) {
  ConnFunc make;
  {
    std::lock_guard lock(m_Lock);
    if (m_Closed) return nullptr;
    // Copied so that the function runs without the lock; it makes user handlers, and the
    // connection it builds may call Remove.
    make = HandleConnFunc;
  }
  if (!make) throw TransportError("TCPServerHandler: no message-handler type set");
  // Held weakly, since the registry owns the connection and the connection owns its close
  // function; a strong pointer would make a cycle.
  std::weak_ptr<TCPServerHandler> weak = weak_from_this();
  auto conn = make([&](std::shared_ptr<IHandlerMessage> h) {
    return newConnFunc(std::move(h), [weak](const std::shared_ptr<IConnection>& c) {
      if (auto registry = weak.lock()) registry->Remove(c);
    });
  });
  if (!conn) return nullptr;
  // Add comes before Initialize so that a connection closing during its start is already there to
  // be removed. If Add closed it because the registry is closed, Initialize does nothing.
  Add(conn);
  conn->Initialize();
  return conn->Handler();
}

namespace {

constexpr int64_t kFirstAcceptPauseMs = 5;
constexpr int64_t kMaxAcceptPauseMs = 1000;

asio::ip::tcp::endpoint ListenEndPoint(const asio::ip::address& address, int port) {
  // Checked before the narrowing, which would turn 65536 into 0, a valid request for a port chosen
  // by the system.
  if (port < 0 || port > 65535) throw TransportError("listen port out of range: " + std::to_string(port));
  return {address, static_cast<unsigned short>(port)};
}

std::string KeyOrDefault(const std::string& rsaKey) {
  return rsaKey.empty() ? Net::TransportSettings::DefaultRsaKey() : rsaKey;
}

}  // namespace

TCPServer::TCPServer(std::shared_ptr<IHandlerServer> handler, int listenPort, const std::string& rsaKey)
    : TCPServer(std::move(handler), asio::ip::address_v4::any(), listenPort, rsaKey) {}

TCPServer::TCPServer(std::shared_ptr<IHandlerServer> handler, const asio::ip::address& localIPAddress, int listenPort,
                     const std::string& rsaKey)
    : m_Pack(std::make_shared<Net::Common::CPack>()),
      m_Handler(std::move(handler)),
      m_RsaKey(KeyOrDefault(rsaKey)),
      m_Socket(Common::IOService::Context()),
      m_EndPoint(ListenEndPoint(localIPAddress, listenPort)) {
  // The key text itself never goes into the error.
  if (!Crypto::Rsa::CheckIsKey(m_RsaKey)) throw TransportError("RasKey error ");
  // Only opens the socket for the address family; the port is not taken until Start binds it.
  m_Socket.open(m_EndPoint.protocol());
}

// By now the weak pointers no longer lock, so a late accept or retry returns without touching the
// object.
TCPServer::~TCPServer() { Stop(); }

asio::ip::tcp::endpoint TCPServer::EndPoint() const {
  std::lock_guard lock(m_Lock);
  return m_EndPoint;
}

uint8_t TCPServer::CCCFlag() const {
  std::lock_guard lock(m_Lock);
  return m_CCCFlag;
}

void TCPServer::Start() { Start(kDefaultBacklog, kDefaultCCCFlag); }

void TCPServer::Start(int backlog) { Start(backlog, kDefaultCCCFlag); }

void TCPServer::Start(int backlog, uint8_t cccflag) {
  asio::ip::tcp::endpoint bound;
  {
    std::lock_guard lock(m_Lock);
    if (m_Running) return;
    // Both calls throw on failure, before m_Running is set. A second Start on a running server has
    // already returned above.
    m_Socket.bind(m_EndPoint);
    m_Socket.listen(backlog);
    m_Running = true;
    m_CCCFlag = cccflag;
    m_EndPoint = bound = m_Socket.local_endpoint();
    BeginAcceptLocked();
  }
  engine::Log::Info("NetServer Start " + bound.address().to_string() + ":" + std::to_string(bound.port()) +
                    ",backlog:" + std::to_string(backlog));
}

void TCPServer::Stop() {
  {
    std::lock_guard lock(m_Lock);
    if (!m_Running) return;
    m_Running = false;
  }
  // AcceptFailedLocked checks m_Running under the lock, so no retry can be added once the flag is
  // cleared.
  Common::DeadlineWatch::Transport().Remove(this);
  m_Handler->Close();
  std::lock_guard lock(m_Lock);
  asio::error_code ignored;
  // The form with an error code does not throw, which matters because the destructor calls Stop.
  m_Socket.close(ignored);
}

void TCPServer::BeginAcceptLocked() {
  // This pointer is empty unless a shared_ptr owns the server, and ProcessAccept would then ignore
  // each accepted socket.
  std::weak_ptr<TCPServer> weak = weak_from_this();
  m_Socket.async_accept(Common::IOService::Context(),
                        [weak](const asio::error_code& ec, asio::ip::tcp::socket peer) {
                          ProcessAccept(weak, ec, std::move(peer));
                        });
}

void TCPServer::ProcessAccept(const std::weak_ptr<TCPServer>& weak, const asio::error_code& ec,
                              asio::ip::tcp::socket peer) {
  auto self = weak.lock();
  if (!self || !self->m_Running) return;
  std::string line;
  {
    std::lock_guard lock(self->m_Lock);
    line = ec ? self->AcceptFailedLocked(ec) : self->AcceptSucceededLocked();
  }
  if (!line.empty()) engine::Log::Exception(line);
  // The retry set up by AcceptFailedLocked begins the next accept; beginning one here too would
  // leave two pending.
  if (ec) return;
  // Trouble with one peer, such as an address that can no longer be read, is logged here so that
  // the next accept still begins.
  try {
    {
      auto sock = std::make_shared<Common::AsyncSocket>(std::move(peer));
      const auto remote = sock->RemoteEndPoint();
      engine::Log::Info("NetServer ProcessAccept " + remote.address().to_string() + ":" +
                        std::to_string(remote.port()));
      Common::AesKeyIVRsa::Start(sock, self->m_Handler, weak, self->m_RsaKey, self->CCCFlag());
    }
  } catch (const std::exception& e) {
    engine::LogCaughtException(e, "TCPServer.ProcessAccept");
  }
  std::lock_guard lock(self->m_Lock);
  // Checked again under the lock, since Stop may have run while the exchange was being started.
  if (self->m_Running) self->BeginAcceptLocked();
}

// One line when a run of failures starts (at the descriptor limit accept fails
// at once, again and again), one with its count when it ends.
std::string TCPServer::AcceptFailedLocked(const asio::error_code& ec) {
  std::string line;
  if (!m_Running) return line;
  if (m_AcceptFailures++ == 0) {
    m_AcceptError = ec.message();
    line = "NetServer accept error: " + m_AcceptError;
  }
  // Successive pauses are 5, 10, 20 and so on to 640 ms, then 1000, where the cap replaces 1280.
  m_AcceptPauseMs = std::min<int64_t>(kMaxAcceptPauseMs, m_AcceptPauseMs > 0 ? m_AcceptPauseMs * 2 : kFirstAcceptPauseMs);
  std::weak_ptr<TCPServer> weak = weak_from_this();
  // Registered under this server's address, which is how Stop finds it. The pause is turned into
  // nanoseconds: 5 ms is 5,000,000.
  Common::DeadlineWatch::Transport().Add(this, engine::Clock::MonotonicNs() + m_AcceptPauseMs * 1'000'000, [weak] {
    auto self = weak.lock();
    if (!self) return;
    std::lock_guard lock(self->m_Lock);
    if (self->m_Running) self->BeginAcceptLocked();
  });
  return line;
}

std::string TCPServer::AcceptSucceededLocked() {
  if (m_AcceptFailures == 0) return {};
  // Three failures and then a success give the first failure's message followed by "3 times in a
  // row".
  std::string line =
      "NetServer accept error: " + m_AcceptError + ", " + std::to_string(m_AcceptFailures) + " times in a row";
  m_AcceptFailures = 0;
  // The next run of failures starts again at 5 ms.
  m_AcceptPauseMs = 0;
  return line;
}

}  // namespace Net::Tcp::Server
