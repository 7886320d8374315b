// The map's pools against making and freeing anew: the reusable scene-object
// pool of one asset path against instantiating and destroying the same
// template, and the object pool against new and delete.
#include <benchmark/benchmark.h>

#include <memory>

#include "AllocationHook.h"
#include "engine/prefab/Prefab.h"
#include "engine/prefab/SceneDescription.h"
#include "engine/render/Primitives.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/core/ObjectPool.h"
#include "map/core/SceneObjectPool.h"

namespace {

// A small model: a root with a mesh child and an outline child, as the map's assets are.
engine::SceneObject* Template() {
  static engine::SceneObject* templ = [] {
    engine::SceneObject* root = engine::SceneObject::Create("tree");
    for (int i = 0; i < 2; ++i) {
      engine::SceneObject* part = engine::Primitives::Create(engine::PrimitiveType::Cube);
      part->GetTransform()->SetParent(root->GetTransform(), false);
    }
    root->SetActive(false);
    return root;
  }();
  return templ;
}

void BM_SceneObjectPoolRequireRelease(benchmark::State& state) {
  SceneObjectPool pool([](const std::string&) { return engine::SceneObject::Instantiate(Template()); });
  pool.Release("tree", pool.Require("tree", {}, {1, 1, 1}, engine::Quaternion::Identity()));
  for (auto _ : state) {
    engine::SceneObject* o = pool.Require("tree", {1, 0, 1}, {1, 1, 1}, engine::Quaternion::Identity());
    benchmark::DoNotOptimize(o);
    pool.Release("tree", o);
  }
  pool.Clear();
  engine::Object::ProcessPendingDestroys(0);
}
BENCHMARK(BM_SceneObjectPoolRequireRelease);

// With the heap allocations one clone of the small model takes.
void BM_InstantiateAndDestroy(benchmark::State& state) {
  const int64_t before = kxwbench::gAllocations.load();
  for (auto _ : state) {
    engine::SceneObject* o = engine::SceneObject::Instantiate(Template());
    o->GetTransform()->SetLocalPosition({1, 0, 1});
    o->SetActive(true);
    benchmark::DoNotOptimize(o);
    engine::Object::DestroyImmediate(o);
  }
  state.counters["allocs/clone"] = benchmark::Counter(static_cast<double>(kxwbench::gAllocations.load() - before),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_InstantiateAndDestroy);

// A pooled small object as the map's are: a few fields and lists that each use refills.
struct Task {
  int32_t id = 0;
  float priority = 0;
  std::string name;
  std::vector<int32_t> path;
  void Init(int32_t i) {
    id = i;
    priority = 1;
    name = "Assets/map/tree_lod0.prefab";
    path.assign({1, 2, 3, 4, 5, 6, 7, 8});
  }
};

void BM_ObjectPoolRequireRelease(benchmark::State& state) {
  KXW::Map::ObjectPool<Task> pool(1000, [] { return std::make_shared<Task>(); });
  pool.Release(pool.Require());
  for (auto _ : state) {
    auto t = pool.Require();
    t->Init(5);
    benchmark::DoNotOptimize(t.get());
    pool.Release(std::move(t));
  }
}
BENCHMARK(BM_ObjectPoolRequireRelease);

void BM_NewAndDelete(benchmark::State& state) {
  for (auto _ : state) {
    auto t = std::make_shared<Task>();
    t->Init(5);
    benchmark::DoNotOptimize(t.get());
  }
}
BENCHMARK(BM_NewAndDelete);

}  // namespace

BENCHMARK_MAIN();
