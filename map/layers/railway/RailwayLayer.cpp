/*
 * Lays out rails radiating from one centre, cuts each into slots of one asset length, and shows
 * only the slots near the viewport. Load builds the layer data and its view, links them through
 * callbacks, then adds the objects while isLoading is set, so they start inactive. UpdateViewport
 * later intersects a circle around the viewport with each rail, turns the distances into slot
 * indices and switches objects on or off; the view answers with a model or a placeholder. Slots
 * hold raw pointers to objects owned by the layer data's object map. In editor mode the layer also
 * builds a collider per rail and a debug mesh.
 */
#include "map/layers/railway/RailwayLayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "boot/resources/ResourceMgr.h"
#include "core/log/D.h"
#include "engine/assets/Material.h"
#include "engine/math/Mathf.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/core/CrossfadeModel.h"
#include "map/core/Map.h"
#include "map/core/MapDataUtils.h"
#include "map/core/MapLayerType.h"
#include "map/core/ModelBase.h"
#include "map/core/ModelTemplate.h"
#include "map/core/VarnholtData.h"
#include "map/layers/obstacles/AssetOutline.h"

namespace KXW::Map {

namespace {
engine::Vector2 XZ(const engine::Vector3& v) { return {v.x, v.z}; }

// NaN, infinities, zero and negatives all fail, so a length that passes can be used as a divisor.
bool UsableLength(float v) { return std::isfinite(v) && v > 0; }

// Rails and their slots together; a layer past it is refused, as no map needs so many.
constexpr int64_t kMaxRailSlots = 1 << 20;

// Casting a double outside the int32 range is undefined, so the value is clamped first. NaN would
// pass through the clamp and needs its own exit; an infinite quotient ends at the limit of its
// sign.
int32_t FloorToInt32(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::floor(v), -2147483648.0, 2147483647.0));
}
}  // namespace

// Sizes every slot list up front; entries stay null until OnAddObjectData fills them.
// mRailwayObjects and mRailSegments get one entry per rail and share the rail index.
RailwayLayerData::RailwayLayerData(const MapLayerDataHeader& header, std::shared_ptr<MapLayerLODConfig> config,
                                   std::shared_ptr<ModelLODGroupManager> groupManager,
                                   std::shared_ptr<KeepScaleConfig> scaleConfig, const RailInfo& info)
    : QuadTreeObjectLayerData(header, std::move(config), std::move(groupManager), std::move(scaleConfig)),
      mRailWidth(info.railWidth),
      mRailCount(std::max(info.railCount, 0)),
      mRailTotalLength(info.railTotalLength),
      mRailAssetLength(info.railAssetLength),
      mRailwayCenter(info.railwayCenter),
      mRailAlignCenter(info.railAlignCenter) {
  mNextVisibleObjects.reserve(100);
  mNextInvisibleObjects.reserve(100);
  int32_t slots = 0;
  if (UsableLength(mRailAssetLength) && UsableLength(mRailTotalLength)) {
    // Rounding up gives a partly filled last asset its own slot: a rail of 95 with assets of 10
    // has 10 slots.
    const float quotient = std::ceil(mRailTotalLength / mRailAssetLength);
    // The comparison is made in float because a huge quotient would not fit the cast. One more
    // than the limit stands for "too many" and makes the check below refuse the layer as soon as
    // it has a single rail.
    slots = quotient <= static_cast<float>(kMaxRailSlots) ? static_cast<int32_t>(quotient) : kMaxRailSlots + 1;
  } else {
    D::Warning("Railway layer {0}: rail asset length {1} and total length {2} must be positive; it has no slots",
               {name(), mRailAssetLength, mRailTotalLength});
  }
  // Counting at least one slot per rail also refuses an enormous rail count when the lengths gave
  // no slots. The product is 64-bit, so it cannot overflow. 1024 rails of 1024 slots are exactly
  // at the limit and pass; 1025 rails do not.
  if (static_cast<int64_t>(mRailCount) * std::max(slots, 1) > kMaxRailSlots) {
    D::Error("Railway layer {0}: {1} rails of {2} / {3} slots are more than {4} slots; it has no rails",
             name(), mRailCount, mRailTotalLength, mRailAssetLength, static_cast<int32_t>(kMaxRailSlots));
    // With no rails both lists stay empty, the per-rail loops do nothing, and GetRailAngle is not
    // asked to divide by zero here.
    mRailCount = 0;
  }
  mRailwayObjects.reserve(mRailCount);
  mRailSegments.reserve(mRailCount);
  const engine::Vector2 start = XZ(mRailwayCenter);
  for (int32_t i = 0; i < mRailCount; ++i) {
    mRailwayObjects.emplace_back(slots, nullptr);
    // A rail runs along its local x axis, turned by its angle. The direction is normalized so that
    // the intersection code can read its parameters as distances from the centre.
    const engine::Vector2 end = XZ(mRailwayCenter + GetRailRotation(i) * engine::Vector3(1, 0, 0) * mRailTotalLength);
    mRailSegments.push_back({start, end, (end - start).Normalized()});
  }
}

