// One frame of a running carousel tween (an easing step and a layout pass)
// for List and Cycle carousels of 6, 20 and 40 instances whose items tint an
// image, against a plain loop that writes the same positions, scales and
// colours, computed with the same trigonometry, to the same rect transforms.
// Allocations per step are counted.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "AllocationHook.h"
#include "engine/math/Mathf.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "ui/widgets/carousel/EnchanceScollView.h"

namespace {

using engine::Color;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vector3;
using V = EnchanceScollView;

// Sets up a carousel under a canvas and times one step of its movement, then the same kind of
// writes done by a bare loop. Both benchmarks build their own Ring, which resets the engine when
// it is made and when it goes, so two Rings must not be alive at once. The plain loop uses the
// Ring's item and image pointers but leaves its tween alone. Allocations are the difference of a
// global counter around the timed loop.
constexpr float kPI = engine::Mathf::PI;

struct Ring {
  Ring(V::DragCycleGroupType mode, int instances) {
    engine::Engine::ResetForTests();
    engine::Clock::SetManual(true);
    engine::RegisterUiTypes();
    SceneObject* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<engine::Canvas>()->UpdateRootRect();
    SceneObject* window = SceneObject::Create("Window");
    window->AddComponent<RectTransform>()->sizeDelta = {1000, 200};
    window->GetTransform()->SetParent(canvas->GetTransform(), false);
    window->AddComponent<engine::Image>();
    SceneObject* item = SceneObject::Create("Item");
    item->AddComponent<RectTransform>()->sizeDelta = {100, 100};
    item->GetTransform()->SetParent(window->GetTransform(), false);
    SceneObject* icon = SceneObject::Create("Icon");
    icon->AddComponent<RectTransform>();
    icon->GetTransform()->SetParent(item->GetTransform(), false);
    icon->AddComponent<engine::Image>();
    // With the icon in the item's colour list, the carousel has a tint to write as well as a place
    // and a scale.
    item->AddComponent<EnchanceSVItem>()->colorControlList.emplace_back(icon);
    SceneObject* holder = SceneObject::Create("Carousel");
    // The holder stays inactive until type, parent, base item and counts are set, so activation
    // finds them filled in.
    holder->SetActive(false);
    view = holder->AddComponent<V>();
    view->type = mode;
    view->parent = window;
    view->baseItem = item;
    view->_showNum = instances;
    view->_maxNum = 1000;
    holder->SetActive(true);
    view->InitTweenFunctions();
    view->InitListData();
    view->set_angle(0);
    for (auto& t : view->itemList) {
      items.push_back(t.Get());
      // The lookup goes by name, so each item in the list needs a child called Icon, as made
      // above.
      images.push_back(t->GetSceneObject()->GetTransform()->Find("Icon")->GetSceneObject()->GetComponent<engine::Image>());
    }
    // A tween that never ends: with the clock standing, every step counts 0.001 s.
    view->isCompleteMove = true;
    // At 0.001 s a step, a length of 1e9 s takes 1e12 steps, far more than a run makes.
    view->tweenAngle(1e9f, V::TweenValueType::Angle, -3600, V::Method::EASE_OUT, &V::updateAngle, nullptr, nullptr);
  }
  ~Ring() { engine::Engine::ResetForTests(); }
  V* view = nullptr;
  std::vector<RectTransform*> items;
  std::vector<engine::Image*> images;
};

// The counter growth is divided by the iteration count, which gives the average per step.
void Report(benchmark::State& state, int64_t before) {
  state.counters["allocs/step"] = benchmark::Counter(static_cast<double>(kxwbench::gAllocations.load() - before),
                                                     benchmark::Counter::kAvgIterations);
}

void BM_CarouselTweenStep(benchmark::State& state, V::DragCycleGroupType mode) {
  Ring r(mode, static_cast<int>(state.range(0)));
  // One step runs before the counter is read, so what the first step allocates is left out of the
  // average.
  r.view->tweenUpdate();
  const int64_t before = kxwbench::gAllocations.load();
  for (auto _ : state) {
    r.view->tweenUpdate();
    benchmark::DoNotOptimize(r.view->_angle);
  }
  Report(state, before);
}

// An unchanged colour returns early, so the image is not marked for a vertex rebuild without need.
void Paint(engine::Image* image, const Color& c) {
  if (image->color == c) return;
  image->color = c;
  image->SetVerticesDirty();
}

// The same writes without the carousel: an eased angle, then per instance
// its place, scale and tint from the same formulas.
void BM_PlainLoop(benchmark::State& state, V::DragCycleGroupType mode) {
  Ring r(mode, static_cast<int>(state.range(0)));
  const float space = 360.0f / static_cast<float>(r.items.size());
  const float radius = 300, farScale = 0.5f, nearScale = 1;
  float elapsed = 0;
  const int64_t before = kxwbench::gAllocations.load();
  for (auto _ : state) {
    elapsed += 0.001f;
    // Cubic ease-out: q goes from -1 to 0 over the tween. Halfway, q = -0.5 gives -3600 * (1 -
    // 0.125) = -3150 degrees.
    const float q = elapsed / 1e9f - 1;
    const float angle = -3600 * (q * q * q + 1);
    for (size_t i = 0; i < r.items.size(); ++i) {
      const float theta = space * static_cast<float>(i) + angle;
      float x, s;
      Color c;
      if (mode == V::DragCycleGroupType::Cycle) {
        // On the circle, 0 degrees gives x = 0, scale 1 and white; 90 degrees gives x = 300, scale
        // 0.75 and mid grey; 180 degrees gives x = 0, scale 0.5 and black.
        const float rad = V::deg2rad(theta);
        x = radius * std::sin(rad);
        s = farScale + (nearScale - farScale) * (std::cos(rad) + 1) / 2;
        const float t = (s - farScale) / (nearScale - farScale);
        c = Color(t, t, t, 1);
      } else {
        // The strip unrolls the circle: the angle becomes an arc length, and the second half of
        // the turn is folded to negative x. At 90 degrees len is about 471, x0 about 236 and x =
        // 150; at 270 degrees x = -150.
        const float len = radius * V::deg2rad(theta);
        const float x0 = len < kPI * radius ? len / 2 : -(2 * kPI * radius - len) / 2;
        const float check = V::mod(theta, 360);
        // Nearness to the front, 1 at 0 degrees and 0 at 180: both 90 and 270 give 0.5, hence
        // scale 0.75.
        const float line = check >= 180 ? (check - 180) / 180 : (180 - check) / 180;
        s = farScale + line * (nearScale - farScale);
        x = 2 * x0 / kPI;
        c = Color(line, line, line, 1 + line);
      }
      r.items[i]->SetLocalScale(Vector3(s, s, s));
      r.items[i]->SetLocalPosition(Vector3(x, 0, 0));
      Paint(r.images[i], c);
    }
    benchmark::DoNotOptimize(r.items.data());
  }
  Report(state, before);
}

}  // namespace

BENCHMARK_CAPTURE(BM_CarouselTweenStep, List, V::DragCycleGroupType::List)->Arg(6)->Arg(20)->Arg(40);
BENCHMARK_CAPTURE(BM_PlainLoop, List, V::DragCycleGroupType::List)->Arg(6)->Arg(20)->Arg(40);
BENCHMARK_CAPTURE(BM_CarouselTweenStep, Cycle, V::DragCycleGroupType::Cycle)->Arg(6)->Arg(20)->Arg(40);
BENCHMARK_CAPTURE(BM_PlainLoop, Cycle, V::DragCycleGroupType::Cycle)->Arg(6)->Arg(20)->Arg(40);
BENCHMARK_MAIN();
