#pragma once
// What the log sinks take from the engine: the writable data folder, local-date
// text and background work.
#include <cstdint>
#include <functional>
#include <string>

namespace KXW::Debugger::LogPlatform {

std::string WritableDataFolder();
void SetWritableDataFolderForTests(std::string folder);

// "yyyy-MM-dd HH:mm:ss.fff" and "yyyyMMdd" of a local date-time in ticks.
std::string FormatDateTimeMs(int64_t ticks);
std::string FormatDateCompact(int64_t ticks);

// An integer from the persistent preferences.
int GetPreferenceInt(const std::string& key, int defaultValue);
void SetPreferenceIntForTests(const std::string& key, int value);

// Runs work on a background worker.
void QueueWork(std::function<void()> work);

}  // namespace KXW::Debugger::LogPlatform
