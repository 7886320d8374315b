/*
 * Keeps one group of buildings in step with the map camera. A building joins through AddCity, and
 * the main one also supplies the collapse and open heights that all groups share. The controller
 * passes one ground rectangle to the city and resource registries; UpdateCity then tracks entering
 * and leaving, and rescales and re-tests the buildings when the group is dirty or the zoom has
 * changed. InitBase must run first, as UpdateCity does nothing until mInit is set, and UninitBase
 * undoes it.
 */
#include "map/camera/lod/BuildingLODManager.h"

#include <algorithm>
#include <typeinfo>

#include "engine/math/Color.h"
#include "engine/math/Mathf.h"
#include "engine/runtime/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/camera/facade/MapMgr.h"
#include "map/camera/lod/CityLODManager.h"
#include "map/camera/lod/CityWall.h"
#include "map/core/Map.h"
#include "map/core/Utils.h"
#include "map/core/VarnholtData.h"

namespace {

using KXW::Map::MapMgr;

float ViewportWidth(float fov) {
  return KXW::Map::Utils::CalculateViewportWidth(fov, Map::currentMap ? Map::currentMap->camera() : nullptr);
}

engine::Vector3 LocalIn(engine::SceneObject* reference, const engine::Vector3& world) {
  return reference ? reference->GetTransform()->InverseTransformPoint(world) : world;
}

}  // namespace

void BuildingLODManager::InitBase(engine::SceneObject* ground, engine::SceneObject* moveRelativeObject,
                                  float groundRisingHeight, bool isPlayerCity,
                                  std::function<void(bool)> downScaleEventHandle) {
  SetMainBuildingData(ground, moveRelativeObject, groundRisingHeight);
  SetAsPlayerCity(isPlayerCity);
  SetDownScaleEvent(std::move(downScaleEventHandle));
}

void BuildingLODManager::SetMainBuildingData(engine::SceneObject* ground, engine::SceneObject* moveRelativeObject,
                                             float groundRisingHeight) {
  // The first ground and reference hold until UninitBase clears mInit; a repeated InitBase still
  // sets the player flag and adds its handler.
  if (mInit) return;
  mGround = ground;
  mMoveRelativeObject = moveRelativeObject;
  mGroundRisingHeight = groundRisingHeight;
  mInit = true;
}

void BuildingLODManager::SetDownScaleEvent(std::function<void(bool)> handler) {
  if (handler) mDownScaleEvent.Add(std::move(handler));
}

void BuildingLODManager::UninitBase() {
  // Each building takes itself out of both lists.
  for (size_t i = mAllObjects.size(); i-- > 0;) {
    // Uninit can shorten the list, so the walk runs backwards and checks the index again in case
    // more than one entry went.
    if (i < mAllObjects.size()) mAllObjects[i]->Uninit();
  }
  mAllObjects.clear();
  mCities.clear();
  mLastCheckZoom = 0;
  // mFirstUpdate is left alone, so a group that is set up again does not get another unconditional
  // first update. The shared heights stay too.
  mIsInside = mDirty = mInit = false;
  mFOVAtCurrentCameraHeight = mViewportWidthAtCurrentCameraHeight = 0;
}

void BuildingLODManager::AddCity(BuildingLODControl* city, bool isMainBuilding) {
  mCities.push_back(city);
  mAllObjects.push_back(city);
  if (isMainBuilding) {
    // x is the lower end of the band and y the upper: a main building with a band of 15 to 18
    // makes 15 the collapse height and 18 the open height.
    const engine::Vector2 range = city->GetCameraHeightRange();
    mGroundRisingMinHeight = range.x;
    mGroundRisingMaxHeight = range.y;
    mCityOpenCameraHeight = range.y;
    mCityCollapseCameraHeight = range.x;
    const float centreMax = city->GetMaxCameraHeightWhenCityIsInCenter();
    engine::SceneObject* reference = mMoveRelativeObject.Get();
    const engine::Vector3 start = LocalIn(reference, city->GetTransform()->Position());
    const engine::Vector3 end = LocalIn(reference, GetTransform()->Position());
    city->SetMoveInfo(start, end, engine::Vector2(range.x, centreMax), true, reference);
    // Keyed by the manager, so that the city's removal takes them off again.
    city->PassLowerHeightLimitEvent.Add(ScaleEventKey(), [this](float h, bool up) { OnDownScaleChange(h, up); });
    city->PassUpperHeightLimitEvent.Add(ScaleEventKey(), [this](float h, bool up) { OnUpScaleChange(h, up); });
  }
  OnAddCity(city);
}

void BuildingLODManager::RemoveCity(IBuildingObject* city) {
  std::erase(mAllObjects, city);
  std::erase_if(mCities, [this, city](BuildingLODControl* c) {
    if (static_cast<IBuildingObject*>(c) != city) return false;
    // Remove is repeated until it returns false, which clears every handler under this manager's
    // key; a building that was not added as the main one has none.
    for (auto* event : {&c->PassLowerHeightLimitEvent, &c->PassUpperHeightLimitEvent}) {
      while (event->Remove(ScaleEventKey())) continue;
    }
    return true;
  });
}

