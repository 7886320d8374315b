/*
 * Passes chat log lines to the engine's log, at the level of the method called, while
 * enableInternalLog is on.
 */
#include "chat/Logger.h"

#include "engine/runtime/Log.h"

namespace KXW::Chat {

void Logger::SetInternalLogEnable(bool enable) {
  enableInternalLog.store(enable);
  // Written directly, not through Log, so switching off still leaves its line.
  engine::Log::Info(enable ? "enable chat internal log" : "disable chat internal log");
}

void Logger::Log(std::string_view message) {
  if (Enabled()) engine::Log::Info(message);
}

void Logger::Log(std::string_view message, std::string_view /*category*/) { Log(message); }

void Logger::Log(std::string_view format, const std::vector<engine::text::FormatArg>& args) {
  // Formatting is skipped while the log is off.
  if (Enabled()) engine::Log::Info(engine::text::Format(format, args));
}

void Logger::LogWarning(std::string_view message) {
  if (Enabled()) engine::Log::Warning(message);
}

void Logger::LogError(std::string_view message) {
  if (Enabled()) engine::Log::Error(message);
}

}  // namespace KXW::Chat
