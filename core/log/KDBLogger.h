#pragma once
// The engine-log hook: every message written to the engine log becomes one
// native record in the log fan-out, made on the thread that logged it.
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/runtime/Log.h"

namespace KXW::Debugger {

class KDBLogger {
 public:
  // Id of the thread that called Init; 0 when released.
  static inline std::atomic<int32_t> mMainThreadID{0};

  static void Init();
  static void Release();

  // Handles a message only on the thread recorded by Init.
  static void LogCallback(const std::string& message, const std::string& stackTrace, engine::LogType type);
  // Handles a message only on any other thread.
  static void LogMultiThreadCallback(const std::string& message, const std::string& stackTrace,
                                     engine::LogType type);

  // While one lives on a thread, that thread's engine messages stay in the engine log
  // and make no record: a sink reporting its own failure must not be fed that report.
  class EngineOnlyScope {
   public:
    EngineOnlyScope();
    ~EngineOnlyScope();
    EngineOnlyScope(const EngineOnlyScope&) = delete;
    EngineOnlyScope& operator=(const EngineOnlyScope&) = delete;
  };

 private:
  static void ProcessExceptionReport(const std::string& message, const std::string& stackTrace,
                                     engine::LogType type);
};

}  // namespace KXW::Debugger