// Spreads the rails evenly, starting at 180 degrees: three rails give 180, 300 and 420, without
// wrapping. The rail count must not be zero. GenerateRailColliders repeats this formula, so the
// two have to change together or colliders and rails drift apart.
float RailwayLayerData::GetRailAngle(int32_t railIndex) const {
  return 360.0f / static_cast<float>(mRailCount) * static_cast<float>(railIndex) + 180.0f;
}

engine::Quaternion RailwayLayerData::GetRailRotation(int32_t railIndex) const {
  return engine::Quaternion::Euler(0, GetRailAngle(railIndex), 0);
}

void RailwayLayerData::GetRotationAndPosition(int32_t railIndex, int32_t segmentIndex, float assetLength,
                                              engine::Vector3& position, engine::Quaternion& rotation) const {
  rotation = GetRailRotation(railIndex);
  // With assets of length 10, slot 3 lies at 30 from the centre, or at 35 when assets are placed
  // by their middle.
  const float along = static_cast<float>(segmentIndex) * assetLength + (mRailAlignCenter ? assetLength / 2 : 0);
  position = mRailwayCenter + rotation * engine::Vector3(along, 0, 0);
}

// Snaps a world position to a slot of the given rail. Only its distance from the centre counts;
// its direction does not choose the rail, so the caller must.
void RailwayLayerData::GetRotationAndPosition(int32_t railIndex, const engine::Vector3& worldPosition,
                                              float assetLength, engine::Vector3& position,
                                              engine::Quaternion& rotation) const {
  GetRotationAndPosition(railIndex, GetRailSegmentIndex(worldPosition, assetLength), assetLength, position, rotation);
}

// Measures in the XZ plane, ignoring height, and floors: a point 25 away with assets of 10 is in
// slot 2. The result is not limited to the slots a rail has, so callers must check it before
// indexing.
int32_t RailwayLayerData::GetRailSegmentIndex(const engine::Vector3& worldPosition, float assetLength) const {
  const float dx = worldPosition.x - mRailwayCenter.x;
  const float dz = worldPosition.z - mRailwayCenter.z;
  return FloorToInt32(std::sqrt(static_cast<double>(dx * dx + dz * dz)) / assetLength);
}

// An index outside the rails gives null. The pointer leads into the layer's own list, whose
// entries may be null where a slot is empty.
const std::vector<RailObjectData*>* RailwayLayerData::GetRailObjects(int32_t railIndex) const {
  if (railIndex < 0 || railIndex >= static_cast<int32_t>(mRailwayObjects.size())) return nullptr;
  return &mRailwayObjects[railIndex];
}

// Returns the address of the slot rather than its content, so that adding can write it and
// removing can compare and clear it. Tunnels, unknown rails and segment indices outside the list
// give null.
RailObjectData** RailwayLayerData::Slot(const RailObjectData& object) {
  if (object.type() != RailObjectType::Rail) return nullptr;
  const int32_t rail = object.railIndex();
  if (rail < 0 || rail >= static_cast<int32_t>(mRailwayObjects.size())) {
    // Once per layer: a map file with one such record tends to have many.
    if (!mWarnedRailIndex) {
      mWarnedRailIndex = true;
      D::Warning("Railway layer {0}: rail object {1} names rail {2} of {3}; it sits in no slot",
                 {name(), object.GetEntityID(), rail, mRailCount});
    }
    return nullptr;
  }
  std::vector<RailObjectData*>& slots = mRailwayObjects[rail];
  const int32_t k = object.segmentIndex();
  return k >= 0 && k < static_cast<int32_t>(slots.size()) ? &slots[k] : nullptr;
}

