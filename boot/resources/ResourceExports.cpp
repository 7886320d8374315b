
/*
 * Publishes the ResourceMgr facade and the AB::Asset load handle to scripts. Most entries bind the
 * C++ function directly; lambdas step in where bytes must become a script string, a callback needs
 * another signature, or an overload must be picked. Asynchronous loads return the handle, which
 * scripts can poll while their callback is pending.
 */
#include <optional>

#include "boot/resources/ResourceMgr.h"
#include "core/common/TextAssetHelper.h"
#include "engine/lua/Class.h"

namespace {

// Builds the string from the byte range, so embedded zero bytes and the full length survive. A
// failed load stays nullopt and is not turned into an empty string.
std::optional<std::string> AsText(const std::optional<ResourceMgr::Bytes>& bytes) {
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

void ExportResources() {
  using engine::lua::Class;
  using R = ResourceMgr;
  // Scripts pass controllers along; they read no more than the object's own members.
  Class<engine::AnimatorController>("engine.AnimatorController").Base<engine::Object>();
  // isDone and progress are member functions in C++, but the lambdas make them plain properties,
  // read as handle.isDone without a call.
  Class<AB::Asset>("AB.Asset")
      .Base<engine::Yieldable>()
      .Property("isDone", [](AB::Asset& a) { return a.isDone(); })
      .Property("progress", [](AB::Asset& a) { return a.progress(); })
      .Property("asset", [](const AB::Asset& a) { return a.asset; })
      .ReadOnlyField("assetPath", &AB::Asset::assetPath)
      .ReadOnlyField("references", &AB::Asset::references);
  // The three static fields are bound by address, so a script's assignment changes the very
  // variable that the C++ loaders read.
  Class<R>("ResourceMgr")
      .StaticField("WarningLoadUseTime", &R::WarningLoadUseTime)
      .StaticField("LoadLuaCodeFromRawFile", &R::LoadLuaCodeFromRawFile)
      .StaticField("UseLocalCDN", &R::UseLocalCDN)
      .Static("Exists", &R::Exists)
      .Static("LoadText", &R::LoadText)
      .Static("LoadTextEx", &R::LoadTextEx)
      .Static("LoadTextBytes", [](const std::string& path) { return AsText(R::LoadTextBytes(path)); })
      .Static("LoadLuaOnly", [](const std::string& path) { return AsText(R::LoadLuaOnly(path)); })
      .Static("LoadLuaCodeFromFile", [](const std::string& path) { return AsText(R::LoadLuaCodeFromFile(path)); })
      .Static("LoadTexture", &R::LoadTexture)
      .Static("LoadSprite", &R::LoadSprite)
      .Static("LoadMaterial", &R::LoadMaterial)
      .Static("LoadAnimatorController", &R::LoadAnimatorController)
      .Static("LoadSceneObject", &R::LoadSceneObject)
      .Static("LoadSceneObjectAsync",
              [](const std::string& path, std::function<void(std::string, engine::SceneObject*)> done) {
                // The callback is copied into the completion because the load can finish after
                // this call has returned.
                return R::LoadSceneObjectAsync(path, [done](const std::string& p, engine::SceneObject* o) {
                  // Guards against an empty function. The object is null when the load failed, so
                  // the script's callback has to check it.
                  if (done) done(p, o);
                });
              })
      .Static("LoadTextureAsync",
              [](const std::string& path, std::function<void(std::string, std::shared_ptr<engine::Texture2D>)> done) {
                // Same bridging as for scene objects, but the texture is passed as a shared
                // pointer, so the callback's holder can keep it alive.
                return R::LoadTextureAsync(path, [done](const std::string& p, const std::shared_ptr<engine::Texture2D>& t) {
                  if (done) done(p, t);
                });
              })
      .Static("Unload", [](engine::SceneObject* o) { R::Unload(o); })
      .Static("Unload", [](engine::SceneObject* o, float delay) { R::Unload(o, delay); })
      .Static("DestroySceneObj", &R::DestroySceneObj)
      .Static("UnloadAssetBundle", &R::UnloadAssetBundle);
}
const engine::lua::Exports kResourceExports(&ExportResources);
}  // namespace
