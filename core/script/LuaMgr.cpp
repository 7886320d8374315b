/*
 * Reads the registration slot anew on every call, so a host set or removed later takes effect at
 * once. With no host, the calls that return something give an empty vector or string.
 */
#include "core/script/LuaMgr.h"

void LuaMgr::Init(const std::string& rootFile) {
  if (ILuaHost* m = Mgr()) m->Init(rootFile.empty() ? LuaEntry : rootFile);
}
LuaResult LuaMgr::DoString(const std::string& text) {
  if (ILuaHost* m = Mgr()) return m->DoString(text);
  return {};
}
std::string LuaMgr::TraceBack() {
  if (ILuaHost* m = Mgr()) return m->TraceBack();
  return {};
}
std::string LuaMgr::Version() {
  if (ILuaHost* m = Mgr()) return m->Version();
  return {};
}
void LuaMgr::FixedUpdate() {
  if (ILuaHost* m = Mgr()) m->FixedUpdate();
}
void LuaMgr::Update() {
  if (ILuaHost* m = Mgr()) m->Update();
}
void LuaMgr::LateUpdate() {
  if (ILuaHost* m = Mgr()) m->LateUpdate();
}
