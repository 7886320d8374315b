/*
 * Turns the map's zoom into a level for each switch and tells scripts and listeners when one
 * changes. Start and Update subscribe ChangeZoom to the loaded map's zoom event, and each zoom
 * then runs through LevelOf, the stored curLod and Announce, which calls the script function
 * before ChangeEvent. Pause and focus callbacks meet in Relay, which raises AppPauseEvent on the
 * shared `instence`, whichever object received them.
 */
#include "map/overlays/LodLayerMgr.h"

#include <exception>

#include "boot/resources/ResourceMgr.h"
#include "core/log/D.h"
#include "core/script/LuaHost.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/facade/MapMgr.h"

using KXW::Map::MapMgr;

int32_t LodData::LevelOf(float zoom) const {
  for (size_t i = 0; i < LodInfo.size(); ++i)
    if (zoom < LodInfo[i]) return static_cast<int32_t>(i);
  return static_cast<int32_t>(LodInfo.size());
}

LodLayerMgr::LodLayerMgr(const LodLayerMgr& other) : Behaviour(other), isPaused(other.isPaused) {
  // Each copy owns its switches.
  lodList.reserve(other.lodList.size());
  for (const auto& d : other.lodList) lodList.push_back(d ? std::make_shared<LodData>(*d) : nullptr);
}

LodLayerMgr* LodLayerMgr::Create(const std::string& assetPath) {
  if (LodLayerMgr* live = instence.Get()) return live;
  engine::SceneObject* o = ResourceMgr::LoadSceneObject(assetPath);
  if (!o) {
    D::Error("LodLayerMgr.Create: nothing loads from {0}", assetPath);
    return nullptr;
  }
  auto* mgr = o->GetComponent<LodLayerMgr>();
  if (!mgr) {
    D::Error("LodLayerMgr.Create: {0} has no LodLayerMgr", assetPath);
    engine::Object::Destroy(o);
    return nullptr;
  }
  instence = mgr;
  return mgr;
}

int32_t LodLayerMgr::GetCurLod(const std::string& type) const {
  for (const auto& d : lodList)
    if (d && d->Name() == type) return d->curLod;
  return 0;
}

void LodLayerMgr::ChangeZoom(float zoom) {
  // A listener may replace the list: walk the one this change began with.
  const std::vector<std::shared_ptr<LodData>> list = lodList;
  for (const auto& d : list) {
    // LevelOf would give 0 for an empty list and overwrite a level set through SetLod.
    if (!d || d->LodInfo.empty()) continue;
    const int32_t level = d->LevelOf(zoom);
    if (level == d->curLod) continue;
    // Stored before the announcement, so a listener that calls GetCurLod reads the new level.
    d->curLod = level;
    Announce(*d, level);
  }
}

void LodLayerMgr::Announce(const LodData& data, int32_t level) {
  const std::string name = data.Name();
  if (!callFunc || !callFunc.Ref().Alive()) LookUpScriptFunction();
  if (callFunc) {
    // A script error stops here, so ChangeEvent and the remaining switches still get their turn.
    try {
      callFunc.Call(name, level);
    } catch (const std::exception& e) {
      D::Error("LodLayerMgr: {0}({1}, {2}) failed: {3}", kScriptFunction, name, level, std::string(e.what()));
    }
  }
  ChangeEvent.Invoke(name, level);
}

void LodLayerMgr::LookUpScriptFunction() {
  engine::lua::LuaEnv* env = LuaHost::Env();
  callFunc = env ? env->GetFunction(kScriptFunction) : engine::lua::LuaFunction();
}

void LodLayerMgr::SetOnAppPauseLuaCall(const PauseHandler& pauseEvent) {
  LodLayerMgr* mgr = instence.Get();
  if (mgr && pauseEvent) mgr->AppPauseEvent.Add(pauseEvent.key, pauseEvent.fn);
}

void LodLayerMgr::ClearOnAppPauseLuaCall(const PauseHandler& pauseEvent) {
  LodLayerMgr* mgr = instence.Get();
  if (mgr && pauseEvent) mgr->AppPauseEvent.Remove(pauseEvent.key);
}

bool LodLayerMgr::FollowsMap() const { return MapMgr::IsLoaded() && MapMgr::ZoomChangeEvent()->Contains(Key()); }

void LodLayerMgr::FollowMap() {
  // A map loaded later, or unloaded and loaded again, has an event without our key.
  if (!MapMgr::IsLoaded()) return;
  engine::Event<float>* zoom = MapMgr::ZoomChangeEvent();
  if (!zoom->Contains(Key())) zoom->Add(Key(), [this](float z) { ChangeZoom(z); });
}

void LodLayerMgr::Start() {
  FollowMap();
  LookUpScriptFunction();
}

void LodLayerMgr::Update() { FollowMap(); }

void LodLayerMgr::OnDestroy() {
  // The subscribed lambda captures this, so it must leave the event before the object goes.
  if (MapMgr::IsLoaded()) MapMgr::ZoomChangeEvent()->Remove(Key());
  callFunc = engine::lua::LuaFunction();
}

void LodLayerMgr::Relay(bool paused) {
  // Losing focus while already paused relays true a second time; only the first changes the state
  // and raises the event.
  if (paused == isPaused) return;
  isPaused = paused;
  if (LodLayerMgr* mgr = instence.Get()) mgr->AppPauseEvent.Invoke(paused);
}
