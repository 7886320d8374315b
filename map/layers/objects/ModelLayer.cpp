/*
 * Shows the placed models near the camera and hides the rest, using a quad tree over their bounds.
 * UpdateViewport settles the LOD, then compares the old and new outer viewport and switches the
 * objects whose state differs; callbacks pass each switch to the view, which creates or hides
 * models. The tree stores objects by bounds, so a change of scale or placement has to be followed
 * by a new insertion. Load wires data and view together and fills in the records, and the first
 * viewport update then brings up the models.
 */
#include "map/layers/objects/ModelLayer.h"

#include "core/log/D.h"
#include "engine/math/Mathf.h"
#include "map/core/Map.h"
#include "map/core/MapLayerType.h"
#include "map/core/VarnholtData.h"
#include "map/layers/objects/ModelView.h"

namespace KXW::Map {

namespace {
// Far outside every map, so the first update shows everything in view and hides nothing.
const engine::Rect kStartView(-10000, -10000, 1000, 1000);
constexpr int32_t kTreeDepth = 4;

// Read once, when the layer data is built: 200 in the editor and 20 otherwise. A later change of
// mode does not reach an existing layer.
float Margin() { return ::Map::currentMap && ::Map::currentMap->isEditorMode() ? 200.0f : 20.0f; }
}  // namespace

// The tree spans the layer from the origin to its full width and height, which the base class must
// know before mTree is built. Without a scale configuration there is no updater, and the scaling
// methods do nothing.
QuadTreeObjectLayerData::QuadTreeObjectLayerData(const MapLayerDataHeader& header,
                                                 std::shared_ptr<MapLayerLODConfig> config,
                                                 std::shared_ptr<ModelLODGroupManager> groupManager,
                                                 std::shared_ptr<KeepScaleConfig> scaleConfig)
    : MapObjectLayerData(header, std::move(config), std::move(groupManager)),
      mTree(0, 0, GetLayerWidthInMeter(0), GetLayerHeightInMeter(0), kTreeDepth),
      mViewport(kStartView, engine::Vector2(Margin(), Margin()), engine::Vector2(0, 0), engine::Vector2(10000, 10000)) {
  if (scaleConfig) mScaleUpdater = std::make_unique<KeepScaleUpdater>(std::vector{scaleConfig});
}

void QuadTreeObjectLayerData::OnDestroy() {
  MapObjectLayerData::OnDestroy();
  mViewport.OnDestroy();
}

// The cast is unchecked, so this layer may hold only ModelData records. While loading, each object
// starts inactive and waits for the first viewport update. Later additions are tested against the
// map's viewport at once.
void QuadTreeObjectLayerData::OnAddObjectData(IMapObjectData* objectData) {
  auto* data = static_cast<ModelData*>(objectData);
  mTree.AddObject(data);
  const ::Map* map = ::Map::currentMap;
  const bool inView = !isLoading && map && IsInViewRange(*data, map->viewport());
  // This variant calls no callback: the view for a run-time object is made by the layer's
  // AddObject after the record is in.
  SetObjectActiveImpl(data, inView);
  // The object must be in the tree already, because scaling may take it out and insert it again
  // under its new bounds.
  SetObjectScale(data);
}

void QuadTreeObjectLayerData::OnRemoveObjectData(IMapObjectData* objectData) {
  mTree.RemoveObject(static_cast<ModelData*>(objectData));
}

bool QuadTreeObjectLayerData::IsInViewRange(const IMapObjectData& data, const engine::Rect& viewport) {
  const engine::Rect b = data.GetBounds();
  // Out of view means entirely past one side; touching edges count as in view. With a viewport
  // from x 10 to 50, bounds ending at 10 are kept and bounds ending at 9 are not.
  return !(b.XMax() < viewport.XMin() || b.YMax() < viewport.YMin() || b.XMin() > viewport.XMax() ||
           b.YMin() > viewport.YMax());
}

// The result reports an LOD change only; objects shown or hidden reach the view through the
// callback and do not affect it.
bool QuadTreeObjectLayerData::UpdateViewport(const engine::Rect& newViewport, float newZoom) {
  bool lodChanged = false;
  // The LOD is settled before the objects, so those activated below are shown at the new one.
  if (!engine::Mathf::Approximately(newZoom, mLastZoom)) {
    mLastZoom = newZoom;
    lodChanged = SetZoom(newZoom);
  }
  bool passOutline = false;
  const bool changed = mViewport.Update(newViewport, passOutline);
  // The first update has to run even if the viewport reports no change, or the objects just loaded
  // would stay hidden.
  if (!changed && !mFirstUpdate) return lodChanged;
  engine::Rect old = mViewport.lastOuterViewport();
  if (mFirstUpdate) {
    // Zero width makes UpdateObjectActiveState skip the old rectangle, so nothing is hidden on the
    // first pass.
    old = engine::Rect(0, 0, 0, 0);
    mFirstUpdate = false;
  }
  UpdateObjectActiveState(old, mViewport.outerViewport());
  return lodChanged;
}

// Marks hits in the old rectangle with 1 and hits in the new one with 2, then acts on the mark.
// With an old range of x 0 to 100 and a new one of 50 to 150, a small object at 20 ends with 1 and
// is hidden, while those at 70 and 120 end with 2 and are shown. The one at 70 was active already,
// so its activation changes nothing.
void QuadTreeObjectLayerData::UpdateObjectActiveState(const engine::Rect& oldViewport,
                                                      const engine::Rect& newViewport) {
  mIntersectedObjectsInTwoStep.clear();
  if (oldViewport.width != 0) mTree.GetIntersection(oldViewport, mMiddleCheck, mIntersectedObjectsInTwoStep, 1);
  mTree.GetIntersection(newViewport, mMiddleCheck, mIntersectedObjectsInTwoStep, 2);
  const int32_t lod = currentLOD();
  // Indexed: a callback may not add to the list, yet the list is the layer's scratch.
  for (size_t i = 0; i < mIntersectedObjectsInTwoStep.size(); ++i) {
    ModelData* o = mIntersectedObjectsInTwoStep[i];
    if (o->visibilityValue == 2) {
      SetObjectActive(o, true, lod);
      // Applied to objects that were active before as well, so everything in view has the current
      // factor. This may move the object within the tree, but the loop walks the collected list,
      // not the tree.
      SetObjectScale(o);
    } else if (o->visibilityValue == 1) {
      SetObjectActive(o, false, lod);
    }
    // The mark must be 0 between passes. The reset also makes a second entry for the same object
    // harmless, since 0 matches neither branch.
    o->visibilityValue = 0;
  }
}

void QuadTreeObjectLayerData::RefreshObjectsInViewport() {
  if (const ::Map* map = ::Map::currentMap) UpdateViewport(map->viewport(), 1);
}

// Searches a square of side 0.2 around the point on the x and z axes; height is ignored. For x 5
// and z 8 it covers 4.9 to 5.1 and 7.9 to 8.1. If several objects match, the first one the tree
// collected is returned.
IMapObjectData* QuadTreeObjectLayerData::FindObjectAtPosition(const engine::Vector3& pos) {
  mIntersectedObjectsInTwoStep.clear();
  mTree.GetIntersection(engine::Rect(pos.x - 0.1f, pos.z - 0.1f, 0.2f, 0.2f), mMiddleCheck,
                        mIntersectedObjectsInTwoStep, 1);
  // This search uses the culling marks too, so they are cleared before the next viewport pass
  // reads them.
  for (ModelData* o : mIntersectedObjectsInTwoStep) o->visibilityValue = 0;
  return mIntersectedObjectsInTwoStep.empty() ? nullptr : mIntersectedObjectsInTwoStep.front();
}

void QuadTreeObjectLayerData::SetObjectsActiveStateInRange(float x, float z, float width, float height,
                                                           const CheckQuadTreeObjectVisibility& check, bool active) {
  if (width <= 0 || height <= 0) return;
  mIntersectedObjectsInTwoStep.clear();
  mTree.GetIntersection(engine::Rect(x, z, width, height), check, mIntersectedObjectsInTwoStep, 1);
  for (ModelData* o : mIntersectedObjectsInTwoStep) {
    // Objects that ignore the viewport keep their state, but their mark is still cleared below.
    if (!o->IgnoreViewport()) SetObjectActive(o, active, currentLOD());
    o->visibilityValue = 0;
  }
}

void QuadTreeObjectLayerData::SetObjectScale(IMapObjectData* data) {
  if (!mScaleUpdater) return;
  float factor = mScaleUpdater->currentScaleFactor();
  // A factor of 0 means none is known yet, so it is computed now. If it is still 0, the object
  // keeps its scale.
  if (factor == 0) factor = mScaleUpdater->UpdateObjectScaleAtHeight();
  if (factor != 0) SetScale(data, factor);
}

void QuadTreeObjectLayerData::UpdateScale() {
  if (!mScaleUpdater) return;
  const float factor = mScaleUpdater->UpdateObjectScaleAtHeight();
  if (factor == 0) return;
  // Only visible objects are rescaled; a hidden one gets the factor when a viewport pass activates
  // it.
  for (const auto& [id, o] : visibleObjects()) SetScale(o, factor);
}

void QuadTreeObjectLayerData::SetScale(IMapObjectData* data, float scale) {
  data->SetScale(engine::Vector3(1, 1, scale));
  // The bounds follow the scale; the tree keeps them beside the object.
  auto* model = static_cast<ModelData*>(data);
  // Only an object already indexed is inserted again, so scaling never adds one to the tree.
  if (mTree.FindNode(model->GetEntityID())) {
    mTree.RemoveObject(model);
    mTree.AddObject(model);
  }
  if (mOnObjectScaleChangeCallback) mOnObjectScaleChangeCallback(data);
}

// Brings an object whose bounds have changed up to date: first its active state against the map's
// viewport, then its place in the tree. With no current map the object becomes inactive.
void QuadTreeObjectLayerData::UpdateQuadTreeIndex(IMapObjectData* data) {
  const ::Map* map = ::Map::currentMap;
  SetObjectActive(data, map && IsInViewRange(*data, map->viewport()), currentLOD());
  auto* model = static_cast<ModelData*>(data);
  mTree.RemoveObject(model);
  mTree.AddObject(model);
}

}  // namespace KXW::Map

