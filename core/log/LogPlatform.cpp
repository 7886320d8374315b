/*
 * Keeps integer preferences in memory for the life of the process, under one mutex; an absent key
 * returns the caller's default and is not stored.
 */
#include "core/log/LogPlatform.h"

#include <map>
#include <mutex>

namespace KXW::Debugger::LogPlatform {
namespace {

std::mutex gMutex;
std::map<std::string, int> gPrefs;

}  // namespace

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
