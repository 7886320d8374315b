#pragma once
// The persistent preference the engine-log copy reads.
#include <cstdint>
#include <functional>
#include <string>

namespace KXW::Debugger::LogPlatform {

// An integer from the persistent preferences.
int GetPreferenceInt(const std::string& key, int defaultValue);
void SetPreferenceIntForTests(const std::string& key, int value);

}  // namespace KXW::Debugger::LogPlatform
