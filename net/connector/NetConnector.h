#pragma once
// One named link to the game server: a transport client framing with the game
// codec, the sends, and the connect and disconnect events, which reach the
// scripts on the main thread through the dispatcher.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/collections/Event.h"
#include "net/transport/IConnection.h"
#include "net/transport/IHandlerMessage.h"

namespace Net::Tcp::Client {
class TCPClient;
}

namespace KXW {

class NetConnector : public Net::Common::IHandlerMessage, public std::enable_shared_from_this<NetConnector> {
 public:
  // The platform's code for a connection that is being disconnected.
  static constexpr int kDisconnectedError = 10101;

  using ConnectResultListener = std::function<void(bool)>;
  using DisconnectedListener = std::function<void(int)>;

  static std::shared_ptr<NetConnector> Create(const std::string& name);
  // Where ConnectToServer takes the server's public key: boot installs the
  // entrance answer's key at start-up; with none, the key is empty.
  static inline std::string (*KeySource)() = nullptr;
  ~NetConnector() override;

  const std::string Name;
  std::shared_ptr<Net::Tcp::Client::TCPClient> NC;
  // From a started connect until its outcome, a disconnect or a close.
  std::atomic<bool> IsConnecting{false};

  bool IsConnected() const;
  std::shared_ptr<Net::Common::IConnection> Connection() const;

  // False, with a warning, when the connect cannot start (unknown host, bad
  // key); the outcome of a started one arrives as OnConnectResult.
  bool ConnectToServer(const std::string& address, int port);
  // Also cancels a connect in progress: its outcome is never reported.
  void DisconnectFromServer();
  // Any thread. False when no connection is held or the send failed.
  bool SendToServer(const Net::Bytes& data);
  bool SendToServerRaw(uint32_t msgNo, const Net::Bytes& data);
  bool SendToServerRaw(uint32_t msgNo);

  // Any thread. A listener's failure reaches whoever drains the dispatcher.
  void RegisterConnectResult(ConnectResultListener fun, engine::EventKey key = {});
  void RegisterDisconnected(DisconnectedListener fun, engine::EventKey key = {});
  // The most recent registration with that key.
  void UnregisterDisconnected(const engine::EventKey& key);
  // Drops the listeners registered with a key of this object (a script environment's).
  void RemoveListenersOf(const void* keyObject);

  // Socket threads.
  void HandleInitialize(const std::shared_ptr<Net::Common::IConnection>& conn) override;
  void HandleConnected(bool v) override;
  void Handle(const Net::Bytes& message) override;
  void HandleDisconnected() override;
  void HandleClose() override;

 private:
  class Link;

  explicit NetConnector(std::string name);
  void RaiseConnectResult(bool v);
  void RaiseDisconnected(int error);

  mutable std::mutex m_Lock;  // the connection and the two flags below
  std::shared_ptr<Net::Common::IConnection> m_Connection;
  bool m_ConnectPending = false;  // a started connect whose outcome has not come
  bool m_Announced = false;       // the held connection was reported connected

  // Adding and removing from any thread never disturbs a call in progress.
  engine::Event<bool> m_OnConnectResult;
  engine::Event<int> m_OnDisconnected;
};

}  // namespace KXW
