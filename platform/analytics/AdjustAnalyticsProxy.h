/*
 * Turns the program's analytics calls into Adjust kit calls and keeps a record of where the
 * install came from. Init must come first: until AdjustInited is set, a call logs an error and
 * does not reach the kit. An attribution report takes its own path: the kit calls
 * AttributionChangedDelegate on its thread, MergeAttribution runs later on the main thread, and a
 * changed record is written by SaveAttribution. The state is static, so the kit's callback needs
 * no proxy object.
 */
#pragma once
// The Adjust proxy: install attribution and event tracking through the Adjust
// kit; an event's token is its name. The latest attribution is kept in the
// file "adjustattributioninfo.info" of the data folder.
#include <string>

#include "platform/analytics/AdjustKit.h"
#include "platform/analytics/AnalyticsProxy.h"

namespace KXW {

// Eight fields, "empty" where there is no value.
struct AdjustAttributionInfo {
  // Declared in the order of the file's lines: adid first, trackerToken eighth.
  std::string adid = "empty";
  std::string network = "empty";
  std::string adgroup = "empty";
  std::string campaign = "empty";
  std::string creative = "empty";
  std::string clickLabel = "empty";
  std::string trackerName = "empty";
  std::string trackerToken = "empty";
  bool operator==(const AdjustAttributionInfo&) const = default;
};

class AdjustAnalyticsProxy : public Analytics::Proxy {
 public:
  static inline const char* const kAttributionFileName = "adjustattributioninfo.info";

  AdjustAnalyticsProxy();

  static inline AdjustAnalyticsProxy* _inst = nullptr;
  static inline bool sAdjustDebugMode = true;
  static inline bool AdjustInited = false;
  static inline AdjustAttributionInfo mAdjustAttributionInfo;
  static std::string AdjustAttributionInfoRecordPath();

  static void BootstrapInit();

  // Five whole numbers at the head of extraInitArgs set the app secret; with four, or with "x3"
  // among them, the kit starts without one and cb still gets OK.
  void Init(const InitCallBack& cb, const std::string& appToken, const std::string& arg2, const std::string& arg3,
            bool debugMode, const std::optional<std::vector<std::string>>& extraInitArgs) override;
  void TraceEvent(const std::string& name) override;
  void TraceEvent(const std::string& name, const std::string& parameterName, int32_t parameterValue) override;
  void TraceEvent(const std::string& name, const std::string& parameterName, int64_t parameterValue) override;
  void TraceEvent(const std::string& name, const std::string& parameterName, double parameterValue) override;
  void TraceEvent(const std::string& name, const std::string& parameterName,
                  const std::string& parameterValue) override;
  void TraceEvent(const std::string& name, const std::vector<SDKAnalyticsParameter>& value) override;
  void AddSessionPartnerParameter(const std::string& key, const std::string& value) override;
  void AddSessionCallbackParameter(const std::string& key, const std::string& value) override;
  void RemoveSessionPartnerParameter(const std::string& key) override;
  void RemoveSessionCallbackParameter(const std::string& key) override;
  void ResetSessionPartnerParameters() override;
  void ResetSessionCallbackParameters() override;
  std::string GetADID() override;
  void OnAppPauseChange(bool isPause) override;

  // An empty parameterName sends the event without a parameter.
  static void TraceEventAdjust(const std::string& name, const std::string& parameterName,
                               const std::string& parameterValue);
  // Any thread: the merge waits for the main thread.
  static void AttributionChangedDelegate(const AdjustKit::AdjustAttribution& attribution);
  // An empty value puts the field back to "empty" but does not count as a change, so it alone
  // writes no file.
  static void MergeAttribution(const AdjustKit::AdjustAttribution& attribution);
  // Fewer than eight pieces leave the record as it is.
  static void LoadAttribution();
  static void SaveAttribution();
  static void DebugAdjust(const std::string& msg);

  static void ResetForTests();
};

}  // namespace KXW
