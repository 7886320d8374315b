/*
 * Imitates the Firebase kit in memory: requests become lines of text, and the asynchronous answers
 * come back from a single worker thread. mutex_ guards the lines, the handlers and the preset
 * answers, and callbacks run only after it is released, so they may call the kit again. With one
 * worker, a held dependency check also holds back the tokens, messages and permission answers
 * queued after it. A test presets the answers, makes the calls and then calls Join before it reads
 * Calls.
 */
#include "platform/analytics/FirebaseKit.h"

#include "engine/text/NumberFormat.h"
#include "engine/threads/ThreadPool.h"
#include "platform/host/KitSlot.h"

namespace KXW::Firebase {

// Gives the enumerator's own spelling, so 3 is "UnavilableMissing"; a value outside 0 to 7 comes
// back as its number, 12 as "12". The table must keep the order of the enum. The proxies pass this
// text to Init callbacks as the message.
std::string StatusName(DependencyStatus s) {
  static const char* const kNames[] = {"Available",           "UnavailableDisabled",       "UnavailableInvalid",
                                       "UnavilableMissing",   "UnavailablePermission",     "UnavailableUpdaterequired",
                                       "UnavailableUpdating", "UnavailableOther"};
  const auto i = static_cast<int32_t>(s);
  return i >= 0 && i < 8 ? kNames[i] : std::to_string(i);
}

DesktopFirebaseKit::DesktopFirebaseKit() = default;

DesktopFirebaseKit::~DesktopFirebaseKit() {
  // Release any held check first, or Join would wait forever for a worker that is itself waiting
  // for the hold to end.
  HoldChecks(false);
  Join();
}

void DesktopFirebaseKit::Record(std::string line) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(line));
}

std::vector<std::string> DesktopFirebaseKit::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

int DesktopFirebaseKit::ChecksStarted() const {
  std::lock_guard lock(mutex_);
  return checks_;
}

// One worker thread for the kit's life, not one per call: the kit in the slot
// lives to the end of the process, and its threads are never joined.
void DesktopFirebaseKit::OnThread(std::function<void()> work) {
  engine::ThreadPool* worker;
  {
    // The lock makes sure that two first callers do not create two pools. The raw pointer stays
    // good after it is released, because worker_ is not replaced once set.
    std::lock_guard lock(mutex_);
    if (!worker_) worker_ = std::make_unique<engine::ThreadPool>(1, "firebase");
    worker = worker_.get();
  }
  worker->QueueUserWorkItem(std::move(work));
}

void DesktopFirebaseKit::Join() {
  engine::ThreadPool* worker;
  {
    std::lock_guard lock(mutex_);
    // Null until the first piece of work is queued, and then there is nothing to wait for. The
    // wait itself happens outside the lock, because the queued check needs mutex_ to finish. While
    // checks are held, this call blocks.
    worker = worker_.get();
  }
  if (worker) worker->WaitIdle();
}

void DesktopFirebaseKit::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  {
    // Counted and recorded at the call and not at completion, so a test can see that a check has
    // started while it is held.
    std::lock_guard lock(mutex_);
    ++checks_;
    calls_.push_back("check");
  }
  OnThread([this, done = std::move(done)] {
    DependencyStatus status;
    {
      std::unique_lock lock(mutex_);
      // The wait gives up mutex_ while it sleeps, so SetDependencyStatus can still change the
      // answer. The status is read only after the release and is the latest one set.
      released_.wait(lock, [&] { return !hold_; });
      status = status_;
    }
    done(status);
  });
}

std::shared_ptr<FirebaseApp> DesktopFirebaseKit::DefaultInstance() { return app_; }

void DesktopFirebaseKit::SetLogLevel(LogLevel level) {
  std::string line = "setLogLevel ";
  // Only Verbose is written by name; other levels appear as their number, for instance Info as 2.
  line += level == LogLevel::Verbose ? "Verbose" : std::to_string(static_cast<int>(level));
  Record(line);
}

