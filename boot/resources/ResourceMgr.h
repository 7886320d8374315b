#pragma once
// The resource facade through which every area and the scripts load content
// by asset path: typed loads at once or over frames, texts and bytes of text
// assets, script code (optionally from raw files while developing), sprites
// with a fallback, textures, materials, animation controllers and templates,
// which it instantiates. Letter case does not matter, and the text-asset
// extension may be left out. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "boot/bundles/Asset.h"
#include "engine/assets/AnimatorController.h"
#include "engine/assets/AssetType.h"
#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/scene/SceneObject.h"

class ResourceMgr {
 public:
  using Bytes = std::vector<uint8_t>;

  // Slow-load threshold in milliseconds; negative: no warnings.
  static inline int32_t WarningLoadUseTime = -1;
  // Scripts come from raw files under the data folder first ("load_raw_lua.txt").
  static inline bool LoadLuaCodeFromRawFile = false;
  // Catalogue and bundles come from the versioned layout of the content-delivery address.
  static inline bool UseLocalCDN = false;

  // The object of the kind, or null (logged); for the scene-object kind a new
  // instance of the template, which the caller owns.
  static std::shared_ptr<engine::Object> LoadResource(const std::string& path, const engine::AssetType& type);
  template <class T>
  static std::shared_ptr<T> LoadResource(const std::string& path) {
    return std::static_pointer_cast<T>(LoadResource(path, engine::AssetType::Of<T>()));
  }
  // Over frames: the completion gets the object of the kind or null, the
  // scene-object kind a new instance; the handle comes back at once.
  using ObjectCompletion = std::function<void(const std::shared_ptr<engine::Object>&)>;
  static std::shared_ptr<AB::Asset> LoadResourceAsync(const std::string& path, ObjectCompletion completion,
                                                      const engine::AssetType& type);

  static bool Exists(const std::string& path);
  static std::optional<std::string> LoadText(const std::string& path);
  static std::optional<std::string> LoadTextEx(const std::string& path) { return LoadText(path); }
  // The text asset's own bytes; its object is then unloaded unless other
  // loads still hold it, so the next call loads it again.
  static std::optional<Bytes> LoadTextBytes(const std::string& path);
  static std::optional<Bytes> LoadLuaOnly(const std::string& path);
  // The part of path from "LuaCode" to the last ".lua", under the data
  // folder, without a leading byte-order mark.
  static std::optional<Bytes> LoadLuaCodeFromFile(const std::string& path);

  static std::shared_ptr<engine::Texture2D> LoadTexture(const std::string& path);
  // A sprite over the whole plain white texture, pivot at the centre; the same object every time.
  static const std::shared_ptr<engine::Sprite>& DefaultSprite();
  // Never null: the default sprite stands in.
  static std::shared_ptr<engine::Sprite> LoadSprite(const std::string& path);
  static std::shared_ptr<engine::Material> LoadMaterial(const std::string& path);
  static std::shared_ptr<engine::AnimatorController> LoadAnimatorController(const std::string& path);
  static engine::SceneObject* LoadSceneObject(const std::string& path);
  static std::shared_ptr<AB::Asset> LoadSceneObjectAsync(
      const std::string& path, std::function<void(const std::string&, engine::SceneObject*)> completion);
  static std::shared_ptr<AB::Asset> LoadTextureAsync(
      const std::string& path,
      std::function<void(const std::string&, const std::shared_ptr<engine::Texture2D>&)> completion);

  // Deactivates and destroys the object; null is ignored.
  static void Unload(engine::SceneObject* o);
  // Destroys it after the delay; it stays active meanwhile.
  static void Unload(engine::SceneObject* o, float delaySeconds);
  // Only for an object that is exactly a scene object.
  static void DestroySceneObj(engine::Object* o);
  // Empty: it exists to be replaced by a patch or a script.
  static void UnloadAssetBundle(const std::string& path, bool unloadAll);

  static void ResetForTests();
};
