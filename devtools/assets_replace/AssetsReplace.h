#pragma once
// Live texture and sprite replacement: the UI images, raw UI images and
// sprite renderers of a refreshed object whose sprite or texture carries the
// name of a listed file take a sprite or texture made from the cached file.
// Dormant until a replaced start hook calls the three start operations.
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devtools/assets_replace/LRUCache.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace engine {
class AssetBundle;
class Object;
class SceneObject;
}  // namespace engine

namespace KXW::AssetsReplace {

// Put on each replaced object: the local wall-clock ticks of its first replacement.
class ARHookMark : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.AssetsReplace.ARHookMark";
  int64_t HookTime = 0;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ARHookMark>(); }
};

// On the tool's persistent root object: drives the per-frame work, and the release at quit.
class ARObjectRoot : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.AssetsReplace.ARObjectRoot";
  void Update() override;
  void OnApplicationQuit() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ARObjectRoot>(); }
};

class AssetsReplace {
 public:
  static constexpr int64_t ReplaceTimeInterval = 100000000;  // 10 s in 100-ns ticks
  // The writable data directory and "/".
  static std::string ROOT_DIR();
  static std::string CFG_PATH();

  // Start hooks, empty unless replaced: before the first scene loads, and after.
  static void InitA();
  static void InitB();
  static void InitObjectRoot();
  static void InitMatchList();
  // Throws std::system_error when the port cannot be bound.
  static void InitNet();

  static void Update();
  static void Release();

  static void OnChangeMatchList(const std::vector<std::string>& names);
  static void RefreshAllSceneObject();
  static void ClearCache();
  static void ClearSceneObjectHookMark();
  static std::string MatchFile(const std::string& name);
  static bool MatchFileEx(const std::string& name);
  static void RequestFile(const std::string& fileName);
  static void ReplaceSceneObject(engine::SceneObject* object);
  static std::shared_ptr<engine::Texture2D> ReplaceTexture2D(std::shared_ptr<engine::Texture2D> texture);
  static std::shared_ptr<engine::Sprite> ReplaceSprite(std::shared_ptr<engine::Sprite> sprite);

  // Loader hooks: their argument unchanged unless replaced.
  static engine::Object* OnInstantiate(engine::Object* object) { return object; }
  static engine::Object* OnLoadAsset(engine::Object* object) { return object; }
  static std::vector<engine::Object*> OnLoadAssetAll(std::vector<engine::Object*> objects) { return objects; }
  static std::string BeforeLoadAssetBundle(std::string url) { return url; }
  static engine::AssetBundle* AfterLoadAssetBundle(engine::AssetBundle* bundle) { return bundle; }

  static engine::Ref<engine::SceneObject> sARObjectRoot;
  static std::map<std::string, std::string> MatchList;
  static std::map<std::string, bool> RequestList;
  static LRUCache<std::string, std::shared_ptr<engine::Sprite>> SpriteCache;
  static LRUCache<std::string, std::shared_ptr<engine::Texture2D>> TextureCache;

  // Registers the two components with the component factory.
  static void RegisterTypes();
  static void ResetForTests();
};

// Names the engine operations the loader hooks are named after; nothing calls it.
class ARTest {
 public:
  static void TestInstantiate();
  static void TestLoadAsset();
  static void TestLoadAssetBundle();
};

}  // namespace KXW::AssetsReplace