// While loading, objects are added inactive wherever they lie, and a later viewport pass picks
// those to show. If two objects name the same slot, the last one added holds it.
void RailwayLayerData::OnAddObjectData(IMapObjectData* objectData) {
  auto* object = static_cast<RailObjectData*>(objectData);
  const ::Map* map = ::Map::currentMap;
  const bool active = !isLoading && map && IsInViewRange(*object, map->viewport());
  if (object->type() == RailObjectType::Tunnel) {
    mTunnels.push_back(object);
  } else if (RailObjectData** slot = Slot(*object)) {
    *slot = object;
  }
  SetObjectActiveImpl(object, active);
  SetObjectScale(object);
}

void RailwayLayerData::OnRemoveObjectData(IMapObjectData* objectData) {
  auto* object = static_cast<RailObjectData*>(objectData);
  if (object->type() == RailObjectType::Tunnel) {
    // The slot is cleared only if it still points to this object; otherwise removing an object
    // whose slot was taken by a later one would drop the later one from the viewport pass.
    std::erase(mTunnels, object);
  } else if (RailObjectData** slot = Slot(*object); slot && *slot == object) {
    *slot = nullptr;
  }
}

void RailwayLayerData::RefreshObjectsInViewport() {
  if (const ::Map* map = ::Map::currentMap) UpdateViewport(map->viewport(), 0);
}

// Works by marking and sweeping: rails near the viewport mark their objects, then visible rail
// objects left unmarked are hidden and newly marked ones shown. The return value reports only what
// SetZoom answered, not objects shown or hidden.
bool RailwayLayerData::UpdateViewport(const engine::Rect& viewport, float zoom) {
  if (!mShowTunnels) {
    mShowTunnels = true;
    // Tunnels are switched on together once, and the sweep below skips them by type, so moving the
    // viewport does not hide them.
    for (size_t i = 0; i < mTunnels.size(); ++i) SetObjectActive(mTunnels[i], true, currentLOD());
  }
  bool changed = false;
  // Zoom is handled before the viewport comparison, so a zoom at an unmoved viewport still reaches
  // SetZoom.
  if (!engine::Mathf::Approximately(zoom, mLastZoom)) {
    mLastZoom = zoom;
    changed = SetZoom(zoom);
  }
  const engine::Rect& last = mLastViewport;
  if (viewport.x == last.x && viewport.y == last.y && viewport.width == last.width && viewport.height == last.height) {
    return changed;
  }
  const engine::Vector2 center(viewport.x + viewport.width / 2, viewport.y + viewport.height / 2);
  const float halfW = viewport.width / 2;
  const float halfH = viewport.height / 2;
  // Half the diagonal makes the circle cover the viewport's corners: 60 by 80 gives halves of 30
  // and 40 and a radius of 50. Slots a little outside the rectangle are therefore shown too.
  const float radius = std::sqrt(halfW * halfW + halfH * halfH);
  for (int32_t i = 0; i < static_cast<int32_t>(mRailSegments.size()); ++i) {
    float s = 0;
    float e = 0;
    if (GetCircleLineSegmentIntersection(center, radius, i, s, e)) CalculateObjectActiveStateInDistance(i, s, e);
    // Called whether or not the circle meets the rail, which keeps the slot at the centre shown
    // from any viewport.
    ShowFirstRailSegment(i);
  }
  // Objects to hide are only collected here, so the visible set is not changed while it is being
  // walked. Marks are reset in the same loop, since the next pass relies on starting from 0.
  for (const auto& [id, o] : visibleObjects()) {
    auto* object = static_cast<RailObjectData*>(o);
    if (object->visibilityValue != 1 && object->type() == RailObjectType::Rail) mNextInvisibleObjects.push_back(object);
    object->visibilityValue = 0;
  }
  // Hides first: a shown slot then never waits behind one that goes.
  for (RailObjectData* o : mNextInvisibleObjects) SetObjectActive(o, false, currentLOD());
  mNextInvisibleObjects.clear();
  for (RailObjectData* o : mNextVisibleObjects) SetObjectActive(o, true, currentLOD());
  mNextVisibleObjects.clear();
  mLastViewport = viewport;
  return changed;
}

