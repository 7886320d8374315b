/*
 * Races TCP connects to several addresses, lets the first success run the key exchange and turns
 * that socket into a connection. Control passes from Connect to ConnectCallback, OnConnected and,
 * once a session key arrives, KIVHandleConnected; a refused, broken or late connect ends in
 * ReportFailure instead. The steps after Connect run as completions, so they carry their
 * ConnectRun or socket and check under m_CallBackLock whether it is still the current one. The
 * lock is not recursive, so calls that can reach the handler are made after it is released.
 */
#include "net/transport/TCPClient.h"

#include <string>
#include <unordered_map>
#include <utility>

#include "engine/runtime/Clock.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"
#include "net/transport/AesKeyIV.h"
#include "net/transport/AesKeyIVAes.h"
#include "net/transport/CPack.h"
#include "net/transport/DeadlineWatch.h"
#include "net/transport/Guarded.h"
#include "net/transport/NetHelper.h"
#include "net/transport/Rsa.h"
#include "net/transport/TCPConnection.h"
#include "net/transport/TransportSettings.h"

namespace Net::Tcp::Client {

using Common::AsyncSocket;
using Net::Common::IConnection;
using Net::Common::IHandlerMessage;

// One Connect call: its attempts that have not failed, whether one has won, and
// whether its outcome has been told.
struct TCPClient::ConnectRun {
  // Keyed by raw pointer so that a completion can look up its own entry. A winner stays in the
  // map; a failure is erased and a time-out clears the whole map.
  std::unordered_map<AsyncSocket*, SocketPtr> sockets;
  bool won = false;
  // Also set when a run ends with nothing told: superseded by a new Connect, or closed by its
  // owner after the win. No outcome can be taken from it afterwards.
  bool finished = false;
};

namespace {

// Must hold both releases of one connect: 1 for the win and 1000 for the close make 1001, which
// fits under 1024.
constexpr int32_t kSemaphoreMax = 1024;
constexpr int32_t kCloseRelease = 1000;

Common::DeadlineWatch& Watch() { return Common::DeadlineWatch::Transport(); }

}  // namespace

TCPClient::TCPClient(std::shared_ptr<IHandlerMessage> handler)
    : m_Handler(std::move(handler)), m_Pack(std::make_shared<Net::Common::CPack>()) {}

TCPClient::~TCPClient() { Close(); }

std::shared_ptr<TCPClient> TCPClient::Create(std::shared_ptr<IHandlerMessage> handler) {
  return std::make_shared<TCPClient>(std::move(handler));
}

bool TCPClient::Running() const {
  std::lock_guard lock(m_CallBackLock);
  return m_Running;
}

std::shared_ptr<Net::Common::IPack> TCPClient::Pack() const {
  std::lock_guard lock(m_CallBackLock);
  return m_Pack;
}

std::string TCPClient::RsaPub() const {
  std::lock_guard lock(m_CallBackLock);
  return m_RsaPub;
}

uint8_t TCPClient::CCCFlag() const {
  std::lock_guard lock(m_CallBackLock);
  return m_CCCFlag;
}

void TCPClient::SetPack(std::shared_ptr<Net::Common::IPack> pack) {
  std::lock_guard lock(m_CallBackLock);
  if (m_Running) {
    engine::Log::Error("Please set before connect.");
    return;
  }
  m_Pack = std::move(pack);
}

std::shared_ptr<engine::Semaphore> TCPClient::Connect(const std::string& addr, int port, const std::string& pub) {
  return Connect(addr, port, pub, kDefaultCCCFlag);
}

std::shared_ptr<engine::Semaphore> TCPClient::Connect(const std::string& addr, int port, const std::string& pub,
                                                      uint8_t cccflag) {
  // A resolver error is thrown here, before the overload below calls Close, so a running
  // connection survives an unknown host name.
  return Connect(Helper::NetHelper::ParseIPAddresses(addr), port, pub, cccflag);
}

std::shared_ptr<engine::Semaphore> TCPClient::Connect(const std::vector<asio::ip::address>& addresses, int port,
                                                      const std::string& pub, uint8_t cccflag) {
  if (port < 0 || port > 65535) throw TransportError("port out of range: " + std::to_string(port));
  // After the port check but before the key check: a bad port leaves the old connection running, a
  // bad key does not.
  Close();
  const std::string key = pub.empty() ? Net::TransportSettings::DefaultRsaPub() : pub;
  // The key text never goes into the error.
  if (!Crypto::Rsa::CheckIsPub(key)) throw TransportError("RsaPub error ");

  auto run = std::make_shared<ConnectRun>();
  auto semaphore = std::make_shared<engine::Semaphore>(0, kSemaphoreMax);
  std::vector<std::pair<SocketPtr, asio::ip::tcp::endpoint>> attempts;
  for (const auto& address : addresses) {
    asio::ip::tcp::endpoint remote(address, static_cast<unsigned short>(port));
    try {
      attempts.emplace_back(std::make_shared<AsyncSocket>(remote.protocol()), remote);
    } catch (const std::exception& e) {
      engine::Log::Exception("NetClient cannot open a socket for " + address.to_string() + ": " + e.what());
    }
  }
  std::shared_ptr<ConnectRun> previous;
  {
    std::lock_guard lock(m_CallBackLock);
    // KIVHandleConnected looks at finished, not at m_Run, so the old run is marked as well as
    // replaced.
    if (m_Run) m_Run->finished = true;
    previous = std::exchange(m_Run, run);
    m_RsaPub = key;
    m_CCCFlag = cccflag;
    m_Connection.reset();
    m_Socket.reset();
    m_Semaphore = semaphore;
    m_Running = true;
    // Every attempt is recorded before any starts, so an early failure cannot
    // look like the last one.
    for (auto& [s, remote] : attempts) run->sockets.emplace(s.get(), s);
  }
  if (previous) Watch().Remove(previous.get());

  std::weak_ptr<TCPClient> weak = weak_from_this();
  if (attempts.empty()) {
    // Told on a socket thread like every other outcome, after Connect has returned.
    asio::post(Common::IOService::Context(), [weak, run] {
      if (auto self = weak.lock()) self->FailConnect(run);
    });
    return semaphore;
  }
  const int64_t timeoutMs = Net::TransportSettings::ConnectTimeoutMs();
  if (timeoutMs > 0) {
    // Milliseconds become nanoseconds: 5000 ms is 5'000'000'000 ns after now. The deadline covers
    // the TCP connect and the key exchange together, and is removed when the run ends first.
    Watch().Add(run.get(), engine::Clock::MonotonicNs() + timeoutMs * 1'000'000, [weak, run] {
      if (auto self = weak.lock()) self->OnConnectTimeout(run);
    });
  }
  for (auto& [s, remote] : attempts) {
    {
      std::lock_guard lock(m_CallBackLock);
      if (run->won) {
        run->sockets.erase(s.get());
        continue;
      }
    }
    // The completion owns the socket, which keeps it alive while the connect is pending, but not
    // the client. With the client gone it has to close the socket itself.
    s->AsyncConnect(remote, [weak, run, s = s](const asio::error_code& ec) {
      auto self = weak.lock();
      if (!self) {
        s->Close();
        return;
      }
      Guarded("TCPClient.ConnectCallback", [&] { self->ConnectCallback(run, s, ec); });
    });
  }
  return semaphore;
}

void TCPClient::ConnectCallback(const std::shared_ptr<ConnectRun>& run, const SocketPtr& s,
                                const asio::error_code& ec) {
  if (ec) {
    bool recorded;
    bool last;
    {
      std::lock_guard lock(m_CallBackLock);
      // erase tells whether this attempt was still counted; after a time-out it is not. With two
      // attempts refused, the first leaves one entry and last is false, the second empties the map
      // and last is true.
      recorded = run->sockets.erase(s.get()) > 0;
      last = recorded && run->sockets.empty() && !run->won;
    }
    if (recorded) {
      const auto remote = s->RemoteEndPoint();
      engine::Log::Info("NetClient connect failed " + remote.address().to_string() + ":" +
                        std::to_string(remote.port()));
    }
    engine::Log::Exception("NetClient connect error: " + ec.message());
    s->Close();
    if (last) FailConnect(run);
    return;
  }
  {
    std::lock_guard lock(m_CallBackLock);
    // A time-out has emptied the map and a newer Connect has replaced m_Run, so a success that
    // comes after either is closed, as is a second success of the same run.
    const bool current = run == m_Run && run->sockets.count(s.get()) > 0;
    if (run->won || !current) {
      s->Close();
      return;
    }
    run->won = true;
    m_Socket = s;
  }
  s->MarkConnected();
  engine::Log::Info("NetClient ConnectCallback");
  try {
    OnConnected(run, s);
  } catch (const std::exception& e) {
    engine::LogCaughtException(e, "TCPClient.OnConnected");
    FailConnect(run);
  }
}

void TCPClient::OnConnected(const std::shared_ptr<ConnectRun>& run, const SocketPtr& s) {
  std::shared_ptr<engine::Semaphore> semaphore;
  std::string pub;
  {
    std::lock_guard lock(m_CallBackLock);
    if (s != m_Socket) return;
    semaphore = m_Semaphore;
    pub = m_RsaPub;
  }
  // Tells that TCP is up, not that the session is usable: the key exchange has not begun. A Close
  // while attempts were pending has taken the semaphore, hence the null check.
  if (semaphore) semaphore->Release(1);
  const Bytes clientKey = Common::AesKeyIV::GenKeyIV();
  Common::AesKeyIV::SendAesKeyIVRsa(s, pub, clientKey);
  std::weak_ptr<TCPClient> weak = weak_from_this();
  Common::AesKeyIVAes::Start(
      s,
      [weak, run](const SocketPtr& sock, const Bytes& key) {
        if (auto self = weak.lock()) {
          self->KIVHandleConnected(run, sock, key);
        } else if (sock) {
          sock->Close();
        }
      },
      [weak, run](const SocketPtr& sock) {
        if (auto self = weak.lock()) {
          self->KIVHandleClose(run, sock);
        } else if (sock) {
          sock->Close();
        }
      },
      clientKey);
}

void TCPClient::KIVHandleConnected(const std::shared_ptr<ConnectRun>& run, const SocketPtr& s, const Bytes& key) {
  std::shared_ptr<Common::TCPConnection> conn;
  {
    std::lock_guard lock(m_CallBackLock);
    // A connect whose outcome was told already (timed out) makes no connection.
    if (s && s == m_Socket && !run->finished) {
      std::weak_ptr<TCPClient> weak = weak_from_this();
      conn = std::make_shared<Common::TCPConnection>(
          s, m_Handler, m_Pack,
          [weak](const std::shared_ptr<IConnection>& c) {
            if (auto self = weak.lock()) self->ConnectionClose(c);
          },
          key, m_CCCFlag);
      // Stored together with finished under one lock, so a time-out either comes first and no
      // connection is made, or comes later and finds the outcome taken.
      m_Connection = conn;
      run->finished = true;
    }
  }
  Watch().Remove(run.get());
  if (!conn) {
    Common::IOCPConn::Close(s);
    return;
  }
  // HandleInitialize and HandleConnected run in here and may call back into the client, which
  // would deadlock under m_CallBackLock.
  conn->Initialize();
}

void TCPClient::KIVHandleClose(const std::shared_ptr<ConnectRun>& run, const SocketPtr& s) {
  bool current;
  {
    std::lock_guard lock(m_CallBackLock);
    current = s && s == m_Socket;
  }
  if (!current) {
    Common::IOCPConn::Close(s);
    return;
  }
  // The exchange ended without a session key: a failed connect, not one still going.
  FailConnect(run);
  Close();
}

void TCPClient::ConnectionClose(const std::shared_ptr<IConnection>& conn) {
  bool current;
  {
    std::lock_guard lock(m_CallBackLock);
    // Close takes m_Connection out before it closes the connection, so the callback that this
    // causes finds no match and the two closes do not loop.
    current = conn && conn == m_Connection;
  }
  if (current) Close();
}

void TCPClient::OnConnectTimeout(const std::shared_ptr<ConnectRun>& run) {
  std::vector<SocketPtr> pending;
  {
    std::lock_guard lock(m_CallBackLock);
    if (!TakeOutcomeLocked(run)) return;
    for (auto& [raw, s] : run->sockets) pending.push_back(s);
    run->sockets.clear();
  }
  engine::Log::Error("NetClient connect time-out after " + std::to_string(Net::TransportSettings::ConnectTimeoutMs()) +
                     " ms");
  for (auto& s : pending) s->Close();
  ReportFailure();
}

bool TCPClient::TakeOutcomeLocked(const std::shared_ptr<ConnectRun>& run) {
  // The caller holds m_CallBackLock. Time-out and failure may race to get here; the first sets
  // finished and the other gets false, so the handler hears one outcome.
  if (run != m_Run || run->finished) return false;
  run->finished = true;
  return true;
}

void TCPClient::FailConnect(const std::shared_ptr<ConnectRun>& run) {
  {
    std::lock_guard lock(m_CallBackLock);
    if (!TakeOutcomeLocked(run)) return;
  }
  Watch().Remove(run.get());
  ReportFailure();
}

void TCPClient::ReportFailure() {
  // Comes first so that the handler sees Running() false and the semaphore released when it is
  // told.
  Close();
  if (!m_Handler) return;
  Guarded("IHandlerMessage.HandleConnected", [&] { m_Handler->HandleConnected(false); });
  Guarded("IHandlerMessage.HandleClose", [&] { m_Handler->HandleClose(); });
}

void TCPClient::Close() {
  std::shared_ptr<engine::Semaphore> semaphore;
  std::shared_ptr<IConnection> conn;
  SocketPtr sock;
  std::shared_ptr<ConnectRun> ended;
  {
    std::lock_guard lock(m_CallBackLock);
    m_Running = false;
    // Moving out leaves null behind, so a second Close finds nothing to release or close.
    semaphore = std::move(m_Semaphore);
    conn = std::move(m_Connection);
    sock = std::move(m_Socket);
    // A connect that has won ends with its socket here; attempts still pending go on.
    if (m_Run && m_Run->won && !m_Run->finished) {
      m_Run->finished = true;
      ended = m_Run;
    }
  }
  if (ended) Watch().Remove(ended.get());
  if (semaphore) {
    try {
      semaphore->Release(kCloseRelease);
    } catch (const engine::SemaphoreFullError&) {
      // Waiters are already free to go; nothing more to release.
    }
  }
  if (conn) conn->Close();
  Common::IOCPConn::Close(sock);
}

}  // namespace Net::Tcp::Client
