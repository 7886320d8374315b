/*
 * Runs the level of detail for two kinds of building group, cities and resource spots. Each kind
 * has a static registry keyed by scene object instance id: Init adds the group, Uninit removes it,
 * and the static update and camera-switch calls walk a copy of it. Cities also keep a second
 * registry of those in view, from which one pass picks the city that keeps its full display.
 * Changes that need a group to be re-evaluated raise mDirty.
 */
#include "map/camera/lod/CityLODManager.h"

#include <vector>

#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/camera/facade/MapMgr.h"
#include "map/camera/lod/CityWall.h"
#include "map/core/Map.h"
#include "map/core/MapData.h"
#include "map/core/VarnholtData.h"

namespace {

using KXW::Map::MapMgr;

// A copy: an update may register or remove groups.
template <class R>
auto Snapshot(const R& registry) {
  // Stripping const and reference from the dereferenced iterator leaves the plain pointer type.
  // The copy shares the managers with the registry: one added during the loop waits for the next
  // pass, one removed is still visited.
  std::vector<typename std::remove_cvref_t<decltype(*registry.Values().begin())>> out;
  for (auto* m : registry.Values()) out.push_back(m);
  return out;
}

}  // namespace

// ---- cities ----

void CityLODManager::Init(const CitySceneObjects& objects, engine::SceneObject* moveRelativeObject,
                          float groundRisingHeight, bool isPlayerCity, std::function<void(bool)> downScaleEventHandle) {
  // Checked up front because the Add at the end would raise only after the base state, wall and
  // decorations had already been set up again.
  if (mAllCities.ContainsKey(id())) mAllCities.Add(id(), this);  // raises, changing nothing
  InitBase(objects.ground.Get(), moveRelativeObject, groundRisingHeight, isPlayerCity, std::move(downScaleEventHandle));
  SetCitySceneObjects(objects.wall.Get(), objects.item.Get(), objects.area.Get(), objects.slot.Get());
  mAllCities.Add(id(), this);
}

// Any argument may be null. The item root starts hidden, while area and slot keep the state they
// arrive in.
void CityLODManager::SetCitySceneObjects(engine::SceneObject* wall, engine::SceneObject* item,
                                         engine::SceneObject* area, engine::SceneObject* slot) {
  mCityWall = wall ? wall->GetComponent<CityWall>() : nullptr;
  mItemRoot = item;
  if (item) item->SetActive(false);
  mAreaRoot = area;
  mSlotRoot = slot;
  if (CityWall* w = mCityWall.Get()) {
    w->Init();
    AddObject(w);
  }
}

// The camera is released only if it was last at or below the map's camera height: with a map
// height of 30, a last height of 20 calls LeaveCity and 40 does not. IsLoaded is tested first, so
// currentMap is not dereferenced without a loaded map.
void CityLODManager::Uninit() {
  UninitBase();
  mCitiesInViewport.Remove(id());
  mAllCities.Remove(id());
  if (MapMgr::IsLoaded() && MapCameraMgr::lastCameraHeight() <= Map::currentMap->GetCameraHeight()) LeaveCity();
  mCityWall = nullptr;
  mItemRoot = mAreaRoot = mSlotRoot = nullptr;
}

void CityLODManager::ShowWall(bool visible) {
  if (CityWall* w = mCityWall.Get()) w->SetVisible(visible);
}

void CityLODManager::SetDecorationsActive(bool isActive) {
  for (auto* root : {&mItemRoot, &mAreaRoot, &mSlotRoot})
    if (engine::SceneObject* o = root->Get()) o->SetActive(isActive);
}

// Only the first building's limits count. With lower 20 and upper 40, a height of 20 gives 0, 30
// gives 1 and 40 gives 2; the upper limit is tested first, so it wins if both are equal.
int CityLODManager::GetCameraHeightSection() const {
  if (mCities.empty()) return 0;
  const float h = MapMgr::GetMapCameraHeight();
  const BuildingLODControl* first = mCities.front();
  if (h >= first->upperHeight()) return 2;
  if (h <= first->lowerHeight()) return 0;
  return 1;
}

