#include "platform/device/Foundation.h"

#include <nlohmann/json.hpp>

#include "engine/io/File.h"
#include "engine/net/Reachability.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/DeviceFacts.h"
#include "engine/platform/NativeLibrary.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/text/BoundedJson.h"
#include "platform/device/KXOpenUDID.h"
#include "platform/host/SDKMgr.h"
#include "platform/native/KXLogManager.h"

namespace KX {
namespace {

using engine::android::AndroidJavaClass;
using engine::android::AndroidJavaObject;
using Json = nlohmann::ordered_json;

// The configuration is a short list of class names: anything larger or
// deeper is no configuration.
constexpr int64_t kMaxConfigBytes = 64 * 1024;
constexpr int kMaxConfigDepth = 64;

engine::NativeLibrary& FoundationLibrary() {
  // Never closed: the library's own threads may still answer at exit.
  static auto* lib = new engine::NativeLibrary(Foundation::DllName);
  return *lib;
}

std::string CallText(const char* entry) {
  using Fn = const char*();
  return Foundation::StringFromCString(FoundationLibrary().Entry<Fn>(entry)());
}

AndroidJavaObject CurrentActivity() {
  return AndroidJavaClass(engine::android::kPlayerClass).GetStatic<AndroidJavaObject>("currentActivity");
}

const engine::DeviceFacts& Facts() { return engine::Device::Facts(); }

const engine::StartupHook kRuntimeInit(engine::StartupPhase::BeforeFirstScene, "KXFoundationRuntimeInit",
                                       &Foundation::KXFoundationRuntimeInit);

}  // namespace

bool Foundation::GlobalDebugLogEnable = false;
std::map<std::string, bool> Foundation::ClassDebugLogEnableDict;
std::optional<std::string> Foundation::uUdId;
bool Foundation::mOPenGooglePlayServices = true;
Foundation::GoogleAdvertisingIDResponse Foundation::sWaitingGoogleAdvertisingIDResponse;
Foundation::OpenUUIDsResponse Foundation::sWaitingOpenUUIDsResponse;

int32_t Foundation::Platform() { return static_cast<int32_t>(engine::Application::Platform()); }
std::string Foundation::BundleIdentifier() { return engine::Application::Identifier(); }
std::string Foundation::AppVersion() { return engine::Application::Version(); }
std::string Foundation::DeviceName() { return Facts().deviceName; }
std::string Foundation::AndroidID() { return Facts().deviceUniqueIdentifier; }
int32_t Foundation::CurrentNetworkReachability() { return static_cast<int32_t>(engine::Reachability::Current()); }
std::string Foundation::GetDeviceModel() { return Facts().deviceModel; }
std::string Foundation::GetMemorySize() { return std::to_string(Facts().systemMemorySize); }
std::string Foundation::GetOperatingSystem() { return Facts().operatingSystem; }
std::string Foundation::GetProcessorType() { return Facts().processorType; }
std::string Foundation::GetProcessorCount() { return std::to_string(Facts().processorCount); }
std::string Foundation::GetProcessorFrequency() { return std::to_string(Facts().processorFrequency); }
std::string Foundation::GetGPUName() { return Facts().graphicsDeviceName; }
std::string Foundation::GetGPUType() { return Facts().graphicsDeviceType; }
std::string Foundation::GetGPUMemorySize() { return std::to_string(Facts().graphicsMemorySize); }
engine::Rect Foundation::ScreenSafeArea() { return engine::Screen::SafeArea(); }
float Foundation::ScreenSafeAreaMinX() { return ScreenSafeArea().x; }
float Foundation::ScreenSafeAreaMinY() { return ScreenSafeArea().y; }
float Foundation::ScreenSafeAreaMaxX() { return ScreenSafeArea().x + ScreenSafeArea().width; }
float Foundation::ScreenSafeAreaMaxY() { return ScreenSafeArea().y + ScreenSafeArea().height; }
int32_t Foundation::CurrentScreenOrientation() { return static_cast<int32_t>(engine::Screen::Orientation()); }
int32_t Foundation::ScreenWidth() { return engine::Screen::Width(); }
int32_t Foundation::ScreenHeight() { return engine::Screen::Height(); }

std::string Foundation::PlatformName() {
  switch (engine::Application::Platform()) {
    case engine::RuntimePlatform::Android: return "ANDROID";
    case engine::RuntimePlatform::IPhonePlayer: return "IOS";
    case engine::RuntimePlatform::WindowsEditor: return "WindowsEditor";
    case engine::RuntimePlatform::OSXEditor: return "OSXEditor";
  }
  return "";
}

std::string Foundation::CurrentNetworkName() {
  switch (engine::Reachability::Current()) {
    case engine::NetworkReachability::ReachableViaLocalAreaNetwork: return "wifi";
    case engine::NetworkReachability::ReachableViaCarrierDataNetwork: return "wwan";
    default: return "";
  }
}

std::string Foundation::LocaleLanguageCode() {
  const auto& map = KXIso639::MapLanuage();
  auto it = map.find(static_cast<int32_t>(Facts().systemLanguage));
  return it == map.end() ? "en" : it->second;
}

std::string Foundation::DeviceInfo() {
  Json info;
  info["model"] = GetDeviceModel();
  info["memory"] = GetMemorySize();
  info["os"] = GetOperatingSystem();
  info["CPUCou"] = GetProcessorCount();
  info["CPUFre"] = GetProcessorFrequency();
  info["CPUTyp"] = GetProcessorType();
  info["GPUNam"] = GetGPUName();
  info["GPUMem"] = GetGPUMemorySize();
  info["GPUTyp"] = GetGPUType();
  info["network"] = GetNetworkState();
  return info.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Foundation::OSVerison() { return AndroidJavaClass("android.os.Build$VERSION").GetStatic<std::string>("RELEASE"); }

std::string Foundation::GetURLScheme() {
  AndroidJavaObject data = CurrentActivity().Call<AndroidJavaObject>("getIntent").Call<AndroidJavaObject>("getData");
  // A start without a link carries no data address.
  return data.IsNull() ? std::string() : data.Call<std::string>("toString");
}

bool Foundation::IsPlayServicesAvailable() {
  if (!mOPenGooglePlayServices) return false;
  auto gms = AndroidJavaClass("com.google.android.gms.common.GoogleApiAvailability")
                 .CallStatic<AndroidJavaObject>("getInstance");
  return gms.Call<int32_t>("isGooglePlayServicesAvailable", CurrentActivity()) == 0;
}

std::string Foundation::GetNetworkState() {
  const auto r = engine::Reachability::Current();
  if (r == engine::NetworkReachability::ReachableViaLocalAreaNetwork) return "WIFI";
  if (r != engine::NetworkReachability::ReachableViaCarrierDataNetwork) return "NoNetwork";
  try {
    auto telephony = CurrentActivity().Call<AndroidJavaObject>("getSystemService", "phone");
    return std::to_string(telephony.Call<int32_t>("getNetworkType"));
  } catch (const std::exception&) {
    return "-1";
  }
}

int32_t Foundation::GetAndroidStatusBarHeight() {
  try {
    auto resources = CurrentActivity().Call<AndroidJavaObject>("getResources");
    const int32_t id = resources.Call<int32_t>("getIdentifier", "status_bar_height", "dimen", "android");
    return id > 0 ? resources.Call<int32_t>("getDimensionPixelSize", id) : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

Foundation::AndroidScreenAngle Foundation::GetAndroidScreenAngle() {
  try {
    auto window = CurrentActivity().Call<AndroidJavaObject>("getSystemService", "window");
    const int32_t rotation = window.Call<AndroidJavaObject>("getDefaultDisplay").Call<int32_t>("getRotation");
    return static_cast<AndroidScreenAngle>(rotation);
  } catch (const std::exception&) {
    return AndroidScreenAngle::Angle_0;
  }
}

std::string Foundation::StringFromCString(const char* text) {
  std::string out;
  if (!text) return out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    if (*p < 0x80) {
      out += static_cast<char>(*p);
    } else {
      out += static_cast<char>(0xC0 | (*p >> 6));
      out += static_cast<char>(0x80 | (*p & 0x3F));
    }
  }
  return out;
}

std::vector<std::string> Foundation::SplitUUIDs(const std::string& text) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(',', from)) != std::string::npos; from = at + 1) parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  return parts;
}

