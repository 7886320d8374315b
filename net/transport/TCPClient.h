#pragma once
// The client side of the transport: connects to every address of a host at
// once, keeps the first that answers, runs the key exchange on it and makes the
// connection. Owned through a shared_ptr: its completions refer to it weakly.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/threads/Semaphore.h"
#include "net/transport/AsyncSocket.h"
#include "net/transport/IConnection.h"
#include "net/transport/IPack.h"

namespace Net::Tcp::Client {

class IClient {
 public:
  virtual ~IClient() = default;
};

class TCPClient : public IClient, public std::enable_shared_from_this<TCPClient> {
 public:
  static constexpr uint8_t kDefaultCCCFlag = 224;

  explicit TCPClient(std::shared_ptr<Net::Common::IHandlerMessage> handler);
  ~TCPClient() override;
  static std::shared_ptr<TCPClient> Create(std::shared_ptr<Net::Common::IHandlerMessage> handler);

  virtual std::shared_ptr<Net::Common::IHandlerMessage> Handler() const { return m_Handler; }
  virtual bool Running() const;
  virtual std::shared_ptr<Net::Common::IPack> Pack() const;
  // Only while not running; otherwise logs "Please set before connect.".
  void SetPack(std::shared_ptr<Net::Common::IPack> pack);

  // Resolves addr (resolver errors are thrown), closes what is there and starts
  // the attempts; an empty key text takes the default public key, a key text that
  // is not a public key throws TransportError("RsaPub error "). The semaphore is
  // released once when the TCP connect is won and by 1000 when the client closes.
  std::shared_ptr<engine::Semaphore> Connect(const std::string& addr, int port, const std::string& pub);
  std::shared_ptr<engine::Semaphore> Connect(const std::string& addr, int port, const std::string& pub,
                                             uint8_t cccflag);
  // The same once the host is resolved. No address at all is a failed connect.
  std::shared_ptr<engine::Semaphore> Connect(const std::vector<asio::ip::address>& addresses, int port,
                                             const std::string& pub, uint8_t cccflag);
  virtual void Close();

  std::string RsaPub() const;
  uint8_t CCCFlag() const;

 private:
  struct ConnectRun;
  using SocketPtr = std::shared_ptr<Common::AsyncSocket>;

  void ConnectCallback(const std::shared_ptr<ConnectRun>& run, const SocketPtr& s, const asio::error_code& ec);
  void OnConnected(const std::shared_ptr<ConnectRun>& run, const SocketPtr& s);
  void KIVHandleConnected(const std::shared_ptr<ConnectRun>& run, const SocketPtr& s, const Bytes& key);
  void KIVHandleClose(const std::shared_ptr<ConnectRun>& run, const SocketPtr& s);
  void ConnectionClose(const std::shared_ptr<Net::Common::IConnection>& conn);
  void OnConnectTimeout(const std::shared_ptr<ConnectRun>& run);
  // The run's outcome is told once, and only while it is the current connect.
  bool TakeOutcomeLocked(const std::shared_ptr<ConnectRun>& run);
  void FailConnect(const std::shared_ptr<ConnectRun>& run);
  void ReportFailure();

  const std::shared_ptr<Net::Common::IHandlerMessage> m_Handler;
  mutable std::mutex m_CallBackLock;  // every field below
  std::shared_ptr<Net::Common::IPack> m_Pack;
  std::string m_RsaPub;
  uint8_t m_CCCFlag = kDefaultCCCFlag;
  bool m_Running = false;
  std::shared_ptr<ConnectRun> m_Run;  // the current connect's attempts
  SocketPtr m_Socket;                 // the winning attempt
  std::shared_ptr<Net::Common::IConnection> m_Connection;
  std::shared_ptr<engine::Semaphore> m_Semaphore;
};

}  // namespace Net::Tcp::Client
