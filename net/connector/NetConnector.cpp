/*
 * Keeps one link to the server and turns the transport's callbacks into main-thread events and
 * queued messages. The transport client calls a Link, which locks its weak pointer and forwards to
 * the connector; the connector updates its state under m_Lock and raises events after releasing
 * it. Two flags decide what is reported: m_ConnectPending lets one outcome through per started
 * connect, and m_Announced lets a disconnect through only after a reported success. Received
 * messages go straight to NetMsgMgr's queue instead of the dispatcher.
 */
#include "net/connector/NetConnector.h"

#include <exception>
#include <optional>
#include <utility>

#include "core/dispatch/ThreadMgr.h"
#include "core/log/D.h"
#include "net/connector/KXWPack.h"
#include "net/connector/NetMsgData.h"
#include "net/connector/NetMsgMgr.h"
#include "net/transport/TCPClient.h"
#include "net/transport/TCPConnection.h"

namespace KXW {

// What the transport client holds as its handler: a weak link back, so the
// client and its connector do not keep each other alive.
class NetConnector::Link final : public Net::Common::IHandlerMessage {
 public:
  explicit Link(std::weak_ptr<NetConnector> owner) : owner_(std::move(owner)) {}
  void HandleInitialize(const std::shared_ptr<Net::Common::IConnection>& conn) override {
    if (auto o = owner_.lock()) o->HandleInitialize(conn);
  }
  void HandleConnected(bool v) override {
    if (auto o = owner_.lock()) o->HandleConnected(v);
  }
  void Handle(const Net::Bytes& message) override {
    if (auto o = owner_.lock()) o->Handle(message);
  }
  void HandleDisconnected() override {
    if (auto o = owner_.lock()) o->HandleDisconnected();
  }
  void HandleClose() override {
    if (auto o = owner_.lock()) o->HandleClose();
  }