void DesktopFirebaseKit::LogEvent(const std::string& name) { Record("logEvent " + name); }
void DesktopFirebaseKit::LogEvent(const std::string& name, const std::string& parameterName, int64_t value) {
  Record("logEvent " + name + " " + parameterName + "=" + std::to_string(value));
}
void DesktopFirebaseKit::LogEvent(const std::string& name, const std::string& parameterName, double value) {
  // The trailing d marks a double, so that a whole number sent as a double can be told from an
  // integer in the recorded line.
  Record("logEvent " + name + " " + parameterName + "=" + engine::text::FormatDouble(value) + "d");
}
void DesktopFirebaseKit::LogEvent(const std::string& name, const std::string& parameterName, const std::string& value) {
  Record("logEvent " + name + " " + parameterName + "='" + value + "'");
}
// Joins the parameters with single spaces inside brackets: i = 7 and s = "t" for event many give
// "logEvent many [i=7 s='t']". An empty list gives "[]".
void DesktopFirebaseKit::LogEvent(const std::string& name, const std::vector<Parameter>& parameters) {
  std::string line = "logEvent " + name + " [";
  for (size_t i = 0; i < parameters.size(); ++i) {
    const Parameter& p = parameters[i];
    if (i) line += " ";
    line += p.Name + "=";
    // The variant holds one type at a time, so just one of these three tests adds text.
    if (const auto* l = std::get_if<int64_t>(&p.Value)) line += std::to_string(*l);
    if (const auto* d = std::get_if<double>(&p.Value)) line += engine::text::FormatDouble(*d) + "d";
    if (const auto* s = std::get_if<std::string>(&p.Value)) line += "'" + *s + "'";
  }
  Record(line + "]");
}
void DesktopFirebaseKit::ResetAnalyticsData() { Record("resetAnalyticsData"); }
void DesktopFirebaseKit::SetAnalyticsCollectionEnabled(bool enabled) {
  Record(std::string("setAnalyticsCollectionEnabled ") + (enabled ? "true" : "false"));
}
void DesktopFirebaseKit::SetSessionTimeoutDuration(double seconds) {
  std::string line = "setSessionTimeoutDuration ";
  line += engine::text::FormatDouble(seconds);
  Record(line);
}
void DesktopFirebaseKit::SetUserId(const std::string& id) { Record("setUserId " + id); }
void DesktopFirebaseKit::SetUserProperty(const std::string& name, const std::string& value) {
  Record("setUserProperty " + name + "=" + value);
}

void DesktopFirebaseKit::SetTokenRegistrationOnInitEnabled(bool enabled) {
  Record(std::string("tokenRegistrationOnInitEnabled ") + (enabled ? "true" : "false"));
}
void DesktopFirebaseKit::AddTokenReceived(TokenHandler handler) {
  std::lock_guard lock(mutex_);
  calls_.push_back("addTokenReceived");
  tokenHandlers_.push_back(std::move(handler));
}
void DesktopFirebaseKit::AddMessageReceived(MessageHandler handler) {
  std::lock_guard lock(mutex_);
  calls_.push_back("addMessageReceived");
  messageHandlers_.push_back(std::move(handler));
}

void DesktopFirebaseKit::RequestPermissionAsync(std::function<void(const TaskOutcome&)> done) {
  TaskOutcome outcome;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back("requestPermission");
    // The outcome is copied at the call, unlike the dependency status: a later
    // SetPermissionOutcome does not affect a request already made.
    outcome = permission_;
  }
  OnThread([done = std::move(done), outcome] { done(outcome); });
}

void DesktopFirebaseKit::SetDependencyStatus(DependencyStatus status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

void DesktopFirebaseKit::SetPermissionOutcome(TaskOutcome outcome) {
  std::lock_guard lock(mutex_);
  permission_ = std::move(outcome);
}

void DesktopFirebaseKit::HoldChecks(bool hold) {
  {
    std::lock_guard lock(mutex_);
    hold_ = hold;
  }
  // Wakes the worker to test hold_ again; when a hold begins, the wake-up changes nothing.
  released_.notify_all();
}

void DesktopFirebaseKit::DeliverToken(const std::string& token) {
  std::vector<TokenHandler> handlers;
  {
    std::lock_guard lock(mutex_);
    // Works on a copy so that handlers run without the lock. A handler added after this point does
    // not get this token.
    handlers = tokenHandlers_;
  }
  OnThread([handlers, token, self = this] {
    // The sender is stored as a DesktopFirebaseKit*, so an any_cast has to name that exact type
    // and not Kit*.
    for (const auto& h : handlers) h(std::any(self), token);
  });
}

void DesktopFirebaseKit::DeliverMessage(const FirebaseMessage& message) {
  std::vector<MessageHandler> handlers;
  {
    std::lock_guard lock(mutex_);
    handlers = messageHandlers_;
  }
  // One copy is shared by all the handlers and outlives the caller's message, which may be gone by
  // the time the worker runs.
  auto m = std::make_shared<const FirebaseMessage>(message);
  OnThread([handlers, m, self = this] {
    for (const auto& h : handlers) h(std::any(self), m);
  });
}

Kit& Current() { return KitSlot<Kit, DesktopFirebaseKit>::Current(); }
void SetCurrent(std::shared_ptr<Kit> kit) { KitSlot<Kit, DesktopFirebaseKit>::Set(std::move(kit)); }

}  // namespace KXW::Firebase
