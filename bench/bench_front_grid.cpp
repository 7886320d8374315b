// The front tile grid's LOD switch: a view of 16 x 16 big tiles with 40
// decorations per LOD, switched between two LODs. Through the map's scheduler
// at its 5 ms budget the switch is spread over frames (frames until it has
// settled, decorations removed and added per millisecond of scheduler time);
// the same switch stepped directly, without the scheduler, is the comparison
// point (overhead: the scheduler's time per decoration over the direct
// one's). Both report the heap allocations of a switch after warm-up,
// counted by this program's allocation hook.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "AllocationHook.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/camera/MapCamera.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"
#include "map/layers/front/TileFrameActions.h"
#include "map/layers/front/TileGridObjectLayerData.h"
#include "map/layers/objects/MapObjectData.h"

namespace {

using engine::Rect;
using engine::Vector3;
using KXW::Map::ModelTemplate;
using KXW::Map::TileGridObjectLayerData;

constexpr int kView = 16;
constexpr int kGrid = 20;
constexpr int kPerLOD = 40;
constexpr float kTile = 100;
const Rect kViewport(0, 0, kView * kTile - 1, kView * kTile - 1);  // cells 0 .. 15

struct Grid {
  Grid() : map(false) {
    engine::Engine::ResetForTests();
    engine::Log::SetLevel(0);
    engine::Screen::SetResolution(1000, 1000);
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    auto* camera = engine::SceneObject::Create("MapCamera")->AddComponent<MapCamera>();
    KXW::Map::config::VarnholtData data{kGrid * kTile, kGrid * kTile, 5, false};
    map.Load(data, camera, {0, 0, 0}, {});
    map.SetViewport(kViewport);
    map.AddModelTemplate("tree", Rect(-1, -1, 2, 2), false, {}, {}, nullptr, 0, false, false);
    auto tree = std::static_pointer_cast<ModelTemplate>(map.FindModelTemplate("tree")->shared_from_this());
    ModelTemplate::Children children(2, std::vector<std::shared_ptr<ModelTemplate>>(kPerLOD, tree));
    ModelTemplate::ChildTransforms transforms(2);
    for (int l = 0; l < 2; ++l) {
      for (int i = 0; i < kPerLOD; ++i) {
        ChildAssetTransform c;
        const float x = 5 + static_cast<float>(i % 8) * 12, z = 5 + static_cast<float>(i / 8) * 18;
        c.position = {x, 0, z};
        c.localBoundsInAsset = Rect(x - 2, z - 2, 4, 4);
        c.objectType = i % 4 ? TileObjectType::NoneScaleDecorationObject : TileObjectType::StaticObject;
        transforms[static_cast<size_t>(l)].push_back(c);
      }
    }
    auto info = std::make_shared<KXW::Map::ModelTemplateLODInfo>(KXW::Map::ModelTemplateLODInfo{{0, 1}, {"tile", "tile"}});
    tileTemplate = map.AddModelTemplate("tile", Rect(-50, -50, 100, 100), true, children, transforms, info, 0, false, false);
    auto lods = std::make_shared<KXW::Map::MapLayerLODConfig>(
        std::vector<KXW::Map::MapLayerLODConfig::LOD>{{0, 0.1f, false}, {1, 0.1f, false}});
    layer = std::make_shared<TileGridObjectLayerData>(
        MapLayerDataHeader(-100000, "front", kGrid, kGrid, kTile, kTile, GridType::Rectangle, {0, 0, 0}), lods,
        std::vector<std::shared_ptr<KeepScaleConfig>>{});
    shown = 0;
    layer->SetObjectActiveStateChangeCallback([this](IMapObjectData* o, int32_t) {
      if (dynamic_cast<KXW::Map::TileObjectData*>(o)) ++shown;
    });
    for (int y = 0; y < kGrid; ++y) {
      for (int x = 0; x < kGrid; ++x) {
        layer->AddObjectData(std::make_shared<KXW::Map::ModelData>(
            1 + x + y * kGrid, KXW::Map::ObjectFlag::kAddToObjectList, Vector3{kTile * x + 50, 0, kTile * y + 50},
            engine::Quaternion::Identity(), Vector3{1, 1, 1}, tileTemplate->id()));
      }
    }
  }
  ~Grid() {
    layer->OnDestroy();
    layer.reset();
    map.Unload();
    Map::currentMap = nullptr;
    KXW::Map::TileObjectDataPool::Clear();
    engine::Engine::ResetForTests();
  }

