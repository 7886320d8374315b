#pragma once
// The tool's TCP transport: a listener for any number of desktop tools, one
// connection per tool that splits its stream into frames, and a client.
// Completions run on the transport's socket threads; a connection keeps one
// receive outstanding and one send in flight, with the rest queued behind it.
// The game transport's limits hold here too (Net::TransportSettings): the
// largest frame, the time a started frame has to arrive whole, and the bytes a
// connection may hold queued for a tool that does not read.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <vector>

#include "devtools/assets_replace/NetPacker.h"
#include "net/transport/Asio.h"

namespace KXW::AssetsReplace {

class Connection;

class IDataHandler {
 public:
  virtual ~IDataHandler() = default;
  virtual void HandleInitialize(const std::shared_ptr<Connection>& connection) = 0;
  virtual void HandleConnected(bool ok, const std::string& errorText) = 0;
  // A received frame, on a socket thread.
  virtual void Handle(Bytes bytes) = 0;
  virtual void HandleDisconnected() = 0;
  virtual void HandleClose(const std::string& message) = 0;
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  using FunctionClose = std::function<void(Connection&, const std::string&)>;
  // The first receive buffer; it grows with the bytes of a longer frame.
  static constexpr int BufferSize = 4096;

  Connection(asio::ip::tcp::socket socket, std::shared_ptr<IDataHandler> handler, FunctionClose close);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Initialize();
  // Frames the bytes and sends them after those already queued.
  void Send(std::span<const uint8_t> bytes);
  // Only the first call closes; any thread.
  void Close(const std::string& message);

  bool IsRunning() const { return running_.load(); }
  const std::string& IP() const { return ip_; }
  int Port() const { return port_; }

 private:
  void BeginReceive();
  void HandleDataReceived(const std::error_code& ec, size_t count);
  void PushPack(Bytes bytes);
  void BeginSend();  // under mSendLock
  void SendCallback(const std::error_code& ec);
  // Held bytes of an unfinished frame must be whole within the exchange time limit.
  void WatchFrame(bool newFrame);
  void CheckFrame();

  std::mutex socketLock_;  // the socket is touched by the main and socket threads
  asio::ip::tcp::socket socket_;
  std::shared_ptr<IDataHandler> handler_;
  FunctionClose close_;
  std::atomic<bool> initialized_{false};
  std::atomic<bool> running_{false};
  std::string ip_;
  int port_ = 0;

  // Socket-thread state: one receive is outstanding at a time.
  Bytes buffer_;
  int bufferSize_ = BufferSize;
  int bufferReceivedSize_ = 0;
  static constexpr int64_t kNoFrame = INT64_MIN;
  std::atomic<int64_t> frameStartNs_{kNoFrame};  // when the frame in progress began
  std::atomic<bool> frameWatched_{false};

  std::mutex mSendLock;
  std::deque<Bytes> sendQueue_;
  uint64_t queuedBytes_ = 0;
  bool sending_ = false;
};

class IServerHandler {
 public:
  virtual ~IServerHandler() = default;
  virtual void Close() = 0;
  virtual void HandleAcceptConnected(asio::ip::tcp::socket socket) = 0;
};

// Starts a connection with a new T for each accepted socket; T is an IDataHandler.
template <class T>
class ServerHandler : public IServerHandler, public std::enable_shared_from_this<ServerHandler<T>> {
 public:
  void Close() override {
    std::map<Connection*, Entry> snapshot;
    {
      std::lock_guard g(lock_);
      mClosed = true;
      snapshot.swap(mConnections);
    }
    for (auto& [k, e] : snapshot) e.connection->Close("");
  }

  void HandleAcceptConnected(asio::ip::tcp::socket socket) override {
    if (mClosed) return CloseSocket(socket);
    auto handler = std::make_shared<T>();
    std::weak_ptr<ServerHandler> self = this->shared_from_this();
    auto conn = std::make_shared<Connection>(std::move(socket), handler, [self](Connection& c, const std::string&) {
      if (auto s = self.lock()) s->OnConnectionClosed(c);
    });
    {
      std::lock_guard g(lock_);
      // Closed meanwhile: the connection is never started (its socket closes with it).
      if (mClosed) return;
      mConnections[conn.get()] = Entry{conn, handler};
    }
    conn->Initialize();
  }

