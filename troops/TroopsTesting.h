#pragma once
// For the troops' tests (include it from tests only): troop marches over the
// sample package: its map under the facade (zoom and camera), its march
// template, troop models, layout and soldier model, with real pooled actors.
// The clock is stepped; game time runs at half the real rate, so the march
// (real time) and the timers (game time) are told apart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "act/ActExports.h"
#include "act/actor/Actor.h"
#include "act/actor/ActorMgr.h"
#include "boot/bundles/BundleTesting.h"
#include "boot/bundles/Bundles.h"
#include "boot/resources/ResourceMgr.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Time.h"
#include "engine/timing/TimerScheduler.h"
#include "map/camera/MapCameraComponents.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Map.h"
#include "troops/GameServerTimeMgr.h"
#include "troops/Troops.h"
#include "troops/TroopsDetail.h"
#include "troops/TroopsExports.h"
#include "troops/TroopsFollow.h"
#include "ui/framework/FrameworkExports.h"

namespace troops_testing {

using engine::LogType;
using engine::Vector3;
using KXW::Map::MapMgr;

constexpr const char* kMarch = "Assets/Res/Map/Troop/sample_march.prefab";
constexpr const char* kSoldier = "Assets/Res/Map/Troop/soldier.prefab";
constexpr const char* kSampleMap = "Assets/Res/Map/MapData/mapData.bytes";

inline bool Near(const Vector3& a, const Vector3& b, float eps = 1e-3f) { return (a - b).Magnitude() < eps; }

inline SoliderInfo Record(int id, int index, int type = 1) {
  SoliderInfo r;
  r.id = id;
  r.soldierType = type;
  r.path = kSoldier;
  r.index = index;
  r.atkCD = 1.5f;
  r.dead_skill_act = {"soldier_dead"};
  return r;
}

class TroopsTest : public AB::testing::BundleTest {
 protected:
  TroopsTest() {
    engine::Screen::SetResolution(1280, 720);
    engine::RegisterRenderTypes();
    engine::RegisterAnimationTypes();
    engine::RegisterPhysicsTypes();
    RegisterMapCameraComponents();
    RegisterActTypes();
    KXW::RegisterUiFrameworkTypes();
    RegisterTroopsTypes();
    ResourceMgr::ResetForTests();
    KXW::Act::ActorMgr::ResetForTests();
    Troops::ResetForTests();
    TroopsDetail::ResetForTests();
    GameServerTimeMgr::ResetForTests();
    engine::Application::SetPackagePath(KXW_SAMPLE_DIR);
    Run(AB::Bundles::Initialize(false, false));
    MapMgr::Init();
    EXPECT_TRUE(MapMgr::LoadMap(kSampleMap, 600, 600));
    engine::Time::SetTimeScale(0.5f);
    player.Step(0.02);
  }
  ~TroopsTest() override {
    if (HasFailure())
      for (const auto& m : logged)
        if (m.type != LogType::Log) std::fprintf(stderr, "logged: %s\n", m.message.c_str());
    MapMgr::ResetForTests();
    Map::currentMap = nullptr;
    KXW::Act::ActorMgr::ResetForTests();
    ResourceMgr::ResetForTests();
    Troops::ResetForTests();
    GameServerTimeMgr::ResetForTests();
  }

  // A march at the map's centre; heroes and soldiers when asked.
  Troops* March(int heroes = 0, int soldiers = 0, bool onlyHero = false, bool rally = false) {
    std::vector<SoliderInfo> h, s;
    for (int i = 0; i < heroes; ++i) h.push_back(Record(100 + i, 0, 0));
    for (int i = 0; i < soldiers; ++i) s.push_back(Record(i + 1, i));
    Options o;
    o.onlyHero = onlyHero;
    o.rally = rally;
    return MarchOf(h, s, o);
  }
  struct Options {
    bool onlyHero = false;
    bool rally = false;
    int type = 0;
    std::shared_ptr<TroopsData> layout;        // the model's own when null
    std::shared_ptr<KXW::Act::Actor> actor;  // the troop's own actor
    bool build = true;                         // false: the model only, no units yet
  };
  Troops* MarchOf(const std::vector<SoliderInfo>& heroes, const std::vector<SoliderInfo>& soldiers,
                  const Options& o) {
    engine::SceneObject* root = ResourceMgr::LoadSceneObject(kMarch);
    EXPECT_TRUE(root);
    if (!root) return nullptr;
    root->GetTransform()->SetPosition({600, 0, 600});
    Troops* t = root->GetTransform()->Find("troops")->GetSceneObject()->GetComponent<Troops>();
    t->Init(o.type, o.actor);
    if (o.layout && t->m_detail) t->m_detail->data = o.layout;
    if (o.build && (!heroes.empty() || !soldiers.empty())) t->InitSoliderInfo(77, soldiers, heroes, o.rally, o.onlyHero);
    return t;
  }
  // Real milliseconds (game time runs at half of them).
  void StepMs(double ms) { player.Step(ms / 1000.0); }

  static std::vector<Vector3> Route() { return {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}; }
};

}  // namespace troops_testing