 private:
  std::weak_ptr<NetConnector> owner_;
};

NetConnector::NetConnector(std::string name) : Name(std::move(name)) {}

std::shared_ptr<NetConnector> NetConnector::Create(const std::string& name) {
  std::shared_ptr<NetConnector> c(new NetConnector(name));
  // The link needs a weak pointer to an owned connector, so the client is made here and not in the
  // constructor.
  c->NC = Net::Tcp::Client::TCPClient::Create(std::make_shared<Link>(c));
  c->NC->SetPack(std::make_shared<KXWPack>());
  return c;
}

// The weak link has expired by now, so callbacks caused by this close are dropped.
NetConnector::~NetConnector() {
  // Nobody can hear this connector any more: its connection goes with it.
  if (NC) NC->Close();
}

bool NetConnector::IsConnected() const { return Connection() != nullptr; }

std::shared_ptr<Net::Common::IConnection> NetConnector::Connection() const {
  std::lock_guard lock(m_Lock);
  return m_Connection;
}

bool NetConnector::ConnectToServer(const std::string& address, int port) {
  const std::string key = KeySource ? KeySource() : std::string();
  {
    // Set before the connect starts: its outcome may come before Connect returns.
    std::lock_guard lock(m_Lock);
    m_ConnectPending = true;
  }
  try {
    NC->Connect(address, port, key, Net::Tcp::Client::TCPClient::kDefaultCCCFlag);
  } catch (const std::exception& e) {
    {
      std::lock_guard lock(m_Lock);
      m_ConnectPending = false;
    }
    D::Warning("发起服务器连接失败, Exception: {0}", std::string(e.what()));
    return false;
  }
  std::lock_guard lock(m_Lock);
  // The outcome may already have come and cleared the pending flag; setting IsConnecting
  // regardless would leave it true with nothing left to clear it.
  if (m_ConnectPending) IsConnecting = true;
  return true;
}

void NetConnector::DisconnectFromServer() {
  std::shared_ptr<Net::Common::IConnection> conn;
  {
    std::lock_guard lock(m_Lock);
    // Moved out so that Close runs without m_Lock, which the handlers take and which is not
    // recursive. m_Announced stays set, so closing a reported connection still raises the
    // disconnect event.
    conn = std::move(m_Connection);
    m_ConnectPending = false;
    IsConnecting = false;
  }
  if (conn) conn->Close();
  // A connect still in progress stops here.
  NC->Close();
  D::Log("Socket 连接已断开");
}

bool NetConnector::SendToServer(const Net::Bytes& data) {
  auto conn = Connection();
  if (!conn) {
    D::Warning("Socket.Send 失败，没有连接服务器.");
    return false;
  }
  conn->Send(data);
  // A send that fails is logged by the connection and closes it.
  auto tcp = std::dynamic_pointer_cast<Net::Tcp::Common::TCPConnection>(conn);
  // A connection of another type counts as sent, since only TCPConnection is asked whether it
  // still runs.
  return !tcp || tcp->Running();
}

bool NetConnector::SendToServerRaw(uint32_t msgNo, const Net::Bytes& data) {
  // Checked here so that the warning can name msgNo; SendToServer checks again, as the connection
  // may go in between.
  if (!IsConnected()) {
    D::Warning("Socket.Send 失败，没有连接服务器. msgNo = {0}", msgNo);
    return false;
  }
  return SendToServer(NetMsgData::MakeByte(msgNo, data));
}

bool NetConnector::SendToServerRaw(uint32_t msgNo) { return SendToServerRaw(msgNo, {}); }

void NetConnector::RegisterConnectResult(ConnectResultListener fun, engine::EventKey key) {
  if (fun) m_OnConnectResult.Add(key, std::move(fun));
}

void NetConnector::RegisterDisconnected(DisconnectedListener fun, engine::EventKey key) {
  if (fun) m_OnDisconnected.Add(key, std::move(fun));
}

void NetConnector::UnregisterDisconnected(const engine::EventKey& key) { m_OnDisconnected.Remove(key); }

void NetConnector::RemoveListenersOf(const void* keyObject) {
  m_OnConnectResult.RemoveAllOf(keyObject);
  m_OnDisconnected.RemoveAllOf(keyObject);
}

void NetConnector::HandleInitialize(const std::shared_ptr<Net::Common::IConnection>& conn) {
  std::lock_guard lock(m_Lock);
  m_Connection = conn;
}

void NetConnector::HandleConnected(bool v) {
  std::shared_ptr<Net::Common::IConnection> cancelled;
  bool report;
  {
    std::lock_guard lock(m_Lock);
    // Taking the flag makes the outcome count once. Success with the flag set is announced,
    // success without it is a cancelled connect to close, and failure is reported only if still
    // pending.
    report = std::exchange(m_ConnectPending, false);
    IsConnecting = false;
    if (v && report) m_Announced = true;
    if (v && !report) cancelled = std::move(m_Connection);
  }
  if (cancelled) {
    // DisconnectFromServer came first: this connection is not wanted.
    cancelled->Close();
    return;
  }
  if (report) RaiseConnectResult(v);
}

void NetConnector::Handle(const Net::Bytes& message) {
  if (message.size() < static_cast<size_t>(NetMsgData::MsgIDSize)) {
    D::Error("[NetConnector] {0}: a message of {1} bytes has no message id; dropped", Name,
             static_cast<int64_t>(message.size()));
    return;
  }
  NetMsgMgr::AddMsg(NetMsgData::FromByte(message));
}

void NetConnector::HandleDisconnected() {
  bool announced;
  {
    std::lock_guard lock(m_Lock);
    IsConnecting = false;
    m_Connection.reset();
    // A connection that was never announced, such as a cancelled one, ends without an event, and
    // so does a repeated call.
    announced = std::exchange(m_Announced, false);
  }
  if (announced) RaiseDisconnected(kDisconnectedError);
}

void NetConnector::HandleClose() {
  std::lock_guard lock(m_Lock);
  IsConnecting = false;
  m_Connection.reset();
}

void NetConnector::RaiseConnectResult(bool v) {
  // Failures pass to the caller.
  ThreadMgr::RunInMainThread([self = shared_from_this(), v] { self->m_OnConnectResult.InvokeUnguarded(v); });
}

void NetConnector::RaiseDisconnected(int error) {
  // The captured self keeps the connector alive until the main thread has run the call.
  ThreadMgr::RunInMainThread([self = shared_from_this(), error] { self->m_OnDisconnected.InvokeUnguarded(error); });
}

}  // namespace KXW
