#pragma once
// The analytics facade: every call names a mode and goes to the proxy
// registered for it (KXW::Analytics::Proxy). In the editor only the modes
// that run there (AWS, Kinesis) reach a proxy; Init answers the others at once.
#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/SDKBase.h"

namespace KXW {

// One named event parameter; VType says which value field holds the value.
struct SDKAnalyticsParameter {
  static constexpr int32_t P_TYPE_I = 1;
  static constexpr int32_t P_TYPE_L = 2;
  static constexpr int32_t P_TYPE_D = 3;
  static constexpr int32_t P_TYPE_S = 4;

  int32_t VType = P_TYPE_I;
  std::string ParameterName;
  int32_t ValueI = 0;
  int64_t ValueL = 0;
  double ValueD = 0;
  std::string ValueS;
};

class SDKAnalytics : public SDKBase {
 public:
  enum class Mode : int32_t { Firebase = 1, Facebook = 2, AWS = 3, Kinesis = 4, Adjust = 5, AppsFlyer = 6 };
  enum class ResultCode : int32_t { OK = 1, Error = 2 };
  using InitCallBack = std::function<void(ResultCode code, const std::string& msg, const std::any& data)>;
  using TimeSpan = std::chrono::duration<double>;

  static std::shared_ptr<SDKAnalytics> _inst;
  static void Bootstrap();

  static void Init(Mode mode, const InitCallBack& cb, const std::string& arg1, const std::string& arg2,
                   const std::string& arg3, bool debugMode, const std::optional<std::vector<std::string>>& extraInitArgs);
  static void TraceEvent(Mode mode, const std::string& name);
  static void TraceEventI(Mode mode, const std::string& name, const std::string& parameterName, int32_t value);
  static void TraceEventL(Mode mode, const std::string& name, const std::string& parameterName, int64_t value);
  static void TraceEventD(Mode mode, const std::string& name, const std::string& parameterName, double value);
  static void TraceEventS(Mode mode, const std::string& name, const std::string& parameterName,
                          const std::string& value);
  static void TraceEventList(Mode mode, const std::string& name, const std::vector<SDKAnalyticsParameter>& value);
  static void AddSessionPartnerParameter(Mode mode, const std::string& key, const std::string& value);
  static void AddSessionCallbackParameter(Mode mode, const std::string& key, const std::string& value);
  static void RemoveSessionPartnerParameter(Mode mode, const std::string& key);
  static void RemoveSessionCallbackParameter(Mode mode, const std::string& key);
  static void ResetSessionPartnerParameters(Mode mode);
  static void ResetSessionCallbackParameters(Mode mode);
  static void ResetAnalyticsData(Mode mode);
  static void SetAnalyticsCollectionEnabled(Mode mode, bool enabled);
  static void SetMinimumSessionDuration(Mode mode, TimeSpan duration);
  static void SetSessionTimeoutDuration(Mode mode, TimeSpan duration);
  static void SetUserId(Mode mode, const std::string& userId);
  static void SetUserProperty(Mode mode, const std::string& name, const std::string& property);
  // Empty without the plug-in or in the editor (modes that do not run there);
  // nothing at all when the mode has no proxy.
  static std::optional<std::string> GetADID(Mode mode);

  static bool ModeSupportEditor(Mode mode) { return mode == Mode::AWS || mode == Mode::Kinesis; }
  static bool CheckInst();
  static std::string ModeName(Mode mode);

  void SDKUpdate() override;
  void SDKAppPauseChange(bool isPause) override;
};

}  // namespace KXW
