#pragma once
// The server side of the transport: listens, runs the key exchange with every
// accepted socket and keeps the resulting connections in its registry.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "net/transport/AsyncSocket.h"
#include "net/transport/IHandlerServer.h"

namespace Net::Tcp::Server {

// The registry: one new message handler per connection, and every open
// connection, so that they can all be closed together.
class TCPServerHandler : public IHandlerServer, public std::enable_shared_from_this<TCPServerHandler> {
 public:
  using MakeConn = std::function<std::shared_ptr<Net::Common::IConnection>(std::shared_ptr<Net::Common::IHandlerMessage>)>;
  // Makes a new message handler and passes it to the factory it is given.
  using ConnFunc = std::function<std::shared_ptr<Net::Common::IConnection>(const MakeConn&)>;

  template <class T>
  std::shared_ptr<TCPServerHandler> H() {
    SetHandleConnFunc([](const MakeConn& make) { return make(std::make_shared<T>()); });
    return shared_from_this();
  }
  void SetHandleConnFunc(ConnFunc func);

  void Close() override;
  void Add(const std::shared_ptr<Net::Common::IConnection>& conn) override;
  void Remove(const std::shared_ptr<Net::Common::IConnection>& conn) override;
  std::shared_ptr<Net::Common::IHandlerMessage> HandleAcceptConnected(const NewConnFunc& newConnFunc) override;
  // Open connections now.
  size_t Count() const;

 private:
  using Entry = std::pair<std::shared_ptr<Net::Common::IConnection>, std::shared_ptr<Net::Common::IHandlerMessage>>;
  mutable std::mutex m_Lock;
  std::unordered_map<Net::Common::IConnection*, Entry> m_Connections;
  bool m_Closed = false;
  ConnFunc HandleConnFunc;
};

// Owned through a shared_ptr: its accepts and exchanges refer to it weakly.
class TCPServer : public IServer, public std::enable_shared_from_this<TCPServer> {
 public:
  static constexpr uint8_t kDefaultCCCFlag = 224;
  static constexpr int kDefaultBacklog = 1024;

  // A server on the IPv4 wildcard address making one new T per connection;
  // an empty key text takes the default private key.
  template <class T>
  static std::shared_ptr<TCPServer> Create(int listenPort, const std::string& rsaKey) {
    auto handler = std::make_shared<TCPServerHandler>();
    handler->H<T>();
    return std::make_shared<TCPServer>(handler, listenPort, rsaKey);
  }

  // Throws TransportError("RasKey error ") when the key text is not a full private key.
  TCPServer(std::shared_ptr<IHandlerServer> handler, int listenPort, const std::string& rsaKey);
  TCPServer(std::shared_ptr<IHandlerServer> handler, const asio::ip::address& localIPAddress, int listenPort,
            const std::string& rsaKey);
  ~TCPServer() override;

  std::shared_ptr<Net::Common::IPack> Pack() override { return m_Pack; }
  virtual std::shared_ptr<IHandlerServer> Handler() const { return m_Handler; }
  virtual bool Running() const { return m_Running.load(); }
  // Where the server listens; after Start, with the port actually bound.
  virtual asio::ip::tcp::endpoint EndPoint() const;
  uint8_t CCCFlag() const;

  virtual void Start();
  virtual void Start(int backlog);
  // Bind or listen failures are thrown and leave the server not running.
  virtual void Start(int backlog, uint8_t cccflag);
  virtual void Stop();

 private:
  void BeginAcceptLocked();
  static void ProcessAccept(const std::weak_ptr<TCPServer>& weak, const asio::error_code& ec,
                            asio::ip::tcp::socket peer);
  // A failed accept is retried after a pause that doubles up to a second.
  // Both give the line to log, if any, once the lock is released.
  std::string AcceptFailedLocked(const asio::error_code& ec);
  std::string AcceptSucceededLocked();

  const std::shared_ptr<Net::Common::IPack> m_Pack;
  const std::shared_ptr<IHandlerServer> m_Handler;
  const std::string m_RsaKey;
  mutable std::mutex m_Lock;  // the listening socket and the fields below
  asio::ip::tcp::acceptor m_Socket;
  asio::ip::tcp::endpoint m_EndPoint;
  uint8_t m_CCCFlag = kDefaultCCCFlag;
  std::atomic<bool> m_Running{false};
  int64_t m_AcceptFailures = 0;  // in the current run of failures
  int64_t m_AcceptPauseMs = 0;
  std::string m_AcceptError;
};

}  // namespace Net::Tcp::Server
