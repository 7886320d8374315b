/*
 * Keeps named strings, ints and floats in one map shared by the whole process and stores it as a
 * JSON file in the data folder. One mutex guards the map and the folder. Most calls go through
 * Lock, which also loads the file when Application's data directory is first known or has changed;
 * Open fixes the folder by hand and ends that following. Setting and deleting change memory alone,
 * so a change reaches the file with the next successful Save.
 */
#include "engine/io/Preferences.h"

#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <variant>

#include "engine/io/File.h"
#include "engine/io/Path.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"

namespace engine {
namespace {

using Value = std::variant<std::string, int32_t, float>;
using json = nlohmann::json;

struct PreferencesState {
  std::mutex mutex;
  std::map<std::string, Value> values;
  std::string folder;     // empty until bound
  bool explicitly = false;  // bound by Open, not following Application
};

PreferencesState& ThePreferences() {
  static PreferencesState* s = new PreferencesState();  // never destroyed: a save may come late in exit
  return *s;
}

bool IsValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // n counts the bytes after the lead byte, so i + n is the last index the character needs.
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      // Six bits per byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
      cp = cp << 6 | (cc & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // The least value for each length turns away overlong forms: C0 80 gives 0, below 0x80.
    // Surrogates and values past U+10FFFF are not valid either. This matters because json's dump
    // throws on text that is not UTF-8.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

std::string ToHex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Unsigned, or a byte such as 0xFF could shift to a negative index.
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Undoes ToHex and takes capitals too: "4a" is 4 << 4 | 10 = 0x4A. An odd length or another
// character throws, which makes the whole load fail.
std::string FromHex(const std::string& h) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("bad hex digit");
  };
  if (h.size() % 2) throw std::invalid_argument("odd hex length");
  std::string out;
  for (size_t i = 0; i < h.size(); i += 2) out += static_cast<char>(nibble(h[i]) << 4 | nibble(h[i + 1]));
  return out;
}

// Text is a JSON string, or {"hex": ...} when it is not UTF-8, so that nothing is lost.
json EncodeText(const std::string& t) { return IsValidUtf8(t) ? json(t) : json{{"hex", ToHex(t)}}; }

std::string DecodeText(const json& j) {
  if (j.is_string()) return j.get<std::string>();
  return FromHex(j.at("hex").get<std::string>());
}

// One entry: {"key": text, "type": "string" | "int" | "float", "value": ...}.
// Non-finite floats are written by name, which JSON numbers cannot hold.
json Encode(const std::string& key, const Value& v) {
  json e{{"key", EncodeText(key)}};
  if (auto* str = std::get_if<std::string>(&v)) {
    e["type"] = "string";
    e["value"] = EncodeText(*str);
  } else if (auto* i = std::get_if<int32_t>(&v)) {
    e["type"] = "int";
    e["value"] = *i;
  } else {
    float f = std::get<float>(v);
    e["type"] = "float";
    if (std::isnan(f)) {
      e["value"] = "NaN";
    } else if (std::isinf(f)) {
      e["value"] = f > 0 ? "Infinity" : "-Infinity";
    } else {
      // A float fits a JSON double exactly, so the cast in DecodeValue gives the same float back.
      e["value"] = f;
    }
  }
  return e;
}

Value DecodeValue(const json& e) {
  const std::string type = e.at("type").get<std::string>();
  const json& v = e.at("value");
  if (type == "string") return DecodeText(v);
  if (type == "int") {
    if (!v.is_number_integer()) throw std::invalid_argument("int entry is not an integer");
    // Read in 64 bits first, so that 2147483648 is refused instead of being narrowed.
    auto i = v.get<int64_t>();
    if (i < INT32_MIN || i > INT32_MAX) throw std::invalid_argument("int entry out of range");
    return static_cast<int32_t>(i);
  }
  if (type == "float") {
    if (v.is_string()) {
      const auto& name = v.get_ref<const std::string&>();
      if (name == "NaN") return std::numeric_limits<float>::quiet_NaN();
      if (name == "Infinity") return std::numeric_limits<float>::infinity();
      if (name == "-Infinity") return -std::numeric_limits<float>::infinity();
      throw std::invalid_argument("bad float name " + name);
    }
    if (!v.is_number()) throw std::invalid_argument("float entry is not a number");
    return static_cast<float>(v.get<double>());
  }
  throw std::invalid_argument("unknown entry type " + type);
}

std::string FileIn(const std::string& folder) { return Path::Combine(folder, Preferences::kFileName); }

// Reads the file into `out`; an unreadable file is logged and set aside.
void LoadLocked(const std::string& path, std::map<std::string, Value>& out) {
  if (!File::Exists(path)) return;
  try {
    json doc = json::parse(File::ReadAllText(path));
    // Filled apart from out, so a bad entry halfway leaves no partial set behind. For a repeated
    // key the last entry wins.
    std::map<std::string, Value> loaded;
    for (const json& entry : doc.at("entries")) loaded[DecodeText(entry.at("key"))] = DecodeValue(entry);
    out = std::move(loaded);
  } catch (const std::exception& e) {
    // An earlier copy stays: the next free of ".bad", ".bad.1", ".bad.2", ...
    std::string aside = path + ".bad";
    for (int n = 1; File::Exists(aside); ++n) aside = path + ".bad." + std::to_string(n);
    Log::Error("preferences " + path + " are unreadable (" + e.what() + "); kept as " + aside);
    try {
      // Moved out of the way so that the next Save does not write over it.
      File::Move(path, aside);
    } catch (const std::exception& moveError) {
      Log::Error(moveError.what());
    }
  }
}

// The caller holds the mutex. Values set while no folder was known win over the file's. On a
// change from one folder to another, the new file's values replace what is in memory, unsaved
// changes included.
void BindLocked(PreferencesState& s, const std::string& dataDir) {
  std::map<std::string, Value> loaded;
  LoadLocked(FileIn(dataDir), loaded);
  if (s.folder.empty()) {
    for (auto& [k, v] : s.values) loaded[k] = v;  // set before the folder was known
  }
  s.values = std::move(loaded);
  s.folder = dataDir;
}

// Takes the lock, binding to Application's data directory first when it changed.
std::unique_lock<std::mutex> Lock() {
  auto& s = ThePreferences();
  std::unique_lock lock(s.mutex);
  if (!s.explicitly) {
    const std::string& dataDir = Application::PersistentDataPath();
    // An empty directory means it is not known yet, and the values stay in memory. An unchanged
    // one must not reload, or the file would undo changes not saved yet.
    if (!dataDir.empty() && dataDir != s.folder) BindLocked(s, dataDir);
  }
  return lock;
}

// T picks the stored type and nothing is converted: an int read through GetFloat gives the
// default, as does a missing key.
template <typename T>
T Get(const std::string& key, T defaultValue) {
  auto& s = ThePreferences();
  auto lock = Lock();
  auto it = s.values.find(key);
  if (it == s.values.end()) return defaultValue;
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return defaultValue;
}

void Set(const std::string& key, Value v) {
  auto& s = ThePreferences();
  auto lock = Lock();
  // A value of another type under the same key is replaced along with its type.
  s.values[key] = std::move(v);
}

}  // namespace

