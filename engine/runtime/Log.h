#pragma once
// The engine's own log: typed messages, a level filter, and two events that
// game code hooks (one raised only on the main thread, one on every thread).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace engine {

enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

const char* LogTypeName(LogType type);

class Log {
 public:
  using Handler = std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;

  static void Info(std::string_view message);
  static void Warning(std::string_view message);
  static void Error(std::string_view message);
  static void Assert(std::string_view message);
  // An uncaught error: always passes the filter; carries the error's stack text.
  static void Exception(std::string_view message, std::string_view stackTrace = {});
  static void Message(LogType type, std::string_view message, std::string_view stackTrace = {});

  // A message passes when its type number is at or below the level; exceptions always pass.
  static void SetLevel(int level);
  static int Level();

  // Handlers are called in registration order; the returned id removes them.
  static int AddMainThreadHandler(Handler handler);
  static int AddAnyThreadHandler(Handler handler);
  static void RemoveHandler(int id);

  // The thread whose messages raise the main-thread event.
  static void SetMainThread(std::thread::id id);
  static bool IsMainThread();

  // Whether messages are also printed to standard error (the runner's console).
  static void SetConsoleEcho(bool on);

  // The current call stack as text, or "unavailable".
  static std::string CurrentStackTrace(int skipFrames = 1);

  // For tests: drop every handler and restore defaults.
  static void ResetForTests();
};

}  // namespace engine
