#pragma once
// The Adjust client kit as the Adjust proxy uses it. The kit itself is
// closed; DesktopAdjustKit stands in for it on this machine: it records what
// it is asked, logs its configuration (never the app secret) and every
// tracked event, and reports install attributions on a thread of its own, as
// the kit does.
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class SceneObject;
class ThreadPool;
}

namespace KXW::AdjustKit {

enum class AdjustEnvironment { Sandbox, Production };
enum class AdjustLogLevel { Verbose = 1, Debug, Info, Warn, Error, Assert, Suppress };

std::string EnvironmentName(AdjustEnvironment e);
std::string LogLevelName(AdjustLogLevel l);

// The install attribution; a field the kit did not fill is absent.
struct AdjustAttribution {
  std::optional<std::string> adid, network, adgroup, campaign, creative, clickLabel, trackerName, trackerToken;
};

struct AdjustConfig {
  AdjustConfig(std::string appToken, AdjustEnvironment environment, bool allowSuppressLogLevel)
      : appToken(std::move(appToken)), environment(environment), allowSuppressLogLevel(allowSuppressLogLevel) {}
  void setAppSecret(int64_t secretId, int64_t info1, int64_t info2, int64_t info3, int64_t info4) {
    appSecret = std::array<int64_t, 5>{secretId, info1, info2, info3, info4};
  }

  std::string appToken;
  AdjustEnvironment environment;
  bool allowSuppressLogLevel;
  std::optional<std::array<int64_t, 5>> appSecret;  // the secret id, then info parts 1 to 4
  AdjustLogLevel logLevel = AdjustLogLevel::Info;
  bool sendInBackground = false;
  // Called on any thread.
  std::function<void(const AdjustAttribution&)> attributionChangedDelegate;
  std::string receiverName;
};

struct AdjustEvent {
  explicit AdjustEvent(std::string token) : eventToken(std::move(token)) {}
  void addCallbackParameter(const std::string& key, const std::string& value) { callbackParameters.emplace_back(key, value); }
  std::string eventToken;
  std::vector<std::pair<std::string, std::string>> callbackParameters;
};

class Kit {
 public:
  virtual ~Kit() = default;
  // The kit adds its component to the host object.
  virtual void start(const AdjustConfig& config, engine::SceneObject* host) = 0;
  virtual void trackEvent(const AdjustEvent& event) = 0;
  virtual void addSessionCallbackParameter(const std::string& key, const std::string& value) = 0;
  virtual void addSessionPartnerParameter(const std::string& key, const std::string& value) = 0;
  virtual void removeSessionCallbackParameter(const std::string& key) = 0;
  virtual void removeSessionPartnerParameter(const std::string& key) = 0;
  virtual void resetSessionCallbackParameters() = 0;
  virtual void resetSessionPartnerParameters() = 0;
  virtual std::string getAdid() = 0;
  virtual void onPause() = 0;
  virtual void onResume() = 0;
};

class DesktopAdjustKit : public Kit {
 public:
  DesktopAdjustKit();
  // Waits for the attributions still being reported.
  ~DesktopAdjustKit() override;

  void start(const AdjustConfig& config, engine::SceneObject* host) override;
  void trackEvent(const AdjustEvent& event) override;
  void addSessionCallbackParameter(const std::string& key, const std::string& value) override;
  void addSessionPartnerParameter(const std::string& key, const std::string& value) override;
  void removeSessionCallbackParameter(const std::string& key) override;
  void removeSessionPartnerParameter(const std::string& key) override;
  void resetSessionCallbackParameters() override;
  void resetSessionPartnerParameters() override;
  std::string getAdid() override;
  void onPause() override;
  void onResume() override;

  // The attribution the first session answers (an organic install with a new
  // adid unless set; nothing: no attribution at start).
  void SetStartAttribution(std::optional<AdjustAttribution> attribution);
  // Reports an attribution change from a thread of the kit.
  void ReportAttribution(const AdjustAttribution& attribution);
  // Waits until every reported attribution reached the handler.
  void Join();

  // What it was asked, one line per call ("start production Suppress secret",
  // "track evt001 k=v", "addSessionCallbackParameter open_udid=...").
  std::vector<std::string> Calls() const;
  std::optional<AdjustConfig> Config() const;

 private:
  void Record(std::string line);

  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
  std::optional<AdjustConfig> config_;
  std::optional<AdjustAttribution> startAttribution_;
  std::string adid_;
  std::unique_ptr<engine::ThreadPool> reporter_;
};

// The kit the proxy uses; a DesktopAdjustKit unless one was set.
Kit& Current();
void SetCurrent(std::shared_ptr<Kit> kit);

}  // namespace KXW::AdjustKit