// Solves |start + t * dir - c| = r for t. As dir has unit length, s and e come out as the
// distances from the rail's start where the circle is entered and left, clamped to the rail; both
// are 0 on a miss.
bool RailwayLayerData::GetCircleLineSegmentIntersection(const engine::Vector2& c, float r, int32_t railIndex, float& s,
                                                        float& e) const {
  s = e = 0;
  const LineSegment& segment = mRailSegments[railIndex];
  const engine::Vector2 p = segment.start;
  const engine::Vector2 d = segment.dir;
  const engine::Vector2 v = c - p;
  // The part of v at right angles to the rail, whose length is the distance from the circle's
  // centre to the rail's line. It allows a rejection before the square root.
  const engine::Vector2 q = v - d * engine::Vector2::Dot(v, d);
  const float reach = mRailWidth * 0.5f + r;
  if (q.SqrMagnitude() > reach * reach) return false;
  const engine::Vector2 f = p - c;
  const float a = engine::Vector2::Dot(d, d);
  const float b = 2 * engine::Vector2::Dot(f, d);
  const float cc = engine::Vector2::Dot(f, f) - r * r;
  const float disc = b * b - 4 * a * cc;
  if (disc < 0) return false;
  const float root = std::sqrt(disc);
  // For a rail of 100 along x from the origin and a circle of radius 50 at (50, 30), b is -100 and
  // cc is 900, so root is 80 and the circle covers 10 to 90.
  const float t1 = (-b - root) / (2 * a);
  const float t2 = (root - b) / (2 * a);
  const float len = mRailTotalLength;
  // The circle enters on the rail, leaves on it, or swallows it whole. The third case has both
  // crossings beyond the ends: centre (50, 0) with radius 80 gives -30 and 130, which clamp to 0
  // and 100.
  if ((t1 >= 0 && t1 <= len) || (t2 >= 0 && t2 <= len) || (t1 <= 0 && t2 >= len)) {
    s = std::clamp(t1, 0.0f, len);
    e = std::clamp(t2, 0.0f, len);
    return true;
  }
  return false;
}

// An object already visible gets the value that spares it from the sweep in UpdateViewport; one
// not yet visible is queued to be shown.
void RailwayLayerData::Mark(RailObjectData* object) {
  if (visibleObjects().count(object->GetEntityID())) {
    object->visibilityValue = 1;
  } else {
    mNextVisibleObjects.push_back(object);
  }
}

void RailwayLayerData::CalculateObjectActiveStateInDistance(int32_t railIndex, float s, float e) {
  std::vector<RailObjectData*>& slots = mRailwayObjects[railIndex];
  const int32_t n = static_cast<int32_t>(slots.size());
  // An empty list must leave here: the clamps below would get an upper bound of -1 under a lower
  // bound of 0, which is undefined.
  if (n == 0) return;
  // Floor at the start and ceiling at the end leave up to one slot of margin: 25 to 41 with assets
  // of 10 marks slots 2 to 5, although 41 lies in slot 4.
  const int32_t first = std::clamp(engine::Mathf::FloorToInt(s / mRailAssetLength), 0, n - 1);
  const int32_t last = std::clamp(engine::Mathf::CeilToInt(e / mRailAssetLength), 0, n - 1);
  for (int32_t k = first; k <= last; ++k) {
    if (slots[k]) Mark(slots[k]);
  }
}

void RailwayLayerData::ShowFirstRailSegment(int32_t railIndex) {
  std::vector<RailObjectData*>& slots = mRailwayObjects[railIndex];
  if (!slots.empty() && slots[0]) Mark(slots[0]);
}

// Scans the objects one by one; when several share the position, the first in the map's order is
// returned, and null when none does.
IMapObjectData* RailwayLayerData::FindObjectAtPosition(const engine::Vector3& position) {
  for (const auto& [id, o] : objects()) {
    if (o->GetPosition() == position) return o.get();
  }
  return nullptr;
}

}  // namespace KXW::Map

using KXW::Map::RailObjectData;
using KXW::Map::RailwayLayerData;

// ---- the views ----

