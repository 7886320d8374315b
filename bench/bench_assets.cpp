// Asset loads by path from a warm cache (the resource facade against the
// handle cache alone), and template instantiations.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "boot/bundles/Assets.h"
#include "boot/bundles/Bundles.h"
#include "boot/resources/ResourceMgr.h"
#include "engine/assets/BundleFile.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/assets/TextAsset.h"
#include "engine/io/File.h"
#include "engine/io/TempFolder.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/StringUtil.h"

namespace {

// Builds a real bundle in a temporary folder, enters it in the bundle tables by hand and times
// loads from it. The package is made once, on the first call of P(), and shared by the three
// benchmarks. Its constructor loads each text once, so the timed loads find them in the cache.
constexpr int kAssets = 1000;

// A package with one bundle of kAssets texts and a template of 1 + 20 objects.
struct Package {
  engine::TempFolder folder{"kxw-bench-assets"};
  std::vector<std::string> paths;

  Package() {
    engine::Log::SetConsoleEcho(false);
    engine::Application::SetPackagePath(folder.Path());
    engine::Application::SetPersistentDataPath(folder.Path());
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Bench", {}, false), true);
    // The template below names engine.SpriteRenderer by string, so the render types are registered
    // before it is used.
    engine::RegisterRenderTypes();
    engine::BundleWriter w;
    for (int i = 0; i < kAssets; ++i) {
      paths.push_back("Assets/LuaCode/Module" + std::to_string(i) + ".lua");
      // paths keeps the name a caller asks for, while the bundle entry and the name table carry
      // the extra ".bytes".
      w.Add(paths.back() + ".bytes", std::make_shared<engine::TextAsset>("", std::string_view("return {}")));
    }
    std::string children;
    // Builds the children as a JSON list, with a comma before every entry but the first.
    for (int i = 0; i < 20; ++i)
      children += std::string(i ? "," : "") + R"({"name": "Part)" + std::to_string(i) +
                  R"(", "transform": {"position": [1, 2, 3]}, "components": [{"type": "engine.SpriteRenderer"}]})";
    w.Add("Assets/Prefabs/Unit.prefab",
          std::make_shared<engine::TemplateAsset>("", R"({"objects": [{"name": "Unit", "children": [)" + children + "]}]}"));
    engine::Directory::Create(folder / "AssetBundles");
    w.WriteFile(folder / "AssetBundles/bench.ab");

    AB::BundleData data;
    data.bundleName = "bench.ab";
    data.bundleInPack = true;
    AB::Bundles::s_BundleDatas.Set("bench.ab", data);
    // The keys are lower case with the suffix, as in assets/luacode/module7.lua.bytes for
    // Assets/LuaCode/Module7.lua.
    for (const std::string& p : paths)
      AB::Bundles::s_BundleNames.Set(engine::text::ToLowerAscii(p + ".bytes"), AB::BundleName{false, "bench.ab", "", ""});
    AB::Bundles::s_BundleNames.Set("assets/prefabs/unit.prefab", AB::BundleName{false, "bench.ab", "", ""});
    for (const std::string& p : paths) ResourceMgr::LoadResource<engine::TextAsset>(p);  // warm
  }
};

// Every benchmark calls this ahead of its timing loop, so the building of the package is not in
// the figures. The temporary folder is a member and lasts as long as the package.
Package& P() {
  static Package p;
  return p;
}

void BM_ResourceMgrLoadResourceWarm(benchmark::State& state) {
  const auto& paths = P().paths;
  size_t i = 0;
  // Walks round all 1,000 paths rather than asking for one, so the lookups do not keep hitting a
  // single entry.
  for (auto _ : state) benchmark::DoNotOptimize(ResourceMgr::LoadResource<engine::TextAsset>(paths[i++ % paths.size()]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResourceMgrLoadResourceWarm);

// The comparison point: the handle cache without the facade's typed result.
void BM_AssetsLoadAssetWarm(benchmark::State& state) {
  const auto& paths = P().paths;
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(AB::Assets::LoadAsset(paths[i++ % paths.size()], nullptr, false));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AssetsLoadAssetWarm);

void BM_TemplateInstantiation(benchmark::State& state) {
  P();
  ResourceMgr::LoadSceneObject("Assets/Prefabs/Unit.prefab");  // the template loads once
  for (auto _ : state) {
    engine::SceneObject* o = ResourceMgr::LoadSceneObject("Assets/Prefabs/Unit.prefab");
    benchmark::DoNotOptimize(o);
    // Destroying is inside the timed loop: the figure covers making and removing 21 objects, and
    // the scene does not grow with the iterations.
    engine::Object::DestroyImmediate(o);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TemplateInstantiation);

}  // namespace

BENCHMARK_MAIN();
