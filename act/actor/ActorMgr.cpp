/*
 * Tracks actors in static tables keyed by name. _actors owns a reference to each registered actor,
 * while the pool lists and the delayed-destroy table hold names that are looked up there. Init has
 * to run before pooling, since it makes the root that idle actors hang under. Update drives the
 * delayed and excess destroys and does nothing after Destroy until Init runs again.
 */
#include "act/actor/ActorMgr.h"

#include <algorithm>

#include "core/log/D.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

namespace KXW::Act {

using engine::SceneObject;

// A delay of 5 at game time 100 gives 105; a delay of 0 gives the current time.
ActorMgr::PoolInfo::PoolInfo(std::string name, float delay)
    : _name(std::move(name)), _destroyTime(delay < 0 ? -1.0f : engine::Time::GameTime() + delay) {}

void ActorMgr::Init() {
  // Idle actors of the old pools are unreachable once the tables start over;
  // actors in use are left to their holders.
  for (const auto& entry : _poolInfos) {
    // Unloading needs the registry to turn names into actors, so it runs before _actors is
    // cleared.
    for (const PoolInfo& info : entry.second)
      if (auto* a = _actors.Find(info.GetName())) (*a)->Unload();
  }
  if (auto* root = _poolRoot.Get()) engine::Object::Destroy(root->GetSceneObject());
  _actors.Clear();
  m_destroyed = false;
  SceneObject* root = SceneObject::Create("actorMgrPoolRoot");
  // The inactive root hides the idle actors under it without changing their own active flags.
  root->SetActive(false);
  _poolRoot = engine::Ref<engine::Transform>(root->GetTransform());
  _poolInfos.Clear();
  _destroyCount.Clear();
  _poolCount.Clear();
}

std::shared_ptr<Actor> ActorMgr::GetActor(const std::string& name) {
  auto* a = _actors.Find(name);
  return a ? *a : nullptr;
}

void ActorMgr::Register(const std::shared_ptr<Actor>& actor) { _actors.Set(actor->Name(), actor); }

// Takes a waiting actor off the delayed-destroy table, so asking for its name again within the
// delay keeps it alive.
std::shared_ptr<Actor> ActorMgr::Revive(const std::string& name) {
  DelayDestroyActors.Remove(name);
  auto actor = GetActor(name);
  if (actor) actor->SetActive(true);
  return actor;
}

std::shared_ptr<Actor> ActorMgr::CreateActor(const std::string& name, const std::string& assetPath, bool async) {
  // An existing name wins: the actor comes back with the model it has, and the path and async
  // arguments are ignored.
  if (auto actor = Revive(name)) return actor;
  auto actor = std::make_shared<Actor>(name);
  actor->Load(assetPath, async);
  Register(actor);
  return actor;
}

std::shared_ptr<Actor> ActorMgr::CreateActor(const std::string& name, SceneObject* obj) {
  if (auto actor = Revive(name)) return actor;
  auto actor = std::make_shared<Actor>(name);
  actor->LoadWithModel(obj);
  Register(actor);
  return actor;
}

std::shared_ptr<Actor> ActorMgr::CreateActorUsePool(const std::string& assetPath, bool async) {
  if (auto* list = _poolInfos.Find(assetPath); list && !list->empty()) {
    const std::string name = list->back().GetName();
    list->pop_back();
    // If the name is no longer registered, a new actor is made instead. A reused one may still
    // hang under the inactive pool root, so the caller has to give it a parent before it can be
    // seen.
    if (auto actor = GetActor(name)) {
      actor->SetActive(true);
      return actor;
    }
  }
  // The number only grows while the tables live, even when actors are destroyed, so generated
  // names do not repeat. The first two for path "a" are actorMgrPoola_0 and actorMgrPoola_1.
  const int32_t* last = _poolCount.Find(assetPath);
  const int32_t n = last ? *last + 1 : 0;
  _poolCount.Set(assetPath, n);
  std::string name = "actorMgrPool";
  name += assetPath;
  name += '_';
  name += std::to_string(n);
  auto actor = std::make_shared<Actor>(std::move(name));
  actor->Load(assetPath, async);
  Register(actor);
  return actor;
}

void ActorMgr::DeleteActorToPool(const std::shared_ptr<Actor>& actor, const std::string& assetPath, int destroyCount) {
  if (!actor) return;
  // The first limit given for a path stays; later values of destroyCount are ignored until the
  // tables are cleared.
  _destroyCount.TryAdd(assetPath, destroyCount);
  std::vector<PoolInfo>& list = _poolInfos[assetPath];
  // A second entry for one idle actor would hand it out twice.
  if (std::any_of(list.begin(), list.end(), [&](const PoolInfo& p) { return p.GetName() == actor->Name(); })) {
    D::Warning("[ActorMgr] Actor '" + actor->Name() + "' is already idle in the pool of '" + assetPath + "'.");
    return;
  }
  list.emplace_back(actor->Name(), -1.0f);
  actor->UnInit();
  actor->SetParent(_poolRoot.Get(), true);
}

void ActorMgr::DestroyActor(const std::string& name, bool immediately) {
  if (immediately) {
    DestroyActorImmediate(name);
    return;
  }
  auto actor = GetActor(name);
  if (!actor) return;
  actor->SetActive(false);
  actor->SetParent(nullptr, true);
  // The actor stays registered while it waits, so GetActor still finds it. A repeated request
  // restarts the delay.
  DelayDestroyActors.Set(name, engine::Time::GameTime() + kDelayDestroySeconds);
}

void ActorMgr::DestroyActorImmediate(const std::string& name) {
  auto actor = GetActor(name);
  if (!actor) {
    D::Warning("[ActorMgr] Actor '" + name + "' not found.");
    return;
  }
  // Holders of the shared pointer keep a valid Actor, but one without node or model.
  actor->Unload();
  _actors.Remove(name);
}

void ActorMgr::SetConstSpeed(float constSpeed) {
  for (const auto& entry : _actors) entry.second->SetSpeedFactor(SpeedControlType::SCT_CONSTANT, constSpeed);
}

void ActorMgr::Update() {
  if (m_destroyed) return;
  // Taken before this call's destroys, so it still counts the actors removed below.
  ActorCount = _actors.Count();
  const float now = engine::Time::GameTime();
  for (const auto& entry : DelayDestroyActors) {
    // The comparison is strict: a request at 100 is due at 130 and goes on the first Update later
    // than 130. Names are collected first because removing entries would change the table being
    // walked.
    if (entry.second < now) ToDestroyActor.push_back(entry.first);
    if (static_cast<int>(ToDestroyActor.size()) >= kMaxDestroysPerUpdate) break;
  }
  for (const std::string& name : ToDestroyActor) {
    DelayDestroyActors.Remove(name);
    DestroyActorImmediate(name);
  }
  ToDestroyActor.clear();
  DestroyExcessActors();
}

void ActorMgr::DestroyExcessActors() {
  int budget = kMaxDestroysPerUpdate;
  for (const auto& [path, list] : _poolInfos) {
    const int32_t* keep = _destroyCount.Find(path);
    // A path without a stored limit keeps none, and a list below its limit gives a negative excess
    // and adds nothing. With 10 idle and a limit of 2 the excess is 8: seven go now and one on the
    // next Update, if no earlier path uses up the budget.
    const int excess = static_cast<int>(list.size()) - (keep ? *keep : 0);
    for (int i = 0; i < excess && budget > 0; ++i, --budget) ++ToDestroyInfo[path];
    if (budget == 0) break;
  }
  for (const auto& [path, count] : ToDestroyInfo) {
    std::vector<PoolInfo>* list = _poolInfos.Find(path);
    // Takes entries from the back, so the most recently returned actors go first.
    for (int i = 0; i < count && list && !list->empty(); ++i) {
      // Copied: destroying may not touch the list, but the entry goes right after.
      const std::string name = list->back().GetName();
      DestroyActorImmediate(name);
      list->pop_back();
    }
  }
  ToDestroyInfo.Clear();
}

void ActorMgr::DestroyAllActors() {
  for (const auto& entry : _actors) entry.second->Unload();
  _actors.Clear();
  DelayDestroyActors.Clear();
}

void ActorMgr::Destroy() {
  // Makes Update return early from now on.
  m_destroyed = true;
  DestroyAllActors();
  if (auto* root = _poolRoot.Get()) engine::Object::Destroy(root->GetSceneObject());
}

// Clears the tables without calling Unload, unlike Init and DestroyAllActors.
void ActorMgr::ResetForTests() {
  _actors.Clear();
  _poolInfos.Clear();
  _poolCount.Clear();
  _destroyCount.Clear();
  m_destroyed = false;
  _poolRoot.Reset();
  DelayDestroyActors.Clear();
  ToDestroyActor.clear();
  ToDestroyInfo.Clear();
  ActorCount = 0;
}

}  // namespace KXW::Act