std::shared_ptr<ModelBase> RailObjectView::Placeholder(const IMapObjectData& data) {
  // Gives the object a model at its own position, scale and rotation without loading the real
  // asset, and reports it ready at once.
  auto model = ModelPlaceholder::Require(data.GetPosition(), data.GetScale(), data.GetRotation());
  OnModelPlaceholderReady(model.get());
  return model;
}

// An active object gets its real model at once when that needs no waiting; otherwise it gets a
// placeholder, and a loading task if the asset still has to arrive. Inactive objects get a
// placeholder and no task.
std::shared_ptr<ModelBase> RailObjectView::CreateModelInternal(const IMapObjectData& data, int32_t lod) {
  Map* map = Map::currentMap;
  if (!map) return Placeholder(data);
  const int32_t id = data.GetEntityID();
  // A task still pending for this object was queued for an earlier request and could deliver a
  // model for an outdated level of detail.
  map->loadingTaskManager().CancelTask(id);
  auto* group = dynamic_cast<KXW::Map::ModelLODGroup*>(map->FindObject(data.GetModelLODGroupID()));
  const auto* rail = dynamic_cast<const RailObjectData*>(&data);
  const bool leader = rail && rail->isGroupLeader();
  lod = std::max(lod, 0);
  KXW::Map::ModelTemplate* t = map->GetEntityModelTemplate(id);
  // Placeholder mode counts as sync so that no loading task is queued further down; the extra test
  // in the next condition then keeps it from requiring the real model.
  const bool sync = mUseModelPlaceholder || !mLayerView->asyncLoading() ||
                    (t && map->HasCachedObject(t->GetLODAssetPath(lod)));
  if (sync && data.IsObjActive() && !mUseModelPlaceholder) {
    auto model = GroupLODModel::Require(data.GetModelTemplateID(), lod, group, leader, data.GetPosition(),
                                        data.GetScale(), data.GetRotation());
    OnModelReady(model.get());
    return model;
  }
  auto model = Placeholder(data);
  if (!sync && data.IsObjActive()) {
    map->loadingTaskManager().AddTask(GroupLODModelLoadingTask::Require(id, mOnLoadFinish, 0, lod, group, leader));
  }
  return model;
}

// The model is made at the layer's current level of detail, or at level 0 while the view has no
// layer data.
std::unique_ptr<MapObjectView> RailwayLayerView::CreateObjectView(IMapObjectData* data) {
  auto view = std::make_unique<RailObjectView>(*data, this);
  view->CreateModel(*data, layerData() ? layerData()->currentLOD() : 0);
  return view;
}

// ---- the debug mesh ----

void BigMeshViewer::Create(engine::SceneObject* parent, const std::string& name, std::vector<engine::Vector3> vertices,
                           const std::vector<int32_t>& indices, bool hide, engine::Color32 colour) {
  // Destroying the previous object first lets Create be called again to replace the mesh.
  OnDestroy();
  auto mesh = std::make_shared<engine::Mesh>(name);
  // 16-bit indices could address only 65536 vertices.
  mesh->SetIndexFormat(engine::IndexFormat::UInt32);
  mesh->SetVertices(std::move(vertices));
  // Rounds up, so one index over the limit opens a second submesh, and no indices still give one
  // empty submesh. The limit must be a multiple of three, or a triangle would be split between two
  // submeshes.
  const size_t chunks = std::max<size_t>(1, (indices.size() + kMaxIndicesPerSubMesh - 1) / kMaxIndicesPerSubMesh);
  mesh->SetSubMeshCount(static_cast<int>(chunks));
  for (size_t i = 0; i < chunks; ++i) {
    const size_t begin = i * kMaxIndicesPerSubMesh;
    const size_t end = std::min(indices.size(), begin + kMaxIndicesPerSubMesh);
    mesh->SetTriangles(std::vector<int32_t>(indices.begin() + static_cast<std::ptrdiff_t>(begin),
                                            indices.begin() + static_cast<std::ptrdiff_t>(end)),
                       static_cast<int>(i));
  }
  mMeshObject = engine::SceneObject::Create(name);
  engine::Transform* t = mMeshObject->GetTransform();
  t->SetPosition(engine::Vector3(0, 0.6f, 0));
  if (hide) mMeshObject->hideFlags = engine::HideFlags::HideInHierarchy;
  if (parent) t->SetParent(parent->GetTransform(), true);
  auto* renderer = mMeshObject->AddComponent<engine::MeshRenderer>();
  mMeshObject->AddComponent<engine::MeshFilter>()->SetSharedMesh(std::move(mesh));
  // The shader is named, not looked up: only a renderer with that shader draws it.
  mMaterial = std::make_shared<engine::Material>(name, kShaderName);
  mMaterial->SetColor(engine::Shader::PropertyToID("_Color"), engine::Color(colour));
  // The list has one entry per submesh, all sharing the same material, so a colour change reaches
  // the whole mesh.
  renderer->SetSharedMaterials(std::vector<std::shared_ptr<engine::Material>>(chunks, mMaterial));
}

