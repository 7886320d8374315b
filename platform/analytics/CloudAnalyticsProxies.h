/*
 * Declares two analytics back ends with the same life cycle: BootstrapInit puts one instance in
 * _inst, Init fills the static settings, credentials and client, and the TraceEvent overloads send
 * through that client. Init has to come first, because an event traced before it is dropped with
 * an error in the log. The state declared here is static, so it belongs to the process and not to
 * the instance, and tests must clear it through ResetForTests.
 */
#pragma once
// The cloud event-stream proxies: KinesisAnalyticsProxy puts each event as
// one record into a Kinesis stream at once; MobileAnalyticsProxy hands each
// event to the kit's Mobile Analytics manager, which batches it (see
// AwsCloudKit). Both sign in with identity-pool credentials.
#include <atomic>
#include <memory>
#include <string>

#include "platform/analytics/AnalyticsProxy.h"
#include "platform/analytics/cloud/CloudKit.h"

namespace KXW {

class KinesisAnalyticsProxy : public Analytics::Proxy {
 public:
  KinesisAnalyticsProxy();

  // Read by the put-record handlers on the kit's thread.
  static inline std::atomic<bool> sDebugModeKinesis{false};
  static inline std::string KinesisPoolId = "YourIdentityPoolId";
  static inline std::string KinesisRegion = "us-east-1";
  // Init's region argument may name two regions split by a semicolon: "us-east-1;eu-west-1" puts
  // us-east-1 here, for the identity calls, and eu-west-1 in KinesisRegion, for the records.
  static inline std::string KinesisCognitoIdentityRegion = "us-east-1";
  // The stream that takes events traced without a parameter.
  static inline const std::string KinesisDefaultSource = "default";
  static inline std::shared_ptr<Cloud::Credentials> KinesisCredentials;
  // Stays empty when Init fails. Once it is set, a further Init answers OK and keeps the first
  // client and region.
  static inline std::shared_ptr<Cloud::KinesisClient> KinesisClient;
  // Never destroyed: the proxy registry may be gone by then at exit.
  static inline KinesisAnalyticsProxy* _inst = nullptr;

  static void BootstrapInit();
  static void DebugKinesis(const std::string& msg);

  void Init(const InitCallBack& cb, const std::string& poolId, const std::string& region, const std::string& arg3,
            bool debugMode, const std::optional<std::vector<std::string>>& extraInitArgs) override;
  void TraceEvent(const std::string& name) override;
  // For events with a parameter, parameterName picks the stream, the event name becomes the
  // partition key and the value is sent as text. ("level", "P", 3) puts "3" into stream P under
  // key level.
  void TraceEvent(const std::string& name, const std::string& parameterName, int32_t parameterValue) override;
  void TraceEvent(const std::string& name, const std::string& parameterName, int64_t parameterValue) override;
  void TraceEvent(const std::string& name, const std::string& parameterName, double parameterValue) override;
  void TraceEvent(const std::string& name, const std::string& parameterName,
                  const std::string& parameterValue) override;
  using Analytics::Proxy::TraceEvent;

  static void ResetForTests();
};

class MobileAnalyticsProxy : public Analytics::Proxy {
 public:
  MobileAnalyticsProxy();

  static inline bool sDebugModeAWS = false;
  static inline std::string IdentityPoolIdAWS = "YourIdentityPoolId";
  static inline std::string AppIdAWS = "YourAppId";
  static inline std::string AnalyticsRegion = "us-east-1";
  static inline std::string CognitoIdentityRegion = "us-east-1";
  static inline std::shared_ptr<Cloud::Credentials> CredentialsAWS;
  static inline std::shared_ptr<Cloud::MobileAnalyticsManager> AnalyticsManagerAWS;
  static inline MobileAnalyticsProxy* _inst = nullptr;

  // The result may be empty, so check it before reading the endpoint.
  static std::optional<Cloud::RegionEndpoint> CognitoIdentityRegionAWS();
  static std::optional<Cloud::RegionEndpoint> AnalyticsRegionAWS();

  static void BootstrapInit();
  static void DebugAWS(const std::string& msg);

  void Init(const InitCallBack& cb, const std::string& poolId, const std::string& appId, const std::string& region,
            bool debugMode, const std::optional<std::vector<std::string>>& extraInitArgs) override;
  void TraceEvent(const std::string& name) override;
  void TraceEvent(const std::string& name, const std::string& parameterName, int32_t parameterValue) override;
  void TraceEvent(const std::string& name, const std::string& parameterName, int64_t parameterValue) override;
  void TraceEvent(const std::string& name, const std::string& parameterName, double parameterValue) override;
  void TraceEvent(const std::string& name, const std::string& parameterName,
                  const std::string& parameterValue) override;
  // Sends one event with an attribute for each parameter of a known type; a parameter with another
  // VType is left out and the event still goes.
  void TraceEvent(const std::string& name, const std::vector<SDKAnalyticsParameter>& value) override;

  static void ResetForTests();
};

}  // namespace KXW
