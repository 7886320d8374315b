/*
 * Connects the engine's requests for sprite atlases to the bundle catalogue. A start-up hook
 * creates one component, which holds a registration while enabled. Each request then goes from tag
 * to catalogue path to loaded atlas to the caller's callback, within a single call.
 */
#include "boot/atlas/UIAtlasLoader.h"

#include "boot/bundles/Bundles.h"
#include "boot/resources/ResourceMgr.h"
#include "core/log/D.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/scene/Scene.h"

namespace KXW {

namespace {
const engine::StartupHook gCreate(engine::StartupPhase::AfterFirstScene, "UIAtlasLoader.CheckInstance",
                                  &UIAtlasLoader::CheckInstance);
}  // namespace

void UIAtlasLoader::CheckInstance() {
  if (instance) return;
  engine::SceneObject* go = engine::SceneObject::Create("UIAtlasLoader");
  instance = engine::Ref<engine::SceneObject>(go);
  engine::SceneManager::DontDestroyOnLoad(go);
  go->AddComponent<UIAtlasLoader>();
}

void UIAtlasLoader::OnEnable() {
  // A second registration would overwrite the token, and the first could then no longer be
  // removed.
  if (registration_) return;
  // The handler tests this reference before use, so it does nothing once the component is
  // destroyed.
  engine::Ref<UIAtlasLoader> self(this);
  registration_ = engine::LateAtlasRequest::Register(
      [self](const std::string& tag, const engine::LateAtlasRequest::Answer& callback) {
        if (self) self->RequestAtlas(tag, callback);
      });
}

void UIAtlasLoader::OnDisable() {
  engine::LateAtlasRequest::Unregister(registration_);
  // Zero means not registered, which lets the next OnEnable register again.
  registration_ = 0;
}

void UIAtlasLoader::RequestAtlas(const std::string& tag, const engine::LateAtlasRequest::Answer& callback) {
  const std::string atlasPath = AB::Bundles::GetAtlasPath(tag);
  if (atlasPath.empty()) {
    engine::Log::Error("RequestAtlas null tag: " + tag + ", atlasPath: " + atlasPath);
    return;
  }
  auto atlas = ResourceMgr::LoadResource<engine::SpriteAtlas>(atlasPath);
  D::Assert(atlas != nullptr, tag + " - " + atlasPath);
  if (callback) callback(atlas);
}

}  // namespace KXW
