/*
 * Keeps one process-wide set of device facts and builds replacements from JSON. Load reads a file
 * and hands its text to Parse, which overwrites defaults with the keys present and returns the
 * result by value. Neither touches the shared facts until the caller passes the result to
 * SetFacts.
 */
#include "engine/platform/DeviceFacts.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "engine/io/File.h"

namespace engine {
namespace {

// The first call builds the defaults, which reads the host name, machine id and locale. Facts
// returns a reference to this same object, so a later SetFacts shows through it.
DeviceFacts& Current() {
  static DeviceFacts facts;
  return facts;
}

void Count(const nlohmann::json& j, const char* key, int& out) {
  if (!j.contains(key)) return;
  const nlohmann::json& v = j[key];
  // Unsigned values beyond int64_t turn negative in the conversion and fail the lower bound; the
  // upper bound keeps the cast to int in range.
  if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > 1'000'000'000)
    throw DeviceFactsError(std::string("device facts: \"") + key + "\" must be a whole number from 1");
  out = static_cast<int>(v.get<int64_t>());
}

void Text(const nlohmann::json& j, const char* key, std::string& out) {
  if (!j.contains(key)) return;
  if (!j[key].is_string()) throw DeviceFactsError(std::string("device facts: \"") + key + "\" must be a text");
  out = j[key].get<std::string>();
}

}  // namespace

std::string DesktopDeviceName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "localhost";
  return name;
}

std::string DesktopUniqueIdentifier() {
  std::string id;
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(file);
    // Extracting one word drops the trailing newline. A missing file or a word of another shape
    // moves on to the next path.
    if (in >> id && id.size() == 32 && std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isxdigit(c); }))
      return id;
  }
  return "00000000-0000-0000-0000-000000000000";
}

const DeviceFacts& Device::Facts() { return Current(); }
void Device::SetFacts(DeviceFacts facts) { Current() = std::move(facts); }
void Device::ResetForTests() { Current() = DeviceFacts(); }

DeviceFacts Device::Parse(std::string_view json) {
  // The false turns parse exceptions off: "{" comes back discarded, while "[]" parses and fails
  // the object test.
  const nlohmann::json j = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw DeviceFactsError("device facts: not a JSON object");
  static const char* const kKeys[] = {"processorCount",   "processorFrequency", "processorType",
                                      "graphicsDeviceVendor", "graphicsDeviceName", "systemMemorySize",
                                      "deviceModel",      "operatingSystem",    "graphicsDeviceType",
                                      "graphicsMemorySize", "deviceName",       "deviceUniqueIdentifier",
                                      "systemLanguage"};
  // A new fact needs its key in this list as well as a Count or Text call below.
  for (const auto& item : j.items())
    if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return item.key() == k; }) ==
        std::end(kKeys))
      throw DeviceFactsError("device facts: unknown key \"" + item.key() + "\"");
  DeviceFacts f;
  Count(j, "processorCount", f.processorCount);
  Count(j, "processorFrequency", f.processorFrequency);
  Text(j, "processorType", f.processorType);
  Text(j, "graphicsDeviceVendor", f.graphicsDeviceVendor);
  Text(j, "graphicsDeviceName", f.graphicsDeviceName);
  Count(j, "systemMemorySize", f.systemMemorySize);
  Text(j, "deviceModel", f.deviceModel);
  Text(j, "operatingSystem", f.operatingSystem);
  Text(j, "graphicsDeviceType", f.graphicsDeviceType);
  Count(j, "graphicsMemorySize", f.graphicsMemorySize);
  Text(j, "deviceName", f.deviceName);
  Text(j, "deviceUniqueIdentifier", f.deviceUniqueIdentifier);
  // Seeded with the default's name, so a missing key converts back to the same language.
  std::string language = SystemLanguageName(f.systemLanguage);
  Text(j, "systemLanguage", language);
  auto parsed = SystemLanguageByName(language);
  if (!parsed) throw DeviceFactsError("device facts: \"systemLanguage\" names no language: " + language);
  f.systemLanguage = *parsed;
  return f;
}

DeviceFacts Device::Load(const std::string& file) {
  std::string text;
  try {
    text = File::ReadAllText(file);
  } catch (const std::exception& e) {
    throw DeviceFactsError(std::string("device facts: ") + e.what());
  }
  // Separate from the read above, so only parse errors gain the file name as a prefix.
  try {
    return Parse(text);
  } catch (const DeviceFactsError& e) {
    throw DeviceFactsError(file + ": " + e.what());
  }
}

}  // namespace engine