void Preferences::Open(const std::string& dataDir) {
  auto& s = ThePreferences();
  // Not through Lock, which could first load the file in Application's directory.
  std::lock_guard lock(s.mutex);
  BindLocked(s, dataDir);
  s.explicitly = true;
}

bool Preferences::IsOpen() {
  auto& s = ThePreferences();
  // Lock may bind the folder right here, so the answer is for the state after that.
  auto lock = Lock();
  return !s.folder.empty();
}

std::string Preferences::FilePath() {
  auto& s = ThePreferences();
  auto lock = Lock();
  return s.folder.empty() ? std::string() : FileIn(s.folder);
}

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) {
  return Get<std::string>(key, defaultValue);
}
int32_t Preferences::GetInt(const std::string& key, int32_t defaultValue) { return Get<int32_t>(key, defaultValue); }
float Preferences::GetFloat(const std::string& key, float defaultValue) { return Get<float>(key, defaultValue); }
void Preferences::SetString(const std::string& key, const std::string& value) { Set(key, value); }
void Preferences::SetInt(const std::string& key, int32_t value) { Set(key, value); }
void Preferences::SetFloat(const std::string& key, float value) { Set(key, value); }

bool Preferences::HasKey(const std::string& key) {
  auto& s = ThePreferences();
  auto lock = Lock();
  return s.values.count(key) != 0;
}

void Preferences::DeleteKey(const std::string& key) {
  auto& s = ThePreferences();
  auto lock = Lock();
  s.values.erase(key);
}

void Preferences::DeleteAll() {
  auto& s = ThePreferences();
  auto lock = Lock();
  s.values.clear();
}

bool Preferences::Save() {
  auto& s = ThePreferences();
  auto lock = Lock();
  if (s.folder.empty()) {
    Log::Error("preferences not saved: no data folder is known");
    return false;
  }
  try {
    json entries = json::array();
    for (const auto& [key, value] : s.values) entries.push_back(Encode(key, value));
    json doc{{"entries", std::move(entries)}};
    // Made first, because a write does not create missing folders.
    Directory::Create(s.folder);
    // Saved logins keep their tokens here: no one but the owner reads the file.
    File::WriteAllText(FileIn(s.folder), doc.dump(1, '\t'), false, FileAccess::OwnerOnly);
    return true;
  } catch (const std::exception& e) {
    // Failures on the way, from encoding to the disk, become a log line and false, not an
    // exception.
    Log::Error(std::string("preferences not saved: ") + e.what());
    return false;
  }
}

void Preferences::ResetForTests() {
  auto& s = ThePreferences();
  // Skips Lock so that nothing is bound during the reset. The file stays, and the next call that
  // takes Lock may load it again.
  std::lock_guard lock(s.mutex);
  s.values.clear();
  s.folder.clear();
  s.explicitly = false;
}

}  // namespace engine