void CityLODManager::SetOnlyShowMainCity(bool value) {
  // UpdateCityInViewportCall may repeat the same value, so an unchanged one must neither mark the
  // group dirty nor overwrite the visibility set by OnDownScaleChange.
  if (value == mOnlyShowMainCity) return;
  mOnlyShowMainCity = value;
  mDirty = true;
  // Leaving the reduced mode restores what suits the camera height: wall and decorations in
  // section 0, the wall alone in 1, neither in 2. Entering it hides both whatever the section.
  const int section = GetCameraHeightSection();
  if (!value && section != 2) {
    ShowWall(true);
    SetDecorationsActive(section == 0);
  } else {
    ShowWall(false);
    SetDecorationsActive(false);
  }
}

// Decorations switch before the event goes out, so the handler finds them in their new state.
void CityLODManager::OnDownScaleChange(float, bool upScale) {
  SetDecorationsActive(!upScale);
  InvokeDownScaleEvent(upScale);
}

// Undoes LeaveCity: the height change it may have enabled is disabled and the scroll limit is
// lifted again.
void CityLODManager::EnterCity() {
  if (Map* map = Map::currentMap; map && map->data()) MapMgr::SetMinimumCameraHeight(map->data()->cameraOriginalMinHeight);
  MapCameraMgr::DisableChangeCameraHeight();
  MapCameraMgr::SetScrollHeightLimit(false);
}

void CityLODManager::LeaveCity() {
  MapCameraMgr::SetScrollHeightLimit(true);
  const KXW::Map::MapCameraSetting* table = MapCameraMgr::cameraSetting();
  const float w = table ? table->GetOutofCityCameraHeight() : 0.0f;
  const float h = MapMgr::GetMapCameraHeight();
  // Below the out-of-city height the camera is handed a height change built from the city's
  // position and radius; otherwise that height becomes the minimum at once. With 30 from the
  // table, a camera at 12 takes the first branch, one at 30 or 35 the second. Without a table the
  // height is 0.
  if (w > h) {
    MapCameraMgr::EnableChangeCameraHeight(position(), mCityRadius, w, mXZDistanceAndHeightRatio, mCameraRisingSpeed);
  } else {
    MapMgr::SetMinimumCameraHeight(w);
    MapCameraMgr::DisableChangeCameraHeight();
  }
}

void CityLODManager::UpdateCitiesInViewport(bool isInViewport) {
  // A player city never enters the in-view registry here, so it neither competes for nearest nor
  // gets reduced by UpdateCityInViewportCall.
  if (mIsPlayerCity) return;
  const bool listed = mCitiesInViewport.ContainsKey(id());
  if (isInViewport && !listed) {
    mCitiesInViewport.Add(id(), this);
    mDirty = true;
  } else if (!isInViewport && listed) {
    mCitiesInViewport.Remove(id());
  }
}

void CityLODManager::UpdateAllCities(const engine::Rect& viewport) {
  const float a = MapMgr::GetMapCameraHeight(), b = MapCameraMgr::lastCameraHeight();
  // Both heights must be above the limit to skip, so the update that crosses it still runs. With a
  // limit of 50, moving from 45 to 60 updates the cities and from 60 to 70 does not.
  if (a > mCityOpenCameraHeight && b > mCityOpenCameraHeight) return;
  for (CityLODManager* c : Snapshot(mAllCities)) c->UpdateCity(viewport);
}

void CityLODManager::SwitchCamera(engine::Camera* camera) {
  for (CityLODManager* c : Snapshot(mAllCities)) c->OnSwitchCamera(camera);
}

void CityLODManager::UpdateCityInViewportCall() {
  const auto inView = Snapshot(mCitiesInViewport);
  // With one city in view nearest stays null, and the loop then gives that city its full display.
  // With three, the nearest gets false and the other two true.
  CityLODManager* nearest = inView.size() > 1 ? GetNearestCityToViewCenter(mCitiesInViewport) : nullptr;
  for (CityLODManager* c : inView) c->SetOnlyShowMainCity(nearest != nullptr && c != nearest);
}