void BuildingLODManager::OnDownScaleChange(float, bool) {}
void BuildingLODManager::OnUpScaleChange(float, bool) {}
void BuildingLODManager::UpdateCitiesInViewport(bool) {}

engine::Vector3 BuildingLODManager::position() const { return GetTransform()->Position(); }

bool BuildingLODManager::IsInViewport(const engine::Rect& r) const {
  const engine::Vector3 p = position();
  return KXW::Map::Utils::IsRectCircleIntersected(engine::Vector2(r.x + r.width / 2, r.y + r.height / 2),
                                                  engine::Vector2(r.width, r.height), engine::Vector2(p.x, p.z),
                                                  mCityRadius);
}

void BuildingLODManager::UpdateCity(const engine::Rect& viewport) {
  if (!mInit) return;
  if (mDirty) {
    // Cleared before the update, so a flag raised during it lasts until the next call. This path
    // ignores zoom, height and view, and leaves mLastCheckZoom and mFirstUpdate as they are.
    mDirty = false;
    DoUpdateCity();
    return;
  }
  const bool inView = IsInViewport(viewport);
  // An override that sets mDirty here is served on the next call, because the check above has
  // already passed.
  UpdateCitiesInViewport(inView);
  const float a = MapMgr::GetMapCameraHeight(), b = MapCameraMgr::lastCameraHeight();
  const float open = mCityOpenCameraHeight, collapse = mCityCollapseCameraHeight;
  UpdateCityState();
  if (Map* map = Map::currentMap) {
    // std::clamp needs its lower bound first, hence the min and max. With a band of 15 to 18, a
    // camera at 60 gets the field of view for 18.
    mFOVAtCurrentCameraHeight = map->GetCameraFOVAtHeight(std::clamp(a, std::min(collapse, open), std::max(collapse, open)));
    mViewportWidthAtCurrentCameraHeight = ViewportWidth(mFOVAtCurrentCameraHeight);
  }
  const float zoom = Map::currentMap ? Map::currentMap->GetZoom() : 0.0f;
  if (engine::Mathf::Approximately(zoom, mLastCheckZoom)) return;
  // The last height counts as well as the present one, so a jump over the band is noticed: with 15
  // to 18, going from 30 to 10 passes, while 30 to 25 or 14 to 10 does not.
  const bool band = (a >= collapse || b >= collapse) && (a <= open || b <= open) && (mIsPlayerCity || inView);
  if ((mFirstUpdate || band) && DoUpdateCity()) {
    // Recorded only after an applied update; an empty group or a zoom change outside the band
    // stays pending.
    mFirstUpdate = false;
    mLastCheckZoom = zoom;
  }
}

bool BuildingLODManager::DoUpdateCity() {
  if (mCities.empty()) return false;
  // Scaling comes first because the overlap test reads scaledRadius.
  for (BuildingLODControl* c : mCities) c->UpdateCity();
  UpdateCityVisibility();
  return true;
}

void BuildingLODManager::UpdateCityVisibility() {
  if (mOnlyShowMainCity) {
    for (BuildingLODControl* c : mCities) c->SetVisible(c->isMainBuilding());
    return;
  }
  CheckCityCollision(useCollisionList());
}

void BuildingLODManager::CheckCityCollision(bool checkCollisionList) {
  const float h = MapCameraMgr::currentCameraHeight();
  if (h >= mCityOpenCameraHeight) {
    for (IBuildingObject* o : mAllObjects) o->SetVisible(o->isMainBuilding());
    return;
  }
  if (KXW::Map::Utils::LE(h, mCityCollapseCameraHeight, 1e-4f)) {
    for (IBuildingObject* o : mAllObjects) o->SetVisible(true);
    return;
  }
  for (IBuildingObject* a : mAllObjects) {
    const std::vector<IBuildingObject*>* list = a->GetCollisionList();
    // A copy, so that AddCollision below cannot disturb the loop.
    const std::vector<IBuildingObject*> candidates = list ? *list : mAllObjects;
    bool hidden = false;
    for (IBuildingObject* b : candidates) {
      // A hidden b cannot hide a, so the outcome depends on list order. With priorities 0, 1 and 2
      // in a row where only neighbours overlap, 1 loses to 0 but still hides 2 in its own turn;
      // when 2's turn comes, 1 is hidden and 2 is shown again.
      if (b == a || !IsObjectHit(a, b) || !b->isVisible()) continue;
      // The smaller number wins, and on a tie a, whose turn it is, gives way.
      if (a->GetPriority() >= b->GetPriority()) {
        a->SetVisible(false);
        hidden = true;
      } else {
        b->SetVisible(false);
      }
      if (checkCollisionList) a->AddCollision(b);
    }
    if (!hidden && !a->isVisible()) a->SetVisible(true);
  }
}