std::string Foundation::LocaleCountryCode() { return CallText("CS_KX_Foundation_LocaleCountryCode"); }

std::vector<std::string> Foundation::OpenUUIDs() { return SplitUUIDs(CallText("CS_KX_Foundation_OpenUUIDs")); }

bool Foundation::RequestOpenUUIDs(OpenUUIDsResponse response) {
  if (!response || sWaitingOpenUUIDsResponse) return false;
  using Fn = int32_t(OpenUUIDsIntPtrResponse);
  auto* request = FoundationLibrary().Entry<Fn>("CS_KX_Foundation_RequestOpenUUIDs");
  sWaitingOpenUUIDsResponse = std::move(response);
  request(&Foundation::OnOpenUUIDsResponse);
  return true;
}

void Foundation::OnOpenUUIDsResponse(const char* text) {
  // The library's thread: the text is copied here, the waiting caller runs on the main thread.
  KXW::SDKMgr::RunOnMainThread(
      [](const std::any& data) {
        if (!sWaitingOpenUUIDsResponse) return;
        OpenUUIDsResponse waiting = std::move(sWaitingOpenUUIDsResponse);
        sWaitingOpenUUIDsResponse = nullptr;
        waiting(SplitUUIDs(std::any_cast<const std::string&>(data)));
      },
      StringFromCString(text));
}

void Foundation::Init() { KXOpenUDID::Init(); }
std::string Foundation::GetUDID() { return KXOpenUDID::GetUDID(); }