// Height differences count too, as all three axes enter the distance, and without a map the centre
// is the origin. From there a city at (3, 0, 4) scores 25 and beats one at (0, 0, 6) with 36.
CityLODManager* CityLODManager::GetNearestCityToViewCenter(const Registry& cities) {
  const engine::Vector3 vc = Map::currentMap ? Map::currentMap->viewCenter() : engine::Vector3(0, 0, 0);
  CityLODManager* best = nullptr;
  float bestD = 0;
  for (CityLODManager* c : cities.Values()) {
    const float d = (c->position() - vc).SqrMagnitude();
    if (!best || d < bestD) {
      best = c;
      bestD = d;
    }
  }
  return best;
}

void CityLODManager::ResetForTests() {
  mCitiesInViewport.Clear();
  mAllCities.Clear();
}

// ---- resource spots ----

void ResourceBuildingLODManager::InitBuildingLOD(engine::SceneObject* resourceBuilding, engine::SceneObject* wall) {
  if (!resourceBuilding) return;
  auto* manager = resourceBuilding->GetComponent<ResourceBuildingLODManager>();
  if (wall) {
    if (auto* w = wall->GetComponent<CityWall>()) {
      w->Init();
      if (manager) manager->AddObject(w);
    }
  }
  if (manager) manager->Init(nullptr, manager->GetSceneObject(), 0, false);
  bool mainFound = false;
  engine::Transform* root = resourceBuilding->GetTransform();
  // Only direct children are examined, but the building control may sit deeper inside each and may
  // be inactive.
  for (size_t i = 0; i < root->ChildCount(); ++i) {
    engine::Transform* child = root->GetChild(i);
    engine::SceneObject* o = child->GetSceneObject();
    const bool isMain = o->Name() == "mainBuilding";
    // A mainBuilding without children does not count as found, though its control, if it has one,
    // is still initialised as the main one.
    if (isMain && child->ChildCount() > 0) mainFound = true;
    if (auto* b = o->GetComponentInChildren<BuildingLODControl>(true)) b->Init(manager, isMain);
  }
  if (!mainFound)
    engine::Log::Error("resource spot's main building not found!, there must be a game object named mainBuilding in prefab!");
}

void ResourceBuildingLODManager::UninitBuildingLOD(engine::SceneObject* resourceBuilding) {
  if (auto* m = resourceBuilding ? resourceBuilding->GetComponent<ResourceBuildingLODManager>() : nullptr) m->Uninit();
}

void ResourceBuildingLODManager::Init(engine::SceneObject* ground, engine::SceneObject* moveRelativeObject,
                                      float groundRisingHeight, bool isPlayerCity) {
  const int32_t key = GetSceneObject()->GetInstanceID();
  if (mAllCities.ContainsKey(key)) mAllCities.Add(key, this);  // raises, changing nothing
  InitBase(ground, moveRelativeObject, groundRisingHeight, isPlayerCity, nullptr);
  mAllCities.Add(key, this);
}

void ResourceBuildingLODManager::Uninit() {
  mAllCities.Remove(GetSceneObject()->GetInstanceID());
  // Reset so that a spot initialised again is marked dirty when it next enters the view.
  mIsInViewport = false;
  UninitBase();
}

// With an open height of 50, a secondary building added at exactly 50 is hidden at once; the main
// building is left alone.
void ResourceBuildingLODManager::OnAddCity(BuildingLODControl* city) {
  if (!city->isMainBuilding() && MapMgr::GetMapCameraHeight() >= mCityOpenCameraHeight) city->SetVisible(false);
}

void ResourceBuildingLODManager::UpdateCitiesInViewport(bool isInViewport) {
  if (isInViewport == mIsInViewport) return;
  mIsInViewport = isInViewport;
  if (isInViewport) mDirty = true;
}

// Unlike the cities' version, this has no height cut-off.
void ResourceBuildingLODManager::UpdateAllCities(const engine::Rect& viewport) {
  for (ResourceBuildingLODManager* s : Snapshot(mAllCities)) s->UpdateCity(viewport);
}

void ResourceBuildingLODManager::SwitchCamera(engine::Camera* camera) {
  for (ResourceBuildingLODManager* s : Snapshot(mAllCities)) s->OnSwitchCamera(camera);
}
