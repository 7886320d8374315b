

/*
 * Publishes the plug-in host, the SDK facades, the device queries and some kit proxies to Lua as
 * named classes and enumerations. One static object at the end hands over the function that runs
 * the group exporters in turn. Members are bound by address where the C++ signature suits a
 * script, and through lambdas where a value is converted, an argument may be left out or a current
 * value is read. The quoted names are what scripts look up, so they have to stay as they are
 * spelt, whatever happens to the C++ names.
 */
#include "platform/host/AnyStack.h"  // before the binder: the facades' object values
#include "engine/lua/Class.h"
#include "platform/analytics/AdjustAnalyticsProxy.h"
#include "platform/analytics/FirebaseProxies.h"
#include "platform/analytics/SDKAnalytics.h"
#include "platform/device/Foundation.h"
#include "platform/native/SDKPlatformServices.h"
#include "platform/host/SDKMgr.h"
#include "platform/login/AMLoginProxy.h"
#include "platform/login/FBLoginProxy.h"
#include "platform/login/SDKLogin.h"
#include "platform/plugins/SDKDebug.h"
#include "platform/plugins/SDKHelper.h"
#include "platform/plugins/SDKShare.h"
#include "platform/push/SDKPush.h"
#include "platform/services/SDKAuth.h"
#include "platform/services/TranslationMgr.h"

