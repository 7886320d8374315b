/*
 * Keeps the chat connection alive with periodic timers. After a login the monitor checks every 30
 * s whether anything was received, while a ping every 15 s gives an idle link something to answer.
 * A silent period runs OnDisconnect, which stops both and connects again; a failed login arms the
 * reconnect timer if autoReconnect is set. Init creates the monitor and reconnect timers, so it
 * comes first.
 */
#include "chat/ConnectionMgr.h"

#include "chat/ChatImplement.h"
#include "chat/GlobalValues.h"
#include "chat/Logger.h"
#include "chat/ThreadMgr.h"
#include "chat/XmppClient.h"

namespace KXW::Chat {
namespace {
// Timers take nanoseconds: 30000 ms becomes 30,000,000,000, which needs 64 bits.
constexpr int64_t kNsPerMs = 1'000'000;
}

ConnectionMgr::~ConnectionMgr() = default;

void ConnectionMgr::Init(bool reconnect) {
  receiveMsgInMonitorInterval.store(false);
  isOnline_.store(false);
  autoReconnect.store(reconnect);
  // Later calls reuse the timers and only stop them.
  if (!longTermMonitorTimer_) {
    longTermMonitorTimer_ =
        std::make_unique<engine::PeriodicTimer>("chat monitor", [this] { LongTermTimerCallback(); });
    reconnectTimer_ = std::make_unique<engine::PeriodicTimer>("chat reconnect", [this] { ReconnectCallback(); });
  }
  longTermMonitorTimer_->Stop();
  reconnectTimer_->Stop();
}

void ConnectionMgr::OnLoginSuccess() {
  isOnline_.store(true);
  StartMonitorConnection();
  HeartBeat::Instance().StartHeartBeat();
}

void ConnectionMgr::OnLoginFail() {
  if (autoReconnect.load() && reconnectTimer_) reconnectTimer_->Start(reconnectInterval * kNsPerMs);
}

void ConnectionMgr::OnDisconnect() {
  isOnline_.store(false);
  StopMonitorConnection();
  HeartBeat::Instance().StopHeartBeat();
  Logger::Log("检测到网路连接已断开，尝试重新连接......");
  // Posted to the main thread, so the handler may hear of the loss after the new attempt has
  // begun.
  Utils::ThreadMgr::RunInMainThread([] { GlobalValues::Raise([](IChatClientHandler& h) { h.OnDisconnect(); }); });
  Reconnect();
}

void ConnectionMgr::Reconnect() {
  Logger::Log("正在重新连接......");
  ChatImplement::Connect();
}

void ConnectionMgr::StartMonitorConnection() {
  if (longTermMonitorTimer_) longTermMonitorTimer_->Start(longTermMonitorInterval * kNsPerMs);
}

void ConnectionMgr::StopMonitorConnection() {
  if (longTermMonitorTimer_) longTermMonitorTimer_->Stop();
}

void ConnectionMgr::LongTermTimerCallback() {
  // Read and clear in one step, so a mark set in between counts for the next period.
  if (!receiveMsgInMonitorInterval.exchange(false)) OnDisconnect();
}

void ConnectionMgr::ReconnectCallback() {
  // Makes the periodic timer fire once. Stopping comes before Reconnect, so a retry armed by a new
  // failure is not cancelled.
  reconnectTimer_->Stop();
  // A login may have succeeded while the timer was running.
  if (!isOnline_.load()) Reconnect();
}

HeartBeat::HeartBeat()
    : heartBeatTimer_(std::make_unique<engine::PeriodicTimer>("chat heart-beat", [this] { TimerCallback(); })) {}

void HeartBeat::StartHeartBeat() { heartBeatTimer_->Start(heartBeatInterval * kNsPerMs); }

void HeartBeat::StopHeartBeat() { heartBeatTimer_->Stop(); }

void HeartBeat::Ping() {
  auto client = ChatImplement::Client();
  // Without a client this beat is skipped and the timer keeps running.
  if (!client) return;
  auto iq = std::make_unique<gloox::Tag>("iq");
  iq->addAttribute("type", "get");
  iq->addAttribute("to", client->Config().domain);
  iq->addAttribute("id", XmppClient::NewId());
  new gloox::Tag(iq.get(), "ping", "xmlns", "urn:xmpp:ping");
  client->SendIq(std::move(iq), [](const gloox::Tag&) {});
}

}  // namespace KXW::Chat