// Can be called repeatedly: once the pointer is null it returns at once, and mesh(), active() and
// SetActive treat null as "no mesh".
void BigMeshViewer::OnDestroy() {
  if (!mMeshObject) return;
  mMaterial.reset();
  engine::Object::DestroyImmediate(mMeshObject);
  mMeshObject = nullptr;
}

engine::Mesh* BigMeshViewer::mesh() const {
  auto* filter = mMeshObject ? mMeshObject->GetComponent<engine::MeshFilter>() : nullptr;
  return filter ? filter->SharedMesh().get() : nullptr;
}

bool BigMeshViewer::active() const { return mMeshObject && mMeshObject->ActiveSelf(); }

void BigMeshViewer::SetActive(bool active) {
  if (mMeshObject) mMeshObject->SetActive(active);
}

// ---- the layer ----

void RailwayLayer::RegisterLayerMaker() {
  Map::SetLayerMaker(MapLayerType::kRailwayLayer, [] { return std::make_shared<RailwayLayer>(); });
}

namespace {
// The comma expression runs the registration while this file's static objects are initialized;
// true merely gives the constant a value.
[[maybe_unused]] const bool gRailwayLayerMaker = (RailwayLayer::RegisterLayerMaker(), true);

// Without a current map this answers false, so the layer behaves as it does at runtime.
bool InEditorMode() { return Map::currentMap && Map::currentMap->isEditorMode(); }
}  // namespace

// A record of another type leaves the layer untouched. The callbacks are set before the first
// object is added, so that state changes during loading reach the view too.
void RailwayLayer::Load(KXW::Map::config::MapLayerData* layerData) {
  auto* record = dynamic_cast<KXW::Map::config::RailwayLayerData*>(layerData);
  if (!record) return;
  const MapLayerDataHeader header(record->id(), record->name, 1, 1, record->width, record->height,
                                  GridType::Rectangle, record->offset);
  std::shared_ptr<KeepScaleConfig> scaleConfig;
  // In editor mode the configuration stays null and is passed on like that.
  if (!InEditorMode()) scaleConfig = ResourceMgr::LoadResource<KeepScaleConfig>(kKeepScaleAsset);
  RailInfo info;
  info.railWidth = record->railWidth;
  info.railwayCenter = record->center;
  info.railTotalLength = record->railTotalLength;
  info.railCount = record->count;
  info.railAssetLength = record->railAssetLength;
  auto groups = std::make_shared<KXW::Map::ModelLODGroupManager>(KXW::Map::Utils::CreateLODGroupManager(*record));
  auto data = std::make_shared<RailwayLayerData>(header, KXW::Map::ToRuntimeLODConfig(record->config),
                                                 std::move(groups), std::move(scaleConfig), info);
  auto view = std::make_unique<RailwayLayerView>(data.get(), true);
  view->SetActive(record->active);
  // The callbacks keep this raw pointer. Moving the unique_ptr into mLayerView does not move the
  // view itself, so the pointer holds as long as mLayerView keeps that view.
  RailwayLayerView* v = view.get();
  data->SetObjectActiveStateChangeCallback([v](IMapObjectData* o, int32_t lod) { v->OnObjectActiveStateChange(o, lod); });
  data->SetObjectScaleChangeCallback([v](IMapObjectData* o) { v->OnObjectScaleChange(o); });
  mRailLayerData = data.get();
  mLayerData = data;
  mLayerView = std::move(view);
  // Must be set before the loop: OnAddObjectData reads it and would otherwise activate objects in
  // view one by one as they are added.
  data->isLoading = true;
  for (const auto& o : record->objects) {
    auto* r = dynamic_cast<const KXW::Map::config::RailObjectData*>(o.get());
    if (!r) continue;
    int32_t segment = r->segmentIndex;
    // Older map files left the slot out: it follows from a point just inside the asset.
    if (segment == -1 && r->type == RailObjectType::Rail) {
      // One unit along the rail guards against rounding: an asset starting at 30 with length 10
      // might measure 29.99 and floor to slot 2, whereas 31 gives slot 3.
      segment = data->CalculateRailSegmentIndex(r->position + r->rotation * engine::Vector3(1, 0, 0));
    }
    data->AddObjectData(std::make_shared<RailObjectData>(r->id(), KXW::Map::ObjectFlag::None, r->position, r->rotation,
                                                         r->scale, r->modelTemplateID, r->type, r->isGroupLeader,
                                                         r->groupID, r->railIndex, segment));
  }
  data->isLoading = false;
  if (Map* map = Map::currentMap) map->AddMapLayer(this);
  // The data's count: a refused layer has none.
  if (data->railCount() > 0) {
    GenerateRailColliders(info.railWidth, info.railwayCenter, info.railTotalLength, data->railCount(),
                          info.railAssetLength);
  }
  SetDirty();
}

