#pragma once
// What the game asks about the device: the engine's facts, Android through
// the bridge, and the native library kxfoundation (loaded at its first call;
// a missing library or entry is an error to that call). It also holds the
// switches of the platform classes' diagnostic logging. Main thread.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Rect.h"

namespace KX {

class Foundation {
 public:
  using GoogleAdvertisingIDResponse = std::function<void(const std::string& advertisingID)>;
  using OpenUUIDsResponse = std::function<void(const std::vector<std::string>& openUUIDs)>;
  using OpenUUIDsIntPtrResponse = void (*)(const char* text);

  enum class AndroidScreenAngle : int32_t { Angle_0 = 0, Angle_90 = 1, Angle_180 = 2, Angle_270 = 3 };
  enum class DebugLogClassName : int32_t { Foundation = 1, Names = 2 };

  static inline const char* const DllName = "kxfoundation";

  static bool GlobalDebugLogEnable;
  static std::map<std::string, bool> ClassDebugLogEnableDict;
  static std::optional<std::string> uUdId;

  // The engine's answers.
  static int32_t Platform();
  static std::string BundleIdentifier();
  static std::string AppVersion();
  static std::string DeviceName();
  static std::string AndroidID();
  static int32_t CurrentNetworkReachability();
  static std::string GetDeviceModel();
  static std::string GetMemorySize();
  static std::string GetOperatingSystem();
  static std::string GetProcessorType();
  static std::string GetProcessorCount();
  static std::string GetProcessorFrequency();
  static std::string GetGPUName();
  static std::string GetGPUType();
  static std::string GetGPUMemorySize();
  static engine::Rect ScreenSafeArea();
  static float ScreenSafeAreaMinX();
  static float ScreenSafeAreaMinY();
  static float ScreenSafeAreaMaxX();
  static float ScreenSafeAreaMaxY();
  static int32_t CurrentScreenOrientation();
  static int32_t ScreenWidth();
  static int32_t ScreenHeight();

  // Fixed answers of this build.
  static int32_t DeviceRootState() { return -1; }
  static int32_t SimulatorState() { return -1; }
  static std::string IOSAdvertisingID() { return ""; }
  static std::string IOSVendorID() { return ""; }
  static std::string MobileSerialNumber() { return ""; }
  static std::string MACAddress() { return ""; }
  static float Latitude() { return 9999; }
  static float Longitude() { return 9999; }
  static float Altitude() { return 9999; }

  static std::string PlatformName();
  static std::string CurrentNetworkName();
  static std::string LocaleLanguageCode();
  // One JSON object of ten text members, in a fixed order.
  static std::string DeviceInfo();
  // Android calls whose failures reach the caller.
  static std::string OSVerison();
  static std::string GetURLScheme();
  static bool IsPlayServicesAvailable();
  // Android calls whose failures are answered "-1", 0 and Angle_0.
  static std::string GetNetworkState();
  static int32_t GetAndroidStatusBarHeight();
  static AndroidScreenAngle GetAndroidScreenAngle();

  // kxfoundation.
  static std::string LocaleCountryCode();
  static std::vector<std::string> OpenUUIDs();
  // The answer reaches the response on the main thread, at a drain of the
  // plug-in host. False while another caller waits.
  static bool RequestOpenUUIDs(OpenUUIDsResponse response);

  static void Init();
  static std::string GetUDID();
  // False while another caller waits; when the request cannot start the
  // response is called with "" before this returns.
  static bool RequestGoogleAdvertisingID(GoogleAdvertisingIDResponse response);
  static void ProhibitGooglePlay(bool flag) { mOPenGooglePlayServices = !flag; }

  static bool DebugLogEnable(const std::string& className);
  // A class name, or (isJsonString) a JSON object of class names and booleans;
  // a member that is no boolean ends the walk with an error.
  static void SetDebugLogEnable(const std::string& className, bool isJsonString);
  static void SetDebugLogEnableWithClassName(const std::string& className, bool isDebug);
  static void GetLogConfigAtFile();
  static void KXFoundationRuntimeInit() { GetLogConfigAtFile(); }

  // Each byte one character (U+0000 to U+00FF), up to the first zero byte.
  static std::string StringFromCString(const char* text);
  // Split at every ',', empty parts kept.
  static std::vector<std::string> SplitUUIDs(const std::string& text);

  static void ResetForTests();

 private:
  static void OnOpenUUIDsResponse(const char* text);

  static bool mOPenGooglePlayServices;
  static GoogleAdvertisingIDResponse sWaitingGoogleAdvertisingIDResponse;
  static OpenUUIDsResponse sWaitingOpenUUIDsResponse;
};

// The diagnostic line of the device-information classes, while
// Foundation.DebugLogEnable("Foundation") holds.
class FoundationLogger {
 public:
  static void Log(const std::string& msg);
};

// The engine's system-language values to ISO 639-1 codes.
class KXIso639 {
 public:
  static const std::map<int32_t, std::string>& MapLanuage();
};

}  // namespace KX