  size_t ConnectionCount() const {
    std::lock_guard g(lock_);
    return mConnections.size();
  }
  // The handlers of the live connections.
  std::vector<std::shared_ptr<T>> Handlers() const {
    std::lock_guard g(lock_);
    std::vector<std::shared_ptr<T>> all;
    for (auto& [k, e] : mConnections) all.push_back(e.handler);
    return all;
  }

 private:
  static void CloseSocket(asio::ip::tcp::socket& s) {
    std::error_code ec;
    s.close(ec);
  }
  void OnConnectionClosed(Connection& c) {
    std::lock_guard g(lock_);
    mConnections.erase(&c);
  }

  struct Entry {
    std::shared_ptr<Connection> connection;
    std::shared_ptr<T> handler;
  };
  mutable std::mutex lock_;
  std::atomic<bool> mClosed{false};
  std::map<Connection*, Entry> mConnections;
};

class Server : public std::enable_shared_from_this<Server> {
 public:
  template <class T>
  static std::shared_ptr<Server> Create(int port) {
    return Create(std::make_shared<ServerHandler<T>>(), port);
  }
  template <class T>
  static std::shared_ptr<Server> Create(const asio::ip::address& localAddress, int port) {
    return Create(std::make_shared<ServerHandler<T>>(), localAddress, port);
  }
  static std::shared_ptr<Server> Create(std::shared_ptr<IServerHandler> handler, int port);
  static std::shared_ptr<Server> Create(std::shared_ptr<IServerHandler> handler, const asio::ip::address& localAddress,
                                        int port);

  // The any-address; a local address; a local endpoint.
  Server(std::shared_ptr<IServerHandler> handler, int port);
  Server(std::shared_ptr<IServerHandler> handler, const asio::ip::address& localAddress, int port);
  Server(std::shared_ptr<IServerHandler> handler, const asio::ip::tcp::endpoint& local);
  ~Server();

  // Throws std::system_error when the address cannot be bound.
  void Start(int backlog);
  void Stop();
  bool IsRunning() const { return running_.load(); }
  const asio::ip::address& Address() const { return address_; }
  // The bound port once started (the system's choice for port 0).
  int Port() const { return port_; }
  IServerHandler& Handler() const { return *mHandler; }

 private:
  void BeginAccept();  // under lock_
  // At the descriptor limit accept fails at once, again and again: each failure
  // pauses the accepts, and a run of them is logged when it starts and ends.
  // Under lock_; each gives the line to log outside it, or nothing.
  std::string AcceptFailed(const std::error_code& ec);
  std::string AcceptSucceeded();

  std::shared_ptr<IServerHandler> mHandler;
  std::mutex lock_;
  int64_t acceptFailures_ = 0;
  int64_t acceptPauseMs_ = 0;
  std::string acceptError_;
  asio::ip::tcp::acceptor mSocket;
  std::atomic<bool> running_{false};
  asio::ip::address address_;
  int port_;
};

// A connection to a listening tool server; nothing in the game uses it.
class Client : public std::enable_shared_from_this<Client> {
 public:
  using Semaphore = std::counting_semaphore<1>;

  static std::shared_ptr<Client> Create(std::shared_ptr<IDataHandler> handler);
  template <class T>
  static std::shared_ptr<Client> Create() {
    return Create(std::make_shared<T>());
  }
  explicit Client(std::shared_ptr<IDataHandler> handler) : handler_(std::move(handler)) {}
  ~Client();

  // Unknown addresses throw std::invalid_argument; a failed synchronous
  // connect throws std::system_error. The semaphore is released when an
  // asynchronous connect completes.
  std::shared_ptr<Semaphore> Connect(const std::string& address, int port, bool async);
  void Close(const std::string& message);
  bool IsRunning() const { return running_.load(); }
  bool IsConnected() const;

 private:
  void Wrap(asio::ip::tcp::socket socket);

  std::shared_ptr<IDataHandler> handler_;
  mutable std::mutex lock_;
  std::shared_ptr<Connection> connection_;
  std::atomic<bool> running_{false};
};

}  // namespace KXW::AssetsReplace