  // One switch through the scheduler; the frames it took. Frames that spent
  // their whole budget on the switch add their time and their decorations
  // (every decoration here is in view, so each add and each remove tells the
  // view once); the last frame gives its leftover to the tiles' checks.
  int Switch(float zoom, double& fullSeconds, int64_t& fullHandled) {
    layer->UpdateViewport(kViewport, zoom);
    int frames = 0;
    auto* front = map.frameActionManager().GetActionQueue(layer->actionQueueIndex());
    while (!front->frameActions().Empty()) {
      const int64_t before = shown;
      const auto t0 = std::chrono::steady_clock::now();
      map.LateUpdate();
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      ++frames;
      if (!front->frameActions().Empty()) {
        fullSeconds += s;
        fullHandled += shown - before;
      }
    }
    return frames;
  }

  // The same switch, its viewport action stepped to its end at once, without the scheduler.
  void SwitchDirect(float zoom) {
    layer->UpdateViewport(kViewport, zoom);
    FrameActionQueue* front = map.frameActionManager().GetActionQueue(layer->actionQueueIndex());
    std::shared_ptr<FrameActionNode> node = front->Unlink(front->frameActions().First());
    FrameAction* action = node->Value.get();
    while (!action->Do()) {
    }
    front->ReleaseAction(std::move(node));
  }

  Map map;
  ModelTemplate* tileTemplate = nullptr;
  std::shared_ptr<TileGridObjectLayerData> layer;
  int64_t shown = 0;
};

constexpr double kDecorationsPerSwitch = 2.0 * kView * kView * kPerLOD;

// Each iteration switches the LOD back and forth twice: once through the scheduler, frame by frame at its
// budget, and once stepped directly. The overhead is the scheduler's time per decoration over the direct one's.
void BM_FrontGridLODSwitch(benchmark::State& state) {
  Grid g;
  double warmSeconds = 0;
  int64_t warmHandled = 0;
  g.Switch(0.5f, warmSeconds, warmHandled);  // the first view
  g.Switch(1.5f, warmSeconds, warmHandled);  // warm-up: both LODs made once, every pool filled
  g.Switch(0.5f, warmSeconds, warmHandled);
  g.SwitchDirect(1.5f);
  g.SwitchDirect(0.5f);
  int64_t frames = 0, allocs = 0, directAllocs = 0, switches = 0, handled = 0;
  double seconds = 0, directSeconds = 0;
  for (auto _ : state) {
    for (float zoom : {1.5f, 0.5f}) {
      int64_t a0 = kxwbench::gAllocations.load(std::memory_order_relaxed);
      frames += g.Switch(zoom, seconds, handled);
      allocs += kxwbench::gAllocations.load(std::memory_order_relaxed) - a0;
      ++switches;
    }
    for (float zoom : {1.5f, 0.5f}) {
      const int64_t a0 = kxwbench::gAllocations.load(std::memory_order_relaxed);
      const auto t0 = std::chrono::steady_clock::now();
      g.SwitchDirect(zoom);
      directSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      directAllocs += kxwbench::gAllocations.load(std::memory_order_relaxed) - a0;
    }
  }
  const double perMs = seconds > 0 ? static_cast<double>(handled) / (seconds * 1000) : 0;
  const double directPerMs = kDecorationsPerSwitch * static_cast<double>(switches) / (directSeconds * 1000);
  state.counters["frames_to_settle"] = static_cast<double>(frames) / static_cast<double>(switches);
  state.counters["decorations_per_ms"] = perMs;
  state.counters["direct_decorations_per_ms"] = directPerMs;
  state.counters["overhead"] = perMs > 0 ? directPerMs / perMs : 0;
  state.counters["allocs_per_switch"] = static_cast<double>(allocs) / static_cast<double>(switches);
  state.counters["direct_allocs_per_switch"] = static_cast<double>(directAllocs) / static_cast<double>(switches);
}
BENCHMARK(BM_FrontGridLODSwitch)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
