#include "core/log/LogPlatform.h"

#include <map>
#include <mutex>

namespace KXW::Debugger::LogPlatform {
namespace {

std::mutex gMutex;
std::string gFolder = ".";
std::map<std::string, int> gPrefs;

}  // namespace

std::string WritableDataFolder() {
  std::lock_guard lock(gMutex);
  return gFolder;
}

void SetWritableDataFolderForTests(std::string folder) {
  std::lock_guard lock(gMutex);
  gFolder = std::move(folder);
}

int GetPreferenceInt(const std::string& key, int defaultValue) {
  std::lock_guard lock(gMutex);
  auto it = gPrefs.find(key);
  return it == gPrefs.end() ? defaultValue : it->second;
}

void SetPreferenceIntForTests(const std::string& key, int value) {
  std::lock_guard lock(gMutex);
  gPrefs[key] = value;
}

}  // namespace KXW::Debugger::LogPlatform