bool BuildingLODManager::IsObjectHit(IBuildingObject* a, IBuildingObject* b) const {
  auto* ca = dynamic_cast<BuildingLODControl*>(a);
  auto* cb = dynamic_cast<BuildingLODControl*>(b);
  // Exact types only: two plain buildings are compared as circles, and every other pair needs one
  // wall and one building to count as a hit.
  if (ca && cb && typeid(*ca) == typeid(BuildingLODControl) && typeid(*cb) == typeid(BuildingLODControl))
    return IsHit(*ca, *cb);
  auto* wall = dynamic_cast<CityWall*>(a);
  BuildingLODControl* building = cb;
  if (!wall) {
    wall = dynamic_cast<CityWall*>(b);
    building = ca;
  }
  if (!wall || !building) return false;
  return wall->IsCollideWithCircle(building->GetTransform()->Position(), building->scaledRadius());
}

bool BuildingLODManager::IsHit(const BuildingLODControl& city0, const BuildingLODControl& city1) {
  const float r = city0.scaledRadius() + city1.scaledRadius();
  // Squares avoid the root, and touching counts: radii 1 and 1 at distance 2 give 4 >= 4.
  return r * r >= (city0.GetTransform()->Position() - city1.GetTransform()->Position()).SqrMagnitude();
}

void BuildingLODManager::UpdateCityState() {
  const engine::Vector3 vc = Map::currentMap ? Map::currentMap->viewCenter() : engine::Vector3(0, 0, 0);
  const bool outside = (vc - position()).SqrMagnitude() > mCityRadius * mCityRadius;
  // Acts only on a change of side. Exactly on the radius is inside, and mIsInside still holds the
  // old value while the hook runs.
  if (outside == !mIsInside) return;
  if (outside) {
    LeaveCity();
  } else {
    EnterCity();
  }
  mIsInside = !outside;
}

void BuildingLODManager::OnSwitchCamera(engine::Camera* camera) {
  for (IBuildingObject* o : mAllObjects) o->OnSwitchCamera(camera);
}

void BuildingLODManager::UpdateGroundRising() {
  engine::SceneObject* ground = mGround.Get();
  MapCamera* camera = Map::currentMap ? Map::currentMap->camera() : nullptr;
  engine::Camera* main = camera ? camera->MainCamera() : nullptr;
  if (!ground || !main) return;
  const float h = main->GetTransform()->Position().y;
  // Equal limits: 0 below them, 1 at or above.
  const float span = mGroundRisingMaxHeight - mGroundRisingMinHeight;
  const float t = span == 0 ? (h < mGroundRisingMinHeight ? 0.0f : 1.0f)
                            : engine::Mathf::Clamp01((h - mGroundRisingMinHeight) / span);
  engine::Vector3 p = ground->GetTransform()->LocalPosition();
  // The ground is fully raised at the lower limit and at 0 at the upper: with limits 15 and 18 and
  // a rising height of 2, a camera at 16.5 gives t = 0.5 and y = 1.
  p.y = (1 - t) * mGroundRisingHeight;
  ground->GetTransform()->SetLocalPosition(p);
}

void BuildingLODManager::OnDrawDebugShapes() {
  const engine::Color saved = engine::Debug::DrawColor();
  engine::Debug::SetDrawColor(engine::Color(0, 0, 1, 1));
  engine::Debug::DrawWireSphere(position(), mCityRadius);
  if (MapMgr::IsLoaded()) {
    const engine::Rect r = MapMgr::GetRenderArea();
    engine::Debug::SetDrawColor(engine::Color(1, 0, 1, 1));
    engine::Debug::DrawWireCube(engine::Vector3(r.x + r.width / 2, 0, r.y + r.height / 2),
                                engine::Vector3(r.width, 1, r.height));
  }
  engine::Debug::SetDrawColor(saved);
}

void BuildingLODManager::ResetForTests() { mCityOpenCameraHeight = mCityCollapseCameraHeight = 0; }

// ---- the controller ----

namespace {
const int kSwitchKeyObject = 0;
// The constant's address makes the key unique, which lets Uninit drop the callback without holding
// the lambda.
const engine::EventKey kSwitchKey{&kSwitchKeyObject, 1};
}  // namespace

void BuildingLODManagerController::Init() {
  MapCameraMgr::RegisterCameraSwitchEventCallback({[](engine::Camera* c) { OnSwitchCamera(c); }, kSwitchKey});
}

void BuildingLODManagerController::Uninit() { MapCameraMgr::UnregisterCameraSwitchEventCallback({nullptr, kSwitchKey}); }

void BuildingLODManagerController::Update() {
  if (!MapMgr::IsLoaded()) return;
  const engine::Rect rect = MapMgr::GetRenderArea();
  CityLODManager::UpdateAllCities(rect);
  ResourceBuildingLODManager::UpdateAllCities(rect);
}

void BuildingLODManagerController::OnSwitchCamera(engine::Camera* camera) {
  CityLODManager::SwitchCamera(camera);
  ResourceBuildingLODManager::SwitchCamera(camera);
}