using KXW::Map::QuadTreeObjectLayerData;

// ---- the view ----

std::unique_ptr<MapObjectView> ModelLayerView::CreateObjectView(IMapObjectData* data) {
  auto view = std::make_unique<ModelView>(*data, this);
  // The model is made at the LOD the layer has now, so a view created late matches the others.
  view->CreateModel(*data, mLayerData ? mLayerData->currentLOD() : 0);
  return view;
}

void ModelLayerView::SwitchModel(IMapObjectData* data, bool toTexture) {
  (void)toTexture;
  // An object never shown has no view to refresh.
  if (MapObjectView* view = data ? GetObjectView(data->GetEntityID()) : nullptr) {
    view->Refresh(*data, mLayerData ? mLayerData->currentLOD() : 0);
  }
}

// ---- the layer ----

void ModelLayer::RegisterLayerMaker() {
  Map::SetLayerMaker(MapLayerType::kModelLayer, [] { return std::make_shared<ModelLayer>(); });
}

namespace {
[[maybe_unused]] const bool gModelLayerMaker = (ModelLayer::RegisterLayerMaker(), true);
}  // namespace

// A record of another type leaves the layer empty. Otherwise the callbacks are set before the
// objects are added, and the map gets the layer last, when it is complete.
void ModelLayer::Load(KXW::Map::config::MapLayerData* layerData) {
  auto* record = dynamic_cast<KXW::Map::config::MapObjectLayerData*>(layerData);
  if (!record) return;
  const MapLayerDataHeader header(record->id(), record->name, 1, 1, record->width, record->height,
                                  GridType::Rectangle, record->offset);
  // The layer is a single tile as large as the record's width and height. No LOD group manager is
  // passed, so the data creates one when the first group is added.
  mLayerData = std::make_shared<QuadTreeObjectLayerData>(header, KXW::Map::ToRuntimeLODConfig(record->config), nullptr,
                                                         GetScaleConfig());
  mLayerView = std::make_unique<ModelLayerView>(mLayerData.get(), true);
  mLayerView->SetActive(record->active);
  // The callbacks hold a plain pointer to the view, so the data must not activate or scale objects
  // once the view is gone.
  ModelLayerView* view = mLayerView.get();
  mLayerData->SetObjectActiveStateChangeCallback(
      [view](IMapObjectData* o, int32_t lod) { view->OnObjectActiveStateChange(o, lod); });
  mLayerData->SetObjectScaleChangeCallback([view](IMapObjectData* o) { view->OnObjectScaleChange(o); });
  // While this is set, added objects stay inactive whatever the viewport, so loading creates no
  // views.
  mLayerData->isLoading = true;
  for (const auto& o : record->objects) {
    auto* m = dynamic_cast<const KXW::Map::config::ModelData*>(o.get());
    // The id is tested before the record is made, because constructing a second one is already too
    // late for the registry.
    if (!m || mLayerData->RefusesFileObjectID(m->id())) continue;
    mLayerData->AddObjectData(std::make_shared<KXW::Map::ModelData>(m->id(), KXW::Map::ObjectFlag::None, m->position,
                                                                    m->rotation, m->scale, m->modelTemplateID));
  }
  mLayerData->isLoading = false;
  if (Map* map = Map::currentMap) map->AddMapLayer(this);
}

