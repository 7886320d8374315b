/*
 * Turns facade calls into records for KDBOutputer and drives the debugger's lifecycle. A gated
 * call checks its switch, formats its text and goes through LogImpl, which adds the type and
 * traces; BattleReport builds its own record. The lifecycle methods return at once while
 * DebugFlag::Debug() is off, and otherwise step the logger, the outputer and the registered
 * console shell. That shell is the state shared here, guarded by gShellMutex.
 */
#include "core/log/D.h"

#include <mutex>
#include <utility>

#include "core/log/DebugFlag.h"
#include "core/log/KDBLogNode.h"
#include "core/log/KDBLogger.h"
#include "core/log/KDBOutputer.h"
#include "engine/runtime/Debug.h"
#include "engine/threads/ThreadId.h"

using KXW::Debugger::KDBLogNodeBuilder;
using KXW::Debugger::KDBOutputer;

namespace {

std::mutex gShellMutex;
D::ConsoleShell gShell;

std::string Text(std::string_view msg, const D::Values& para) {
  return para.empty() ? std::string(msg) : engine::text::Format(msg, para);
}

// Copies the chosen step under the lock and calls it after unlocking. A step may therefore call
// RegisterConsoleShell itself; with the non-recursive mutex still held that would deadlock. A step
// left empty is skipped.
void RunShell(std::function<void()> D::ConsoleShell::*step) {
  std::function<void()> f;
  {
    std::lock_guard lock(gShellMutex);
    f = gShell.*step;
  }
  if (f) f();
}

}  // namespace

void D::Log(std::string_view msg, const Values& para) {
  // The gate comes before Text, so a closed switch costs no formatting and a malformed format
  // cannot throw.
  if (!EnableLog.load(std::memory_order_relaxed)) return;
  LogImpl(Text(msg, para), "", engine::LogType::Log, false);
}

void D::Warning(std::string_view msg, const Values& para) {
  if (!EnableWarning.load(std::memory_order_relaxed)) return;
  LogImpl(Text(msg, para), "", engine::LogType::Warning, false);
}

void D::Error(std::string_view msg, const Values& para) {
  if (!EnableError.load(std::memory_order_relaxed)) return;
  LogImpl(Text(msg, para), "", engine::LogType::Error, false);
}

void D::BattleReport(std::string_view msg, const Values& para) {
  if (!EnableLog.load(std::memory_order_relaxed)) return;
  KDBLogNodeBuilder builder(Text(msg, para));
  // The engine's log types have no battle report value, so LogImpl's AddLogType could not produce
  // this type.
  builder.SetBattleReportLogType();
  KDBOutputer::GetInstance().Out(std::move(builder).Build());
}

void D::Assert(bool condition, std::string_view msg, const Values& para) {
  if (!EnableError.load(std::memory_order_relaxed) || condition) return;
  // The prefix joins before formatting and holds no braces, so placeholders keep their meaning:
  // "n={0}" with 3 gives "Assert Failed: n=3".
  std::string text = "Assert Failed: ";
  text += msg;
  LogImpl(Text(text, para), "", engine::LogType::Assert, msg.empty());
}

void D::LogThreadID() {
  LogImpl("ThreadID ->" + std::to_string(engine::CurrentThreadId()), "", engine::LogType::Log, false);
}

void D::DrawRect(const engine::Vector3& lefttop, const engine::Vector3& leftbottom, const engine::Vector3& righttop,
                 const engine::Vector3& rightbottom) {
  const auto red = engine::Color::Red();
  engine::Debug::DrawLine(lefttop, leftbottom, red);
  engine::Debug::DrawLine(lefttop, righttop, red);
  engine::Debug::DrawLine(righttop, rightbottom, red);
  engine::Debug::DrawLine(rightbottom, leftbottom, red);
}

void D::SetLogLevel(int level) { engine::Log::SetLevel(level); }

void D::LogImpl(std::string msg, std::string ltrace, engine::LogType type, bool needCSTrace) {
  // Skip this frame and LogImpl's caller inside D, so the stack starts at whoever asserted.
  std::string ctrace = needCSTrace ? engine::Log::CurrentStackTrace(3) : std::string();
  KDBLogNodeBuilder builder(std::move(msg));
  // AddLogType throws on a type number outside the engine's five, in which case nothing reaches
  // the outputer.
  builder.AddStackTrace(std::move(ctrace), std::move(ltrace)).AddLogType(type);
  KDBOutputer::GetInstance().Out(std::move(builder).Build());
}

void D::Init() {
  if (!DebugFlag::Debug()) return;
  KXW::Debugger::KDBLogger::Init();
  KDBOutputer::GetInstance().InitOutputerDecorator();
  RunShell(&ConsoleShell::Init);
}

void D::Update() {
  if (!DebugFlag::Debug()) return;
  RunShell(&ConsoleShell::Update);
}

void D::OnApplicationPause(bool pause) {
  if (!DebugFlag::Debug()) return;
  KDBOutputer::GetInstance().OnApplicationPause(pause);
}

void D::Release() {
  if (!DebugFlag::Debug()) return;
  KXW::Debugger::KDBLogger::Release();
  KDBOutputer::GetInstance().Quit();
  // The shell is released last, after the logger and the outputer have been shut down.
  RunShell(&ConsoleShell::Release);
}

void D::RegisterConsoleShell(ConsoleShell shell) {
  std::lock_guard lock(gShellMutex);
  gShell = std::move(shell);
}

void D::ResetForTests() {
  EnableLog = true;
  EnableWarning = true;
  EnableError = true;
  ForceOpenLog = false;
  RegisterConsoleShell({});
}
