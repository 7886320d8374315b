// The presentation and effect helpers for scene descriptions and scripts.
#include "scene/effects/EffectsExports.h"

#include "engine/lua/Class.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "scene/effects/DamShowController.h"
#include "scene/effects/Outline.h"
#include "scene/effects/ParticleEffects.h"

namespace KXW {

// The strings are the names scene descriptions use for types and fields, so changing one breaks
// the descriptions that mention it, while renaming the C++ member does not.
void RegisterSceneEffectTypes() {
  using engine::prefab::ComponentType;
  ComponentType<ChangeTimeScale>(ChangeTimeScale::kTypeName).Field("timeScale", &ChangeTimeScale::timeScale);
  ComponentType<DamShowController>(DamShowController::kTypeName).Field("mInitFlag", &DamShowController::mInitFlag);
  using PA = ParticleActive;
  ComponentType<PA>(PA::kTypeName)
      .Field("particleList", &PA::particleList)
      .Field("sceneObjectList", &PA::sceneObjectList)
      .Field("condObjList", &PA::condObjList)
      .Field("trailRendererList", &PA::trailRendererList);
  ComponentType<ParticleAlpha>(ParticleAlpha::kTypeName).Field("Materials", &ParticleAlpha::Materials);
  ComponentType<ParticleClip> clip(ParticleClip::kTypeName);
  using O = OutlineParmHelper;
  ComponentType<O>(O::kTypeName)
      .Field("EdgeColor", &O::EdgeColor)
      .Field("sampleDistance", &O::sampleDistance)
      .Field("depthSensitivity", &O::depthSensitivity)
      .Field("normalSensitivity", &O::normalSensitivity)
      .Field("outlineRangeEnd", &O::outlineRangeEnd)
      .Field("fastMode", &O::fastMode);
  // Registered along with the helper, because OutlineParmHelper adds Outline settings to a profile
  // and the stack needs a renderer for them.
  RegisterOutlineEffect();
}

namespace {
// Properties with a getter alone, such as sceneObject and Alpha, are read-only for scripts; alpha
// changes through SetAlpha.
void ExportSceneEffects() {
  using engine::lua::Class;
  Class<RectView>("RectView")
      .Constructor<std::string>()
      .Property("sceneObject", &RectView::sceneObject)
      .Property("active", &RectView::active, &RectView::set_active)
      .Property("material", &RectView::material, &RectView::set_material)
      .Method("DrawRect", &RectView::DrawRect)
      .Method("Destroy", &RectView::Destroy);
  Class<ParticleActive>("ParticleActive")
      .Base<engine::Behaviour>()
      .Method("Show", &ParticleActive::Show)
      .Method("Hide", &ParticleActive::Hide);
  Class<ParticleAlpha>("ParticleAlpha")
      .Base<engine::Behaviour>()
      .Method("SetAlpha", &ParticleAlpha::SetAlpha)
      .Property("Alpha", &ParticleAlpha::Alpha);
}
// Constructed during static initialisation, so the export needs no explicit call here. In a static
// library the linker may drop an object file nothing refers to, and both this object and the hook
// would go with it.
const engine::lua::Exports kEffectsExports(&ExportSceneEffects);

// Runs before the first scene, so that the types are known by the time its description names them.
const engine::StartupHook kSceneEffectsHook(engine::StartupPhase::BeforeFirstScene, "Scene effects", [] { RegisterSceneEffectTypes(); });
}  // namespace

}  // namespace KXW
