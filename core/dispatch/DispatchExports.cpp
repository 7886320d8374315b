

#include "core/dispatch/ThreadMgr.h"
#include "engine/lua/Class.h"

namespace KXW {

namespace {
void ExportDispatch() {
  // OpenThread stays C++-only: a script function run on a worker thread
  // would share one Lua state between two threads.
  engine::lua::Class<ThreadMgr>("KXW.ThreadMgr")
      .Static("Init", &ThreadMgr::Init)
      .Static("IsMainThread", &ThreadMgr::IsMainThread)
      .Static("RunInMainThread", [](std::function<void()> fun) { ThreadMgr::RunInMainThread(std::move(fun)); })
      .Static("FixedUpdate", &ThreadMgr::FixedUpdate)
      .Static("CloseThread", &ThreadMgr::CloseThread)
      .Static("CloseThreadAll", &ThreadMgr::CloseThreadAll);
}
const engine::lua::Exports kDispatchExports(&ExportDispatch);
}  // namespace

}  // namespace KXW
