// SceneObjectUtil.WorldToUIPoint2, which UI elements following scene objects
// call late in every frame, against the two engine conversions it wraps
// called directly: world to screen through the camera, then screen to the
// canvas's local point. The goal is within 1.2x of the direct calls, with no
// heap allocation per call (reported as allocs/call).
#include <benchmark/benchmark.h>

#include "AllocationHook.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "scene/helpers/SceneObjectUtil.h"

namespace {

// A camera canvas and a world camera looking at a row of points.
struct Stage {
  Stage() {
    engine::Engine::ResetForTests();
    engine::Clock::SetManual(true);
    engine::Screen::SetResolution(1920, 1080);
    engine::SceneObject* uiCam = engine::SceneObject::Create("UICamera");
    uiCam->GetTransform()->SetPosition({0, 0, -100});
    engine::SceneObject* c = engine::SceneObject::Create("Canvas");
    c->AddComponent<engine::RectTransform>();
    canvas = c->AddComponent<engine::Canvas>();
    canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = engine::Ref<engine::Camera>(uiCam->AddComponent<engine::Camera>());
    canvas->planeDistance = 10;
    rect = dynamic_cast<engine::RectTransform*>(canvas->GetTransform());
    engine::SceneObject* w = engine::SceneObject::Create("WorldCamera");
    w->GetTransform()->SetPosition({0, 30, -30});
    w->GetTransform()->SetEulerAngles({45, 0, 0});
    world = w->AddComponent<engine::Camera>();
    for (int i = 0; i < kPoints; ++i) points[i] = {static_cast<float>(i % 16) - 8.0f, 0.0f, static_cast<float>(i / 16)};
  }
  ~Stage() { engine::Engine::ResetForTests(); }

  static constexpr int kPoints = 256;
  engine::Canvas* canvas;
  engine::RectTransform* rect;
  engine::Camera* world;
  engine::Vector3 points[kPoints];
};

void Report(benchmark::State& state, int64_t before) {
  state.counters["allocs/call"] = benchmark::Counter(
      static_cast<double>(kxwbench::gAllocations.load() - before) / Stage::kPoints, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * Stage::kPoints);
}

void BM_WorldToUIPoint2(benchmark::State& state) {
  Stage s;
  const int64_t before = kxwbench::gAllocations.load();
  for (auto _ : state) {
    for (const engine::Vector3& p : s.points) {
      benchmark::DoNotOptimize(KXW::SceneObjectUtil::WorldToUIPoint2(s.canvas, p, s.world));
    }
  }
  Report(state, before);
}

void BM_DirectConversions(benchmark::State& state) {
  Stage s;
  const int64_t before = kxwbench::gAllocations.load();
  for (auto _ : state) {
    for (const engine::Vector3& p : s.points) {
      const engine::Vector3 screen = s.world->WorldToScreenPoint(p);
      engine::Vector2 local;
      engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*s.rect, {screen.x, screen.y},
                                                                      s.canvas->worldCamera.Get(), local);
      benchmark::DoNotOptimize(local);
    }
  }
  Report(state, before);
}

}  // namespace

BENCHMARK(BM_WorldToUIPoint2);
BENCHMARK(BM_DirectConversions);
BENCHMARK_MAIN();
