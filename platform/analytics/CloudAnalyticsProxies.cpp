/*
 * Sends analytics events to two AWS services, Kinesis and Mobile Analytics, through the shared
 * Cloud kit. Startup hooks create both proxies before the first scene. Each Init then checks its
 * parameters, splits the region text, and makes Cognito credentials in the identity region and a
 * client in the service region; the client pointer doubles as the sign of a finished Init. The
 * number overloads of TraceEvent turn the value into text and end in the string one, which logs an
 * error and drops the event while there is no client.
 */
#include "platform/analytics/CloudAnalyticsProxies.h"

#include <variant>

#include "core/log/D.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/text/StringUtil.h"
#include "platform/analytics/ParameterText.h"
#include "platform/host/SDKMgr.h"

namespace KXW {
namespace {

using Cloud::RegionEndpoint;
using Code = SDKAnalytics::ResultCode;

// Both hooks are namespace-scope objects, constructed with the program's statics, so nothing in
// this file has to call BootstrapInit.
const engine::StartupHook kKinesis(engine::StartupPhase::BeforeFirstScene, "KinesisAnalyticsProxy",
                                   &KinesisAnalyticsProxy::BootstrapInit);
const engine::StartupHook kAWS(engine::StartupPhase::BeforeFirstScene, "MobileAnalyticsProxy",
                               &MobileAnalyticsProxy::BootstrapInit);

// Message and data stay empty for success and failure alike. The test is needed because calling an
// empty std::function throws.
void Answer(const SDKAnalytics::InitCallBack& cb, Code code) {
  if (cb) cb(code, "", std::any());
}

// Kept apart because the identity pool may be in another region than the service.
struct Regions {
  RegionEndpoint identity;
  RegionEndpoint service;
};

// The checks both Inits make before they touch the kit: the reason they
// fail, or the identity-pool and service regions.
std::variant<std::string, Regions> CheckInit(const std::vector<const std::string*>& params, const std::string& region) {
  // Checked first, as both Inits later attach the kit to this object.
  if (!SDKMgr::sSDKSceneObject) return std::string("SDKMgr.sSDKSceneObject is null: the SDK host's object is missing!");
  for (const std::string* p : params)
    if (p->empty()) return std::string("Some Param is Null!");
  // Without a semicolon one name serves both: "us-east-1" becomes the identity and the service
  // region.
  std::string identity = region;
  std::string service = region;
  // "us-east-1;eu-west-1" puts the identity pool in us-east-1 and the service in eu-west-1. Three
  // pieces, as in "a;b;c", are refused.
  if (region.find(';') != std::string::npos) {
    const std::vector<std::string> regs = engine::text::Split(region, ';');
    if (regs.size() != 2) return std::string("regs == null || regs.Length != 2!");
    identity = regs[0];
    service = regs[1];
  }
  auto id = RegionEndpoint::GetBySystemName(identity);
  auto sv = RegionEndpoint::GetBySystemName(service);
  // A found identity region means the service name is the unknown one; if both are unknown, the
  // message names the identity.
  if (!id || !sv) return "No region is named \"" + (id ? service : identity) + "\"!";
  return Regions{*id, *sv};
}

// A failed Init: the reason as an engine error and Error, only when there is a callback.
void Fail(const SDKAnalytics::InitCallBack& cb, const std::string& reason) {
  // Without a callback the reason is not logged either, and Init just returns.
  if (!cb) return;
  engine::Log::Error(reason);
  Answer(cb, Code::Error);
}

using Analytics::ValueText;

}  // namespace

// ---- Kinesis ----

KinesisAnalyticsProxy::KinesisAnalyticsProxy() : Proxy(SDKAnalytics::Mode::Kinesis) { Register(this); }

void KinesisAnalyticsProxy::BootstrapInit() {
  // A second run keeps the first proxy, so no other one is created and registered.
  if (!_inst) _inst = new KinesisAnalyticsProxy();
}

void KinesisAnalyticsProxy::DebugKinesis(const std::string& msg) {
  if (sDebugModeKinesis) engine::Log::Info(msg);
}

void KinesisAnalyticsProxy::Init(const InitCallBack& cb, const std::string& poolId, const std::string& region,
                                 const std::string&, bool debugMode, const std::optional<std::vector<std::string>>&) {
  // Set ahead of the check for a running client, so a repeated Init can still switch the debug
  // output while it changes nothing else.
  sDebugModeKinesis = debugMode;
  if (KinesisClient) {
    DebugKinesis("InitKinesis KinesisClient != null Aready Init?");
    Answer(cb, Code::OK);
    return;
  }
  // The pool and regions are written only after the checks pass, so a refused Init leaves the
  // earlier ones in place.
  auto checked = CheckInit({&poolId, &region}, region);
  if (auto* reason = std::get_if<std::string>(&checked)) {
    Fail(cb, *reason);
    return;
  }
  const Regions& regions = std::get<Regions>(checked);
  KinesisRegion = regions.service.SystemName;
  KinesisCognitoIdentityRegion = regions.identity.SystemName;
  KinesisPoolId = poolId;
  Cloud::CloudKit& kit = Cloud::Kit();
  kit.AttachInitializer(SDKMgr::sSDKSceneObject.Get());
  if (debugMode) kit.ConfigureLogging({true, true, true, 4096, true});
  kit.UseEngineWebRequests();
  KinesisCredentials = kit.CognitoAWSCredentials(poolId, regions.identity);
  KinesisClient = kit.CreateKinesisClient(KinesisCredentials, regions.service);
  // A null client answers Error and leaves the way open for another try, since only a set client
  // makes Init return early.
  Answer(cb, KinesisClient ? Code::OK : Code::Error);
}

// With no parameter given, KinesisDefaultSource takes the place of its name and the record's data
// is empty.
void KinesisAnalyticsProxy::TraceEvent(const std::string& name) { TraceEvent(name, KinesisDefaultSource, std::string()); }
void KinesisAnalyticsProxy::TraceEvent(const std::string& name, const std::string& parameterName, int32_t value) {
  TraceEvent(name, parameterName, ValueText(value));
}
void KinesisAnalyticsProxy::TraceEvent(const std::string& name, const std::string& parameterName, int64_t value) {
  TraceEvent(name, parameterName, ValueText(value));
}
void KinesisAnalyticsProxy::TraceEvent(const std::string& name, const std::string& parameterName, double value) {
  TraceEvent(name, parameterName, ValueText(value));
}

void KinesisAnalyticsProxy::TraceEvent(const std::string& name, const std::string& parameterName,
                                       const std::string& parameterValue) {
  std::string line = "TraceEventKinesis name: ";
  line += name;
  if (!KinesisClient) {
    engine::Log::Error(line + " Kinesis not init?");
    return;
  }
  DebugKinesis(line + " value:" + parameterValue);
  // Catches only what is thrown while the request is built and handed over; a failure of the put
  // itself arrives in r.Exception.
  try {
    // The parameter name goes first into the request and the event name second. The value follows
    // as plain bytes without an ending zero: "12" is two bytes.
    Cloud::PutRecordRequest record{parameterName, name, {parameterValue.begin(), parameterValue.end()}};
    // The handler captures nothing and uses only static members, so it does not depend on the
    // proxy object still being there when the answer comes.
    KinesisClient->PutRecordAsync(record, [](const Cloud::PutRecordResult& r) {
      if (r.Exception) {
        std::string text = "Faild put record with Exception: ";
        try {
          // An exception_ptr gives up its text only when rethrown and caught. The catch-all covers
          // types not derived from std::exception.
          std::rethrow_exception(r.Exception);
        } catch (const std::exception& e) {
          text += e.what();
        } catch (...) {
          text += "unknown";
        }
        engine::Log::Error(text);
        return;
      }
      DebugKinesis("Successfully put record with sequence number: " + r.Response.SequenceNumber);
      DebugKinesis("Successfully put record with sequence HttpStatusCode: " +
                   Cloud::HttpStatusName(r.Response.HttpStatusCode));
    });
  } catch (const std::exception& e) {
    engine::Log::Error(line + " Exception: " + e.what());
  }
}

// A null _inst lets BootstrapInit make a new proxy, and the cleared client lets the next Init run
// in full instead of answering OK at once.
void KinesisAnalyticsProxy::ResetForTests() {
  delete _inst;
  _inst = nullptr;
  sDebugModeKinesis = false;
  KinesisPoolId = "YourIdentityPoolId";
  KinesisRegion = KinesisCognitoIdentityRegion = "us-east-1";
  KinesisCredentials.reset();
  KinesisClient.reset();
}

// ---- Mobile Analytics ----

MobileAnalyticsProxy::MobileAnalyticsProxy() : Proxy(SDKAnalytics::Mode::AWS) { Register(this); }

void MobileAnalyticsProxy::BootstrapInit() {
  if (!_inst) _inst = new MobileAnalyticsProxy();
}

// Goes through D::Log, unlike DebugKinesis, which writes to the engine log directly.
void MobileAnalyticsProxy::DebugAWS(const std::string& msg) {
  if (sDebugModeAWS) D::Log(msg);
}

// Looked up from the stored name at each call, so it follows what the last successful check in
// Init wrote.
std::optional<RegionEndpoint> MobileAnalyticsProxy::CognitoIdentityRegionAWS() {
  return RegionEndpoint::GetBySystemName(CognitoIdentityRegion);
}
std::optional<RegionEndpoint> MobileAnalyticsProxy::AnalyticsRegionAWS() {
  return RegionEndpoint::GetBySystemName(AnalyticsRegion);
}

// Unlike in the Kinesis Init, the second string is the app id and the region comes third; an empty
// one among the three fails the check.
void MobileAnalyticsProxy::Init(const InitCallBack& cb, const std::string& poolId, const std::string& appId,
                                const std::string& region, bool debugMode,
                                const std::optional<std::vector<std::string>>&) {
  // As with Kinesis, a repeated Init still changes the debug flag before it answers OK.
  sDebugModeAWS = debugMode;
  if (AnalyticsManagerAWS) {
    DebugAWS("InitAWS AnalyticsManagerAWS != null Aready Init?");
    Answer(cb, Code::OK);
    return;
  }
  auto checked = CheckInit({&poolId, &region, &appId}, region);
  if (auto* reason = std::get_if<std::string>(&checked)) {
    Fail(cb, *reason);
    return;
  }
  const Regions& regions = std::get<Regions>(checked);
  AnalyticsRegion = regions.service.SystemName;
  CognitoIdentityRegion = regions.identity.SystemName;
  IdentityPoolIdAWS = poolId;
  AppIdAWS = appId;
  Cloud::CloudKit& kit = Cloud::Kit();
  kit.AttachInitializer(SDKMgr::sSDKSceneObject.Get());
  kit.UseEngineWebRequests();
  CredentialsAWS = kit.CognitoAWSCredentials(poolId, regions.identity);
  AnalyticsManagerAWS = kit.GetOrCreateInstance(appId, CredentialsAWS, regions.service);
  // AnalyticsManagerAWS plays the part of KinesisClient: while it is null, events are dropped and
  // Init can be tried again.
  Answer(cb, AnalyticsManagerAWS ? Code::OK : Code::Error);
}

// The empty parameter name makes the string overload add no attribute.
void MobileAnalyticsProxy::TraceEvent(const std::string& name) { TraceEvent(name, std::string(), std::string()); }
void MobileAnalyticsProxy::TraceEvent(const std::string& name, const std::string& parameterName, int32_t value) {
  TraceEvent(name, parameterName, ValueText(value));
}
void MobileAnalyticsProxy::TraceEvent(const std::string& name, const std::string& parameterName, int64_t value) {
  TraceEvent(name, parameterName, ValueText(value));
}
void MobileAnalyticsProxy::TraceEvent(const std::string& name, const std::string& parameterName, double value) {
  TraceEvent(name, parameterName, ValueText(value));
}

namespace {
// Logs the error itself, so a caller only has to return on false.
bool NeedManager(const std::string& name) {
  if (MobileAnalyticsProxy::AnalyticsManagerAWS) return true;
  std::string line = "TraceEventAWS name: ";
  line += name + " AWS not init?";
  engine::Log::Error(line);
  return false;
}
}  // namespace

void MobileAnalyticsProxy::TraceEvent(const std::string& name, const std::string& parameterName,
                                      const std::string& parameterValue) {
  if (!NeedManager(name)) return;
  Cloud::CustomEvent event(name);
  // Only the name decides: an empty value under a given name is still added.
  if (!parameterName.empty()) event.AddAttribute(parameterName, parameterValue);
  AnalyticsManagerAWS->RecordEvent(event);
}

void MobileAnalyticsProxy::TraceEvent(const std::string& name, const std::vector<SDKAnalyticsParameter>& value) {
  if (!NeedManager(name)) return;
  Cloud::CustomEvent event(name);
  for (const SDKAnalyticsParameter& p : value) {
    // An entry without a text form is skipped. The event is recorded even if the list is empty or
    // no entry could be used.
    if (auto text = Analytics::ParameterText(p)) event.AddAttribute(p.ParameterName, *text);
  }
  AnalyticsManagerAWS->RecordEvent(event);
}

// Clears the same kinds of state as the Kinesis reset; the manager must go too, or the next Init
// would return early with the old one.
void MobileAnalyticsProxy::ResetForTests() {
  delete _inst;
  _inst = nullptr;
  sDebugModeAWS = false;
  IdentityPoolIdAWS = "YourIdentityPoolId";
  AppIdAWS = "YourAppId";
  AnalyticsRegion = CognitoIdentityRegion = "us-east-1";
  CredentialsAWS.reset();
  AnalyticsManagerAWS.reset();
}

}  // namespace KXW
