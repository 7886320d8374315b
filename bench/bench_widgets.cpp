// Widget hot paths. GetResponseCollider among 2,000 twelve-point hit areas
// scattered over a map-sized ground plane, against testing every polygon
// without the circle test; the game raycaster over 500 graphics against the
// toolkit's raycaster on the same canvas, with allocations per call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "AllocationHook.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "ui/widgets/controls/PolygonResponse.h"
#include "ui/widgets/game/Q1GraphicRaycaster.h"

namespace {

using engine::Vector2;
using KXW::UI::PolygonResponseCollider;
using KXW::UI::PolygonResponseMgr;

// Side of the square, from the origin along x and z, that holds both the hit areas and the probe
// points.
constexpr float kMapSize = 4000;

// Sets up the hit areas and the points to probe them with. The fixed seed gives both lookup
// benchmarks the same areas and the same points in the same order.
struct Ground {
  Ground() {
    engine::Engine::ResetForTests();
    engine::Clock::SetManual(true);
    engine::SceneObject* cam = engine::SceneObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>();
    cam->GetTransform()->SetPosition({0, 50, -50});
    cam->GetTransform()->SetRotation(engine::Quaternion::Euler(45, 0, 0));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> at(0, kMapSize), radius(4, 12);
    for (int i = 0; i < 2000; ++i) {
      std::string name = "area";
      name += std::to_string(i);
      engine::SceneObject* o = engine::SceneObject::Create(name);
      o->GetTransform()->SetPosition({at(rng), 0, at(rng)});
      o->GetTransform()->SetRotation(engine::Quaternion::Euler(90, 0, 0));  // on the ground
      auto* c = o->AddComponent<PolygonResponseCollider>();
      const float r = radius(rng);
      // Twelve corners at 30 degree steps around a circle of radius r: k = 0 gives (r, 0) and k =
      // 3 gives about (0, r). The first corner is not repeated at the end.
      for (int k = 0; k < 12; ++k) {
        const float a = static_cast<float>(k) * 6.2831853f / 12;
        c->UVPoints.push_back({r * std::cos(a), r * std::sin(a)});
      }
      // Must follow the position, rotation and corner points, since it works out the world polygon
      // from them. The brute-force benchmark dereferences WorldPoints without checking it.
      c->ApplyWorldPoints();
      areas.push_back(c);
    }
    // The count is a power of two so that the benchmarks can wrap their index with & 1023; change
    // both together.
    for (int i = 0; i < 1024; ++i) points.push_back({at(rng), at(rng)});
  }
  ~Ground() { engine::Engine::ResetForTests(); }
  std::vector<PolygonResponseCollider*> areas;
  std::vector<Vector2> points;
};

void BM_GetResponseCollider(benchmark::State& state) {
  Ground g;
  size_t i = 0, found = 0;
  for (auto _ : state) {
    found += PolygonResponseMgr::GetInstance().GetResponseCollider(g.points[i++ & 1023]) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  // Expect a low figure. A twelve-corner area covers 3 r², about 208 on average for radii from 4
  // to 12, so 2000 of them cover at most some 416,000 of the map's 16,000,000, or 2.6 percent. The
  // benchmarks therefore mostly measure misses.
  state.counters["hit rate"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_EveryPolygonWithoutCircleTest(benchmark::State& state) {
  Ground g;
  size_t i = 0, found = 0;
  for (auto _ : state) {
    const Vector2 p = g.points[i++ & 1023];
    // Stops at the first polygon that contains the point, but a miss, the usual case, tests all
    // 2000.
    for (PolygonResponseCollider* c : g.areas)
      if (PolygonResponseMgr::PosInPolygon3(p, &*c->WorldPoints)) {
        ++found;
        break;
      }
    benchmark::DoNotOptimize(found);
  }
}

// A canvas with 500 images and one of the two raycasters. Both variants draw from the same seed,
// so they face an identical layout.
struct Panel {
  explicit Panel(bool game) {
    engine::Engine::ResetForTests();
    engine::RegisterUiTypes();
    system = engine::SceneObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    canvas = engine::SceneObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    // No frame is stepped in this benchmark, so the root rect is brought up to date by hand.
    canvas->AddComponent<engine::Canvas>()->UpdateRootRect();
    // Either raycaster is held through the toolkit's base type, so Raycasts can drive both with
    // the same code.
    if (game) raycaster = canvas->AddComponent<Q1GraphicRaycaster>();
    else raycaster = canvas->AddComponent<engine::GraphicRaycaster>();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> x(-600, 600), y(-330, 330);
    for (int i = 0; i < 500; ++i) {
      std::string name = "g";
      name += std::to_string(i);
      engine::SceneObject* o = engine::SceneObject::Create(name);
      auto* rt = o->AddComponent<engine::RectTransform>();
      o->GetTransform()->SetParent(canvas->GetTransform(), false);
      // Centres reach 600 by 330 from the middle, so with a half size of 40 the images extend to
      // 640 by 370 and overlap freely.
      rt->sizeDelta = {80, 80};
      rt->anchoredPosition = {x(rng), y(rng)};
      o->AddComponent<engine::Image>();
    }
  }
  ~Panel() { engine::Engine::ResetForTests(); }
  engine::EventSystem* system = nullptr;
  engine::SceneObject* canvas = nullptr;
  engine::GraphicRaycaster* raycaster = nullptr;
};

// Times one raycast at a fixed screen position and counts the allocations it makes. The panel is
// declared first so that it outlives the event data built from its event system.
void Raycasts(benchmark::State& state, bool game) {
  Panel p(game);
  engine::PointerEventData d(p.system);
  d.position = {640, 360};
  std::vector<engine::RaycastResult> results;
  p.raycaster->Raycast(d, results);  // the first call sizes the scratch lists
  // Read after the warm-up call, so the allocations that size the lists are not charged to the
  // timed calls.
  const int64_t before = kxwbench::gAllocations.load();
  for (auto _ : state) {
    // Clearing keeps the vector's capacity, so refilling it with the same number of hits does not
    // allocate and blur the raycaster's own figure.
    results.clear();
    p.raycaster->Raycast(d, results);
    benchmark::DoNotOptimize(results.data());
  }
  state.counters["allocs/call"] = benchmark::Counter(static_cast<double>(kxwbench::gAllocations.load() - before),
                                                     benchmark::Counter::kAvgIterations);
  // The hits left by the last call. Comparing this value between the two raycasters shows whether
  // they found equally many graphics.
  state.counters["hits"] = static_cast<double>(results.size());
}

void BM_Q1GraphicRaycaster(benchmark::State& state) { Raycasts(state, true); }
void BM_ToolkitGraphicRaycaster(benchmark::State& state) { Raycasts(state, false); }

}  // namespace

BENCHMARK(BM_GetResponseCollider);
BENCHMARK(BM_EveryPolygonWithoutCircleTest);
BENCHMARK(BM_Q1GraphicRaycaster);
BENCHMARK(BM_ToolkitGraphicRaycaster);
BENCHMARK_MAIN();
