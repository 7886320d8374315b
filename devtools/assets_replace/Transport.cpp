/*
 * Moves length-framed messages over TCP on a shared io_context. A Server accepts sockets and
 * passes them to its handler; a Client connects one and wraps it in a Connection. Once
 * initialized, a Connection reads, splits what arrives into frames for its IDataHandler, and
 * queues outgoing frames so that one write runs at a time. Each of the three has a running flag,
 * which Close or Stop swaps to false so that one caller does the teardown. Where a Connection
 * holds both its locks, the send lock is taken before the socket lock.
 */
#include "devtools/assets_replace/Transport.h"

#include <algorithm>
#include <stdexcept>

#include "engine/runtime/Clock.h"
#include "engine/runtime/Log.h"
#include "engine/text/Format.h"
#include "net/transport/AsyncSocket.h"
#include "net/transport/DeadlineWatch.h"
#include "net/transport/TransportSettings.h"

namespace KXW::AssetsReplace {

using engine::Log;

namespace {

asio::io_context& SocketThreads() { return Net::Tcp::Common::IOService::Context(); }
Net::Tcp::Common::DeadlineWatch& Watch() { return Net::Tcp::Common::DeadlineWatch::Transport(); }

constexpr int64_t kFirstAcceptPauseMs = 5;
constexpr int64_t kMaxAcceptPauseMs = 1000;

std::string Text(const std::string& prefix, const std::string& message) {
  std::string s = prefix;
  s += message;
  return s;
}

}  // namespace

// ---- Connection ----

Connection::Connection(asio::ip::tcp::socket socket, std::shared_ptr<IDataHandler> handler, FunctionClose close)
    : socket_(std::move(socket)), handler_(std::move(handler)), close_(std::move(close)) {
  std::error_code ec;
  auto remote = socket_.remote_endpoint(ec);
  if (!ec) {
    ip_ = remote.address().to_string();
    port_ = remote.port();
  }
}

void Connection::Initialize() {
  // Needs a shared_ptr to own the object already, hence not part of the constructor. The buffer
  // and running_ are set before the handler is told, so it may Send at once, and reading starts
  // last, so no frame arrives before HandleInitialize has returned.
  if (initialized_.exchange(true)) return;
  buffer_.resize(static_cast<size_t>(BufferSize));
  bufferSize_ = BufferSize;
  running_ = true;
  handler_->HandleInitialize(shared_from_this());
  handler_->HandleConnected(true, "");
  BeginReceive();
}

void Connection::BeginReceive() {
  std::lock_guard g(socketLock_);
  if (!running_) return;
  // Reads into the free tail of the buffer, which SplitPack keeps from being empty; a read of no
  // bytes would finish with a count of 0 and be taken for the peer's close. The captured pointer
  // keeps the buffer alive until completion.
  socket_.async_read_some(
      asio::buffer(buffer_.data() + bufferReceivedSize_, static_cast<size_t>(bufferSize_ - bufferReceivedSize_)),
      [self = shared_from_this()](const std::error_code& ec, size_t n) { self->HandleDataReceived(ec, n); });
}

void Connection::HandleDataReceived(const std::error_code& ec, size_t count) {
  if (!running_) return;
  if (ec == asio::error::eof || (!ec && count == 0)) return Close("NoData");
  try {
    if (ec) throw std::system_error(ec);
    bufferReceivedSize_ += static_cast<int>(count);
    int frames = 0;
    NetPacker::SplitPack(buffer_, bufferReceivedSize_, bufferSize_, [this, &frames](Bytes b) {
      ++frames;
      PushPack(std::move(b));
    });
    // The clock runs from the first bytes of an unfinished frame and restarts once a frame has
    // been completed. If 3 bytes of a header are followed by 1 more, no frame is done and the
    // start stays, so a slow trickle does not extend the deadline.
    if (bufferReceivedSize_ == 0) frameStartNs_ = kNoFrame;
    else if (frames > 0 || frameStartNs_ == kNoFrame) WatchFrame(true);
    BeginReceive();
  } catch (const std::exception& e) {
    Log::Info(Text("HandleDataReceived Exception: ", e.what()));
    Close(e.what());
  }
}

void Connection::WatchFrame(bool newFrame) {
  if (newFrame) frameStartNs_ = engine::Clock::MonotonicNs();
  const int64_t limitMs = Net::TransportSettings::ExchangeTimeoutMs();
  const int64_t startNs = frameStartNs_;
  // The exchange leaves at most one check pending; a start that moves meanwhile is picked up when
  // that check runs. A limit of 0 or less turns the deadline off.
  if (limitMs <= 0 || startNs == kNoFrame || frameWatched_.exchange(true)) return;
  std::weak_ptr<Connection> weak = weak_from_this();
  Watch().Add(this, startNs + limitMs * 1'000'000, [weak] {
    if (auto self = weak.lock()) self->CheckFrame();
  });
}

// One pending check per connection; one that finds a later frame start waits again, for that one.
void Connection::CheckFrame() {
  // Cleared first, so that WatchFrame below can add the next check. With a limit of 1000 ms, a
  // check that runs at 1000 and finds a start of 600 sees an age of 400 and is set again for 1600.
  frameWatched_ = false;
  const int64_t startNs = frameStartNs_;
  if (startNs == kNoFrame || !running_) return;
  const int64_t limitMs = Net::TransportSettings::ExchangeTimeoutMs();
  if (limitMs > 0 && engine::Clock::MonotonicNs() - startNs >= limitMs * 1'000'000) {
    const std::string message = "a frame was not complete within " + std::to_string(limitMs) + " ms";
    Close(message);
    Log::Info(Text("HandleDataReceived Exception: ", message));
    return;
  }
  WatchFrame(false);
}

void Connection::PushPack(Bytes bytes) {
  if (!running_) return;
  handler_->Handle(NetPacker::Decode(std::move(bytes)));
}

void Connection::Send(std::span<const uint8_t> bytes) {
  const int64_t limit = Net::TransportSettings::MaxQueuedSendBytes();
  {
    std::lock_guard g(mSendLock);
    if (!running_) return;
    // Sizes include the 4-byte header. With a limit of 1000 and 900 bytes queued, a 96-byte
    // payload makes exactly 1000 and is queued, while a 97-byte one closes the connection.
    Bytes frame = NetPacker::Encode(bytes);
    // One frame alone always goes: a file sent back may be larger than the bound.
    if (sendQueue_.empty() || limit <= 0 || queuedBytes_ + frame.size() <= static_cast<uint64_t>(limit)) {
      queuedBytes_ += frame.size();
      sendQueue_.push_back(std::move(frame));
      if (!sending_) BeginSend();
      return;
    }
  }
  // A tool that does not read: closed before the line is written, since the
  // line may itself be sent to the tools.
  const std::string message = "send queue over " + std::to_string(limit) + " bytes";
  Close(message);
  Log::Info(Text("BeginSend Exception: ", message + ", " + ip_ + ":" + std::to_string(port_)));
}

void Connection::BeginSend() {
  // Called with mSendLock held and a frame at the front. The write reads that frame in place, so
  // it stays queued until SendCallback; a second async_write started meanwhile could mix its bytes
  // into this one.
  sending_ = true;
  try {
    std::lock_guard g(socketLock_);
    asio::async_write(socket_, asio::buffer(sendQueue_.front()),
                      [self = shared_from_this()](const std::error_code& ec, size_t) { self->SendCallback(ec); });
  } catch (const std::exception& e) {
    sending_ = false;
    Log::Info(Text("BeginSend Exception: ", e.what()));
    // Closing takes the send lock's holder's path no further: the queue is dropped by Close.
    std::string msg = e.what();
    // Posted rather than called, as the caller still holds mSendLock, which Close takes.
    asio::post(SocketThreads(), [self = shared_from_this(), msg] { self->Close(msg); });
  }
}

void Connection::SendCallback(const std::error_code& ec) {
  if (ec) {
    if (running_) {
      Log::Info(Text("SendCallback Exception: ", ec.message()));
      Close(ec.message());
    }
    return;
  }
  std::lock_guard g(mSendLock);
  // Holds after a Close too: that leaves just the frame in flight, with queuedBytes_ equal to its
  // size.
  queuedBytes_ -= sendQueue_.front().size();
  sendQueue_.pop_front();
  sending_ = false;
  if (running_ && !sendQueue_.empty()) BeginSend();
}

void Connection::Close(const std::string& message) {
  if (!running_.exchange(false)) return;
  Watch().Remove(this);
  {
    // Closing the socket ends pending reads and writes, whose callbacks then find running_ false.
    // This lock is released before mSendLock is taken below, since BeginSend takes the two in the
    // other order.
    std::lock_guard g(socketLock_);
    std::error_code ec;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    socket_.close(ec);
    if (ec) Log::Info(Text("Close Exception: ", ec.message()));
  }
  if (close_) close_(*this, message);
  handler_->HandleDisconnected();
  handler_->HandleClose(message);
  close_ = nullptr;
  std::lock_guard g(mSendLock);
  // A write still in flight reads the front buffer until its completion runs.
  sendQueue_.erase(sending_ ? sendQueue_.begin() + 1 : sendQueue_.begin(), sendQueue_.end());
  queuedBytes_ = sendQueue_.empty() ? 0 : sendQueue_.front().size();
}

// ---- Server ----

std::shared_ptr<Server> Server::Create(std::shared_ptr<IServerHandler> handler, int port) {
  return std::make_shared<Server>(std::move(handler), port);
}

std::shared_ptr<Server> Server::Create(std::shared_ptr<IServerHandler> handler, const asio::ip::address& localAddress,
                                       int port) {
  return std::make_shared<Server>(std::move(handler), localAddress, port);
}

Server::Server(std::shared_ptr<IServerHandler> handler, int port)
    : Server(std::move(handler), asio::ip::address(asio::ip::address_v6::any()), port) {}

Server::Server(std::shared_ptr<IServerHandler> handler, const asio::ip::address& localAddress, int port)
    : Server(std::move(handler), asio::ip::tcp::endpoint(localAddress, static_cast<uint16_t>(port))) {}

Server::Server(std::shared_ptr<IServerHandler> handler, const asio::ip::tcp::endpoint& local)
    : mHandler(std::move(handler)), mSocket(SocketThreads()), address_(local.address()), port_(local.port()) {
  mSocket.open(local.protocol());
}

Server::~Server() { Stop(); }

void Server::Start(int backlog) {
  std::lock_guard g(lock_);
  if (running_) return;
  mSocket.set_option(asio::ip::tcp::acceptor::reuse_address(true));
  mSocket.bind(asio::ip::tcp::endpoint(address_, static_cast<uint16_t>(port_)));
  mSocket.listen(backlog);
  // Port 0 lets the system choose, so the real number is read back.
  port_ = mSocket.local_endpoint().port();
  running_ = true;
  Log::Info(engine::text::Format("Server Start {0}:{1},backlog:{2}", address_.to_string(), port_, backlog));
  BeginAccept();
}

void Server::BeginAccept() {
  // Called with lock_ held. The weak pointer lets the server be destroyed while an accept is
  // pending.
  std::weak_ptr<Server> weak = weak_from_this();
  mSocket.async_accept([weak](const std::error_code& ec, asio::ip::tcp::socket socket) {
    auto self = weak.lock();
    if (!self || !self->running_) return;
    if (ec) {
      std::string startOfRun;
      {
        std::lock_guard g(self->lock_);
        if (self->running_) startOfRun = self->AcceptFailed(ec);
      }
      if (!startOfRun.empty()) Log::Info(startOfRun);
      return;
    }
    std::string endOfRun;
    {
      std::lock_guard g(self->lock_);
      endOfRun = self->AcceptSucceeded();
    }
    if (!endOfRun.empty()) Log::Info(endOfRun);
    std::error_code rec;
    auto remote = socket.remote_endpoint(rec);
    Log::Info(engine::text::Format("Server HandleAcceptConnected {0}:{1}", remote.address().to_string(), remote.port()));
    // Runs without lock_, and the next accept starts only after it returns, so a slow handler
    // holds up later connections.
    self->mHandler->HandleAcceptConnected(std::move(socket));
    std::lock_guard g(self->lock_);
    if (self->running_) self->BeginAccept();
  });
}

std::string Server::AcceptFailed(const std::error_code& ec) {
  std::string line;
  if (acceptFailures_++ == 0) {
    acceptError_ = ec.message();
    line = Text("Server Accept Exception: ", acceptError_);
  }
  // The pause goes 5, 10, 20 and so on to 640 ms, then stays at 1000, so a lasting error does not
  // spin the accept loop. Only the first failure in a row gives a line; AcceptSucceeded reports
  // the count.
  acceptPauseMs_ = std::min(kMaxAcceptPauseMs, acceptPauseMs_ > 0 ? acceptPauseMs_ * 2 : kFirstAcceptPauseMs);
  std::weak_ptr<Server> weak = weak_from_this();
  Watch().Add(this, engine::Clock::MonotonicNs() + acceptPauseMs_ * 1'000'000, [weak] {
    auto self = weak.lock();
    if (!self) return;
    std::lock_guard g(self->lock_);
    if (self->running_) self->BeginAccept();
  });
  return line;
}

std::string Server::AcceptSucceeded() {
  if (acceptFailures_ == 0) return {};
  std::string line = "Server Accept Exception: " + acceptError_ + ", " + std::to_string(acceptFailures_) + " times in a row";
  acceptFailures_ = 0;
  acceptPauseMs_ = 0;
  return line;
}

void Server::Stop() {
  // The flag falls first, so an accept or retry that fires during the rest starts nothing new.
  if (!running_.exchange(false)) return;
  Watch().Remove(this);
  mHandler->Close();
  std::lock_guard g(lock_);
  std::error_code ec;
  mSocket.close(ec);
}

// ---- Client ----

std::shared_ptr<Client> Client::Create(std::shared_ptr<IDataHandler> handler) {
  return std::make_shared<Client>(std::move(handler));
}

Client::~Client() {
  std::shared_ptr<Connection> c;
  {
    std::lock_guard g(lock_);
    c = std::move(connection_);
  }
  if (c) c->Close("");
}

std::shared_ptr<Client::Semaphore> Client::Connect(const std::string& address, int port, bool async) {
  auto ip = NetPacker::ParseIpAddressV6(address);
  if (!ip) throw std::invalid_argument(Text("Unknown addr = ", address));
  Close("");
  running_ = true;
  asio::ip::tcp::endpoint remote(*ip, static_cast<uint16_t>(port));
  auto socket = std::make_shared<asio::ip::tcp::socket>(SocketThreads(), remote.protocol());
  auto sem = std::make_shared<Semaphore>(0);
  Log::Info(engine::text::Format("Client Connect {0}:{1}", address, port));
  if (!async) {
    socket->connect(remote);
    Log::Info(engine::text::Format("Client Connect {0}", "OK"));
    Wrap(std::move(*socket));
    // Nothing releases this semaphore: the connection is already made, and acquiring it would
    // block.
    return sem;
  }
  socket->async_connect(remote, [self = shared_from_this(), socket, sem](const std::error_code& ec) {
    Log::Info("Client ConnectCallback");
    // Released on success and failure alike, and before Wrap, so a woken waiter knows that the
    // attempt is over, not that IsConnected holds.
    sem->release();
    if (!ec) return self->Wrap(std::move(*socket));
    Log::Info(Text("ConnectCallback Exception: ", ec.message()));
    self->Close(ec.message());
    self->handler_->HandleConnected(false, ec.message());
    self->handler_->HandleClose(ec.message());
  });
  return sem;
}

void Client::Wrap(asio::ip::tcp::socket socket) {
  // The connection may outlive the client, and a strong pointer here would tie the two in a cycle.
  std::weak_ptr<Client> weak = weak_from_this();
  auto c = std::make_shared<Connection>(std::move(socket), handler_, [weak](Connection&, const std::string& m) {
    if (auto self = weak.lock()) self->running_ = false;
    (void)m;
  });
  {
    std::lock_guard g(lock_);
    // Stored before Initialize, whose handler callbacks may already ask IsConnected.
    connection_ = c;
  }
  c->Initialize();
}

void Client::Close(const std::string& message) {
  if (!running_.exchange(false)) return;
  std::shared_ptr<Connection> c;
  {
    std::lock_guard g(lock_);
    c = std::move(connection_);
  }
  // Runs outside lock_, since the handler's callbacks may call IsConnected, which takes it.
  if (c) c->Close(message);
}

bool Client::IsConnected() const {
  std::lock_guard g(lock_);
  // Asks the connection, because running_ is already true while a connect is under way.
  return connection_ && connection_->IsRunning();
}

}  // namespace KXW::AssetsReplace
