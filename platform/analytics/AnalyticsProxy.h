/*
 * Gives the analytics kits one common interface in which each operation does nothing by default. A
 * proxy passes its SDKAnalytics::Mode to the ProxyRegistry base and overrides what its kit can do;
 * calls to the rest are accepted and dropped without an error or a log line. A new operation added
 * here with an empty body therefore leaves the existing proxies as they are.
 */
#pragma once
// The base of the analytics kits' proxies; each overrides what its kit does.
#include <string>
#include <vector>

#include "platform/analytics/SDKAnalytics.h"
#include "platform/host/ProxyRegistry.h"

namespace KXW::Analytics {

class Proxy : public ProxyRegistry<Proxy, SDKAnalytics::Mode> {
 public:
  using InitCallBack = SDKAnalytics::InitCallBack;
  using TimeSpan = SDKAnalytics::TimeSpan;

  // Does not call cb: a proxy that leaves Init as it is gives its caller no answer. The meaning of
  // arg1 to arg3 is up to the override: the first is an app token for Adjust and a pool id for
  // Kinesis.
  virtual void Init(const InitCallBack& cb, const std::string& arg1, const std::string& arg2, const std::string& arg3,
                    bool debugMode, const std::optional<std::vector<std::string>>& extraInitArgs) {
    (void)cb, (void)arg1, (void)arg2, (void)arg3, (void)debugMode, (void)extraInitArgs;
  }
  virtual void TraceEvent(const std::string& name) { (void)name; }
  virtual void TraceEvent(const std::string& name, const std::string& parameterName, int32_t parameterValue) {
    (void)name, (void)parameterName, (void)parameterValue;
  }
  virtual void TraceEvent(const std::string& name, const std::string& parameterName, int64_t parameterValue) {
    (void)name, (void)parameterName, (void)parameterValue;
  }
  virtual void TraceEvent(const std::string& name, const std::string& parameterName, double parameterValue) {
    (void)name, (void)parameterName, (void)parameterValue;
  }
  virtual void TraceEvent(const std::string& name, const std::string& parameterName,
                          const std::string& parameterValue) {
    (void)name, (void)parameterName, (void)parameterValue;
  }
  // A derived class that declares one TraceEvent hides the inherited ones for calls through its
  // own type; calls through Proxy reach the whole set.
  virtual void TraceEvent(const std::string& name, const std::vector<SDKAnalyticsParameter>& value) {
    (void)name, (void)value;
  }
  virtual void AddSessionPartnerParameter(const std::string& key, const std::string& value) { (void)key, (void)value; }
  virtual void AddSessionCallbackParameter(const std::string& key, const std::string& value) { (void)key, (void)value; }
  virtual void RemoveSessionPartnerParameter(const std::string& key) { (void)key; }
  virtual void RemoveSessionCallbackParameter(const std::string& key) { (void)key; }
  virtual void ResetSessionPartnerParameters() {}
  virtual void ResetSessionCallbackParameters() {}
  virtual void ResetAnalyticsData() {}
  virtual void SetAnalyticsCollectionEnabled(bool enabled) { (void)enabled; }
  virtual void SetMinimumSessionDuration(TimeSpan timeSpan) { (void)timeSpan; }
  virtual void SetSessionTimeoutDuration(TimeSpan timeSpan) { (void)timeSpan; }
  virtual void SetUserId(const std::string& userId) { (void)userId; }
  virtual void SetUserProperty(const std::string& name, const std::string& property) { (void)name, (void)property; }
  // Empty for a kit that has no id to give.
  virtual std::string GetADID() { return ""; }

 protected:
  using ProxyRegistry::ProxyRegistry;
};

}  // namespace KXW::Analytics
