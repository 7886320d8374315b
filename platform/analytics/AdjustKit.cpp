/*
 * Plays the Adjust kit on a desktop: requests become text lines in calls_, and attributions go to
 * the configured handler from a worker thread. start stores the configuration and then reports the
 * first attribution, if there is one; before start, reports are dropped. One mutex guards the
 * calls, the configuration, the adid and the creation of the worker. It is not recursive, so
 * methods release it before they call one another or wait.
 */
#include "platform/analytics/AdjustKit.h"

#include "engine/runtime/Log.h"
#include "engine/threads/ThreadPool.h"
#include "platform/analytics/cloud/CloudProtocol.h"
#include "platform/host/KitSlot.h"

namespace KXW::AdjustKit {

std::string EnvironmentName(AdjustEnvironment e) { return e == AdjustEnvironment::Sandbox ? "sandbox" : "production"; }

// The levels start at 1, so Verbose is index 0 and Suppress, 7, is index 6. A value outside the
// range comes back as its number: 9 gives "9".
std::string LogLevelName(AdjustLogLevel l) {
  static const char* const kNames[] = {"Verbose", "Debug", "Info", "Warn", "Error", "Assert", "Suppress"};
  const int i = static_cast<int>(l) - 1;
  return i >= 0 && i < 7 ? kNames[i] : std::to_string(i + 1);
}

namespace {

// Runs once per kit, in the constructor, so repeated starts of one kit report the same adid unless
// SetStartAttribution replaces it.
AdjustAttribution Organic() {
  AdjustAttribution a;
  std::string adid = Cloud::NewUuid();
  std::erase(adid, '-');
  a.adid = adid;
  a.network = "Organic";
  a.trackerName = "Organic";
  a.trackerToken = "organic";
  return a;
}

// Each pair brings its own leading space, so the result can follow a token directly: "tok002"
// becomes "tok002 n=12", and an empty list adds nothing.
std::string Pairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [k, v] : pairs) out += " " + k + "=" + v;
  return out;
}

}  // namespace

DesktopAdjustKit::DesktopAdjustKit() : startAttribution_(Organic()) {}

DesktopAdjustKit::~DesktopAdjustKit() { Join(); }

void DesktopAdjustKit::Record(std::string line) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(line));
}

std::vector<std::string> DesktopAdjustKit::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::optional<AdjustConfig> DesktopAdjustKit::Config() const {
  std::lock_guard lock(mutex_);
  return config_;
}

void DesktopAdjustKit::start(const AdjustConfig& config, engine::SceneObject*) {
  std::optional<AdjustAttribution> first;
  {
    std::lock_guard lock(mutex_);
    config_ = config;
    // Copied out under the lock, because Record and ReportAttribution take the same mutex and
    // would deadlock if called inside this block.
    first = startAttribution_;
  }
  const std::string secret = config.appSecret ? "app secret set" : "no app secret";
  const std::string environment = EnvironmentName(config.environment);
  const std::string level = LogLevelName(config.logLevel);
  Record("start " + environment + " " + level + " " + secret);
  engine::Log::Info("Adjust (desktop kit): started, environment " + environment + ", log level " + level + ", " +
                    secret + ", send in background " + (config.sendInBackground ? "on" : "off"));
  if (first) ReportAttribution(*first);
}

void DesktopAdjustKit::trackEvent(const AdjustEvent& event) {
  Record("track " + event.eventToken + Pairs(event.callbackParameters));
  engine::Log::Info("Adjust (desktop kit): tracked event " + event.eventToken + Pairs(event.callbackParameters));
}

void DesktopAdjustKit::addSessionCallbackParameter(const std::string& key, const std::string& value) {
  Record("addSessionCallbackParameter " + key + "=" + value);
}
void DesktopAdjustKit::addSessionPartnerParameter(const std::string& key, const std::string& value) {
  Record("addSessionPartnerParameter " + key + "=" + value);
}
void DesktopAdjustKit::removeSessionCallbackParameter(const std::string& key) {
  Record("removeSessionCallbackParameter " + key);
}
void DesktopAdjustKit::removeSessionPartnerParameter(const std::string& key) {
  Record("removeSessionPartnerParameter " + key);
}
void DesktopAdjustKit::resetSessionCallbackParameters() { Record("resetSessionCallbackParameters"); }
void DesktopAdjustKit::resetSessionPartnerParameters() { Record("resetSessionPartnerParameters"); }

std::string DesktopAdjustKit::getAdid() {
  std::lock_guard lock(mutex_);
  return adid_;
}

void DesktopAdjustKit::onPause() { Record("onPause"); }
void DesktopAdjustKit::onResume() { Record("onResume"); }

void DesktopAdjustKit::SetStartAttribution(std::optional<AdjustAttribution> attribution) {
  std::lock_guard lock(mutex_);
  startAttribution_ = std::move(attribution);
}

void DesktopAdjustKit::ReportAttribution(const AdjustAttribution& attribution) {
  std::lock_guard lock(mutex_);
  if (!config_) return;  // not started
  // A report without an adid keeps the earlier one. adid_ is set before the handler is queued, so
  // getAdid already answers the new value when the handler runs.
  if (attribution.adid && !attribution.adid->empty()) adid_ = *attribution.adid;
  // One reporter thread for the kit's life, not one per report: the kit in
  // the slot lives to the end of the process, and its threads are never joined.
  if (!reporter_) reporter_ = std::make_unique<engine::ThreadPool>(1, "adjust");
  // Handler and attribution are copied into the work item, so it needs no lock, and a later start
  // does not change a report already queued.
  reporter_->QueueUserWorkItem([handler = config_->attributionChangedDelegate, attribution] {
    if (handler) handler(attribution);
  });
}

void DesktopAdjustKit::Join() {
  engine::ThreadPool* reporter;
  {
    // Only the pointer is read under the lock. Waiting with it held would deadlock with a handler
    // that calls back into the kit. reporter_ is not replaced once made, so the pointer stays
    // valid during the wait.
    std::lock_guard lock(mutex_);
    reporter = reporter_.get();
  }
  if (reporter) reporter->WaitIdle();
}

Kit& Current() { return KitSlot<Kit, DesktopAdjustKit>::Current(); }
void SetCurrent(std::shared_ptr<Kit> kit) { KitSlot<Kit, DesktopAdjustKit>::Set(std::move(kit)); }

}  // namespace KXW::AdjustKit
