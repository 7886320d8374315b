/*
 * Sets up the act managers in a test scene and drives them once per frame, and gives troop objects
 * helpers for creating actors and placing themselves. Awake publishes the instance, the active
 * flag and the main camera as statics, then starts the managers; TroopController reads the flag
 * and the camera, and GenerateActor does nothing until the flag is up. RegisterActTestComponents
 * makes both types known to the prefab system.
 */
#include "act/test/BattleTestManager.h"

#include <vector>

#include "act/ActMgr.h"
#include "act/actor/ActorMgr.h"
#include "act/location/LocationMgr.h"
#include "act/track/TrackMgr.h"
#include "core/audio/SDKWwiseMgr.h"
#include "core/common/Common.h"
#include "core/log/D.h"
#include "engine/prefab/ComponentType.h"
#include "engine/render/Screen.h"
#include "engine/text/Format.h"

namespace KXW::Act::Test {

void BattleTestManager::Awake() {
  instance = engine::Ref<BattleTestManager>(this);
  active_ = true;
  battleCamera_ = engine::Ref<engine::Camera>(engine::Camera::Main());
  Init();
}

void BattleTestManager::Start() { active_ = true; }

void BattleTestManager::OnDisable() { active_ = false; }

void BattleTestManager::Init() {
  D::Init();
  ActorMgr::Init();
  ActMgr::Init("Assets/Res/Combat/Data/ActFilter.asset", nullptr);
  TrackMgr::Init("Assets/Res/Track/track_assets.asset");
  SDKWwiseMgr::Init(true, {}, {}, {});
}

void BattleTestManager::Update() {
  ActMgr::Update();
  // Comes after ActMgr, so a move that an act starts in this frame already takes its first step
  // here.
  LocationMgr::Update();
  D::Update();
}

void BattleTestManager::PlayTimeline(const std::string& id) {
  ActMgr::StartActSet("SkillTestTimeline", Common::GetUniqueName("SkillTest_"), {{"AssetName", id}});
}

void BattleTestManager::PlayActSet(const std::string& name, std::map<std::string, std::string> args) {
  ActMgr::StartActSet(name, Common::GetUniqueName("ActSet_"), std::move(args));
}

void BattleTestManager::ResetForTests() {
  instance = {};
  active_ = false;
  battleCamera_ = {};
}

void TroopController::GenerateActor() {
  if (!BattleTestManager::active()) return;
  engine::Transform* self = GetSceneObject()->GetTransform();
  std::vector<engine::SceneObject*> children;
  // The children are collected before the loop that reparents, since SetParent can change the list
  // that GetChild(i) indexes.
  for (size_t i = 0; i < self->ChildCount(); ++i) children.push_back(self->GetChild(i)->GetSceneObject());
  for (engine::SceneObject* child : children) {
    auto actor = ActorMgr::CreateActor(child->Name(), child);
    if (actor) actor->SetParent(self, true);
  }
}

// The child at index 2 of Troop becomes Troop-2. GenerateActor names actors after their objects,
// so this has to come first if the new names are to reach them.
void TroopController::NormalizeName() {
  engine::Transform* self = GetSceneObject()->GetTransform();
  for (size_t i = 0; i < self->ChildCount(); ++i)
    self->GetChild(i)->GetSceneObject()->SetName(engine::text::Format("{0}-{1}", GetSceneObject()->Name(), static_cast<int>(i)));
}

void TroopController::MoveToViewCenter() {
  const engine::Vector3 center(static_cast<float>(engine::Screen::Width() / 2), static_cast<float>(engine::Screen::Height() / 2), 0);
  // When the projection gives no point, the object stays where it is.
  if (auto p = Common::ScreenPointToWorldXZPlane(BattleTestManager::battleCamera(), center, 0))
    GetSceneObject()->GetTransform()->SetPosition(*p);
}

engine::SceneObject* TroopController::GetChild(const std::string& name) { return Common::FindObjInChild(GetSceneObject(), name); }

void RegisterActTestComponents() {
  engine::prefab::ComponentType<BattleTestManager>(BattleTestManager::kTypeName).Field("troopRoot", &BattleTestManager::troopRoot);
  engine::prefab::ComponentType<TroopController> troops{TroopController::kTypeName};
}

}  // namespace KXW::Act::Test
