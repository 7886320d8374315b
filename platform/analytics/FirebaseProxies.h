#pragma once
// Analytics and push on Firebase. Both proxies wait for the kit's dependency
// check before they touch the kit; FirebaseGlobal runs one check at a time and
// hands its outcome to every waiter. Kit answers arrive on the kit's threads
// and reach the proxies on the main thread through the SDK host's queue.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/collections/Event.h"
#include "platform/analytics/AnalyticsProxy.h"
#include "platform/analytics/FirebaseKit.h"
#include "platform/push/SDKPush.h"

namespace KXW {

class FirebaseGlobal {
 public:
  using Waiter = std::function<void(Firebase::DependencyStatus)>;

  static inline std::atomic<bool> IsCheckDependenciesing{false};

  // Queues the waiter and starts a check unless one runs.
  static void CheckDependenciesAsync(Waiter waiter);
  // Calls every waiter with the finished check, in queue order, and empties the queue.
  static void CheckDependenciesAsyncEnd(Firebase::DependencyStatus status);

  static void ResetForTests();

 private:
  static inline std::mutex m_ActionsLock;
  static inline std::vector<Waiter> m_Actions;
};

class FirebaseAnalyticsProxy : public Analytics::Proxy {
 public:
  FirebaseAnalyticsProxy();

  static inline FirebaseAnalyticsProxy* _inst = nullptr;
  static inline bool sDebugModeFirebase = false;
  static inline bool mHasGoogleFrameWork = false;
  static inline std::shared_ptr<Firebase::FirebaseApp> mFirebaseApp;

  static void BootstrapInit();
  static void DebugFirebase(const std::string& msg);

  void Init(const InitCallBack& cb, const std::string& arg1, const std::string& arg2, const std::string& arg3,
            bool debugMode, const std::optional<std::vector<std::string>>& extraInitArgs) override;
  void TraceEvent(const std::string& name) override;
  void TraceEvent(const std::string& name, const std::string& parameterName, int32_t parameterValue) override;
  void TraceEvent(const std::string& name, const std::string& parameterName, int64_t parameterValue) override;
  void TraceEvent(const std::string& name, const std::string& parameterName, double parameterValue) override;
  void TraceEvent(const std::string& name, const std::string& parameterName,
                  const std::string& parameterValue) override;
  void TraceEvent(const std::string& name, const std::vector<SDKAnalyticsParameter>& value) override;
  void ResetAnalyticsData() override;
  void SetAnalyticsCollectionEnabled(bool enabled) override;
  void SetMinimumSessionDuration(TimeSpan timeSpan) override;
  void SetSessionTimeoutDuration(TimeSpan timeSpan) override;
  void SetUserId(const std::string& userId) override;
  void SetUserProperty(const std::string& name, const std::string& property) override;

  static void ResetForTests();
};

class FirebasePushProxy : public Push::Proxy {
 public:
  using TokenEvent = engine::Event<const std::any&, const PushTokenReceivedEventArgs&>;
  using MessageEvent = engine::Event<const std::any&, const PushMessageReceivedEventArgs&>;

  FirebasePushProxy();

  static inline FirebasePushProxy* _inst = nullptr;
  // Read by the permission request's completion on the kit's thread.
  static inline std::atomic<bool> sDebugModeFM{false};
  static inline bool mHasGoogleFrameWork = false;
  static inline std::shared_ptr<Firebase::FirebaseApp> mFirebaseApp;
  // In registration order; a handler added twice is called twice.
  static TokenEvent& TokenReceivedFM();
  static MessageEvent& MessageReceivedFM();

  static void BootstrapInit();
  static void DebugFM(const std::string& msg);

  void Init(const SDKPush::InitCallBack& cb, const std::string& arg0, const std::string& arg1,
            bool debugMode) override;
  void AddTokenReceived(const SDKPush::OnTokenReceived& handler) override;
  void RemoveTokenReceived(const SDKPush::OnTokenReceived& handler) override;
  void AddMessageReceived(const SDKPush::OnMessageReceived& handler) override;
  void RemoveMessageReceived(const SDKPush::OnMessageReceived& handler) override;

  // Any thread: the kit's events, moved to the main thread.
  static void OnTokenReceivedInnerFM(const std::any& sender, const std::string& token);
  static void OnMessageReceivedInnerFM(const std::any& sender,
                                       const std::shared_ptr<const Firebase::FirebaseMessage>& message);

  static void ResetForTests();

 private:
  static void SetUp(const SDKPush::InitCallBack& cb, Firebase::DependencyStatus status);
};

}  // namespace KXW
