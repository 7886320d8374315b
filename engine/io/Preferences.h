#pragma once
// The persistent key-value preferences: strings, 32-bit integers and floats by
// key, kept in memory and saved as one file in the data folder. A save writes a
// temporary file and renames it over the old one, so a crash never loses it.
// Every operation may be called from any thread.
#include <cstdint>
#include <string>

namespace engine {

class Preferences {
 public:
  static constexpr const char* kFileName = "PlayerPrefs.json";

  // The store follows Application's writable data directory: it is loaded from
  // there at first use, and again whenever that directory changes. Open binds it
  // to a folder of the caller's choice instead.
  // Loading: values set before any folder was bound are kept over the loaded
  // ones; a change of folder drops the old folder's values. An unreadable file
  // is logged, set aside as "<file>.bad", and the store starts without it.
  static void Open(const std::string& dataDir);
  static bool IsOpen();
  static std::string FilePath();

  // A value of another kind under the key counts as absent: the default comes back.
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static void SetString(const std::string& key, const std::string& value);
  static void SetInt(const std::string& key, int32_t value);
  static void SetFloat(const std::string& key, float value);

  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();

  // Writes the file; false, with an engine error logged, when no folder is bound
  // or the write fails (the old file then stays as it was).
  static bool Save();

  // Forgets every value and the folder, without saving; follows Application again.
  static void ResetForTests();
};

}  // namespace engine
