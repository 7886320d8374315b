#include "core/log/DebugFlag.h"

#include <exception>
#include <mutex>
#include <utility>

#include "core/log/D.h"

namespace {

#ifdef KXW_DEBUG_FLAG
constexpr bool kBuildDebug = true;
#else
constexpr bool kBuildDebug = false;
#endif

struct Entry {
  int id;
  DebugFlag::Listener listener;
};
using List = std::vector<Entry>;

// -1: no override; 0/1: the test's value.
std::atomic<int> gDebugOverride{-1};
// Copy-on-write: raising takes a snapshot and calls without the lock, so listeners
// may add or remove listeners, and adding from several threads is safe.
std::mutex gListMutex;
std::shared_ptr<const List> gOnComplete = std::make_shared<const List>();
std::atomic<int> gNextId{1};

std::mutex gReaderMutex;
DebugFlag::EntranceReader gReader;

template <class Change>
void ReplaceList(Change change) {
  std::lock_guard lock(gListMutex);
  auto next = std::make_shared<List>(*gOnComplete);
  change(*next);
  gOnComplete = std::move(next);
}

std::shared_ptr<const List> Listeners() {
  std::lock_guard lock(gListMutex);
  return gOnComplete;
}

}  // namespace

bool DebugFlag::Debug() {
  int o = gDebugOverride.load(std::memory_order_relaxed);
  return o < 0 ? kBuildDebug : o != 0;
}

void DebugFlag::SetDebugForTests(bool on) { gDebugOverride.store(on ? 1 : 0); }
void DebugFlag::ResetDebugForTests() { gDebugOverride.store(-1); }

int DebugFlag::AddOnComplete(Listener listener) {
  int id = gNextId.fetch_add(1);
  ReplaceList([&](List& l) { l.push_back({id, listener}); });
  return id;
}

void DebugFlag::RemoveOnComplete(int id) {
  ReplaceList([&](List& l) { std::erase_if(l, [id](const Entry& e) { return e.id == id; }); });
}

void DebugFlag::SetEntranceReader(EntranceReader reader) {
  std::lock_guard lock(gReaderMutex);
  gReader = std::move(reader);
}

void DebugFlag::Initilize() {
  EntranceReader reader;
  {
    std::lock_guard lock(gReaderMutex);
    reader = gReader;
  }
  const std::string flag = reader ? reader("flag_debug") : std::string();
  if (flag.find("dev") != std::string::npos) Dev = true;
  if (flag.find("dlc_local") != std::string::npos) DlcLocal = true;
  auto listeners = Listeners();
  // One listener failing must not keep the others from hearing.
  for (const auto& e : *listeners) {
    try {
      e.listener();
    } catch (const std::exception& ex) {
      D::Error("DebugFlag.OnComplete listener failed: {0}", ex.what());
    }
  }
}

void DebugFlag::ResetForTests() {
  ResetDebugForTests();
  Dev = false;
  DlcLocal = false;
  ReplaceList([](List& l) { l.clear(); });
  SetEntranceReader({});
}
