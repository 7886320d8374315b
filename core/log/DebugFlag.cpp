/*
 * Answers whether the debugger may run and sets the developer switches from the entrance answer.
 * Debug() prefers a test override to the build constant. Initilize asks the installed reader for
 * "flag_debug", sets Dev and DlcLocal, and then raises the completion listeners.
 */
#include "core/log/DebugFlag.h"

#include <exception>
#include <mutex>
#include <utility>

#include "core/log/D.h"
#include "engine/collections/Event.h"

namespace {

#ifdef KXW_DEBUG_FLAG
constexpr bool kBuildDebug = true;
#else
constexpr bool kBuildDebug = false;
#endif

// -1: no override; 0/1: the test's value.
std::atomic<int> gDebugOverride{-1};
// Raising calls a snapshot, so listeners may add or remove listeners, and
// adding from several threads is safe.
engine::Event<>& OnComplete() {
  static engine::Event<> event;
  return event;
}

std::mutex gReaderMutex;
DebugFlag::EntranceReader gReader;

}  // namespace

bool DebugFlag::Debug() {
  int o = gDebugOverride.load(std::memory_order_relaxed);
  return o < 0 ? kBuildDebug : o != 0;
}

void DebugFlag::SetDebugForTests(bool on) { gDebugOverride.store(on ? 1 : 0); }
void DebugFlag::ResetDebugForTests() { gDebugOverride.store(-1); }

int DebugFlag::AddOnComplete(Listener listener) {
  return static_cast<int>(OnComplete().Add([listener = std::move(listener)] {
    // One listener failing must not keep the others from hearing.
    try {
      listener();
    } catch (const std::exception& ex) {
      D::Error("DebugFlag.OnComplete listener failed: {0}", ex.what());
    }
  }));
}

void DebugFlag::RemoveOnComplete(int id) {
  if (id > 0) OnComplete().Remove(static_cast<engine::EventToken>(id));
}

void DebugFlag::SetEntranceReader(EntranceReader reader) {
  std::lock_guard lock(gReaderMutex);
  gReader = std::move(reader);
}

void DebugFlag::Initilize() {
  EntranceReader reader;
  {
    // The reader is copied under the lock and called outside it, so it may itself call
    // SetEntranceReader.
    std::lock_guard lock(gReaderMutex);
    reader = gReader;
  }
  const std::string flag = reader ? reader("flag_debug") : std::string();
  // A plain, case-sensitive substring match: "developer" sets Dev, "DEV" does not. Initilize only
  // turns switches on; ResetForTests clears them.
  if (flag.find("dev") != std::string::npos) Dev = true;
  if (flag.find("dlc_local") != std::string::npos) DlcLocal = true;
  // Raised last, so listeners see the switches already set.
  OnComplete().InvokeUnguarded();
}

void DebugFlag::ResetForTests() {
  ResetDebugForTests();
  Dev = false;
  DlcLocal = false;
  OnComplete().RemoveAll();
  SetEntranceReader({});
}
