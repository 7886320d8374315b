/*
 * Copies non-native records to the engine log while the preference switch is on.
 */
#include "core/log/KDBOutputToEngineLog.h"

#include "engine/io/Preferences.h"
#include "engine/runtime/Log.h"

namespace KXW::Debugger {

KDBOutputToEngineLog::KDBOutputToEngineLog() {
  // The switch is static, so each new instance sets it again for all of them.
  mSwitch = engine::Preferences::GetInt(kPreferenceKey, 0) == 1;
}

void KDBOutputToEngineLog::Output(const KDBLogNode& record) {
  if (record.IsNative || !mSwitch.load(std::memory_order_relaxed)) return;
  const std::string text = record.Message + "\n" + record.StackTrace.LuaStackTrace;
  switch (record.Type) {
    case KDBLogType::Log: engine::Log::Info(text); break;
    case KDBLogType::Error:
    case KDBLogType::Assert: engine::Log::Error(text); break;
    case KDBLogType::Warning:
    // Exceptions go out as warnings; Default, Input and BattleReport records are dropped below.
    case KDBLogType::Exception: engine::Log::Warning(text); break;
    default: break;
  }
}

}  // namespace KXW::Debugger
