#include "chat/ThreadMgr.h"

#include <atomic>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/runtime/Log.h"
#include "engine/text/Format.h"
#include "engine/threads/ThreadId.h"

namespace KXW::Chat::Utils {
namespace {

struct Worker {
  std::stop_source stop;
  std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
};

struct ChatThreadsState {
  std::atomic<int32_t> mainThreadId{0};
  std::mutex lock;
  std::deque<ThreadMgr::Action> mainFunList;
  // The pass in progress, touched by the main thread only: its own posts join it.
  std::deque<ThreadMgr::Action> running;
  bool pumping = false;
  std::map<int32_t, Worker> threadMap;  // main thread only
};

ChatThreadsState& TheChatThreads() {
  static ChatThreadsState* s = new ChatThreadsState();  // timer threads may post while the process exits
  return *s;
}

ChatThreadsState& TouchChatThreads() {
  ChatThreadsState& s = TheChatThreads();
  int32_t none = 0;
  s.mainThreadId.compare_exchange_strong(none, engine::CurrentThreadId());
  return s;
}

}  // namespace

void ThreadMgr::Init() { TouchChatThreads(); }

bool ThreadMgr::IsMainThread() { return TouchChatThreads().mainThreadId.load() == engine::CurrentThreadId(); }

void ThreadMgr::RunInMainThread(Action action) {
  ChatThreadsState& s = TouchChatThreads();
  if (IsMainThread() && s.pumping) {
    s.running.push_back(std::move(action));
    return;
  }
  std::lock_guard guard(s.lock);
  s.mainFunList.push_back(std::move(action));
}

void ThreadMgr::FixedUpdate() {
  ChatThreadsState& s = TouchChatThreads();
  std::erase_if(s.threadMap, [](const auto& entry) { return !entry.second.alive->load(); });
  if (s.pumping) return;  // an action pumping again: the outer pass runs what is queued
  {
    // What other threads queue while the pass runs waits for the next pass, as it
    // would behind a lock held for the whole pass; taking the queue out keeps them from blocking.
    std::lock_guard guard(s.lock);
    s.running.swap(s.mainFunList);
  }
  s.pumping = true;
  try {
    while (!s.running.empty()) {
      Action action = std::move(s.running.front());
      s.running.pop_front();
      if (action) action();
    }
  } catch (...) {
    s.pumping = false;
    std::lock_guard guard(s.lock);
    s.mainFunList.insert(s.mainFunList.begin(), std::make_move_iterator(s.running.begin()),
                         std::make_move_iterator(s.running.end()));
    s.running.clear();
    throw;
  }
  s.pumping = false;
}

int32_t ThreadMgr::OpenThread(ThreadFun threadFun, bool /*isBackground*/) {
  ChatThreadsState& s = TouchChatThreads();
  try {
    if (!threadFun) throw std::invalid_argument("no thread function");
    Worker worker;
    auto alive = worker.alive;
    auto id = std::make_shared<std::atomic<int32_t>>(0);
    std::thread thread([fun = std::move(threadFun), token = worker.stop.get_token(), alive, id] {
      id->store(engine::CurrentThreadId());
      id->notify_one();
      try {
        fun(token);
      } catch (const std::exception& e) {
        engine::Log::Exception(std::string("chat thread failed: ") + e.what());
      } catch (...) {
        engine::Log::Exception("chat thread failed");
      }
      alive->store(false);
    });
    id->wait(0);
    const int32_t threadId = id->load();
    thread.detach();  // every chat thread is a background thread
    s.threadMap.emplace(threadId, std::move(worker));
    return threadId;
  } catch (const std::exception& e) {
    engine::Log::Warning(engine::text::Format("线程创建失败，error = {0}, fun = {1}", {e.what(), "ThreadFun"}));
    return 0;
  }
}

void ThreadMgr::CloseThread(int32_t threadId) {
  ChatThreadsState& s = TouchChatThreads();
  auto it = s.threadMap.find(threadId);
  if (it == s.threadMap.end()) return;
  it->second.stop.request_stop();
  s.threadMap.erase(it);
}

void ThreadMgr::CloseThreadAll() {
  ChatThreadsState& s = TouchChatThreads();
  for (auto& [id, worker] : s.threadMap) worker.stop.request_stop();
  s.threadMap.clear();
}

size_t ThreadMgr::ThreadCount() { return TouchChatThreads().threadMap.size(); }

size_t ThreadMgr::QueuedCount() {
  ChatThreadsState& s = TouchChatThreads();
  std::lock_guard guard(s.lock);
  return s.mainFunList.size() + s.running.size();
}

}  // namespace KXW::Chat::Utils