// The view goes first because it keeps a plain pointer to the data. The map's registry is told
// before the data is released.
void ModelLayer::OnDestroy() {
  if (mLayerView) mLayerView->OnDestroy();
  mLayerView.reset();
  if (mLayerData) {
    if (Map* map = Map::currentMap) map->DestroyObject(mLayerData.get());
  }
  mLayerData.reset();
}

// Removal goes through the map by id; nothing is torn down here directly.
void ModelLayer::Unload() {
  if (Map* map = Map::currentMap) map->RemoveMapLayerByID(id());
}

// Before Load and after OnDestroy there is neither data nor view, so this and the getters below
// fall back to neutral values such as 0, null or an empty name.
int32_t ModelLayer::id() const { return mLayerData ? mLayerData->id() : 0; }
bool ModelLayer::active() const { return mLayerView && mLayerView->active(); }
engine::SceneObject* ModelLayer::sceneObject() const { return mLayerView ? mLayerView->root() : nullptr; }
std::string ModelLayer::name() const { return mLayerData ? mLayerData->name() : std::string(); }
engine::Vector3 ModelLayer::layerOffset() const {
  return mLayerData ? mLayerData->layerOffset() : engine::Vector3(0, 0, 0);
}
float ModelLayer::GetTotalWidth() const { return mLayerData ? mLayerData->GetLayerWidthInMeter(0) : 0; }
float ModelLayer::GetTotalHeight() const { return mLayerData ? mLayerData->GetLayerHeightInMeter(0) : 0; }

