/*
 * Registers one engine-log handler for main-thread messages and one for messages from any thread,
 * and turns each message into a native record for KDBOutputer. Both callbacks compare the current
 * thread with the id Init stored, so a message delivered to both handlers is still recorded once.
 * Init and Release swap the handlers under one mutex, while the callbacks read only the atomic id
 * and a per-thread depth.
 */
#include "core/log/KDBLogger.h"

#include <mutex>

#include "core/log/KDBLogNode.h"
#include "core/log/KDBOutputer.h"
#include "engine/threads/ThreadId.h"

namespace KXW::Debugger {
namespace {

std::mutex gMutex;
int gMainHandler = 0;
int gAnyHandler = 0;
// A depth rather than a flag, so that nested scopes on one thread end with the outermost one.
thread_local int tEngineOnlyDepth = 0;

void RemoveHandlers() {
  // Zero marks a handler that is not registered, which lets Init call this the first time.
  if (gMainHandler) engine::Log::RemoveHandler(gMainHandler);
  if (gAnyHandler) engine::Log::RemoveHandler(gAnyHandler);
  gMainHandler = gAnyHandler = 0;
}

}  // namespace

KDBLogger::EngineOnlyScope::EngineOnlyScope() { ++tEngineOnlyDepth; }
KDBLogger::EngineOnlyScope::~EngineOnlyScope() { --tEngineOnlyDepth; }

void KDBLogger::Init() {
  std::lock_guard lock(gMutex);
  // A second Init must not hook twice: every engine message would become two records.
  RemoveHandlers();
  gMainHandler = engine::Log::AddMainThreadHandler(&KDBLogger::LogCallback);
  gAnyHandler = engine::Log::AddAnyThreadHandler(&KDBLogger::LogMultiThreadCallback);
  mMainThreadID = engine::CurrentThreadId();
}

void KDBLogger::Release() {
  std::lock_guard lock(gMutex);
  RemoveHandlers();
  mMainThreadID = 0;
}

void KDBLogger::LogCallback(const std::string& message, const std::string& stackTrace, engine::LogType type) {
  if (engine::CurrentThreadId() != mMainThreadID.load(std::memory_order_relaxed)) return;
  ProcessExceptionReport(message, stackTrace, type);
}

void KDBLogger::LogMultiThreadCallback(const std::string& message, const std::string& stackTrace,
                                       engine::LogType type) {
  if (engine::CurrentThreadId() == mMainThreadID.load(std::memory_order_relaxed)) return;
  ProcessExceptionReport(message, stackTrace, type);
}

void KDBLogger::ProcessExceptionReport(const std::string& message, const std::string& stackTrace,
                                       engine::LogType type) {
  if (tEngineOnlyDepth > 0) return;
  // The engine's single trace becomes the host trace; the Lua trace stays empty.
  KDBOutputer::GetInstance().Out(
      KDBLogNodeBuilder(message).AddStackTrace(stackTrace, "").SetLogIsNative().AddLogType(type).Build());
}

}  // namespace KXW::Debugger
