/*
 * Gives a layer a zoom-driven LOD without any objects. Load turns a configuration record into the
 * data and a dummy view, and UpdateViewport then hands each zoom to the data's LOD table. Unload
 * only asks the map to remove the layer by id, while OnDestroy does the teardown.
 */
#include "map/layers/objects/LODLayer.h"

#include "map/core/Map.h"
#include "map/core/MapLayerType.h"
#include "map/core/VarnholtData.h"
#include "map/layers/objects/MapObjectLayerData.h"

namespace KXW::Map {

bool LODLayerData::UpdateViewport(const engine::Rect& newViewport, float newZoom) {
  (void)newViewport;
  const ::Map* map = ::Map::currentMap;
  // With LOD switching off the zoom is not passed on at all; with no current map it still is.
  if (map && !map->enableLOD) return false;
  return SetZoom(newZoom);
}

}  // namespace KXW::Map

void LODLayer::RegisterLayerMaker() {
  Map::SetLayerMaker(MapLayerType::kLODLayer, [] { return std::make_shared<LODLayer>(); });
}

namespace {
// Static initialisation runs the registration; the comma expression only gives the bool its value.
[[maybe_unused]] const bool gLODLayerMaker = (LODLayer::RegisterLayerMaker(), true);
}  // namespace

void LODLayer::Load(KXW::Map::config::MapLayerData* layerData) {
  auto* record = dynamic_cast<KXW::Map::config::LODLayerData*>(layerData);
  if (!record) return;
  const MapLayerDataHeader header(record->id(), record->name, 1, 1, record->mapWidth, record->mapHeight,
                                  GridType::Rectangle, record->offset);
  mLayerData = std::make_shared<KXW::Map::LODLayerData>(header, KXW::Map::ToRuntimeLODConfig(record->config));
  mLayerView = std::make_unique<DummyLayerView>(mLayerData.get(), false);
  if (Map* map = Map::currentMap) map->AddMapLayer(this);
}

void LODLayer::OnDestroy() {
  if (mLayerData) {
    if (Map* map = Map::currentMap) map->DestroyObject(mLayerData.get());
    mLayerData.reset();
  }
  if (mLayerView) {
    mLayerView->OnDestroy();
    mLayerView.reset();
  }
}

void LODLayer::Unload() {
  if (Map* map = Map::currentMap) map->RemoveMapLayerByID(id());
}
