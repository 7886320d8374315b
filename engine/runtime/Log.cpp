/*
 * Takes a message through the level filter, then to standard error if echo is on, then to the
 * registered handlers. All calls share one process-wide state: a mutex guards the handler list and
 * the ids, while level, echo and main thread are atomics used without it. Handlers run on the
 * thread that logged, after the lock is released. A host line follows the same path when the
 * filter passes it and is otherwise only echoed.
 */
#include "engine/runtime/Log.h"
#include "engine/runtime/HostLine.h"

#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/runtime/TypeName.h"

namespace engine {
namespace {

struct Entry {
  int id;
  bool mainOnly;
  Log::Handler handler;
};

struct LogState {
  std::mutex mutex;
  // Copy-on-write list: a message takes a snapshot and calls without the lock,
  // so a handler may log again or add handlers.
  std::shared_ptr<const std::vector<Entry>> handlers = std::make_shared<std::vector<Entry>>();
  int nextId = 1;
  std::atomic<int> level{static_cast<int>(LogType::Exception)};
  std::atomic<bool> echo{true};
  // Until SetMainThread is called this is the thread that first used the log, as the state is
  // built on first use.
  std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};
};

LogState& TheLog() {
  static LogState* s = new LogState();  // never destroyed: logging may run during exit
  return *s;
}

int Add(bool mainOnly, Log::Handler handler) {
  auto& s = TheLog();
  std::lock_guard lock(s.mutex);
  auto next = std::make_shared<std::vector<Entry>>(*s.handlers);
  int id = s.nextId++;
  next->push_back({id, mainOnly, std::move(handler)});
  s.handlers = std::move(next);
  return id;
}

// At level 2, Error (0), Assert (1) and Warning (2) pass and Log (3) does not; a negative level
// leaves only exceptions.
bool Passes(LogType type) {
  return type == LogType::Exception || static_cast<int>(type) <= TheLog().level.load(std::memory_order_relaxed);
}

void Echo(LogType type, std::string_view message) {
  if (TheLog().echo.load(std::memory_order_relaxed))
    std::fprintf(stderr, "[%s] %.*s\n", LogTypeName(type), static_cast<int>(message.size()), message.data());
}

}  // namespace

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error: return "Error";
    case LogType::Assert: return "Assert";
    case LogType::Warning: return "Warning";
    case LogType::Log: return "Log";
    case LogType::Exception: return "Exception";
  }
  return "Unknown";
}

void Log::Info(std::string_view m) { Message(LogType::Log, m); }
void Log::Warning(std::string_view m) { Message(LogType::Warning, m); }
void Log::Error(std::string_view m) { Message(LogType::Error, m); }
void Log::Assert(std::string_view m) { Message(LogType::Assert, m); }
void Log::Exception(std::string_view m, std::string_view st) { Message(LogType::Exception, m, st); }

void Log::Message(LogType type, std::string_view message, std::string_view stackTrace) {
  if (!Passes(type)) return;
  auto& s = TheLog();
  std::string msg(message);
  std::string trace(stackTrace);
  Echo(type, msg);
  std::shared_ptr<const std::vector<Entry>> snapshot;
  {
    std::lock_guard lock(s.mutex);
    // Only the pointer is copied here. RemoveHandler does not wait for messages already past this
    // point, so whatever a handler captured must outlive them.
    snapshot = s.handlers;
  }
  const bool onMain = IsMainThread();
  // The any-thread event fires for every message, the main-thread event only on the main thread.
  for (const auto& e : *snapshot) {
    if (e.mainOnly && !onMain) continue;
    try {
      e.handler(msg, trace, type);
    } catch (const std::exception& ex) {
      // Printed directly, whatever the echo setting: logging it would call the same failing
      // handler again, without end.
      std::fprintf(stderr, "[Exception] log handler failed: %s\n", ex.what());
    } catch (...) {
      std::fprintf(stderr, "[Exception] log handler failed\n");
    }
  }
}

void HostLine(LogType type, std::string_view message) {
  if (Passes(type))
    Log::Message(type, message);
  else
    Echo(type, message);
}

void Log::SetLevel(int level) { TheLog().level.store(level); }
int Log::Level() { return TheLog().level.load(); }
int Log::AddMainThreadHandler(Handler h) { return Add(true, std::move(h)); }
int Log::AddAnyThreadHandler(Handler h) { return Add(false, std::move(h)); }

void Log::RemoveHandler(int id) {
  auto& s = TheLog();
  std::lock_guard lock(s.mutex);
  // Builds a new list, since a message may be walking the old one; an unknown id just yields an
  // equal copy.
  auto next = std::make_shared<std::vector<Entry>>();
  for (const auto& e : *s.handlers)
    if (e.id != id) next->push_back(e);
  s.handlers = std::move(next);
}

void Log::SetMainThread(std::thread::id id) { TheLog().mainThread.store(id); }
bool Log::IsMainThread() { return TheLog().mainThread.load() == std::this_thread::get_id(); }
void Log::SetConsoleEcho(bool on) { TheLog().echo.store(on); }

// Frame 0 is this function itself, so the default skip of 1 starts at the caller. At most 64
// frames are taken.
std::string Log::CurrentStackTrace(int skipFrames) {
  void* frames[64];
  int n = backtrace(frames, 64);
  if (n <= 0) return "unavailable";
  char** symbols = backtrace_symbols(frames, n);
  if (!symbols) return "unavailable";
  std::string out;
  for (int i = skipFrames; i < n; ++i) {
    std::string line = symbols[i];
    // "module(mangled+0x12) [0x...]": demangle the part between '(' and '+'.
    auto open = line.find('(');
    // Searching from the '(' keeps a plus sign in the module path from matching. A frame without a
    // name, as in "module(+0x12)", has the plus right after the bracket and stays as it is.
    auto plus = line.find('+', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
      line = line.substr(0, open + 1) + Demangle(line.substr(open + 1, plus - open - 1).c_str()) + line.substr(plus);
    }
    out += line;
    out += '\n';
  }
  // The strings lie in the same block as the array, so one free releases them all.
  std::free(symbols);
  // Empty when skipFrames is at least the number of frames taken.
  return out.empty() ? "unavailable" : out;
}

void Log::ResetForTests() {
  auto& s = TheLog();
  std::lock_guard lock(s.mutex);
  // nextId is left counting, so an id from before the reset cannot remove a handler added after
  // it.
  s.handlers = std::make_shared<std::vector<Entry>>();
  s.level.store(static_cast<int>(LogType::Exception));
  s.mainThread.store(std::this_thread::get_id());
}

}  // namespace engine
