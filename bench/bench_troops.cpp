// One frame of 50 marching troops of 30 units each (2 heroes, 28 soldiers)
// from the sample package's march template and soldier model: every troop's
// update and every unit's late step, against a plain loop that computes the
// same slot positions (troop position + right x scale x + forward x scale y)
// and writes the same node transforms (position, rotation, scale). Goal: within 3x.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "act/actor/ActorMgr.h"
#include "boot/bundles/Assets.h"
#include "boot/bundles/Bundles.h"
#include "boot/resources/ResourceMgr.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/io/TempFolder.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Player.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "troops/GameServerTimeMgr.h"
#include "troops/Troops.h"
#include "troops/TroopsDetail.h"
#include "troops/TroopsExports.h"
#include "troops/TroopsFollow.h"
#include "act/ActExports.h"
#include "ui/framework/FrameworkExports.h"

namespace {

using engine::Vector3;

// Together these ask for 1500 units, of which 100 are heroes.
constexpr int kTroops = 50;
constexpr int kUnits = 30;

// Builds the whole marching scene in its constructor, in an order that matters: engine reset and
// paths first, then type registration, the scene and the bundles, and only then the prefabs that
// need them.
struct Field {
  Field() {
    engine::Engine::ResetForTests();
    // Time moves only when the player is stepped, so real time spent measuring does not carry the
    // troops along.
    engine::Clock::SetManual(true);
    engine::Log::SetLevel(0);
    engine::Application::SetPersistentDataPath(data.Path());
    engine::Application::SetPackagePath(KXW_SAMPLE_DIR);
    engine::RegisterRenderTypes();
    engine::RegisterAnimationTypes();
    engine::RegisterPhysicsTypes();
    RegisterActTypes();
    KXW::RegisterUiFrameworkTypes();
    RegisterTroopsTypes();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    // Initialize is a coroutine, so the player is stepped until it finishes. Steps of zero length
    // let it advance without moving game time.
    auto handle = AB::Assets::Instance().StartCoroutine(AB::Bundles::Initialize(false, false));
    while (handle && !handle->IsDone()) player.Step(0);
    // A layout of 30 slots: six rows of five behind the troop, heroes in front.
    auto layout = std::make_shared<TroopsData>();
    layout->posMC = {{-1, 1}, {1, 1}};
    TroopData d;
    // Columns lie 1.5 apart, centred on x = 0, and rows recede by 1.5. Slot 7 is column 2, row 1,
    // giving (0, -3); slot 29 is column 4, row 5, giving (3, -9). The division i / 5 must stay an
    // integer one to yield the row.
    for (int i = 0; i < kUnits; ++i) {
      d.Pos.push_back({static_cast<float>(i % 5) * 1.5f - 3, -1.5f * static_cast<float>(i / 5 + 1)});
      d.showLevel.push_back(2);
    }
    layout->Troops = {d};
    layout->centerPos = {{0, -4}, {0, -4}};
    for (int k = 0; k < kTroops; ++k) {
      engine::SceneObject* root = ResourceMgr::LoadSceneObject("Assets/Res/Map/Troop/sample_march.prefab");
      if (!root) std::abort();
      root->GetTransform()->SetPosition({static_cast<float>(k) * 40, 0, 0});
      // The Troops component sits on the prefab's first child, not on its root.
      Troops* t = root->GetTransform()->GetChild(0)->GetSceneObject()->GetComponent<Troops>();
      t->Init(0, nullptr);
      // Set before InitSoliderInfo adds the units. All the troops share this one layout object, so
      // a change made through one would show in every other.
      t->m_detail->data = layout;
      std::vector<SoliderInfo> heroes, soldiers;
      for (int i = 0; i < kUnits; ++i) {
        SoliderInfo r;
        r.id = i;
        // The index runs on across both lists: heroes take 0 and 1, soldiers 2 to 29. The plain
        // loop later looks up slots by a unit's m_index.
        r.index = i;
        r.path = "Assets/Res/Map/Troop/soldier.prefab";
        (i < 2 ? heroes : soldiers).push_back(r);
      }
      t->InitSoliderInfo(k, soldiers, heroes, false, false);
      // Each troop marches straight along z and keeps its own x: troop 3 goes from (120, 0, 0) to
      // (120, 0, 5000).
      const std::vector<Vector3> route = {{static_cast<float>(k) * 40, 0, 0}, {static_cast<float>(k) * 40, 0, 5000}};
      t->SetTarget(&route, {1e9f}, {}, GameServerTimeMgr::GetGameTimeMS(), false, {});
      troops.push_back(t);
      // Flattened once here so that the timed loop walks a single list. The pointers do not own
      // the units.
      for (TroopsFollow* u : t->m_detail->Units()) units.push_back(u);
    }
    player.StepFrames(5, 1.0 / 30);  // started, placed and revealed
  }
  // Members are built before the constructor body runs, so the folder already exists when its path
  // is handed to Application.
  engine::TempFolder data;
  engine::Player player;
  std::vector<Troops*> troops;
  std::vector<TroopsFollow*> units;
};

// Built on first use and never deleted, so both benchmarks measure the same troops and no teardown
// runs at exit. Callers fetch it before their timed loop, which keeps the setup out of the
// figures.
Field& TheField() {
  static Field* f = new Field();
  return *f;
}

// Calls the two steps directly without stepping the player, so the rest of the engine's frame is
// left out. All troops update before any unit's late step, because a late step belongs after the
// frame's updates.
void BM_TroopsFrame(benchmark::State& state) {
  Field& f = TheField();
  for (auto _ : state) {
    for (Troops* t : f.troops) t->Update();
    for (TroopsFollow* u : f.units) u->LateUpdate();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.units.size()));
}
BENCHMARK(BM_TroopsFrame)->Unit(benchmark::kMicrosecond);

// The same slots and node writes in a plain loop.
void BM_PlainSlotLoop(benchmark::State& state) {
  Field& f = TheField();
  for (auto _ : state) {
    for (Troops* t : f.troops) {
      engine::Transform* tr = t->GetTransform();
      // The troop's axes, rotation and scale are read once per troop and reused for its units.
      const Vector3 p = tr->Position(), right = tr->Right(), fwd = tr->Forward();
      const engine::Quaternion q = tr->Rotation();
      const float s = t->m_detail->GetUnitScaleFloat();
      for (TroopsFollow* u : t->m_detail->Units()) {
        const engine::Vector2 slot = t->m_detail->data->GetPos(u->m_index, false, u->IsHero(), false);
        engine::Transform* node = u->Node();
        node->SetLocalScale({s, s, s});
        node->SetRotation(q);
        // The slot's y runs along the troop's forward axis, not upwards. With the troop at (40, 0,
        // 0), right (1, 0, 0), forward (0, 0, 1) and s = 2, slot (-3, -1.5) lands at (34, 0, -3).
        node->SetPosition(p + right * (slot.x * s) + fwd * (slot.y * s));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.units.size()));
}
BENCHMARK(BM_PlainSlotLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