void RailwayLayer::OnDestroy() {
  ModelLayer::OnDestroy();
  // This is a raw alias of the data held by mLayerData and must not outlive it. Once it is null,
  // the object queries below answer with null or an empty list.
  mRailLayerData = nullptr;
  mMeshViewer.OnDestroy();
  Reset();
  SetDirty();
}

// Leaves the debug mesh alone: OnDestroy destroys that separately, and BigMeshViewer::Create
// replaces it by itself.
void RailwayLayer::Reset() {
  for (engine::SceneObject* o : mRailColliderObjects) engine::Object::DestroyImmediate(o);
  mRailColliderObjects.clear();
  mMeshBlocks.reset();
}

// Outside editor mode this returns before touching anything. In the editor it can be called again
// with new measures, since the old colliders are dropped first.
void RailwayLayer::GenerateRailColliders(float width, const engine::Vector3& center, float length, int32_t count,
                                         float assetLength) {
  if (!InEditorMode()) return;
  Reset();
  for (int32_t i = 0; i < count; ++i) {
    const float angle = 360.0f / static_cast<float>(count) * static_cast<float>(i) + 180.0f;
    mRailColliderObjects.push_back(CreateRailCollider(angle, center, length, width, assetLength));
  }
  if (auto blocks = KXW::Map::Utils::CreateNavMesh(
          LayerTypeMask::kRailwayLayer, GetTotalWidth(), GetTotalHeight(), 1, 1,
          AssetOutlineType::ObjectPlacementObstacle, false, false, 0, 0, std::numeric_limits<float>::max())) {
    mMeshBlocks = std::make_shared<std::vector<NavMeshBlock>>(std::move(*blocks));
    // Only the first block is drawn. With no blocks the viewer is not touched, so a mesh from an
    // earlier call stays.
    if (!mMeshBlocks->empty()) {
      const NavMeshBlock& first = mMeshBlocks->front();
      mMeshViewer.Create(sceneObject(), "railway navmesh", first.vertices, first.indices, true,
                         engine::Color32(255, 127, 39, 150));
    }
  }
  // Writes the measures back so that the layer data agrees with the colliders just built when the
  // caller passes other values than those loaded.
  if (mRailLayerData) {
    mRailLayerData->SetRailWidth(width);
    mRailLayerData->SetRailAssetLength(assetLength);
    mRailLayerData->SetRailTotalLength(length);
    mRailLayerData->SetRailCount(count);
  }
  SetDirty();
}

