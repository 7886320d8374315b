#pragma once
// The logging facade every subsystem (and every script) logs through. Each call
// builds one record and hands it to the log fan-out; D also starts, steps and
// ends the debugger.
#include <atomic>
#include <concepts>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/runtime/Log.h"
#include "engine/text/Format.h"

template <class T>
concept DLogValue = std::constructible_from<engine::text::FormatArg, const T&> &&
                    !std::same_as<std::remove_cvref_t<T>, std::vector<engine::text::FormatArg>>;

class D {
 public:
  // Readable and writable from any thread.
  static inline std::atomic<bool> EnableLog{true};      // Log, BattleReport
  static inline std::atomic<bool> EnableWarning{true};  // Warning
  static inline std::atomic<bool> EnableError{true};    // Error, Assert
  static inline std::atomic<bool> ForceOpenLog{false};  // set by the boot sequence

  using Values = std::vector<engine::text::FormatArg>;

  // With values, msg is a composite format ("{0}", "{1,-8}", "{{"); a bad format
  // throws engine::text::FormatError and logs nothing. Without values msg is kept as it is.
  static void Log(std::string_view msg, const Values& para = {});
  static void Warning(std::string_view msg, const Values& para = {});
  static void Error(std::string_view msg, const Values& para = {});
  static void BattleReport(std::string_view msg, const Values& para = {});
  // Logs "Assert Failed: " + msg when condition is false; an empty msg attaches the call stack.
  static void Assert(bool condition, std::string_view msg, const Values& para = {});

  template <DLogValue... A>
    requires(sizeof...(A) > 0)
  static void Log(std::string_view msg, const A&... para) {
    if (EnableLog.load(std::memory_order_relaxed)) Log(msg, Values{engine::text::FormatArg(para)...});
  }
  template <DLogValue... A>
    requires(sizeof...(A) > 0)
  static void Warning(std::string_view msg, const A&... para) {
    if (EnableWarning.load(std::memory_order_relaxed)) Warning(msg, Values{engine::text::FormatArg(para)...});
  }
  template <DLogValue... A>
    requires(sizeof...(A) > 0)
  static void Error(std::string_view msg, const A&... para) {
    if (EnableError.load(std::memory_order_relaxed)) Error(msg, Values{engine::text::FormatArg(para)...});
  }
  template <DLogValue... A>
    requires(sizeof...(A) > 0)
  static void BattleReport(std::string_view msg, const A&... para) {
    if (EnableLog.load(std::memory_order_relaxed)) BattleReport(msg, Values{engine::text::FormatArg(para)...});
  }
  template <DLogValue... A>
    requires(sizeof...(A) > 0)
  static void Assert(bool condition, std::string_view msg, const A&... para) {
    if (EnableError.load(std::memory_order_relaxed) && !condition) {
      Assert(condition, msg, Values{engine::text::FormatArg(para)...});
    }
  }

  // A message is a text: there is no null one.
  template <class... A> static void Log(std::nullptr_t, const A&...) = delete;
  template <class... A> static void Warning(std::nullptr_t, const A&...) = delete;
  template <class... A> static void Error(std::nullptr_t, const A&...) = delete;
  template <class... A> static void BattleReport(std::nullptr_t, const A&...) = delete;

  // "ThreadID ->" and the calling thread's id, as a Log record whatever EnableLog says.
  static void LogThreadID();
  // Four red debug lines: lefttop-leftbottom, lefttop-righttop, righttop-rightbottom,
  // rightbottom-leftbottom. Not gated; makes no record.
  static void DrawRect(const engine::Vector3& lefttop, const engine::Vector3& leftbottom,
                       const engine::Vector3& righttop, const engine::Vector3& rightbottom);
  // The engine logger's filter, in the engine's type numbering.
  static void SetLogLevel(int level);

  // The debugger's lifecycle, main thread only; all do nothing while DebugFlag::Debug() is off.
  static void Init();
  static void Update();
  static void Release();
  static void OnApplicationPause(bool pause);

  // The remote console's command runner and the console shell hook in here when they are built.
  struct ConsoleShell {
    std::function<void()> Init;
    std::function<void()> Update;  // runs the queued remote commands, then the shell's own step
    std::function<void()> Release;
  };
  static void RegisterConsoleShell(ConsoleShell shell);

  static void ResetForTests();

 private:
  static void LogImpl(std::string msg, std::string ltrace, engine::LogType type, bool needCSTrace);
};
