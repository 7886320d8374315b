#pragma once
// The connection monitor: a connection that stayed silent for a whole monitor
// period is taken as lost, announced and replaced; failed attempts are retried.
#include <atomic>
#include <cstdint>
#include <memory>

#include "chat/Singleton.h"
#include "engine/threads/PeriodicTimer.h"

namespace KXW::Chat {

class ConnectionMgr : public Utils::Singleton<ConnectionMgr> {
 public:
  static constexpr int64_t longTermMonitorInterval = 30000;  // ms
  static constexpr int64_t reconnectInterval = 5000;         // ms

  std::atomic<bool> autoReconnect{false};
  std::atomic<bool> receiveMsgInMonitorInterval{false};

  ConnectionMgr() = default;
  ~ConnectionMgr();

  bool IsOnline() const { return isOnline_.load(); }

  // Main thread, at chat start-up: both timers stopped.
  void Init(bool autoReconnect);
  void OnLoginSuccess();
  void OnLoginFail();
  // The loss procedure.
  void OnDisconnect();
  void Reconnect();
  void OnReceiveMsg() { receiveMsgInMonitorInterval.store(true); }
  void StartMonitorConnection();
  void StopMonitorConnection();

  void LongTermTimerCallback();
  void ReconnectCallback();

  bool IsReconnectPending() const { return reconnectTimer_ && reconnectTimer_->IsRunning(); }
  bool IsMonitoring() const { return longTermMonitorTimer_ && longTermMonitorTimer_->IsRunning(); }

 private:
  std::atomic<bool> isOnline_{false};
  std::unique_ptr<engine::PeriodicTimer> longTermMonitorTimer_;
  std::unique_ptr<engine::PeriodicTimer> reconnectTimer_;
};

class HeartBeat : public Utils::Singleton<HeartBeat> {
 public:
  static constexpr int64_t heartBeatInterval = 15000;  // ms

  HeartBeat();
  void StartHeartBeat();
  void StopHeartBeat();
  bool IsBeating() const { return heartBeatTimer_->IsRunning(); }
  // An XMPP ping to the login's domain; its answer only marks the link alive.
  void Ping();
  void TimerCallback() { Ping(); }

 private:
  std::unique_ptr<engine::PeriodicTimer> heartBeatTimer_;
};

}  // namespace KXW::Chat
