#pragma once
// What the game may ask about the device it runs on. Headless the facts are
// fixed defaults (a mid-range Android phone), which the runner replaces from
// a file (--device FILE) and tests set directly:
//   {"processorCount": 6, "processorFrequency": 2400, "processorType": "ARMv8",
//    "graphicsDeviceVendor": "ARM", "graphicsDeviceName": "Mali-G76",
//    "systemMemorySize": 4096, "deviceModel": "KX Phone 6", "operatingSystem": "Android OS 10 / API-29",
//    "graphicsDeviceType": "Vulkan", "graphicsMemorySize": 1024, "deviceName": "Pixel",
//    "deviceUniqueIdentifier": "0f3c...", "systemLanguage": "ChineseTraditional"}
// Every key is optional; unknown keys and values of the wrong kind are errors.
// The device name, unique identifier and language default to the desktop's:
// its host name, its machine id and its locale.
#include <string>
#include <string_view>

#include "engine/platform/SystemLanguage.h"
#include "engine/runtime/Errors.h"

namespace engine {

std::string DesktopDeviceName();
// The machine id (32 hex digits), or the all-zero identifier when there is none.
std::string DesktopUniqueIdentifier();

struct DeviceFacts {
  int processorCount = 8;
  int processorFrequency = 2000;  // MHz
  std::string processorType = "ARMv8 Processor";
  std::string graphicsDeviceVendor = "Qualcomm";
  std::string graphicsDeviceName = "Adreno (TM) 618";
  int systemMemorySize = 6144;  // MB
  std::string deviceModel = "KXW Headless";
  std::string operatingSystem = "Android OS 10 / API-29";
  std::string graphicsDeviceType = "OpenGLES3";  // the graphics interface in use
  int graphicsMemorySize = 1024;                 // MB
  std::string deviceName = DesktopDeviceName();
  std::string deviceUniqueIdentifier = DesktopUniqueIdentifier();
  SystemLanguage systemLanguage = SystemLanguageOfLocale(DesktopLocale());
  bool operator==(const DeviceFacts&) const = default;
};

class DeviceFactsError : public Error {
 public:
  using Error::Error;
};

class Device {
 public:
  static const DeviceFacts& Facts();
  static void SetFacts(DeviceFacts facts);
  // Throws DeviceFactsError naming the key or the fault.
  static DeviceFacts Parse(std::string_view json);
  // Parse of the file's text; DeviceFactsError also when it cannot be read.
  static DeviceFacts Load(const std::string& file);
  static void ResetForTests();
};

}  // namespace engine
