/*
 * Keeps the ambient colours, the lightmap list and the lightmaps mode in one process-wide
 * SceneLight, which both settings classes reach through TheLighting(). A setter overwrites its
 * value and a getter hands back what was last written; nothing is computed from either. The rest
 * describes Light and Projector to the prefab system through a startup hook, so that scene
 * descriptions can create them and fill their fields.
 */
#include "engine/render/Lighting.h"

#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"

namespace engine {
namespace {

struct SceneLight {
  Color ambient{0.212f, 0.227f, 0.259f, 1.0f};
  Color sky{0.212f, 0.227f, 0.259f, 1.0f};
  Color equator{0.114f, 0.125f, 0.133f, 1.0f};
  Color ground{0.047f, 0.043f, 0.035f, 1.0f};
  std::vector<LightmapData> lightmaps;
  LightmapsMode mode = LightmapsMode::NonDirectional;
};

// The local static is built on the first call, so code that runs during static initialisation
// elsewhere still finds it ready.
SceneLight& TheLighting() {
  static SceneLight s;
  return s;
}

}  // namespace

Color RenderSettings::AmbientLight() { return TheLighting().ambient; }
void RenderSettings::SetAmbientLight(const Color& c) { TheLighting().ambient = c; }
Color RenderSettings::AmbientSkyColor() { return TheLighting().sky; }
void RenderSettings::SetAmbientSkyColor(const Color& c) { TheLighting().sky = c; }
Color RenderSettings::AmbientEquatorColor() { return TheLighting().equator; }
void RenderSettings::SetAmbientEquatorColor(const Color& c) { TheLighting().equator = c; }
Color RenderSettings::AmbientGroundColor() { return TheLighting().ground; }
void RenderSettings::SetAmbientGroundColor(const Color& c) { TheLighting().ground = c; }
// Assigns a fresh SceneLight, so the lightmaps and their mode return to their defaults together
// with the colours.
void RenderSettings::ResetForTests() { TheLighting() = SceneLight(); }

const std::vector<LightmapData>& LightmapSettings::Lightmaps() { return TheLighting().lightmaps; }
void LightmapSettings::SetLightmaps(std::vector<LightmapData> lightmaps) { TheLighting().lightmaps = std::move(lightmaps); }
LightmapsMode LightmapSettings::Mode() { return TheLighting().mode; }
void LightmapSettings::SetMode(LightmapsMode mode) { TheLighting().mode = mode; }
void LightmapSettings::ResetForTests() {
  TheLighting().lightmaps.clear();
  TheLighting().mode = LightmapsMode::NonDirectional;
}

void RegisterLightingTypes() {
  // Each string is the key a description uses under "fields" and the member pointer is where the
  // value lands: "type": 1 on a Light ends as LightType::Directional.
  prefab::ComponentType<Light>(Light::kTypeName)
      .Field("type", &Light::type)
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("shadows", &Light::shadows)
      .Field("cullingMask", &Light::cullingMask)
      .Field("range", &Light::range);
  prefab::ComponentType<Projector>(Projector::kTypeName)
      .Field("orthographic", &Projector::orthographic)
      .Field("orthographicSize", &Projector::orthographicSize)
      .Field("fieldOfView", &Projector::fieldOfView)
      .Field("nearClipPlane", &Projector::nearClipPlane)
      .Field("farClipPlane", &Projector::farClipPlane)
      .Field("aspectRatio", &Projector::aspectRatio)
      .Field("ignoreLayers", &Projector::ignoreLayers)
      .Field("material", &Projector::material);
}

namespace {
// Being a namespace-scope object, the hook needs no caller: its constructor takes the phase and
// the lambda that registers.
const StartupHook kLightingTypesHook(StartupPhase::BeforeFirstScene, "Lighting types", [] { RegisterLightingTypes(); });
}  // namespace

}  // namespace engine