namespace KXW {
namespace {

using engine::lua::Class;
using engine::lua::Enum;

// A property given a single lambda has a getter and no setter: scripts can read IdentifyID and
// mUserData here but are offered no way to assign them.
void ExportHost() {
  Class<SDKBase>("KXW.SDKBase")
      .Property("Order", &SDKBase::Order)
      .Property("IdentifyID", [](const SDKBase& b) { return b.IdentifyID(); });

  // A factory makes the action as a shared_ptr, the type RunOnMainThread takes below, so the
  // script and the host can hold the same action. Function and user data arrive by value and are
  // moved in, which leaves the action with its own copies.
  Class<SDKAction>("KXW.SDKAction")
      .Factory([](SDKAction::Action action, std::any userdata) {
        return std::make_shared<SDKAction>(std::move(action), std::move(userdata));
      })
      .Method("Run", &SDKAction::Run)
      .Property("mUserData", [](const SDKAction& a) { return a.mUserData; });

  // The lambda around RunOnMainThread fixes its parameter as a shared SDKAction, since C++ code
  // also calls that function with a bare callable. The scene object crosses as a raw pointer: the
  // getter unwraps the Ref, and the setter builds a new Ref from what the script assigned.
  Class<SDKMgr>("KXW.SDKMgr")
      .Static("Init", &SDKMgr::Init)
      .Static("PlatformInit", &SDKMgr::PlatformInit)
      .Static("Update", &SDKMgr::Update)
      .Static("Release", &SDKMgr::Release)
      .Static("AppFocusChange", &SDKMgr::AppFocusChange)
      .Static("AppPauseChange", &SDKMgr::AppPauseChange)
      .Static("RegisterSDK", &SDKMgr::RegisterSDK)
      .Static("UnRegisterSDK", &SDKMgr::UnRegisterSDK)
      .Static("RunOnMainThread", [](std::shared_ptr<SDKAction> a) { SDKMgr::RunOnMainThread(std::move(a)); })
      .StaticProperty(
          "sSDKSceneObject", [] { return SDKMgr::sSDKSceneObject.Get(); },
          [](engine::SceneObject* o) { SDKMgr::sSDKSceneObject = engine::Ref<engine::SceneObject>(o); });
}

void ExportAnalytics() {
  using A = SDKAnalytics;
  using M = A::Mode;
  // The numbers come from the C++ enumeration, not from the order of this list. Adjust is listed
  // fifth, which counted from 0 would be 4, yet scripts see 5.
  Enum<M>("KXW.SDKAnalytics.Mode")
      .Value("Firebase", M::Firebase)
      .Value("Facebook", M::Facebook)
      .Value("AWS", M::AWS)
      .Value("Kinesis", M::Kinesis)
      .Value("Adjust", M::Adjust)
      .Value("AppsFlyer", M::AppsFlyer);
  Enum<A::ResultCode>("KXW.SDKAnalytics.ResultCode").Value("OK", A::ResultCode::OK).Value("Error", A::ResultCode::Error);

  using P = SDKAnalyticsParameter;
  // A script makes an empty record, sets VType to one of the constants and stores the value in the
  // field with the matching letter: P_TYPE_S goes with ValueS.
  Class<P>("KXW.SDKAnalyticsParameter")
      .Constructor<>()
      .Constant("P_TYPE_I", P::P_TYPE_I)
      .Constant("P_TYPE_L", P::P_TYPE_L)
      .Constant("P_TYPE_D", P::P_TYPE_D)
      .Constant("P_TYPE_S", P::P_TYPE_S)
      .Field("VType", &P::VType)
      .Field("ParameterName", &P::ParameterName)
      .Field("ValueI", &P::ValueI)
      .Field("ValueL", &P::ValueL)
      .Field("ValueD", &P::ValueD)
      .Field("ValueS", &P::ValueS);

  // Durations cross as seconds.
  using Seconds = A::TimeSpan;
  // The typed trace calls keep separate names because a Lua number does not say whether a 32-bit
  // or a 64-bit integer was meant; the script chooses by name. The two duration setters need
  // lambdas, as the facade takes a time span and the script gives a number: 1.5 becomes
  // Seconds(1.5).
  Class<A>("KXW.SDKAnalytics")
      .Base<SDKBase>()
      .Static("Init", &A::Init)
      .Static("TraceEvent", &A::TraceEvent)
      .Static("TraceEventI", &A::TraceEventI)
      .Static("TraceEventL", &A::TraceEventL)
      .Static("TraceEventD", &A::TraceEventD)
      .Static("TraceEventS", &A::TraceEventS)
      .Static("TraceEventList", &A::TraceEventList)
      .Static("AddSessionPartnerParameter", &A::AddSessionPartnerParameter)
      .Static("AddSessionCallbackParameter", &A::AddSessionCallbackParameter)
      .Static("RemoveSessionPartnerParameter", &A::RemoveSessionPartnerParameter)
      .Static("RemoveSessionCallbackParameter", &A::RemoveSessionCallbackParameter)
      .Static("ResetSessionPartnerParameters", &A::ResetSessionPartnerParameters)
      .Static("ResetSessionCallbackParameters", &A::ResetSessionCallbackParameters)
      .Static("ResetAnalyticsData", &A::ResetAnalyticsData)
      .Static("SetAnalyticsCollectionEnabled", &A::SetAnalyticsCollectionEnabled)
      .Static("SetMinimumSessionDuration", [](M m, double s) { A::SetMinimumSessionDuration(m, Seconds(s)); })
      .Static("SetSessionTimeoutDuration", [](M m, double s) { A::SetSessionTimeoutDuration(m, Seconds(s)); })
      .Static("SetUserId", &A::SetUserId)
      .Static("SetUserProperty", &A::SetUserProperty)
      .Static("GetADID", &A::GetADID);
}

void ExportPush() {
  using S = SDKPush;
  // FM reaches scripts as 0, which Lua counts as true, so a script has to compare a mode and can't
  // just test it.
  Enum<S::Mode>("KXW.SDKPush.Mode").Value("FM", S::Mode::FM);
  Enum<S::ResultCode>("KXW.SDKPush.ResultCode").Value("OK", S::ResultCode::OK).Value("Error", S::ResultCode::Error);
  Class<PushTokenReceivedEventArgs>("KXW.PushTokenReceivedEventArgs")
      .Constructor<>()
      .Field("Token", &PushTokenReceivedEventArgs::Token);
  Class<PushMessageReceivedEventArgs>("KXW.PushMessageReceivedEventArgs")
      .Constructor<>()
      .Field("Message", &PushMessageReceivedEventArgs::Message);
  Class<S>("KXW.SDKPush")
      .Base<SDKBase>()
      .Static("Init", &S::Init)
      .Static("AddTokenReceived", &S::AddTokenReceived)
      .Static("RemoveTokenReceived", &S::RemoveTokenReceived)
      .Static("AddMessageReceived", &S::AddMessageReceived)
      .Static("RemoveMessageReceived", &S::RemoveMessageReceived);
}

void ExportPlugins() {
  using S = SDKShare;
  using Pf = S::Platform;
  // The enumerations are registered under the facade's name before the class itself. Scripts read
  // S.Platform and S.ShareText from the same table, so neither registration may replace what the
  // other put there.
  Enum<Pf>("KXW.SDKShare.Platform")
      .Value("Facebook", Pf::Facebook)
      .Value("GooglePlay", Pf::GooglePlay)
      .Value("WeiXin", Pf::WeiXin)
      .Value("QQ", Pf::QQ)
      .Value("WeiBo", Pf::WeiBo);
  Enum<S::ResultCode>("KXW.SDKShare.ResultCode").Value("OK", S::ResultCode::OK).Value("Error", S::ResultCode::Error);
  Class<S>("KXW.SDKShare")
      .Base<SDKBase>()
      .Static("Init", &S::Init)
      .Static("ShareText", &S::ShareText)
      .Static("ShareLinkUrl", &S::ShareLinkUrl)
      .Static("ShareImage", &S::ShareImage)
      .Static("Request", &S::Request)
      .Static("Invite", &S::Invite)
      .Static("GetFriendsList", &S::GetFriendsList)
      .Static("DoAPI", &S::DoAPI);

  using H = SDKHelper;
  Enum<H::Mode>("KXW.SDKHelper.Mode").Value("Helpshift", H::Mode::Helpshift);
  Class<H>("KXW.SDKHelper")
      .Base<SDKBase>()
      .Static("Init", &H::Init)
      .Static("Login", &H::Login)
      .Static("Logout", &H::Logout)
      .Static("ShowFAQSection", &H::ShowFAQSection)
      .Static("ShowSingleFAQ", &H::ShowSingleFAQ)
      .Static("ShowFAQs", &H::ShowFAQs)
      .Static("ShowConversation", &H::ShowConversation)
      .Static("SetSDKLanguage", &H::SetSDKLanguage);

  using Dg = SDKDebug;
  Enum<Dg::Mode>("KXW.SDKDebug.Mode").Value("Bugly", Dg::Mode::Bugly);
  Class<Dg>("KXW.SDKDebug")
      .Base<SDKBase>()
      .Static("Init", &Dg::Init)
      .Static("ReportException", &Dg::ReportException)
      // A script's error arrives as its message.
      .Static("ReportSystemException", [](Dg::Mode m, const std::string& error, const std::string& extraMsg) {
        // The facade takes an exception pointer, which a script can't make, so the message is
        // wrapped in one. Its C++ type is therefore engine::Error, whatever went wrong in the
        // script.
        Dg::ReportSystemException(m, std::make_exception_ptr(engine::Error(error)), extraMsg);
      });
}

void ExportDevice() {
  using F = KX::Foundation;
  Enum<F::AndroidScreenAngle>("KX.Foundation.AndroidScreenAngle")
      .Value("Angle_0", F::AndroidScreenAngle::Angle_0)
      .Value("Angle_90", F::AndroidScreenAngle::Angle_90)
      .Value("Angle_180", F::AndroidScreenAngle::Angle_180)
      .Value("Angle_270", F::AndroidScreenAngle::Angle_270);
  Enum<F::DebugLogClassName>("KX.Foundation.DebugLogClassName")
      .Value("Foundation", F::DebugLogClassName::Foundation)
      .Value("Names", F::DebugLogClassName::Names);
  // Registered under KX and not KXW, so scripts reach it by a different root from the facades. The
  // two debug settings are bound by address as static fields, while uUdId has only a getter, which
  // reads the current value at each access.
  Class<F>("KX.Foundation")
      .StaticField("GlobalDebugLogEnable", &F::GlobalDebugLogEnable)
      .StaticField("ClassDebugLogEnableDict", &F::ClassDebugLogEnableDict)
      .StaticProperty("uUdId", [] { return F::uUdId; })
      .Static("Platform", &F::Platform)
      .Static("BundleIdentifier", &F::BundleIdentifier)
      .Static("AppVersion", &F::AppVersion)
      .Static("DeviceName", &F::DeviceName)
      .Static("AndroidID", &F::AndroidID)
      .Static("CurrentNetworkReachability", &F::CurrentNetworkReachability)
      .Static("GetDeviceModel", &F::GetDeviceModel)
      .Static("GetMemorySize", &F::GetMemorySize)
      .Static("GetOperatingSystem", &F::GetOperatingSystem)
      .Static("GetProcessorType", &F::GetProcessorType)
      .Static("GetProcessorCount", &F::GetProcessorCount)
      .Static("GetProcessorFrequency", &F::GetProcessorFrequency)
      .Static("GetGPUName", &F::GetGPUName)
      .Static("GetGPUType", &F::GetGPUType)
      .Static("GetGPUMemorySize", &F::GetGPUMemorySize)
      .Static("ScreenSafeArea", &F::ScreenSafeArea)
      .Static("ScreenSafeAreaMinX", &F::ScreenSafeAreaMinX)
      .Static("ScreenSafeAreaMinY", &F::ScreenSafeAreaMinY)
      .Static("ScreenSafeAreaMaxX", &F::ScreenSafeAreaMaxX)
      .Static("ScreenSafeAreaMaxY", &F::ScreenSafeAreaMaxY)
      .Static("CurrentScreenOrientation", &F::CurrentScreenOrientation)
      .Static("ScreenWidth", &F::ScreenWidth)
      .Static("ScreenHeight", &F::ScreenHeight)
      .Static("DeviceRootState", &F::DeviceRootState)
      .Static("SimulatorState", &F::SimulatorState)
      .Static("IOSAdvertisingID", &F::IOSAdvertisingID)
      .Static("IOSVendorID", &F::IOSVendorID)
      .Static("MobileSerialNumber", &F::MobileSerialNumber)
      .Static("MACAddress", &F::MACAddress)
      .Static("Latitude", &F::Latitude)
      .Static("Longitude", &F::Longitude)
      .Static("Altitude", &F::Altitude)
      .Static("PlatformName", &F::PlatformName)
      .Static("CurrentNetworkName", &F::CurrentNetworkName)
      .Static("LocaleLanguageCode", &F::LocaleLanguageCode)
      .Static("DeviceInfo", &F::DeviceInfo)
      .Static("OSVerison", &F::OSVerison)
      .Static("GetURLScheme", &F::GetURLScheme)
      .Static("IsPlayServicesAvailable", &F::IsPlayServicesAvailable)
      .Static("GetNetworkState", &F::GetNetworkState)
      .Static("GetAndroidStatusBarHeight", &F::GetAndroidStatusBarHeight)
      .Static("GetAndroidScreenAngle", &F::GetAndroidScreenAngle)
      .Static("LocaleCountryCode", &F::LocaleCountryCode)
      .Static("OpenUUIDs", &F::OpenUUIDs)
      .Static("RequestOpenUUIDs", &F::RequestOpenUUIDs)
      .Static("Init", &F::Init)
      .Static("GetUDID", &F::GetUDID)
      .Static("RequestGoogleAdvertisingID", &F::RequestGoogleAdvertisingID)
      .Static("ProhibitGooglePlay", &F::ProhibitGooglePlay)
      .Static("DebugLogEnable", &F::DebugLogEnable)
      .Static("SetDebugLogEnable", &F::SetDebugLogEnable)
      .Static("GetLogConfigAtFile", &F::GetLogConfigAtFile);
}

void ExportNative() {
  using S = SDKPlatformServices;
  // Bound by address throughout, so the script signature follows the C++ one. A changed parameter
  // can still compile here and then fail only when a script makes the old call.
  Class<S>("KXW.SDKPlatformServices")
      .Base<SDKBase>()
      .Static("ServicesInit", &S::ServicesInit)
      .Static("SetGameServerId", &S::SetGameServerId)
      .Static("ExternalAuthorize", &S::ExternalAuthorize)
      .Static("Authorize", &S::Authorize)
      .Static("VerifyThirdParty", &S::VerifyThirdParty)
      .Static("PictureCode", &S::PictureCode)
      .Static("AuthorizeAnonymous", &S::AuthorizeAnonymous);
}

void ExportLogin() {
  using Pf = Login::Platform;
  // Used by both SDKLogin and SDKAuth. SDKShare has a Platform enumeration of its own with other
  // members, for instance no GooglePlus, so a number taken from one need not mean the same
  // platform in the other.
  Enum<Pf>("KXW.Login.Platform")
      .Value("Facebook", Pf::Facebook)
      .Value("GooglePlay", Pf::GooglePlay)
      .Value("GooglePlus", Pf::GooglePlus)
      .Value("WeiXin", Pf::WeiXin)
      .Value("QQ", Pf::QQ)
      .Value("WeiBo", Pf::WeiBo)
      .Value("Anonymous", Pf::Anonymous);
  Enum<Login::ResultCode>("KXW.Login.ResultCode")
      .Value("OK", Login::ResultCode::OK)
      .Value("Error", Login::ResultCode::Error);
  using S = SDKLogin;
  // AnonymousUserName is copied once, when the class is registered. The properties below go
  // through getters instead, so a script sees what the facade holds at the moment of reading, and
  // none of them has a setter. A script that stores a token in a variable keeps the old text until
  // it reads the property again.
  Class<S>("KXW.SDKLogin")
      .Base<SDKBase>()
      .Constant("AnonymousUserName", std::string(S::AnonymousUserName))
      .StaticProperty("AnonymousPassword", [] { return S::AnonymousPassword; })
      .Static("Init", &S::Init)
      .Static("Login", &S::Login)
      .Static("Logout", &S::Logout)
      .Static("RefreshAccessToken", &S::RefreshAccessToken)
      .Static("GetUser", &S::GetUser)
      .Static("GetPassword", &S::GetPassword)
      .Static("CheckInst", &S::CheckInst)
      .StaticProperty("Token", [] { return S::Token(); })
      .StaticProperty("IdToken", [] { return S::IdToken(); })
      .StaticProperty("ServerAuthCode", [] { return S::ServerAuthCode(); })
      .StaticProperty("ExpiresTime", [] { return S::ExpiresTime(); })
      .StaticProperty("RefreshToken", [] { return S::RefreshToken(); })
      .StaticProperty("AppLinkUrl", [] { return S::AppLinkUrl(); })
      .StaticProperty("Email", [] { return S::Email(); })
      .StaticProperty("UserName", [] { return S::UserName(); })
      .StaticProperty("UserId", [] { return S::UserId(); })
      .StaticProperty("AvatarURL", [] { return S::AvatarURL(); })
      .StaticProperty("UserSex", [] { return S::UserSex(); })
      .StaticProperty("UserProfile", [] { return S::UserProfile(); });
  using P = Login::Proxy;
  Class<P>("KXW.Login.Proxy")
      .StaticField("sDebugModeProxy", &P::sDebugModeProxy)
      .Static("IsTokenExpires", &P::IsTokenExpires)
      // (msg, ...): texts and numbers fill the placeholders in order.
      .Static("DebugProxy", [](lua_State* L) {
        // The raw lua_State form allows any number of arguments. The message is checked first, so
        // a bad one raises the Lua error before this function has built a C++ object; where Lua
        // unwinds with longjmp, destructors would be skipped.
        std::string msg = luaL_checkstring(L, 1);
        D::Values values;
        // The order of the tests matters: an integer also has type LUA_TNUMBER, so it is tried
        // first, and 7 stays an int64_t while 7.5 becomes a double. Strings are told by lua_type
        // because lua_isstring accepts numbers too. Any other value, nil included, is replaced by
        // its type name and not skipped, so later values keep their placeholders: ("m", nil, 3)
        // gives "nil" and 3.
        for (int i = 2, top = lua_gettop(L); i <= top; ++i) {
          if (lua_isinteger(L, i))
            values.emplace_back(static_cast<int64_t>(lua_tointeger(L, i)));
          else if (lua_type(L, i) == LUA_TNUMBER)
            values.emplace_back(static_cast<double>(lua_tonumber(L, i)));
          else if (lua_type(L, i) == LUA_TSTRING)
            values.emplace_back(std::string(lua_tostring(L, i)));
          else if (lua_type(L, i) == LUA_TBOOLEAN)
            values.emplace_back(lua_toboolean(L, i) != 0);
          else
            values.emplace_back(std::string(luaL_typename(L, i)));
        }
        P::DebugProxy(msg, values);
      });
}

void ExportServices() {
  using A = SDKAuth;
  using Pf = Login::Platform;
  // Registered without the SDKBase base that the other facades name. AccessToken, AccountID and
  // their like have one form with a platform and one without, so a bare function address would be
  // ambiguous; the lambda takes an optional platform and picks the form, which gives scripts one
  // function for both. AccessToken brings its two results to one type, an optional string. The
  // Authorize lambda likewise settles on the form with these five parameters.
  Class<A>("KXW.SDKAuth")
      .Static("Initalize", &A::Initalize)
      .Static("Login", &A::Login)
      .Static("RefreshAccessToken", &A::RefreshAccessToken)
      .Static("Authorize",
              [](Pf p, const std::string& user, const std::string& password, const std::string& clientKey,
                 const A::LoginCallBack& cb) { return A::Authorize(p, user, password, clientKey, cb); })
      .Static("BindAcoount", &A::BindAcoount)
      .Static("GetSDKLoginType", &A::GetSDKLoginType)
      // Without a platform: the last successful authorisation's.
      .Static("AccessToken",
              [](std::optional<Pf> p) { return p ? std::optional<std::string>(A::AccessToken(*p)) : A::AccessToken(); })
      .Static("AccountID", [](std::optional<Pf> p) { return p ? A::AccountID(*p) : A::AccountID(); })
      .Static("AccountName", [](std::optional<Pf> p) { return p ? A::AccountName(*p) : A::AccountName(); })
      .Static("AccountIDStr", [](std::optional<Pf> p) { return p ? A::AccountIDStr(*p) : A::AccountIDStr(); })
      .Static("ExpireAt", [](std::optional<Pf> p) { return p ? A::ExpireAt(*p) : A::ExpireAt(); })
      .Static("AccountLink", &A::AccountLink)
      .Static("AccountUnlink", &A::AccountUnlink)
      .Static("PictureCode", &A::PictureCode)
      .StaticProperty(
          "TmpAccessToken", [] { return A::TmpAccessToken(); },
          [](std::optional<std::string> t) { A::SetTmpAccessToken(std::move(t)); });
  using I = TranslationResponseItem;
  // Scripts read these fields by the quoted names, suceeded and soureceText included; a respelling
  // here would show only when a script runs.
  Class<I>("KXW.TranslationResponseItem")
      .Field("suceeded", &I::suceeded)
      .Field("sourceLanguage", &I::sourceLanguage)
      .Field("soureceText", &I::soureceText)
      .Field("destinationLanguage", &I::destinationLanguage)
      .Field("destinationText", &I::destinationText);
  using T = TranslationMgr;
  // currentLanguage is a function in C++ but a property here, so scripts read it without call
  // brackets and get the answer of that moment.
  Class<T>("KXW.TranslationMgr")
      .Static("Init", &T::Init)
      .Static("InitServerAddress", &T::InitServerAddress)
      .Static("UpdateAccessToken", &T::UpdateAccessToken)
      .Static("Request", &T::Request)
      .StaticProperty("currentLanguage", [] { return T::currentLanguage(); });
}

// What scripts read of the kits' proxies: the app link, the attribution kept,
// and the push messages handed to their handlers.
void ExportKitProxies() {
  // The classes in this group are registered without the KXW prefix, so scripts must not look for
  // them under KXW.
  Class<FBLoginProxy>("FBLoginProxy")
      .Static("FBGetAPPLinkUrl", &FBLoginProxy::FBGetAPPLinkUrl)
      .Static("DebugFB", &FBLoginProxy::DebugFB);
  using I = AdjustAttributionInfo;
  Class<I>("AdjustAttributionInfo")
      .Field("adid", &I::adid)
      .Field("network", &I::network)
      .Field("adgroup", &I::adgroup)
      .Field("campaign", &I::campaign)
      .Field("creative", &I::creative)
      .Field("clickLabel", &I::clickLabel)
      .Field("trackerName", &I::trackerName)
      .Field("trackerToken", &I::trackerToken);
  // The getter returns the record by value. A script that assigns to a field changes its own copy
  // and not the kept attribution, and it has to read the property again to see a later merge.
  Class<AdjustAnalyticsProxy>("AdjustAnalyticsProxy")
      .StaticProperty("mAdjustAttributionInfo", [] { return AdjustAnalyticsProxy::mAdjustAttributionInfo; })
      .StaticProperty("AdjustInited", [] { return AdjustAnalyticsProxy::AdjustInited; });
  using M = Firebase::FirebaseMessage;
  Class<M>("Firebase.Messaging.FirebaseMessage")
      .Field("From", &M::From)
      .Field("To", &M::To)
      .Field("MessageId", &M::MessageId)
      .Field("MessageType", &M::MessageType)
      .Field("CollapseKey", &M::CollapseKey)
      .Field("Priority", &M::Priority)
      .Field("NotificationOpened", &M::NotificationOpened)
      .Field("Data", &M::Data)
      .Field("NotificationTitle", &M::NotificationTitle)
      .Field("NotificationBody", &M::NotificationBody);
  // A std::any hides its type, so this pusher recognises one exact type, a shared_ptr to the
  // message; a message held by value would not match. The pointer form of any_cast gives null on a
  // mismatch and does not throw. On a match one value goes on the Lua stack and the answer is
  // true; otherwise the stack is left as it was and the answer is false. A null shared_ptr still
  // counts as a match, since only the type is tested.
  engine::lua::AnyPushers().push_back([](lua_State* L, const std::any& v) {
    const auto* m = std::any_cast<std::shared_ptr<M>>(&v);
    if (m) engine::lua::Stack<std::shared_ptr<M>>::Push(L, *m);
    return m != nullptr;
  });
}

// A new group has to be called from here as well as written, or its names won't exist in Lua.
void ExportPlatform() {
  ExportHost();
  ExportAnalytics();
  ExportPush();
  ExportPlugins();
  ExportDevice();
  ExportNative();
  ExportLogin();
  ExportServices();
  ExportKitProxies();
}
// Constructed during static initialisation, which passes on the function's address without a call
// from here. Code that wants the bindings just creates a LuaEnv, as the tests do.
const engine::lua::Exports kPlatformExports(&ExportPlatform);
}  // namespace

}  // namespace KXW
