// The animator step of 2,000 two-layer animators against a plain loop that
// advances the same normalised times; and 10,000 pending timers with 500 due
// per frame against scanning every timer every frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/timing/TimerScheduler.h"

namespace {

constexpr int kAnimators = 2000;
constexpr float kDelta = 1.0f / 30.0f;

// BM_PlainLoop repeats the numbers of walk (length 1.2, speed 1) and aim (length 0.8, speed 1.5)
// by hand. A change here has to be made there too, or the two no longer do the same arithmetic.
std::shared_ptr<engine::AnimatorController> TwoLayers() {
  engine::AnimatorLayer base{"Base", 1.0f, false, {{"walk", "walk", 1.2f, true, 1.0f, {}}, {"idle", "idle", 2.0f, false, 1.0f, {}}}};
  engine::AnimatorLayer upper{"Upper", 0.5f, false, {{"aim", "aim", 0.8f, true, 1.5f, {}}}};
  return std::make_shared<engine::AnimatorController>("bench", std::vector<engine::AnimatorLayer>{base, upper});
}

void BM_AnimatorStep(benchmark::State& state) {
  engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Bench", {}, false), true);
  auto controller = TwoLayers();
  std::vector<engine::SceneObject*> objects;
  for (int i = 0; i < kAnimators; ++i) {
    auto* o = engine::SceneObject::Create("unit");
    o->AddComponent<engine::Animator>()->SetController(controller);
    objects.push_back(o);
  }
  for (auto _ : state) engine::Animator::StepAll(kDelta);
  state.SetItemsProcessed(state.iterations() * kAnimators);
  for (auto* o : objects) engine::Object::DestroyImmediate(o);
}

// The same arithmetic with nothing else: two layers of (time, length, speed, loop).
void BM_PlainLoop(benchmark::State& state) {
  struct Layer {
    float time, length, speed;
    bool loop;
  };
  std::vector<std::array<Layer, 2>> units(kAnimators, {Layer{0, 1.2f, 1, true}, Layer{0, 0.8f, 1.5f, true}});
  for (auto _ : state) {
    for (auto& u : units)
      for (Layer& l : u) {
        // Time is counted in cycles: one step adds (1/30) * 1 / 1.2, about 0.028, to the first
        // layer and (1/30) * 1.5 / 0.8 = 0.0625 to the second.
        float t = l.time + kDelta * l.speed / l.length;
        l.time = l.loop ? t : std::min(t, 1.0f);
      }
    benchmark::DoNotOptimize(units.data());
  }
  state.SetItemsProcessed(state.iterations() * kAnimators);
}

constexpr int kTimers = 10000;
constexpr int kDuePerFrame = 500;
// 10,000 / 500 = 20 frames between two firings of one timer.
constexpr int kPeriodFrames = kTimers / kDuePerFrame;

void BM_TimerScheduler(benchmark::State& state) {
  engine::Time::Start(0);
  int64_t now = 0;
  struct Context {
    std::vector<std::shared_ptr<engine::TimerHandle>> handles;
    std::vector<std::function<void()>> calls;
    long fired = 0;
    // 20 * 0.033 - 0.001 = 0.659 s, a millisecond short of 20 frames, so rounding cannot push a
    // timer into the 21st.
    float period = kPeriodFrames * 0.033f - 0.001f;
  } ctx;
  for (int i = 0; i < kTimers; ++i) {
    ctx.handles.push_back(engine::TimerHandle::Create(nullptr));
    Context* c = &ctx;
    // The call finds its own handle and function again through the index. Both vectors are full
    // before the first Step, so no growth moves an entry while a call runs.
    ctx.calls.emplace_back([c, i] {
      ++c->fired;
      engine::TimerScheduler::Schedule(c->handles[static_cast<size_t>(i)], c->period, c->calls[static_cast<size_t>(i)]);
    });
  }
  // Timers 0 to 499 are due at 0.033 s, 500 to 999 at 0.066 s, and the last 500 at 0.66 s.
  for (int i = 0; i < kTimers; ++i)
    engine::TimerScheduler::Schedule(ctx.handles[static_cast<size_t>(i)], static_cast<float>(i / kDuePerFrame + 1) * 0.033f,
                                     ctx.calls[static_cast<size_t>(i)]);
  for (auto _ : state) {
    // The clock moves by hand, 33,000,000 ns or 0.033 s per iteration, whatever the real time
    // taken.
    now += 33'000'000;
    engine::Time::BeginFrame(now);
    engine::TimerScheduler::Step(engine::Time::GameTimeAsDouble());
  }
  state.counters["fired per frame"] = static_cast<double>(ctx.fired) / static_cast<double>(state.iterations());
  // Calls still pending hold the address of ctx, a local of this function, so the shared scheduler
  // is reset before ctx goes.
  engine::TimerScheduler::ResetForTests();
}

// The same timers kept as objects of their own and all looked at every
// frame: the due ones are gathered, put in (due, order) order and run.
void BM_ScanAllTimers(benchmark::State& state) {
  struct Timer {
    bool pending = false;
    double due = 0;
    uint64_t order = 0;
    std::function<void()> call;
  };
  struct Context {
    std::vector<std::unique_ptr<Timer>> timers;
    std::vector<std::function<void()>> calls;
    uint64_t nextOrder = 0;
    double now = 0;
    long fired = 0;
    void Schedule(Timer& t, double delay, std::function<void()> call) {
      t.pending = true;
      t.due = now + delay;
      t.order = nextOrder++;
      t.call = std::move(call);
    }
  } ctx;
  const double period = kPeriodFrames * 0.033 - 0.001;
  for (int i = 0; i < kTimers; ++i) {
    ctx.timers.push_back(std::make_unique<Timer>());
    Context* c = &ctx;
    ctx.calls.emplace_back([c, i, period] {
      ++c->fired;
      c->Schedule(*c->timers[static_cast<size_t>(i)], period, c->calls[static_cast<size_t>(i)]);
    });
  }
  for (int i = 0; i < kTimers; ++i)
    ctx.Schedule(*ctx.timers[static_cast<size_t>(i)], (i / kDuePerFrame + 1) * 0.033, ctx.calls[static_cast<size_t>(i)]);
  std::vector<Timer*> due;
  for (auto _ : state) {
    ctx.now += 0.033;
    const uint64_t before = ctx.nextOrder;
    due.clear();
    // The clock is a running sum and the due times are products of 0.033, so a timer up to 1e-6 s
    // ahead still counts as due.
    for (auto& t : ctx.timers)
      if (t->pending && t->due <= ctx.now + 1e-6 && t->order < before) due.push_back(t.get());
    std::sort(due.begin(), due.end(),
              [](const Timer* a, const Timer* b) { return a->due != b->due ? a->due < b->due : a->order < b->order; });
    for (Timer* t : due) {
      // Cleared before the call, because the call sets it again when it reschedules this same
      // timer.
      t->pending = false;
      // Moved out first: rescheduling assigns t->call, which would otherwise replace the function
      // while it is running.
      std::function<void()> call = std::move(t->call);
      call();
    }
  }
  state.counters["fired per frame"] = static_cast<double>(ctx.fired) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_AnimatorStep);
BENCHMARK(BM_PlainLoop);
BENCHMARK(BM_TimerScheduler);
BENCHMARK(BM_ScanAllTimers);

}  // namespace
BENCHMARK_MAIN();
