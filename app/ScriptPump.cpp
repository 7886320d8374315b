/*
 * Passes each engine callback on to its LuaMgr counterpart; Update serves the debugger D first.
 */
#include "app/ScriptPump.h"

#include "core/log/D.h"
#include "core/script/LuaMgr.h"

namespace app {

void ScriptPump::Update() {
  D::Update();
  LuaMgr::Update();
}

void ScriptPump::FixedUpdate() { LuaMgr::FixedUpdate(); }
void ScriptPump::LateUpdate() { LuaMgr::LateUpdate(); }

}  // namespace app