void ModelLayer::RefreshObjectsInViewport() {
  if (mLayerData) mLayerData->RefreshObjectsInViewport();
}

bool ModelLayer::UpdateViewport(const engine::Rect& newViewport, float newCameraZoom) {
  if (!mLayerData || !mLayerData->UpdateViewport(newViewport, newCameraZoom)) return false;
  // The view needs the zoom only when the LOD changed; shown and hidden objects have already
  // reached it through the callbacks.
  if (mLayerView) mLayerView->SetZoom(newCameraZoom, true);
  return true;
}

bool ModelLayer::AddObject(const std::shared_ptr<IMapObjectData>& objectData) {
  // The duplicate test comes first, so a refused object does not cause a template to be requested.
  if (!objectData || !mLayerData || mLayerData->Contains(objectData->GetEntityID())) return false;
  const int32_t id = objectData->GetEntityID();
  if (Map* map = Map::currentMap) map->GetOrCreateModelTemplate(id, objectData->GetAssetPath(0), false, false, false);
  if (!mLayerData->AddObjectData(objectData)) return false;
  // Adding the record called no state callback, so the view is requested here. It exists whenever
  // the data does, as Load makes both.
  mLayerView->AddObjectView(objectData.get());
  return true;
}

// Returns the object's id, taking the map's next custom id when 0 is passed. The id comes back
// even when nothing was added, for example for a held id or an asset without a template, so it
// does not prove success.
int32_t ModelLayer::AddObject(const std::string& assetPath, const engine::Vector3& position,
                              const engine::Quaternion& rotation, const engine::Vector3& scale, int32_t objectID) {
  Map* map = Map::currentMap;
  if (!map || !mLayerData) return objectID;
  if (objectID == 0) objectID = map->nextCustomObjectID();
  KXW::Map::ModelTemplate* t = map->GetOrCreateModelTemplate(objectID, assetPath, false, false, false);
  if (!t) {
    D::Error("ModelLayer.AddObject: the asset {0} gives no model template", assetPath);
    return objectID;
  }
  if (mLayerData->Contains(objectID)) return objectID;
  auto data =
      std::make_shared<KXW::Map::ModelData>(objectID, KXW::Map::ObjectFlag::None, position, rotation, scale, t->id());
  if (mLayerData->AddObjectData(data)) mLayerView->AddObjectView(data.get());
  return objectID;
}

