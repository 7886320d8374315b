#pragma once
// The Firebase client kit as the Firebase proxies use it: the dependency
// check and the default application, analytics, and Cloud Messaging. The kit
// itself is closed; DesktopFirebaseKit stands in for it on this machine: it
// records what it is asked and completes the dependency check, raises push
// tokens and messages and finishes the permission request on threads of its
// own, as the kit does.
#include <any>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine {
class ThreadPool;
}

namespace KXW::Firebase {

// The kit's dependency status: Available, or why Google Play services cannot be used.
enum class DependencyStatus : int32_t {
  Available = 0,
  UnavailableDisabled = 1,
  UnavailableInvalid = 2,
  UnavilableMissing = 3,
  UnavailablePermission = 4,
  UnavailableUpdaterequired = 5,
  UnavailableUpdating = 6,
  UnavailableOther = 7,
};
std::string StatusName(DependencyStatus s);

// The kit's application object.
struct FirebaseApp {
  std::string Name = "__FIRAPP_DEFAULT";
};

enum class LogLevel { Verbose, Debug, Info, Warning, Error, Assert };

struct Parameter {
  std::string Name;
  std::variant<int64_t, double, std::string> Value;
};

// A received push message, as scripts read it.
struct FirebaseMessage {
  std::string From;
  std::string To;
  std::string MessageId;
  std::string MessageType;
  std::string CollapseKey;
  std::string Priority;
  bool NotificationOpened = false;
  std::map<std::string, std::string> Data;
  std::string NotificationTitle;
  std::string NotificationBody;
};

// A finished task of the kit: cancelled, faulted with exceptions, or completed.
struct TaskOutcome {
  bool IsCanceled = false;
  bool IsFaulted = false;
  struct Fault {
    std::string Text;
    // A messaging error's name ("InvalidArgument") when it is one of the kit's own.
    std::optional<std::string> MessagingError;
  };
  std::vector<Fault> Exceptions;
};

using TokenHandler = std::function<void(const std::any& sender, const std::string& token)>;
using MessageHandler = std::function<void(const std::any& sender, const std::shared_ptr<const FirebaseMessage>& message)>;

class Kit {
 public:
  virtual ~Kit() = default;
  // Completes once, on a thread of the kit.
  virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
  virtual std::shared_ptr<FirebaseApp> DefaultInstance() = 0;
  virtual void SetLogLevel(LogLevel level) = 0;

  // Analytics.
  virtual void LogEvent(const std::string& name) = 0;
  virtual void LogEvent(const std::string& name, const std::string& parameterName, int64_t value) = 0;
  virtual void LogEvent(const std::string& name, const std::string& parameterName, double value) = 0;
  virtual void LogEvent(const std::string& name, const std::string& parameterName, const std::string& value) = 0;
  virtual void LogEvent(const std::string& name, const std::vector<Parameter>& parameters) = 0;
  virtual void ResetAnalyticsData() = 0;
  virtual void SetAnalyticsCollectionEnabled(bool enabled) = 0;
  virtual void SetSessionTimeoutDuration(double seconds) = 0;
  virtual void SetUserId(const std::string& id) = 0;
  virtual void SetUserProperty(const std::string& name, const std::string& value) = 0;

  // Messaging: the events are raised on threads of the kit.
  virtual void SetTokenRegistrationOnInitEnabled(bool enabled) = 0;
  virtual void AddTokenReceived(TokenHandler handler) = 0;
  virtual void AddMessageReceived(MessageHandler handler) = 0;
  virtual void RequestPermissionAsync(std::function<void(const TaskOutcome&)> done) = 0;
};

class DesktopFirebaseKit : public Kit {
 public:
  DesktopFirebaseKit();
  ~DesktopFirebaseKit() override;

  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;
  std::shared_ptr<FirebaseApp> DefaultInstance() override;
  void SetLogLevel(LogLevel level) override;
  void LogEvent(const std::string& name) override;
  void LogEvent(const std::string& name, const std::string& parameterName, int64_t value) override;
  void LogEvent(const std::string& name, const std::string& parameterName, double value) override;
  void LogEvent(const std::string& name, const std::string& parameterName, const std::string& value) override;
  void LogEvent(const std::string& name, const std::vector<Parameter>& parameters) override;
  void ResetAnalyticsData() override;
  void SetAnalyticsCollectionEnabled(bool enabled) override;
  void SetSessionTimeoutDuration(double seconds) override;
  void SetUserId(const std::string& id) override;
  void SetUserProperty(const std::string& name, const std::string& value) override;
  void SetTokenRegistrationOnInitEnabled(bool enabled) override;
  void AddTokenReceived(TokenHandler handler) override;
  void AddMessageReceived(MessageHandler handler) override;
  void RequestPermissionAsync(std::function<void(const TaskOutcome&)> done) override;

  // The answers from now on.
  void SetDependencyStatus(DependencyStatus status);
  void SetPermissionOutcome(TaskOutcome outcome);
  // While held, dependency checks wait before they complete.
  void HoldChecks(bool hold);
  // Raise the messaging events from a thread of the kit.
  void DeliverToken(const std::string& token);
  void DeliverMessage(const FirebaseMessage& message);
  // Waits until the kit's thread has done every piece of work given so far.
  void Join();

  // One line per call ("check", "logEvent lvl level=3", "setUserId u1").
  std::vector<std::string> Calls() const;
  int ChecksStarted() const;

 private:
  void Record(std::string line);
  void OnThread(std::function<void()> work);

  mutable std::mutex mutex_;
  std::condition_variable released_;
  bool hold_ = false;
  int checks_ = 0;
  DependencyStatus status_ = DependencyStatus::Available;
  TaskOutcome permission_;
  std::vector<std::string> calls_;
  std::vector<TokenHandler> tokenHandlers_;
  std::vector<MessageHandler> messageHandlers_;
  std::shared_ptr<FirebaseApp> app_ = std::make_shared<FirebaseApp>();
  // Last, so that it stops before the state its work reads goes.
  std::unique_ptr<engine::ThreadPool> worker_;
};

Kit& Current();
void SetCurrent(std::shared_ptr<Kit> kit);

}  // namespace KXW::Firebase
