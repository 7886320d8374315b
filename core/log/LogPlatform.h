#pragma once
// What the log sinks take from the application: the writable data folder and
// the persistent preferences.
#include <cstdint>
#include <functional>
#include <string>

namespace KXW::Debugger::LogPlatform {

std::string WritableDataFolder();
void SetWritableDataFolderForTests(std::string folder);

// An integer from the persistent preferences.
int GetPreferenceInt(const std::string& key, int defaultValue);
void SetPreferenceIntForTests(const std::string& key, int value);

}  // namespace KXW::Debugger::LogPlatform
