// The map's per-frame cross-fade: UpdateAll over 2,000 blending models of four
// renderers each, against a plain loop writing the same floats into the same
// materials.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/core/CrossfadeModel.h"
#include "map/core/Map.h"
#include "map/core/SceneObjectPool.h"

namespace {

constexpr int kModels = 2000;
// Each of the 16 materials is shared by 500 of the 8,000 renderers (2,000 models, two instances
// each, two renderers per instance).
constexpr int kMaterials = 16;

// The constructor's order matters: the scene, camera and map come first, then the template, then
// the stocked pool, and the models are required last.
struct Scene {
  Scene() {
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Bench", {}, false), true);
    engine::SceneObject* cam = engine::SceneObject::Create("MapCamera");
    camera = cam->AddComponent<MapCamera>();
    KXW::Map::config::VarnholtData data{1000, 1000, 5, false};
    map = std::make_unique<Map>(false);
    map->Load(data, camera, {0, 0, 0}, {});
    // LODs 0 and 1 name the paths "a0" and "a1", the same two under which the instances are
    // released to the pool below.
    auto info = std::make_shared<KXW::Map::ModelTemplateLODInfo>(KXW::Map::ModelTemplateLODInfo{{0, 1}, {"a0", "a1"}});
    map->AddModelTemplate("a", engine::Rect(0, 0, 1, 1), false, {}, {}, info, 7, false, false);
    for (int i = 0; i < kMaterials; ++i) materials.push_back(std::make_shared<engine::Material>("m", "Standard"));
    // Two instances a model, two renderers each, stocked in the reusable pool.
    int next = 0;
    for (int i = 0; i < kModels; ++i) {
      for (const char* path : {"a0", "a1"}) {
        engine::SceneObject* root = engine::SceneObject::Create(path);
        for (int r = 0; r < 2; ++r) {
          engine::SceneObject* part = engine::SceneObject::Create("part");
          part->GetTransform()->SetParent(root->GetTransform(), false);
          // The counter runs on across models, so model 0 gets materials 0 to 3 and model 1 gets 4
          // to 7. As 16 is a multiple of 4, a material serves either "a0" or "a1" renderers but
          // not both; another count could mix the two LODs' alphas in one material.
          auto& m = materials[static_cast<size_t>(next++ % kMaterials)];
          part->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(m);
          // Raw pointers in creation order, four per model, kept alive by the materials vector.
          // The plain loop works out the LOD from this order.
          written.push_back(m.get());
        }
        map->view()->reusableSceneObjectPool()->Release(path, root);
      }
    }
    for (int i = 0; i < kModels; ++i) {
      models.push_back(CrossfadeModel::Require(7, 0, 1, 0, 100, true, {}, {1, 1, 1}, engine::Quaternion::Identity()));
    }
  }
  MapCamera* camera = nullptr;
  std::unique_ptr<Map> map;
  std::vector<std::shared_ptr<engine::Material>> materials;
  std::vector<engine::Material*> written;
  std::vector<std::shared_ptr<CrossfadeModel>> models;
};

// Built on the first call, which both benchmarks make before their timed loop, and then shared. It
// is not deleted, so no teardown of the scene runs at exit.
Scene& TheScene() {
  static Scene* s = new Scene();
  return *s;
}

void BM_CrossfadeUpdateAll(benchmark::State& state) {
  Scene& s = TheScene();
  float h = 10;
  for (auto _ : state) {
    // The height changes on every pass (60, 10, 60, ...), so no update repeats the previous one's
    // value.
    h = h == 10 ? 60 : 10;
    CrossfadeModel::UpdateAll(h);
  }
  benchmark::DoNotOptimize(s.materials[0]->GetFloat("_Alpha"));
  state.SetItemsProcessed(state.iterations() * kModels);
}
BENCHMARK(BM_CrossfadeUpdateAll);

void BM_PlainMaterialWrites(benchmark::State& state) {
  Scene& s = TheScene();
  float t = 0.1f;
  for (auto _ : state) {
    // Comparing floats exactly works here because t only ever holds one of these two literals.
    // They are the heights 10 and 60 above divided by 100.
    t = t == 0.1f ? 0.6f : 0.1f;
    // Per model: two old-LOD renderers at 1 - t, two new-LOD ones at t.
    for (size_t i = 0; i < s.written.size(); ++i) s.written[i]->SetFloat("_Alpha", (i / 2) % 2 ? t : 1 - t);
  }
  benchmark::DoNotOptimize(s.materials[0]->GetFloat("_Alpha"));
  // Items are models, not material writes (four per model), so the rate compares directly with the
  // one for UpdateAll.
  state.SetItemsProcessed(state.iterations() * kModels);
}
BENCHMARK(BM_PlainMaterialWrites);

}  // namespace

BENCHMARK_MAIN();
