/*
 * Builds the border ring's runtime data and view from its config record, and picks the model a
 * piece shows at a given LOD: a crossfade, a placeholder or, in the editor, the plain model. Load
 * creates the data, then the view, connects them by callbacks and adds the pieces last. Zoom
 * changes reach the piece views through SetZoom, and the choice itself falls in
 * CreateModelInternal. The combine LOD drives both that choice and the camera heights of the fade,
 * and the views copy it at construction.
 */
#include "map/layers/border/CircleBorderLayer.h"

#include <algorithm>

#include "map/core/CrossfadeModel.h"
#include "map/core/Map.h"
#include "map/core/MapLayerLODConfig.h"
#include "map/core/MapLayerType.h"
#include "map/core/ModelBase.h"
#include "map/core/VarnholtData.h"

using KXW::Map::CircleBorderLayerData;

namespace {
constexpr float kCrossfadeBand = 400;

bool EditorMode() { return Map::currentMap && Map::currentMap->isEditorMode(); }

void CancelLoading(int32_t entityID) {
  if (Map* map = Map::currentMap) map->loadingTaskManager().CancelTask(entityID);
}
}  // namespace

CircleBorderLayerView::CircleBorderLayerView(CircleBorderLayerData* layerData, bool asyncLoading)
    : ModelLayerView(layerData, asyncLoading) {
  const Map* map = Map::currentMap;
  // Without a LOD table there is no combine level to place the band at.
  if (!map || map->isEditorMode() || !layerData->lodConfig()) return;
  // The heights are set once, so a later SetCombineBorderLOD does not move the band. With change
  // zooms 0, 1, 2, 3 and combine level 2, the band starts at the camera height for zoom 2 and ends
  // 400 above it; after the early return above, both heights stay 0.
  const float zoom = layerData->lodConfig()->GetLODChangeZoom(layerData->combineBorderLOD(), false);
  mCrossfadeLowerHeight = map->CalculateCameraHeightFromZoom(zoom);
  mCrossfadeUpperHeight = mCrossfadeLowerHeight + kCrossfadeBand;
}

void CircleBorderLayerView::SetZoom(float zoom, bool lodChanged) {
  for (const auto& [id, view] : allViews()) view->SetZoom(zoom, lodChanged);
}

std::unique_ptr<MapObjectView> CircleBorderLayerView::CreateObjectView(IMapObjectData* data) {
  auto view = std::make_unique<CircleBorderView>(*data, this);
  // The constructor must have run first, since it sets the level that the model choice compares
  // against.
  view->CreateModel(*data, layerData() ? layerData()->currentLOD() : 0);
  return view;
}

CircleBorderView::CircleBorderView(const IMapObjectData& data, CircleBorderLayerView* layerView)
    : ModelView(data, layerView) {
  if (auto* d = dynamic_cast<CircleBorderLayerData*>(layerView->layerData())) mSingleModelLOD = d->combineBorderLOD();
}

std::shared_ptr<ModelBase> CircleBorderView::Placeholder(const IMapObjectData& data) {
  auto model = ModelPlaceholder::Require(data.GetPosition(), data.GetScale(), data.GetRotation());
  OnModelPlaceholderReady(model.get());
  return model;
}

std::shared_ptr<ModelBase> CircleBorderView::CreateModelInternal(const IMapObjectData& data, int32_t lod) {
  if (EditorMode()) return ModelView::CreateModelInternal(data, lod);
  const auto* piece = dynamic_cast<const KXW::Map::CircleBorderData*>(&data);
  // With a combine level of 2, level 1 gives a crossfade to any piece, level 3 to flagged pieces
  // alone.
  if (lod < mSingleModelLOD || (piece && piece->isAlwaysVisibleAtHigherLODs())) return CreateCrossfadeModel(data, lod);
  // An unflagged piece at a combined level: the flagged ones draw the ring.
  CancelLoading(data.GetEntityID());
  return Placeholder(data);
}

