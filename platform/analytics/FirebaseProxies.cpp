/*
 * Connects the SDK's analytics and push fronts to the Firebase kit, both starting from a shared
 * dependency check. Init leaves a waiter with FirebaseGlobal; the kit answers on its own thread,
 * and the waiter hands over to the main thread, where mFirebaseApp is set or cleared and the
 * caller's callback runs. After that mFirebaseApp is the ready flag: analytics calls are dropped
 * while it is empty, and another Init answers OK at once. Push then attaches token and message
 * handlers, whose deliveries also move to the main thread before script handlers see them.
 */
#include "platform/analytics/FirebaseProxies.h"

#include "core/log/D.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StartupHooks.h"
#include "platform/device/Foundation.h"
#include "platform/host/SDKMgr.h"

namespace KXW {
namespace {

using Firebase::DependencyStatus;

// These two objects exist for their constructors, which hand the BootstrapInit functions to the
// startup phase before the first scene.
const engine::StartupHook kAnalytics(engine::StartupPhase::BeforeFirstScene, "FirebaseAnalyticsProxy",
                                     &FirebaseAnalyticsProxy::BootstrapInit);
const engine::StartupHook kPush(engine::StartupPhase::BeforeFirstScene, "FirebasePushProxy",
                                &FirebasePushProxy::BootstrapInit);

std::string Unresolved(DependencyStatus status) {
  std::string line = "Could not resolve all Firebase dependencies: ";
  line += Firebase::StatusName(status);
  return line;
}

// The analytics operations go to the kit only while the proxy is ready.
template <class F>
void WhenReady(const char* name, F call) {
  // An empty mFirebaseApp means that Init has not finished or did not succeed. The call is then
  // dropped, not queued, and the line about it is logged only in debug mode.
  if (FirebaseAnalyticsProxy::mFirebaseApp) {
    call(Firebase::Current());
    return;
  }
  std::string line = name;
  line += " Firebase is not ready to be used!";
  FirebaseAnalyticsProxy::DebugFirebase(line);
}

}  // namespace

// ---- the dependency check ----

void FirebaseGlobal::CheckDependenciesAsync(Waiter waiter) {
  bool running;
  {
    // Adding the waiter and reading the flag happen under one lock, so of several callers only the
    // one that finds the flag clear goes on to start a check. If analytics and push both call Init
    // before the answer arrives, the kit is asked once and both waiters get the status.
    std::lock_guard lock(m_ActionsLock);
    m_Actions.push_back(std::move(waiter));
    running = IsCheckDependenciesing;
    engine::Log::Info(std::string("CheckDependenciesAsync.......IsCheckDependenciesing = ") +
                      (running ? "True" : "False"));
    if (!running) IsCheckDependenciesing = true;
  }
  if (running) return;
  // Called after the lock is released, because the completion takes m_ActionsLock itself and may
  // come from another thread at any moment.
  Firebase::Current().CheckAndFixDependenciesAsync([](DependencyStatus status) {
    engine::Log::Info("CheckDependenciesAsync.......end.....");
    // Cleared before the waiters run, so that a later Init, for example after a failed check, can
    // start a new one.
    IsCheckDependenciesing = false;
    CheckDependenciesAsyncEnd(status);
  });
}

void FirebaseGlobal::CheckDependenciesAsyncEnd(DependencyStatus status) {
  // The waiters run with m_ActionsLock held and should stay short; the two in this file only pass
  // the status on to the main thread.
  std::lock_guard lock(m_ActionsLock);
  std::string line = "CheckDependenciesAsyncEnd.......Actions Count: ";
  line += std::to_string(m_Actions.size());
  engine::Log::Info(line);
  for (const Waiter& w : m_Actions) w(status);
  // Emptied after the round, so a waiter is not called again by the next check.
  m_Actions.clear();
}

// Waiters still in the list are dropped without an answer.
void FirebaseGlobal::ResetForTests() {
  std::lock_guard lock(m_ActionsLock);
  m_Actions.clear();
  IsCheckDependenciesing = false;
}

// ---- analytics ----

FirebaseAnalyticsProxy::FirebaseAnalyticsProxy() : Proxy(SDKAnalytics::Mode::Firebase) { Register(this); }

void FirebaseAnalyticsProxy::BootstrapInit() {
  // A second call does nothing, which keeps a second proxy from registering for the same mode.
  if (!_inst) _inst = new FirebaseAnalyticsProxy();
}

void FirebaseAnalyticsProxy::DebugFirebase(const std::string& msg) {
  if (sDebugModeFirebase) D::Log(msg);
}

void FirebaseAnalyticsProxy::Init(const InitCallBack& cb, const std::string&, const std::string&, const std::string&,
                                  bool debugMode, const std::optional<std::vector<std::string>>&) {
  // Both values are taken afresh on each call, so a repeated Init can turn debug logging on or off
  // even when the app is already set.
  mHasGoogleFrameWork = KX::Foundation::IsPlayServicesAvailable();
  sDebugModeFirebase = debugMode;
  if (!mFirebaseApp && mHasGoogleFrameWork) {
    DebugFirebase("mHasGoogleFrameWork init success");
    // The callback is captured by value, because Init has returned and its reference argument may
    // be gone when the check completes.
    FirebaseGlobal::CheckDependenciesAsync([cb](DependencyStatus status) {
      // The check completes on the kit's thread; moving to the main thread keeps the change of
      // mFirebaseApp and the caller's callback there.
      SDKMgr::RunOnMainThread([cb, status](const std::any&) {
        if (status != DependencyStatus::Available) {
          engine::Log::Error(Unresolved(status));
          // Leaves the proxy not ready, so the next Init runs the check again.
          mFirebaseApp.reset();
          if (cb) cb(SDKAnalytics::ResultCode::Error, Firebase::StatusName(status), std::any());
          return;
        }
        mFirebaseApp = Firebase::Current().DefaultInstance();
        if (cb) cb(SDKAnalytics::ResultCode::OK, "", std::any());
      });
    });
    return;
  }
  // Reached when the app is already set, and also when Play services are missing. The answer is OK
  // in both cases, but in the second mFirebaseApp stays empty and WhenReady drops the events.
  DebugFirebase("InitFirebase mFirebaseApp != null Aready Init?");
  if (cb) cb(SDKAnalytics::ResultCode::OK, "", std::any());
}

void FirebaseAnalyticsProxy::TraceEvent(const std::string& name) {
  WhenReady("TraceEvent", [&](Firebase::Kit& k) { k.LogEvent(name); });
}
void FirebaseAnalyticsProxy::TraceEvent(const std::string& name, const std::string& parameterName, int32_t value) {
  // The cast is needed: an int32_t converts equally well to int64_t and to double, so the call
  // would be ambiguous without it.
  WhenReady("TraceEvent", [&](Firebase::Kit& k) { k.LogEvent(name, parameterName, static_cast<int64_t>(value)); });
}
void FirebaseAnalyticsProxy::TraceEvent(const std::string& name, const std::string& parameterName, int64_t value) {
  WhenReady("TraceEvent", [&](Firebase::Kit& k) { k.LogEvent(name, parameterName, value); });
}
void FirebaseAnalyticsProxy::TraceEvent(const std::string& name, const std::string& parameterName, double value) {
  WhenReady("TraceEvent", [&](Firebase::Kit& k) { k.LogEvent(name, parameterName, value); });
}
void FirebaseAnalyticsProxy::TraceEvent(const std::string& name, const std::string& parameterName,
                                        const std::string& value) {
  WhenReady("TraceEvent", [&](Firebase::Kit& k) { k.LogEvent(name, parameterName, value); });
}

void FirebaseAnalyticsProxy::TraceEvent(const std::string& name, const std::vector<SDKAnalyticsParameter>& value) {
  WhenReady("TraceEvent", [&](Firebase::Kit& k) {
    std::vector<Firebase::Parameter> parameters;
    for (const SDKAnalyticsParameter& p : value) {
      switch (p.VType) {
        // Widened because the kit's parameter has a single integer type, int64_t.
        case SDKAnalyticsParameter::P_TYPE_I: parameters.push_back({p.ParameterName, int64_t{p.ValueI}}); break;
        case SDKAnalyticsParameter::P_TYPE_L: parameters.push_back({p.ParameterName, p.ValueL}); break;
        case SDKAnalyticsParameter::P_TYPE_D: parameters.push_back({p.ParameterName, p.ValueD}); break;
        case SDKAnalyticsParameter::P_TYPE_S: parameters.push_back({p.ParameterName, p.ValueS}); break;
        // A parameter of another type is skipped, and the event is still logged with the rest,
        // even if none are left.
        default: break;
      }
    }
    k.LogEvent(name, parameters);
  });
}

void FirebaseAnalyticsProxy::ResetAnalyticsData() {
  WhenReady("ResetAnalyticsData", [](Firebase::Kit& k) { k.ResetAnalyticsData(); });
}
void FirebaseAnalyticsProxy::SetAnalyticsCollectionEnabled(bool enabled) {
  WhenReady("SetAnalyticsCollectionEnabled", [&](Firebase::Kit& k) { k.SetAnalyticsCollectionEnabled(enabled); });
}
// The kit is not told.
void FirebaseAnalyticsProxy::SetMinimumSessionDuration(TimeSpan) {
  // Still goes through WhenReady, so a call made too early leaves the same debug line as the other
  // operations.
  WhenReady("SetMinimumSessionDuration", [](Firebase::Kit&) {});
}
void FirebaseAnalyticsProxy::SetSessionTimeoutDuration(TimeSpan timeSpan) {
  // The bare count is handed over as the kit's seconds, so TimeSpan has to count in seconds.
  WhenReady("SetSessionTimeoutDuration", [&](Firebase::Kit& k) { k.SetSessionTimeoutDuration(timeSpan.count()); });
}
void FirebaseAnalyticsProxy::SetUserId(const std::string& userId) {
  WhenReady("SetUserId", [&](Firebase::Kit& k) { k.SetUserId(userId); });
}
void FirebaseAnalyticsProxy::SetUserProperty(const std::string& name, const std::string& property) {
  WhenReady("SetUserProperty", [&](Firebase::Kit& k) { k.SetUserProperty(name, property); });
}

void FirebaseAnalyticsProxy::ResetForTests() {
  delete _inst;
  // With _inst null again, the next BootstrapInit builds and registers a new proxy.
  _inst = nullptr;
  sDebugModeFirebase = false;
  mHasGoogleFrameWork = false;
  mFirebaseApp.reset();
}

// ---- push ----

FirebasePushProxy::FirebasePushProxy() : Proxy(SDKPush::Mode::FM) { Register(this); }

void FirebasePushProxy::BootstrapInit() {
  if (!_inst) _inst = new FirebasePushProxy();
}

void FirebasePushProxy::DebugFM(const std::string& msg) {
  if (sDebugModeFM) engine::Log::Info(msg);
}

// Made on first use and never deleted, so the event can still be used while other static objects
// are being destroyed at exit. MessageReceivedFM does the same.
FirebasePushProxy::TokenEvent& FirebasePushProxy::TokenReceivedFM() {
  static TokenEvent* e = new TokenEvent();
  return *e;
}

FirebasePushProxy::MessageEvent& FirebasePushProxy::MessageReceivedFM() {
  static MessageEvent* e = new MessageEvent();
  return *e;
}

void FirebasePushProxy::Init(const SDKPush::InitCallBack& cb, const std::string&, const std::string&,
                             bool debugMode) {
  mHasGoogleFrameWork = KX::Foundation::IsPlayServicesAvailable();
  sDebugModeFM = debugMode;
  if (!mFirebaseApp && mHasGoogleFrameWork) {
    DebugFM("mHasGoogleFrameWork ..True");
    FirebaseGlobal::CheckDependenciesAsync([cb](DependencyStatus status) {
      // SetUp touches the static state and calls the caller back, so it is moved off the kit's
      // thread.
      SDKMgr::RunOnMainThread([cb, status](const std::any&) { SetUp(cb, status); });
    });
    return;
  }
  DebugFM("InitFM mFirebaseApp != null Aready Init?");
  if (cb) cb(SDKPush::ResultCode::OK, "", std::any());
}

// The second half of Init, run on the main thread once the dependency status is known. The caller
// hears OK as soon as the app object is there; the permission result comes later and goes only to
// the debug log.
void FirebasePushProxy::SetUp(const SDKPush::InitCallBack& cb, DependencyStatus status) {
  if (status != DependencyStatus::Available) {
    engine::Log::Error(Unresolved(status));
    mFirebaseApp.reset();
    if (cb) cb(SDKPush::ResultCode::Error, Firebase::StatusName(status), std::any());
    return;
  }
  try {
    Firebase::Kit& kit = Firebase::Current();
    mFirebaseApp = kit.DefaultInstance();
    if (sDebugModeFM) kit.SetLogLevel(Firebase::LogLevel::Verbose);
    if (cb) cb(SDKPush::ResultCode::OK, "", std::any());
    // Registration on init is switched off before the handlers are attached, and permission is
    // asked for last, so tokens or messages that follow the request find the handlers in place.
    kit.SetTokenRegistrationOnInitEnabled(false);
    kit.AddTokenReceived(&OnTokenReceivedInnerFM);
    kit.AddMessageReceived(&OnMessageReceivedInnerFM);
    // Runs on the kit's thread and does no more than log, so it needs no move to the main thread.
    kit.RequestPermissionAsync([](const Firebase::TaskOutcome& task) {
      if (task.IsCanceled) {
        DebugFM("IsCanceled...");
      } else if (task.IsFaulted) {
        DebugFM("IsFaulted...");
        for (const auto& fault : task.Exceptions) {
          std::string line;
          // A fault with the kit's own error name gets a prefix: "InvalidArgument" with text "bad"
          // logs "Error.InvalidArgument: bad", and without a name just "bad".
          if (fault.MessagingError) line = "Error." + *fault.MessagingError + ": ";
          DebugFM(line + fault.Text);
        }
      } else {
        DebugFM("IsCompleted...");
      }
    });
  } catch (const std::exception& e) {
    engine::Log::Error(Unresolved(status) + " Exception: " + e.what());
    // Clearing the app lets a later Init try again instead of answering that it is already done.
    mFirebaseApp.reset();
    if (cb) cb(SDKPush::ResultCode::Error, Firebase::StatusName(status), std::any());
  }
}

void FirebasePushProxy::AddTokenReceived(const SDKPush::OnTokenReceived& handler) {
  // An empty handler is ignored. The key is stored with the function because removal finds the
  // handler by key alone.
  if (handler) TokenReceivedFM().Add(handler.key, handler.fn);
}
void FirebasePushProxy::RemoveTokenReceived(const SDKPush::OnTokenReceived& handler) {
  TokenReceivedFM().Remove(handler.key);
}
void FirebasePushProxy::AddMessageReceived(const SDKPush::OnMessageReceived& handler) {
  if (handler) MessageReceivedFM().Add(handler.key, handler.fn);
}
void FirebasePushProxy::RemoveMessageReceived(const SDKPush::OnMessageReceived& handler) {
  MessageReceivedFM().Remove(handler.key);
}

void FirebasePushProxy::OnTokenReceivedInnerFM(const std::any& sender, const std::string& token) {
  // Called on a thread of the kit. The sender and token are copied into the closure, since the
  // references may not last until the main thread gets to it.
  SDKMgr::RunOnMainThread([sender, token](const std::any&) {
    DebugFM("FM Received Registration Token");
    PushTokenReceivedEventArgs args;
    args.Token = token;
    TokenReceivedFM().Invoke(sender, args);
  });
}

void FirebasePushProxy::OnMessageReceivedInnerFM(const std::any& sender,
                                                 const std::shared_ptr<const Firebase::FirebaseMessage>& message) {
  SDKMgr::RunOnMainThread([sender, message](const std::any&) {
    std::string line = "FM Received a new Message From: ";
    // A null message is tolerated: the log line ends after "From: " and the handlers are still
    // called, with no message filled in from the kit.
    if (message) line += message->From;
    DebugFM(line);
    PushMessageReceivedEventArgs args;
    // Each delivery hands scripts a message of their own.
    if (message) args.Message = std::make_shared<Firebase::FirebaseMessage>(*message);
    MessageReceivedFM().Invoke(sender, args);
  });
}

void FirebasePushProxy::ResetForTests() {
  delete _inst;
  _inst = nullptr;
  sDebugModeFM = false;
  mHasGoogleFrameWork = false;
  mFirebaseApp.reset();
  // The two events are not part of the proxy object and survive its deletion, so their handlers
  // have to be removed separately or they would carry over into the next test.
  TokenReceivedFM().RemoveAll();
  MessageReceivedFM().RemoveAll();
}

}  // namespace KXW
