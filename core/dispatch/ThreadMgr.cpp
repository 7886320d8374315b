#include "core/dispatch/ThreadMgr.h"

#include <atomic>
#include <condition_variable>
#include <stdexcept>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <typeinfo>

#include "engine/runtime/Log.h"
#include "engine/runtime/TypeName.h"
#include "engine/threads/ThreadId.h"

namespace KXW {
namespace {

struct Worker {
  std::stop_source stop;
  std::atomic<bool> alive{true};
};

struct DispatchThreadsState {
  std::atomic<int32_t> mainThreadId{0};
  std::mutex queueLock;
  std::deque<ThreadMgr::Action> mainFunList;
  // The drain in progress: taken from mainFunList at its start and touched only
  // by the draining thread, whose own posts join it so they run in the same drain.
  std::atomic<int32_t> drainingThread{0};
  std::deque<ThreadMgr::Action> draining;
  int drainDepth = 0;
  std::map<int32_t, std::shared_ptr<Worker>> threadMap;  // main thread only
};

DispatchThreadsState& TheDispatchThreads() {
  static DispatchThreadsState* s = new DispatchThreadsState();  // lives for the process; workers may post during exit
  return *s;
}

// The first thread that touches the dispatcher is the main thread.
DispatchThreadsState& TouchDispatchThreads() {
  DispatchThreadsState& s = TheDispatchThreads();
  int32_t expected = 0;
  s.mainThreadId.compare_exchange_strong(expected, engine::CurrentThreadId());
  return s;
}

}  // namespace

void ThreadMgr::Init() { TouchDispatchThreads(); }

bool ThreadMgr::IsMainThread() { return TouchDispatchThreads().mainThreadId.load() == engine::CurrentThreadId(); }

int32_t ThreadMgr::MainThreadId() { return TouchDispatchThreads().mainThreadId.load(); }

void ThreadMgr::RunInMainThread(Action fun) {
  DispatchThreadsState& s = TouchDispatchThreads();
  if (s.drainingThread.load() == engine::CurrentThreadId()) {
    s.draining.push_back(std::move(fun));
    return;
  }
  std::lock_guard lock(s.queueLock);
  s.mainFunList.push_back(std::move(fun));
}

void ThreadMgr::FixedUpdate() {
  DispatchThreadsState& s = TouchDispatchThreads();
  for (auto it = s.threadMap.begin(); it != s.threadMap.end();) {
    if (!it->second->alive.load()) {
      it->second->stop.request_stop();
      it = s.threadMap.erase(it);
    } else {
      ++it;
    }
  }
  // Take the queue out under the lock and run it outside, so a posting thread never waits for
  // the drain. What other threads post meanwhile waits for the next drain, so a busy poster
  // cannot keep this one from ending; the draining thread's own posts run in this drain.
  if (s.drainDepth++ == 0) {
    {
      std::lock_guard lock(s.queueLock);
      s.draining.swap(s.mainFunList);
    }
    s.drainingThread.store(engine::CurrentThreadId());
  }
  auto leave = [&s] {
    if (--s.drainDepth == 0) s.drainingThread.store(0);
  };
  while (!s.draining.empty()) {
    Action fun = std::move(s.draining.front());
    s.draining.pop_front();
    if (!fun) continue;
    try {
      fun();
    } catch (...) {
      // The rest of this drain goes back in front of what was queued meanwhile.
      {
        std::lock_guard lock(s.queueLock);
        while (!s.draining.empty()) {
          s.mainFunList.push_front(std::move(s.draining.back()));
          s.draining.pop_back();
        }
      }
      leave();
      throw;
    }
  }
  leave();
}

namespace {

// The text of the caller's function for the failure warning.
template <class F>
std::string FunText(const F& fun) {
  return fun ? engine::ReadableTypeName(fun.target_type()) : "null";
}

// Every worker is a background one: the process never waits for it at exit.
int32_t StartWorker(ThreadMgr::WorkerFun threadFun, const std::string& funName) {
  DispatchThreadsState& s = TouchDispatchThreads();
  try {
    if (!threadFun) throw std::invalid_argument("no thread function");
    auto worker = std::make_shared<Worker>();
    std::atomic<int32_t> id{0};
    std::mutex m;
    std::condition_variable started;
    std::thread t([worker, fn = std::move(threadFun), &id, &m, &started] {
      {
        // Notify under the lock: the opener may return (and drop `started`) as soon as it sees the id.
        std::lock_guard lock(m);
        id.store(engine::CurrentThreadId());
        started.notify_one();
      }
      try {
        fn(worker->stop.get_token());
      } catch (const std::exception& e) {
        engine::Log::Exception(std::string("worker thread failed: ") + e.what());
      } catch (...) {
        engine::Log::Exception("worker thread failed");
      }
      worker->alive.store(false);
    });
    {
      std::unique_lock lock(m);
      started.wait(lock, [&] { return id.load() != 0; });
    }
    t.detach();
    int32_t tid = id.load();
    s.threadMap[tid] = std::move(worker);
    return tid;
  } catch (const std::exception& e) {
    engine::Log::Warning(std::string("线程创建失败，error = ") + e.what() + ", fun = " + funName);
    return 0;
  }
}

}  // namespace

int32_t ThreadMgr::OpenThread(WorkerFun threadFun, bool /*isBackground*/) {
  std::string funName = FunText(threadFun);
  return StartWorker(std::move(threadFun), funName);
}

int32_t ThreadMgr::OpenThread(std::function<void()> threadFun, bool /*isBackground*/) {
  std::string funName = FunText(threadFun);
  if (!threadFun) return StartWorker(WorkerFun{}, funName);
  return StartWorker(WorkerFun([fn = std::move(threadFun)](std::stop_token) { fn(); }), funName);
}

void ThreadMgr::CloseThread(int32_t threadId) {
  DispatchThreadsState& s = TouchDispatchThreads();
  auto it = s.threadMap.find(threadId);
  if (it == s.threadMap.end()) return;
  it->second->stop.request_stop();
  s.threadMap.erase(it);
}

void ThreadMgr::CloseThreadAll() {
  DispatchThreadsState& s = TouchDispatchThreads();
  for (auto& [id, worker] : s.threadMap) worker->stop.request_stop();
  s.threadMap.clear();
}

size_t ThreadMgr::WorkerCount() { return TouchDispatchThreads().threadMap.size(); }

size_t ThreadMgr::QueuedCount() {
  DispatchThreadsState& s = TouchDispatchThreads();
  std::lock_guard lock(s.queueLock);
  return s.mainFunList.size() + (s.drainingThread.load() == engine::CurrentThreadId() ? s.draining.size() : 0);
}

void ThreadMgr::ResetForTests() {
  DispatchThreadsState& s = TheDispatchThreads();
  CloseThreadAll();
  std::lock_guard lock(s.queueLock);
  s.mainFunList.clear();
  s.draining.clear();
  s.drainDepth = 0;
  s.drainingThread.store(0);
  s.mainThreadId.store(0);
}

}  // namespace KXW
