/*
 * Carries received messages from the threads that add them to the listeners on the main thread.
 * AddMsg wraps each message in a shared record and queues it under a lock; FixedUpdate takes
 * records out one by one and passes each to the listeners in registration order. Only the queue is
 * locked: the listener list has no lock and belongs to the main thread.
 */
#include "net/connector/NetMsgMgr.h"

#include <algorithm>
#include <exception>

#include "core/log/D.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/runtime/Clock.h"

namespace KXW {

// Empty in this build: it exists for a patch to give it a body.
void NetMsgMgr::Init() { engine::patch::PatchRegistry::Run("KXW.NetMsgMgr.Init"); }

void NetMsgMgr::AddMsg(NetMsgData data) {
  std::string text;
  // The text is made before the message is moved into its record, as data has no usable body after
  // that.
  if (DebugMsg.load(std::memory_order_relaxed)) text = data.ToString();
  auto record = std::make_shared<NetMsgData>(std::move(data));
  {
    std::lock_guard lock(mQueueLock);
    mNetMsgQueue.push_back(std::move(record));
  }
  if (!text.empty()) D::Log("---------- Receive new msg ----------\n{0}\n", text);
}

void NetMsgMgr::FixedUpdate() {
  const engine::Stopwatch watch = engine::Stopwatch::StartNew();
  int delivered = 0;
  // Checked before each message and never during one, so a slow listener can overrun the limit. At
  // exactly 25 ms one more message still starts.
  while (watch.ElapsedMilliseconds() <= MAX_INVOKE_TICK) {
    std::shared_ptr<NetMsgData> next;
    {
      // Held only while one record is taken out, so listeners run unlocked and may call AddMsg
      // themselves without a deadlock.
      std::lock_guard lock(mQueueLock);
      if (mNetMsgQueue.empty()) return;
      next = std::move(mNetMsgQueue.front());
      mNetMsgQueue.pop_front();
    }
    InvokeRecvHook(next);
    if (++delivered >= MAX_INVOKE_COUNT) return;
  }
}

void NetMsgMgr::InvokeRecvHook(const std::shared_ptr<NetMsgData>& data) {
  // A copy, so a listener that changes the registry cannot invalidate the walk.
  const auto listeners = mNetMsgListener;
  for (const auto& [name, callback] : listeners) {
    // Caught for each listener separately, so one that throws does not keep the message from those
    // after it.
    try {
      callback(data);
    } catch (const std::exception& e) {
      D::Error("[NetMgsMgr] Msg 回调异常，hook = {0}, error = {1}", name, std::string(e.what()));
    }
  }
}

void NetMsgMgr::AddListener(const std::string& name, Listener callback) {
  SharedListener shared;
  // An empty callback is left empty and not wrapped, as a wrapper would hide that there is nothing
  // to call.
  if (callback) shared = [callback = std::move(callback)](const std::shared_ptr<NetMsgData>& d) { callback(*d); };
  AddListener(name, std::move(shared));
}

void NetMsgMgr::AddListener(const std::string& name, SharedListener callback) {
  auto it = std::find_if(mNetMsgListener.begin(), mNetMsgListener.end(), [&](const auto& l) { return l.first == name; });
  if (it != mNetMsgListener.end()) {
    // Replaced in place, so the listener keeps its turn in the order.
    it->second = std::move(callback);
  } else {
    mNetMsgListener.emplace_back(name, std::move(callback));
  }
}

void NetMsgMgr::RemoveListener(const std::string& name) {
  std::erase_if(mNetMsgListener, [&](const auto& l) { return l.first == name; });
}

size_t NetMsgMgr::QueuedCount() {
  std::lock_guard lock(mQueueLock);
  return mNetMsgQueue.size();
}

void NetMsgMgr::ResetForTests() {
  {
    std::lock_guard lock(mQueueLock);
    mNetMsgQueue.clear();
  }
  mNetMsgListener.clear();
  DebugMsg = false;
}

}  // namespace KXW
