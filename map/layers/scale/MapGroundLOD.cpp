/*
 * Keeps a ground material's tiling in step with the map's zoom. Enabling subscribes to the current
 * map's zoom event and looks up a renderer; each event then turns the zoom into a camera height,
 * the height into a curve value, and writes that value to the shared material. Disabling ends the
 * subscription on the map that was joined.
 */
#include "map/layers/scale/MapGroundLOD.h"

#include <mutex>

#include "engine/prefab/ComponentType.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/scene/SceneObject.h"
#include "map/core/Map.h"
#include "map/layers/terrain/RenderTextureBlendTerrainLayerData.h"

void TextureTilingConfig::RegisterAssetType() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterCurveType<TextureTilingConfig>(); });
}

void MapGroundLOD::UpdateLOD(float zoom) {
  Map* map = Map::currentMap;
  if (!map) return;
  const float height = map->CalculateCameraHeightFromZoom(zoom);
  if (!textureTiling) return;
  const float value = textureTiling->GetValue(height);
  engine::Renderer* r = mRenderer.Get();
  if (r && r->SharedMaterial()) r->SharedMaterial()->SetFloat(kTilingProperty, value);
}

void MapGroundLOD::OnEnable() {
  if (Map* map = Map::currentMap) {
    mMap = map;
    // The map is held by plain pointer, so this token is what lets OnDisable tell whether it may
    // still be dereferenced.
    mMapLifetime = map->Lifetime();
    mToken = map->ZoomChangeEvent.Add([this](float zoom) { UpdateLOD(zoom); });
  }
  // A renderer found earlier is kept across disabling and enabling; the search runs again only
  // when the reference is empty.
  if (!mRenderer) mRenderer = GetSceneObject()->GetComponentInChildren<engine::Renderer>();
}

void MapGroundLOD::OnDisable() {
  // From the map it joined, current or not; a destroyed map took its event with it.
  if (mMap && !mMapLifetime.expired()) mMap->ZoomChangeEvent.Remove(mToken);
  mMap = nullptr;
  mMapLifetime.reset();
  mToken = 0;
}

std::shared_ptr<engine::Component> MapGroundLOD::Clone() const {
  auto c = std::static_pointer_cast<MapGroundLOD>(CloneAs<MapGroundLOD>());
  // The copy subscribes and finds its own renderer when it is enabled.
  c->mRenderer = nullptr;
  // Were these fields to carry over, disabling the copy would remove the original's subscription
  // from the map.
  c->mMap = nullptr;
  c->mMapLifetime.reset();
  c->mToken = 0;
  return c;
}

void RegisterMapGroundComponents() {
  using engine::prefab::ComponentType;
  TextureTilingConfig::RegisterAssetType();
  ComponentType<MapGroundLOD>(MapGroundLOD::kTypeName).Field("textureTiling", &MapGroundLOD::textureTiling);
  ComponentType<RenderTextureBlendTerrainLayerDataDebug>(RenderTextureBlendTerrainLayerDataDebug::kTypeName)
      .Field("showGizmo", &RenderTextureBlendTerrainLayerDataDebug::showGizmo);
}

namespace {
const engine::StartupHook kMapGroundComponentsHook(engine::StartupPhase::BeforeFirstScene, "MapGroundComponents",
                                                   [] { RegisterMapGroundComponents(); });
}  // namespace
