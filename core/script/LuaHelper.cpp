/*
 * Wraps a wait and its callback in one coroutine, so the callback runs only after the wait is
 * over.
 */
#include "core/script/LuaHelper.h"

#include "core/routine/CoroutineMgr.h"
#include "engine/runtime/Routine.h"

namespace {

// Both parameters are taken by value, so the coroutine frame owns them while it is suspended.
engine::Routine CoBody(std::shared_ptr<engine::Yieldable> toYield, std::function<void()> callback) {
  if (auto routine = std::dynamic_pointer_cast<engine::Enumerator>(toYield)) {
    co_yield CoroutineMgr::StartCoroutine(routine);
  } else {
    co_yield toYield;
  }
  if (callback) callback();
}

}  // namespace

void LuaHelper::YieldAndCallback(std::shared_ptr<engine::Yieldable> toYield, std::function<void()> callback) {
  CoroutineMgr::StartCoroutine(CoBody(std::move(toYield), std::move(callback)));
}
