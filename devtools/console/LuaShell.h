#pragma once
// The line handler of a desktop or in-game console: runs a typed line as Lua
// on the main thread and writes what came of it to the engine log.
#include <functional>
#include <string>

class LuaShell {
 public:
  // The text written for a chunk that returned values; the values are not listed.
  static constexpr const char* kResultText = "System.Object[]";

  static inline bool mIsOpenShell = true;
  static constexpr const char* ShellPlayerPrefs = "KDB_SHELL_TRIGGER";
  static inline bool misInitOver = false;

  // A line "`expr" runs as print(expr). Always false.
  static bool OnInputLine(const std::string& line);

  static void Init() {}
  static void Update() {}
  static void Release() {}
  static void Log(const std::string&) {}
  static void Warning(const std::string&) {}
  static void Error(const std::string&) {}

  // "`rest" -> "print(rest)"; other lines unchanged.
  static std::string RewriteGrave(const std::string& line);
  // Runs chunk through the script host: onResult gets kResultText when it
  // returned values, onError the error's message when it raised one.
  static void Run(const std::string& chunk, const std::function<void(const std::string&)>& onResult,
                  const std::function<void(const std::string&)>& onError);
};