std::shared_ptr<ModelBase> CircleBorderView::CreateCrossfadeModel(const IMapObjectData& data, int32_t lod) {
  CancelLoading(data.GetEntityID());
  if (!data.IsObjActive()) return Placeholder(data);
  const int32_t newLOD = std::max(lod, 0);
  const int32_t last = mLayerView && mLayerView->layerData() ? mLayerView->layerData()->lastLOD() : 0;
  // With a combine level of 2, going from 1 to 2 keeps from at 1 and fades (1, 2). Going from 0 to
  // 1 stays below it, so from becomes 1 and the result is steady at (1, 1). Going from 3 to 2, the
  // min below turns 3 into 2, again steady.
  const int32_t from = last < mSingleModelLOD && newLOD < mSingleModelLOD ? newLOD : last;
  const int32_t current = std::min(newLOD, from);
  // Equal levels keep the old one, so a flagged piece that falls among the combined levels shows its own asset
  // steadily instead of a fade that holds no asset.
  const bool keepOldLOD = newLOD < mSingleModelLOD || current == newLOD;
  CircleBorderLayerView* view = BorderView();
  auto model = CrossfadeModel::Require(data.GetModelTemplateID(), current, newLOD,
                                                 view->crossFadeLowerHeight(), view->crossFadeUpperHeight(),
                                                 keepOldLOD, data.GetPosition(), data.GetScale(), data.GetRotation());
  OnModelReady(model.get());
  return model;
}

void CircleBorderLayer::RegisterLayerMaker() {
  Map::SetLayerMaker(MapLayerType::kCircleBorderLayer, [] { return std::make_shared<CircleBorderLayer>(); });
}

namespace {
[[maybe_unused]] const bool gCircleBorderLayerMaker = (CircleBorderLayer::RegisterLayerMaker(), true);
}  // namespace

void CircleBorderLayer::Load(KXW::Map::config::MapLayerData* layerData) {
  auto* record = dynamic_cast<KXW::Map::config::CircleBorderLayerData*>(layerData);
  if (!record) return;
  const MapLayerDataHeader header(record->id(), record->name, 1, 1, record->width, record->height,
                                  GridType::Rectangle, record->offset);
  auto data = std::make_shared<CircleBorderLayerData>(header, KXW::Map::ToRuntimeLODConfig(record->config),
                                                      record->combineBorderLOD);
  auto view = std::make_unique<CircleBorderLayerView>(data.get(), true);
  view->SetActive(record->active);
  // The callbacks hold a bare pointer, so the view must live as long as the data can still raise
  // them.
  CircleBorderLayerView* v = view.get();
  data->SetObjectActiveStateChangeCallback([v](IMapObjectData* o, int32_t lod) { v->OnObjectActiveStateChange(o, lod); });
  data->SetObjectScaleChangeCallback([v](IMapObjectData* o) { v->OnObjectScaleChange(o); });
  mLayerData = data;
  mLayerView = std::move(view);
  data->isLoading = true;
  for (const auto& o : record->objects) {
    auto* piece = dynamic_cast<const KXW::Map::config::CircleBorderData*>(o.get());
    // A null or foreign entry fails the cast and is skipped, as is an id the data refuses.
    if (!piece || data->RefusesFileObjectID(piece->id())) continue;
    data->AddObjectData(std::make_shared<KXW::Map::CircleBorderData>(
        piece->id(), KXW::Map::ObjectFlag::None, piece->position, piece->rotation, piece->scale,
        piece->modelTemplateID, piece->isAlwaysVisibleAtHigherLODs));
  }
  data->isLoading = false;
  // Added once filled, so the map receives a layer with its data, view and pieces in place.
  if (Map* map = Map::currentMap) map->AddMapLayer(this);
  mLayerView->SetAsyncLoading(false);
}

std::optional<std::string> CircleBorderLayer::GetBorderAssetPath() const {
  if (!mLayerData || mLayerData->objects().empty()) return std::nullopt;
  return mLayerData->objects().begin()->second->GetAssetPath(0);
}
