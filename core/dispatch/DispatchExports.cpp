#include "core/dispatch/DispatchExports.h"

#include <mutex>

#include "core/dispatch/ThreadMgr.h"
#include "engine/lua/Class.h"

namespace KXW {

void ExportDispatch() {
  static std::once_flag once;
  std::call_once(once, [] {
    // OpenThread stays C++-only: a script function run on a worker thread
    // would share one Lua state between two threads.
    engine::lua::Class<ThreadMgr>("KXW.ThreadMgr")
        .Static("Init", &ThreadMgr::Init)
        .Static("IsMainThread", &ThreadMgr::IsMainThread)
        .Static("RunInMainThread", [](std::function<void()> fun) { ThreadMgr::RunInMainThread(std::move(fun)); })
        .Static("FixedUpdate", &ThreadMgr::FixedUpdate)
        .Static("CloseThread", &ThreadMgr::CloseThread)
        .Static("CloseThreadAll", &ThreadMgr::CloseThreadAll);
  });
}

}  // namespace KXW