bool Foundation::RequestGoogleAdvertisingID(GoogleAdvertisingIDResponse response) {
  if (!response || sWaitingGoogleAdvertisingIDResponse) return false;
  sWaitingGoogleAdvertisingIDResponse = std::move(response);
  static const engine::AdvertisingId::Completion completion = [](const std::string& id, bool, const std::string&) {
    if (!sWaitingGoogleAdvertisingIDResponse) return;
    GoogleAdvertisingIDResponse waiting = std::move(sWaitingGoogleAdvertisingIDResponse);
    sWaitingGoogleAdvertisingIDResponse = nullptr;
    waiting(id);
  };
  if (!engine::AdvertisingId::RequestAsync(completion)) {
    GoogleAdvertisingIDResponse waiting = std::move(sWaitingGoogleAdvertisingIDResponse);
    sWaitingGoogleAdvertisingIDResponse = nullptr;
    waiting("");
  }
  return true;
}

bool Foundation::DebugLogEnable(const std::string& className) {
  if (GlobalDebugLogEnable) return true;
  auto it = ClassDebugLogEnableDict.find(className);
  return it != ClassDebugLogEnableDict.end() && it->second;
}

void Foundation::SetDebugLogEnableWithClassName(const std::string& className, bool isDebug) {
  if (className == "Global") {
    GlobalDebugLogEnable = isDebug;
  } else {
    ClassDebugLogEnableDict[className] = isDebug;
  }
}

void Foundation::SetDebugLogEnable(const std::string& className, bool isJsonString) {
  if (!isJsonString) {
    SetDebugLogEnableWithClassName(className, true);
    return;
  }
  const Json doc = engine::text::ParseBoundedJson(className, kMaxConfigDepth, false);
  if (!doc.is_object()) return;
  for (const auto& [name, value] : doc.items()) {
    if (!value.is_boolean())
      throw engine::InvalidOperationError("Foundation : the debug switch \"" + name + "\" is not a boolean");
    SetDebugLogEnableWithClassName(name, value.get<bool>());
  }
}

void Foundation::GetLogConfigAtFile() {
  const std::string path = engine::Application::PersistentDataPath() + "/FoundationConfig";
  if (!engine::File::Exists(path)) {
    engine::Log::Warning("Foundation : debug config file not exist.");
    return;
  }
  if (engine::File::Size(path) > kMaxConfigBytes) {
    engine::Log::Warning("Foundation : debug config file is too large.");
    return;
  }
  const std::string text = engine::File::ReadAllText(path);
  if (text.empty()) {
    engine::Log::Warning("Foundation : debug config file is empty.");
    return;
  }
  SetDebugLogEnable(text, true);
}

void Foundation::ResetForTests() {
  GlobalDebugLogEnable = false;
  ClassDebugLogEnableDict.clear();
  uUdId.reset();
  mOPenGooglePlayServices = true;
  sWaitingGoogleAdvertisingIDResponse = nullptr;
  sWaitingOpenUUIDsResponse = nullptr;
}

void FoundationLogger::Log(const std::string& msg) {
  if (!Foundation::DebugLogEnable("Foundation")) return;
  engine::Log::Info("Foundation : " + msg);
  KXLogManager::Log("Foundation : " + msg);
}

const std::map<int32_t, std::string>& KXIso639::MapLanuage() {
  using L = engine::SystemLanguage;
  static const std::map<int32_t, std::string> map = [] {
    const std::pair<L, const char*> rows[] = {
        {L::Afrikaans, "af"},  {L::Arabic, "ar"},     {L::Basque, "eu"},      {L::Belarusian, "be"},
        {L::Bulgarian, "bg"},  {L::Catalan, "ca"},    {L::Chinese, "zh"},     {L::Czech, "cs"},
        {L::Danish, "da"},     {L::Dutch, "nl"},      {L::English, "en"},     {L::Estonian, "et"},
        {L::Faroese, "fo"},    {L::Finnish, "fi"},    {L::French, "fr"},      {L::German, "de"},
        {L::Greek, "el"},      {L::Hebrew, "he"},     {L::Hungarian, "hu"},   {L::Icelandic, "is"},
        {L::Indonesian, "id"}, {L::Italian, "it"},    {L::Japanese, "ja"},    {L::Korean, "ko"},
        {L::Latvian, "lv"},    {L::Lithuanian, "lt"}, {L::Norwegian, "no"},   {L::Polish, "pl"},
        {L::Portuguese, "pt"}, {L::Romanian, "ro"},   {L::Russian, "ru"},     {L::SerboCroatian, "sh"},
        {L::Slovak, "sk"},     {L::Slovenian, "sl"},  {L::Spanish, "es"},     {L::Swedish, "sv"},
        {L::Thai, "th"},       {L::Turkish, "tr"},    {L::Ukrainian, "uk"},   {L::Vietnamese, "vi"},
        {L::ChineseSimplified, "zh"}, {L::ChineseTraditional, "zh"}};
    std::map<int32_t, std::string> m;
    for (const auto& [language, code] : rows) m.emplace(static_cast<int32_t>(language), code);
    return m;
  }();
  return map;
}

}  // namespace KX
