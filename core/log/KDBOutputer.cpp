#include "core/log/KDBOutputer.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/log/DebugFlag.h"
#include "core/log/KDBEditorShellLocal.h"
#include "core/log/KDBErrorHandler.h"
#include "core/log/KDBOutputToEngineLog.h"
#include "core/log/KDBOutputToReportTxt.h"
#include "core/log/KDBWinShell.h"
#include "core/log/KDBWriter.h"
#include "core/log/SinkFailure.h"

namespace KXW::Debugger {
namespace {

std::mutex gFactoryMutex;
KDBOutputer::RemoteConsoleFactory gRemoteConsoleFactory;

// How deep each logging thread is in Out: a reset waits until no thread is
// inside before it frees the sinks, since other threads (sockets, workers) may
// still be logging. Each thread writes only its own counter, so a record costs
// no shared write.
struct Passing {
  std::atomic<int> depth{0};
};

struct Threads {
  std::mutex lock;
  std::vector<std::shared_ptr<Passing>> all;
};

Threads& AllThreads() {
  static auto* t = new Threads();  // never destroyed: threads may log during exit
  return *t;
}

Passing& ThisThread() {
  struct Registration {
    std::shared_ptr<Passing> passing = std::make_shared<Passing>();
    Registration() {
      std::lock_guard lock(AllThreads().lock);
      AllThreads().all.push_back(passing);
    }
    ~Registration() {
      std::lock_guard lock(AllThreads().lock);
      std::erase(AllThreads().all, passing);
    }
  };
  thread_local Registration registration;
  return *registration.passing;
}

// One failure state per slot, so a sink that fails on every record reports once.
std::array<SinkFailure, 7>& Failures() {
  static auto* f = new std::array<SinkFailure, 7>();
  return *f;
}

template <class Sink>
void Pass(Sink* sink, size_t slot, const char* name, const KDBLogNode& record) {
  if (!sink) return;
  SinkFailure& failure = Failures()[slot];
  // A failing sink must not raise into whoever logged, nor keep the later sinks from the record.
  try {
    sink->Output(record);
    failure.Succeeded();
  } catch (const std::exception& e) {
    failure.Failed(std::string("KDBOutputer: ") + name + " failed: " + e.what());
  } catch (...) {
    failure.Failed(std::string("KDBOutputer: ") + name + " failed");
  }
}

template <class Sink>
void ReleaseSink(Sink* sink, size_t slot, const char* name) {
  if (!sink) return;
  try {
    sink->Release();
  } catch (const std::exception& e) {
    Failures()[slot].Failed(std::string("KDBOutputer: ") + name + " release failed: " + e.what());
  }
}

}  // namespace

KDBOutputer::KDBOutputer() = default;
KDBOutputer::~KDBOutputer() = default;

KDBOutputer& KDBOutputer::GetInstance() {
  static KDBOutputer* instance = new KDBOutputer();  // records may still arrive during exit
  return *instance;
}

void KDBOutputer::RegisterRemoteConsole(RemoteConsoleFactory factory) {
  std::lock_guard lock(gFactoryMutex);
  gRemoteConsoleFactory = std::move(factory);
}

void KDBOutputer::InitOutputerDecorator() {
  if (DebugFlag::Debug()) {
    mWriter = std::make_unique<KDBWriter>("");
    RemoteConsoleFactory factory;
    {
      std::lock_guard lock(gFactoryMutex);
      factory = gRemoteConsoleFactory;
    }
    if (factory) mEditorShellRemote = factory();
  }
  mIsInis.store(true, std::memory_order_release);
}

void KDBOutputer::Out(const KDBLogNode& record) {
  Passing& passing = ThisThread();
  const int depth = passing.depth.load(std::memory_order_relaxed);
  // Entering before reading the flag (both in one total order with the reset's
  // clearing and its wait): either the reset sees this thread inside, or this
  // record sees the fan-out uninitialised.
  passing.depth.store(depth + 1, std::memory_order_seq_cst);
  struct Leave {
    Passing& passing;
    int depth;
    ~Leave() { passing.depth.store(depth, std::memory_order_release); }
  } leave{passing, depth};
  if (!mIsInis.load(std::memory_order_seq_cst)) return;
  Pass(mWriter.get(), 0, "KDBWriter", record);
  Pass(mSheller.get(), 1, "KDBWinShell", record);
  Pass(mErrorHandler.get(), 2, "KDBErrorHandler", record);
  Pass(mEditorShellLocal.get(), 3, "KDBEditorShellLocal", record);
  Pass(mEditorShellRemote.get(), 4, "KDBEditorShellRemote", record);
  Pass(mToEngineLog.get(), 5, "KDBOutputToEngineLog", record);
  Pass(mToReportTxt.get(), 6, "KDBOutputToReportTxt", record);
}

void KDBOutputer::OnApplicationPause(bool pause) {
  if (!mEditorShellRemote) return;
  try {
    if (pause) {
      mEditorShellRemote->Release();
    } else {
      mEditorShellRemote->Listen(kRemoteConsolePort);
    }
  } catch (const std::exception& e) {
    Failures()[4].Failed(std::string("KDBOutputer: KDBEditorShellRemote failed: ") + e.what());
  }
}

void KDBOutputer::Quit() {
  if (!mIsInis.load(std::memory_order_acquire)) return;
  ReleaseSink(mWriter.get(), 0, "KDBWriter");
  ReleaseSink(mErrorHandler.get(), 2, "KDBErrorHandler");
  ReleaseSink(mEditorShellLocal.get(), 3, "KDBEditorShellLocal");
  ReleaseSink(mEditorShellRemote.get(), 4, "KDBEditorShellRemote");
  ReleaseSink(mToReportTxt.get(), 6, "KDBOutputToReportTxt");
}

void KDBOutputer::ResetForTests() {
  auto& o = GetInstance();
  mIsInis.store(false, std::memory_order_seq_cst);
  std::vector<std::shared_ptr<Passing>> threads;
  {
    std::lock_guard lock(AllThreads().lock);
    threads = AllThreads().all;
  }
  for (const auto& t : threads)
    while (t->depth.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
  o.mWriter.reset();
  o.mSheller.reset();
  o.mErrorHandler.reset();
  o.mEditorShellLocal.reset();
  o.mEditorShellRemote.reset();
  o.mToEngineLog.reset();
  o.mToReportTxt.reset();
  for (auto& f : Failures()) f.Reset();
  RegisterRemoteConsole({});
  KDBEditorShellLocal().Release();
}

}  // namespace KXW::Debugger
