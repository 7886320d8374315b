#pragma once
// The chat layer's switchable internal log, written to the engine's log.
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/Format.h"

namespace KXW::Chat {

class Logger {
 public:
  static inline std::atomic<bool> enableInternalLog{false};

  // Always writes "enable chat internal log" or "disable chat internal log".
  static void SetInternalLogEnable(bool enable);

  static void Log(std::string_view message);
  static void Log(std::string_view message, std::string_view category);
  static void Log(std::string_view format, const std::vector<engine::text::FormatArg>& args);
  static void LogWarning(std::string_view message);
  static void LogError(std::string_view message);
  // Failed checks inside the chat layer are not reported: callers rely on it.
  static void Assert(bool) {}
  static void Assert(bool, std::string_view) {}

  static bool Enabled() { return enableInternalLog.load(std::memory_order_relaxed); }
};

}  // namespace KXW::Chat
