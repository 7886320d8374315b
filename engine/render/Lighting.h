#pragma once
// Lights and the scene's light settings as data: what game code sets, for
// tests to read back. Nothing is lit. Several writers may set the ambient and
// light colours (the night lighting and the quality tiers); the last write holds.
#include <memory>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/assets/Texture2D.h"
#include "engine/math/Color.h"
#include "engine/scene/Behaviour.h"

namespace engine {

enum class LightType { Spot = 0, Directional = 1, Point = 2, Area = 3 };
enum class LightShadows { None = 0, Hard = 1, Soft = 2 };

class Light : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.Light";
  LightType type = LightType::Point;
  Color color = Color::White();
  float intensity = 1.0f;
  LightShadows shadows = LightShadows::None;
  int cullingMask = -1;
  float range = 10.0f;
  std::shared_ptr<Component> Clone() const override { return CloneAs<Light>(); }
};

class RenderSettings {
 public:
  static Color AmbientLight();
  static void SetAmbientLight(const Color& c);
  static Color AmbientSkyColor();
  static void SetAmbientSkyColor(const Color& c);
  static Color AmbientEquatorColor();
  static void SetAmbientEquatorColor(const Color& c);
  static Color AmbientGroundColor();
  static void SetAmbientGroundColor(const Color& c);
  static void ResetForTests();
};

enum class LightmapsMode { NonDirectional = 0, CombinedDirectional = 1 };

struct LightmapData {
  std::shared_ptr<Texture2D> lightmapColor;
  std::shared_ptr<Texture2D> lightmapDir;
  std::shared_ptr<Texture2D> shadowMask;
};

class LightmapSettings {
 public:
  static const std::vector<LightmapData>& Lightmaps();
  // The list is replaced whole.
  static void SetLightmaps(std::vector<LightmapData> lightmaps);
  static LightmapsMode Mode();
  static void SetMode(LightmapsMode mode);
  static void ResetForTests();
};

class Projector : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.Projector";
  bool orthographic = false;
  float orthographicSize = 10.0f;
  float fieldOfView = 60.0f;
  float nearClipPlane = 0.1f;
  float farClipPlane = 100.0f;
  float aspectRatio = 1.0f;
  int ignoreLayers = 0;  // a layer mask
  std::shared_ptr<Material> material;
  // Whether objects on the layer (0..31) are left out.
  bool IgnoresLayer(int layer) const { return layer >= 0 && layer < 32 && (ignoreLayers & (1 << layer)) != 0; }
  std::shared_ptr<Component> Clone() const override { return CloneAs<Projector>(); }
};

// Registers Light and Projector and their described fields.
void RegisterLightingTypes();

}  // namespace engine