bool ModelLayer::RemoveObject(int32_t objectDataID) {
  if (!mLayerData || !mLayerData->RemoveObjectData(objectDataID)) return false;
  // The view is found by id, so it can be removed after the record has gone.
  mLayerView->RemoveObjectView(objectDataID);
  return true;
}

void ModelLayer::RemoveAllObjects() {
  if (!mLayerData) return;
  std::vector<IMapObjectData*> all;
  mLayerData->GetAllObjects(all);
  std::vector<int32_t> ids;
  // The ids are copied before the first removal, because each removal may free a record that the
  // list points to.
  for (IMapObjectData* o : all) ids.push_back(o->GetEntityID());
  for (int32_t id : ids) RemoveObject(id);
}

void ModelLayer::GetAllObjects(std::vector<IMapObjectData*>& objects) const {
  if (mLayerData) mLayerData->GetAllObjects(objects);
}

// Shows the object until something else changes its state; a later viewport pass that finds it
// only in the old rectangle hides it again.
void ModelLayer::ShowObject(int32_t objectDataID) {
  if (IMapObjectData* o = mLayerData ? mLayerData->GetObjectData(objectDataID) : nullptr) {
    mLayerData->SetObjectActive(o, true, mLayerData->currentLOD());
  }
}

void ModelLayer::HideObject(int32_t objectDataID) {
  if (IMapObjectData* o = mLayerData ? mLayerData->GetObjectData(objectDataID) : nullptr) {
    // Likewise not permanent: a viewport pass that finds the object in the new rectangle activates
    // it again.
    mLayerData->SetObjectActive(o, false, mLayerData->currentLOD());
  }
}

engine::SceneObject* ModelLayer::GetObjectSceneObject(int32_t dataID) const {
  MapObjectView* v = mLayerView ? mLayerView->GetObjectView(dataID) : nullptr;
  // Null both for an object never shown and for a view that has no model.
  return v && v->model() ? v->model()->sceneObject() : nullptr;
}

IMapObjectData* ModelLayer::FindObjectAtPosition(const engine::Vector3& pos) const {
  return mLayerData ? mLayerData->FindObjectAtPosition(pos) : nullptr;
}