engine::SceneObject* RailwayLayer::CreateRailCollider(float angle, const engine::Vector3& center, float length,
                                                      float width, float assetLength) {
  (void)assetLength;
  const Map* map = Map::currentMap;
  // The outline is cut at half the map's width: a rail of 900 on a map 1000 wide gets 500. Without
  // a map the full length is used.
  const float reach = map ? std::min(length, map->mapWidth() * 0.5f) : length;
  std::string name = "Rail ";
  // The name takes the number of colliders made so far, which matches the rail index because Reset
  // empties the list before the loop.
  name += std::to_string(mRailColliderObjects.size());
  engine::SceneObject* o = engine::SceneObject::Create(std::move(name));
  o->hideFlags = engine::HideFlags::HideInHierarchy;
  engine::Transform* t = o->GetTransform();
  if (engine::SceneObject* root = sceneObject()) t->SetParent(root->GetTransform(), false);
  t->SetRotation(engine::Quaternion::Euler(0, angle, 0));
  t->SetPosition(center);
  auto* outline = o->AddComponent<AssetOutline>();
  // The rectangle is in local space, along x from the centre and half the width to either side in
  // z; the object's rotation and position put it on the rail.
  auto data = std::make_shared<OutlineData>(std::vector<engine::Vector3>{
      {0, 0, -width / 2}, {reach, 0, -width / 2}, {reach, 0, width / 2}, {0, 0, width / 2}});
  // Each outline type gets its own copy, so editing one does not alter the other.
  outline->SetOutlineData(data->Clone(), AssetOutlineType::ObjectPlacementObstacle);
  outline->SetOutlineData(std::move(data), AssetOutlineType::NavMeshObstacle);
  return o;
}

// Colliders without an outline are left out, so an index into this list need not be a rail index.
std::vector<AssetOutline*> RailwayLayer::GetColliderOutlines() const {
  std::vector<AssetOutline*> outlines;
  for (engine::SceneObject* o : mRailColliderObjects) {
    if (auto* outline = o->GetComponentInChildren<AssetOutline>(true)) outlines.push_back(outline);
  }
  return outlines;
}

// Gives one polygon per collider in the same order, in world space. A collider without outline
// data keeps an empty entry, so indices still match the rails.
std::vector<std::vector<engine::Vector3>> RailwayLayer::GetColliderPolygons() const {
  std::vector<std::vector<engine::Vector3>> polygons;
  for (engine::SceneObject* o : mRailColliderObjects) {
    std::vector<engine::Vector3>& points = polygons.emplace_back();
    auto* outline = o->GetComponent<AssetOutline>();
    const auto& data = outline ? outline->mOutlineData[static_cast<size_t>(AssetOutlineType::ObjectPlacementObstacle)]
                               : nullptr;
    if (!data) continue;
    for (const engine::Vector3& p : data->outline) points.push_back(o->GetTransform()->TransformPoint(p));
  }
  return polygons;
}

void RailwayLayer::UpdateObjectScale() {
  if (mRailLayerData) mRailLayerData->UpdateScale();
}

// The result follows the object map's order, not rail or slot order, and holds raw pointers that
// are valid only while the layer keeps the objects.
std::vector<RailObjectData*> RailwayLayer::GetObjectsOfType(RailObjectType type) const {
  std::vector<RailObjectData*> found;
  if (!mRailLayerData) return found;
  for (const auto& [id, o] : mRailLayerData->objects()) {
    auto* rail = static_cast<RailObjectData*>(o.get());
    if (rail->type() == type) found.push_back(rail);
  }
  return found;
}

// Ids are collected first because RemoveObject changes the collection being searched, and the
// object pointers may not survive it.
void RailwayLayer::RemoveObjectsOfType(RailObjectType type) {
  std::vector<int32_t> ids;
  for (RailObjectData* o : GetObjectsOfType(type)) ids.push_back(o->GetEntityID());
  for (int32_t id : ids) RemoveObject(id);
}

// Brings an angle down to at most 360: 725 becomes 5, while 360 itself and negative angles are
// returned unchanged.
float RailwayLayer::ClampAngle(float angle) {
  // Where subtracting 360 no longer changes a float the loop would never end; infinity has no answer.
  if (!std::isfinite(angle)) return angle;
  if (angle > 1e6f) {
    // fmod gives 0 for whole turns where the loop would stop at 360, so 0 is mapped to 360:
    // 3600000 gives 360 on this path too.
    angle = std::fmod(angle, 360.0f);
    return angle == 0 ? 360.0f : angle;
  }
  while (angle > 360) angle -= 360;
  return angle;
}

const std::vector<RailObjectData*>* RailwayLayer::GetRailObjects(int32_t railIndex) const {
  return mRailLayerData ? mRailLayerData->GetRailObjects(railIndex) : nullptr;
}
