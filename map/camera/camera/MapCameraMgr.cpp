/*
 * Runs the camera actions once per frame and turns their combined result into a position report.
 * Local actions go first and set the child cameras' angles; global actions then pass a position
 * along in update order, and a changed result is clamped and handed to the listener. Set-up
 * happens lazily, once a map exists. The active height table supplies the map's height limits and
 * the field of view.
 */
#include "map/camera/camera/MapCameraMgr.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/math/Plane.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"
#include "map/core/MapData.h"

namespace {

using KXW::Map::MapMgr;

engine::Camera* MainCameraOfMap() {
  MapCamera* c = Map::currentMap ? Map::currentMap->camera() : nullptr;
  return c ? c->MainCamera() : nullptr;
}

// A fresh table read from its asset; null when it cannot serve.
std::shared_ptr<KXW::Map::MapCameraSetting> LoadTable(const char* path) {
  auto table = std::make_shared<KXW::Map::MapCameraSetting>();
  return table->Load(path) ? table : nullptr;
}

}  // namespace

// ---- initialisation ----

bool MapCameraMgr::EnsureInitialised() {
  // Initialise reads the current map without a check, so it must be entered through this test.
  // Until there is a map, calls return false and try again later.
  if (!mInitialised && Map::currentMap) Initialise();
  return mInitialised;
}

void MapCameraMgr::Initialise() {
  // Set first, so that a call back into EnsureInitialised during set-up does not start it a second
  // time.
  mInitialised = true;
  mGlobalActions.clear();
  mLocalActions.clear();
  mClampBorder = true;
  mBorderHeight = 80.0f;
  mEnableUpdateClipPlane = true;
  mEnableActions = true;
  // A table that is already present is kept, which lets tests supply their own before the first
  // use.
  if (!mCameraHeightSetting) mCameraHeightSetting = LoadTable(kCameraSettingPath);
  if (!mCameraHeightSettingFTE) mCameraHeightSettingFTE = LoadTable(kCameraSettingFTEPath);
  // Has to come before the minimum height is read below, because it writes the table's heights
  // into the map data.
  UseFTECameraSetting(false);
  RegisterActions();
  mCurrentCameraHeight = mLastCameraHeight = Map::currentMap->GetCameraHeight();
  mMinCameraHeight = Map::currentMap->data() ? Map::currentMap->data()->cameraOriginalMinHeight : 0.0f;
}

void MapCameraMgr::UseFTECameraSetting(bool use) {
  // If the wanted table is missing, the previous choice stays active. The pointer does not own the
  // table; the two shared pointers do.
  if (KXW::Map::MapCameraSetting* chosen = use ? mCameraHeightSettingFTE.get() : mCameraHeightSetting.get())
    mActiveCameraSetting = chosen;
  KXW::Map::MapData* data = Map::currentMap ? Map::currentMap->data() : nullptr;
  if (!mActiveCameraSetting || !data) return;
  data->cameraMinHeight = mActiveCameraSetting->MinSetting()->cameraHeight;
  data->cameraOriginalMinHeight = data->cameraMinHeight;
  data->cameraMaxHeight = mActiveCameraSetting->MaxSetting()->cameraHeight;
}

float MapCameraMgr::GetCameraHeight(const std::string& cameraSettingName) {
  EnsureInitialised();
  const KXW::Map::CameraHeightSetting* s =
      mActiveCameraSetting ? mActiveCameraSetting->GetCameraHeightSetting(cameraSettingName) : nullptr;
  // An unknown name and a missing table both give 0, so callers cannot tell them apart.
  return s ? s->cameraHeight : 0.0f;
}

float MapCameraMgr::GetCameraZoom(const std::string& cameraSettingName) {
  EnsureInitialised();
  const KXW::Map::CameraHeightSetting* s =
      mActiveCameraSetting ? mActiveCameraSetting->GetCameraHeightSetting(cameraSettingName) : nullptr;
  return s ? MapMgr::CalculateCameraZoom(s->cameraHeight) : 0.0f;
}

float MapCameraMgr::GetCameraXRotation() {
  engine::Camera* main = MainCameraOfMap();
  return main ? main->GetTransform()->EulerAngles().x : 0.0f;
}

// ---- actions ----

void MapCameraMgr::AddAction(std::vector<std::unique_ptr<CameraAction>>& list, std::unique_ptr<CameraAction> action) {
  if (!action) return;
  const CameraAction& a = *action;
  // A list holds one action per concrete type. A duplicate is destroyed on return, and the
  // existing action stays in place with its state.
  if (FindAction(list, std::type_index(typeid(a)))) return;
  list.push_back(std::move(action));
  // The stable sort keeps actions with equal update order in the sequence in which they were
  // added.
  std::stable_sort(list.begin(), list.end(),
                   [](const auto& a, const auto& b) { return ComapreCameraAction::Compare(*a, *b) < 0; });
}

CameraAction* MapCameraMgr::FindAction(const std::vector<std::unique_ptr<CameraAction>>& list, std::type_index type) {
  for (const auto& a : list) {
    const CameraAction& action = *a;
    // Compares the dynamic type exactly, so asking for a base class does not find a derived
    // action.
    if (std::type_index(typeid(action)) == type) return a.get();
  }
  return nullptr;
}

void MapCameraMgr::AddGlobalAction(std::unique_ptr<CameraAction> action) { AddAction(mGlobalActions, std::move(action)); }
void MapCameraMgr::AddLocalAction(std::unique_ptr<CameraAction> action) { AddAction(mLocalActions, std::move(action)); }
CameraAction* MapCameraMgr::GetGlobalAction(std::type_index type) { return FindAction(mGlobalActions, type); }
CameraAction* MapCameraMgr::GetLocalAction(std::type_index type) { return FindAction(mLocalActions, type); }

void MapCameraMgr::OnDestroy() {
  for (auto* list : {&mGlobalActions, &mLocalActions}) {
    for (auto& a : *list) a->OnDestroy();
    list->clear();
  }
}

// ---- the frame ----

void MapCameraMgr::Update() {
  if (!EnsureInitialised() || !mEnableActions) return;
  UpdateLocalActions();

  engine::SceneObject* cameraOb = MapMgr::MapCameraOb();
  const engine::Vector3 start = cameraOb ? cameraOb->GetTransform()->Position() : engine::Vector3(0, 0, 0);
  mUpdatedCameraPosition = start;
  CameraMoveAxis claimed = CameraMoveAxis::None;
  bool affect = false;
  bool ran = false;
  for (size_t i = 0; i < mGlobalActions.size(); ++i) {
    CameraAction& a = *mGlobalActions[i];
    // Read before Update, so an action that switches itself on moves the camera from the next
    // frame, while one that finishes now still delivers its last position.
    const bool wasEnabled = a.enabled();
    a.Update(mUpdatedCameraPosition);
    if (wasEnabled) {
      mUpdatedCameraPosition = a.GetTargetPosition();
      affect = affect || a.affectViewCenter;
      claimed = claimed | a.ownAxis;
      // Claims add up: after a Horizontal (1) and a Vertical (2) owner the mask is 3, All.
      // Disabled actions still get their Update and may switch themselves on again for the next
      // frame.
      DisableGlobalActions(i + 1, claimed);
      // Comes after the target has been read, since finishing may reset the action's state.
      if (a.isFinished()) a.OnFinish();
      ran = true;
    }
    // Applies to disabled actions too. The flag works for one frame, and the actions behind this
    // one get no Update in that frame.
    if (a.blockOtherActions()) {
      a.SetBlockOtherActions(false);
      break;
    }
  }
  // The limit is a squared length, so moves shorter than 0.00001 units are dropped and the
  // listener is not called for them.
  if (ran && (mUpdatedCameraPosition - start).SqrMagnitude() >= 1e-10f) MoveCamera(mUpdatedCameraPosition, affect);

  if (mEnableUpdateClipPlane && mActiveCameraSetting)
    UpdateClipPlane(mActiveCameraSetting->WorldMinSetting()->cameraHeight + mBorderHeight, 10.0f);
}

void MapCameraMgr::UpdateLocalActions() {
  MapCamera* mapCamera = MapMgr::MapCamera();
  engine::Vector3 value = mapCamera ? mapCamera->GetTransform()->Position() : engine::Vector3(0, 0, 0);
  CameraMoveAxis claimed = CameraMoveAxis::None;
  bool ran = false;
  for (size_t i = 0; i < mLocalActions.size(); ++i) {
    CameraAction& a = *mLocalActions[i];
    const bool wasEnabled = a.enabled();
    a.Update(value);
    // Unlike the global loop, this tests the state after Update: an action that switches itself on
    // counts at once, and one that finishes in this frame no longer contributes.
    if (a.enabled()) {
      value = a.GetTargetPosition();
      claimed = claimed | a.ownAxis;
      DisableLocalActions(i + 1, claimed);
      ran = true;
    }
    if (wasEnabled && a.isFinished()) a.OnFinish();
    if (a.blockOtherActions()) {
      a.SetBlockOtherActions(false);
      break;
    }
  }
  if (!ran || !mapCamera || !mapCamera->Cameras()) return;
  // The same local angles go to each child camera; the camera object itself is not turned.
  for (const auto& c : *mapCamera->Cameras()) {
    if (!c) continue;
    c->SetEnabled(true);
    c->GetTransform()->SetLocalEulerAngles(value);
  }
}

namespace {
void DisableFrom(const std::vector<std::unique_ptr<CameraAction>>& list, size_t startIndex, CameraMoveAxis owned) {
  for (size_t i = startIndex; i < list.size(); ++i) {
    CameraAction& a = *list[i];
    // An action moving All (3) is stopped by a Horizontal claim, as 3 & 1 is not None. One with a
    // move axis of None, or with ignoreAxis set, keeps running.
    if (!a.ignoreAxis && (a.moveAxis & owned) != CameraMoveAxis::None) a.SetEnabled(false);
  }
}
}  // namespace

void MapCameraMgr::DisableLocalActions(size_t startIndex, CameraMoveAxis ownedAxis) {
  DisableFrom(mLocalActions, startIndex, ownedAxis);
}
void MapCameraMgr::DisableGlobalActions(size_t startIndex, CameraMoveAxis ownedAxis) {
  DisableFrom(mGlobalActions, startIndex, ownedAxis);
}

void MapCameraMgr::MoveCamera(const engine::Vector3& cameraTargetPos, bool changeViewCenter) {
  engine::SceneObject* cameraOb = MapMgr::MapCameraOb();
  // Read before the listener runs, because the listener may move the camera and the previous
  // height would be lost.
  const float oldHeight = cameraOb ? cameraOb->GetTransform()->Position().y : 0.0f;
  const engine::Vector3 p = MapCameraBorderClamp::ClampPosition(cameraTargetPos, mClampBorder, true);
  // This method sets no position itself. It passes the look-at point, height and zoom to the
  // listener, and skips that along with the height update when no action affected the view centre.
  if (!changeViewCenter) return;
  if (mActiveCameraSetting) mActiveCameraSetting->SetCameraFOV(p.y, 0.0f);
  const engine::Vector3 lookAt = MapMgr::CalculateLookAtPositionFromCameraPose(p);
  const float zoom = MapMgr::CalculateCameraZoom(p.y);
  if (mOnCameraPositionChanging) mOnCameraPositionChanging(lookAt, p.y, zoom);
  mCurrentCameraHeight = p.y;
  mLastCameraHeight = oldHeight;
}

void MapCameraMgr::UpdateClipPlane(float, float farClipOffset) {
  engine::Camera* cam = MainCameraOfMap();
  if (!cam) return;
  const engine::Transform* t = cam->GetTransform();
  const float pitch = t->EulerAngles().x;
  const float fov = cam->fieldOfView;
  // The top edge of the view reaches farthest over the ground. Heading does not matter for a
  // horizontal plane, so pitch alone is enough.
  const engine::Vector3 upperEdge = engine::Quaternion::Euler(pitch - fov / 2, 0, 0) * engine::Vector3::Forward();
  const engine::Plane ground(engine::Vector3::Up(), 0.0f);
  float d = 0.0f;
  // When the pitch is not larger than half the field of view, the edge ray of a camera above the
  // ground misses it, and the far plane keeps its last value.
  if (!ground.Raycast(engine::Ray(t->Position(), upperEdge), d)) return;
  // The far plane is measured along the view axis, hence the cosine. At height 20, pitch 50 and
  // field of view 40, the edge points 30 degrees down, d is 20 / 0.5 = 40, and the plane lands at
  // cos(20) * 50, about 47. Written directly to the main camera, it does not include FixFarClip.
  cam->farClipPlane = std::cos(fov / 2 * engine::Mathf::Deg2Rad) * (d + farClipOffset);
}

void MapCameraMgr::SetOverriddenMainCamera(engine::Camera* camera) {
  MapCamera* mapCamera = MapMgr::MapCamera();
  if (!EnsureInitialised() || !mapCamera) return;
  mapCamera->SetOverriddenMainCamera(camera);
  engine::Camera* main = mapCamera->MainCamera();
  const engine::Vector3 p = main ? main->GetTransform()->Position() : engine::Vector3(0, 0, 0);
  // Both heights take the new camera's value, so the switch does not look like a height change.
  mCurrentCameraHeight = mLastCameraHeight = p.y;
  mUpdatedCameraPosition = p;
  // Border clamping and clip plane updates are off while a camera is lent to the map, and come
  // back with null.
  mClampBorder = camera == nullptr;
  mEnableUpdateClipPlane = camera == nullptr;
  MapMgr::SetMapCameraOb(camera ? camera->GetSceneObject() : nullptr);
  // Sent last, so handlers already see the new camera, heights and flags.
  mOnCameraSwitch.Invoke(main);
}

// ---- listeners ----

void MapCameraMgr::SetCameraPositionChangingListener(PositionChangingListener listener) {
  EnsureInitialised();
  // There is one slot: a new listener replaces the old one, and an empty one turns the reports
  // off.
  mOnCameraPositionChanging = std::move(listener);
}

void MapCameraMgr::RegisterCameraSwitchEventCallback(const SwitchHandler& handler) {
  if (!handler) return;
  // Removing the key first means that registering the same handler twice still calls it once per
  // switch.
  mOnCameraSwitch.Remove(handler.key);
  mOnCameraSwitch.Add(handler.key, handler.fn);
}

void MapCameraMgr::UnregisterCameraSwitchEventCallback(const SwitchHandler& handler) {
  mOnCameraSwitch.Remove(handler.key);
}

void MapCameraMgr::RegisterTapGestureCallback(GestureCallback onTap) {
  // The callback is held by the gesture manager, not here; ResetForTests does not remove it.
  GestureManager::RegisterGestureListener(GestureType::kOneFingerTap, std::move(onTap));
}

void MapCameraMgr::UnregisterTapGestureCallback(const engine::EventKey& key) {
  GestureManager::UnregisterGestureListener(GestureType::kOneFingerTap, key);
}

// ---- tests ----

void MapCameraMgr::SetCameraSettingsForTests(std::shared_ptr<KXW::Map::MapCameraSetting> normal,
                                             std::shared_ptr<KXW::Map::MapCameraSetting> fte, bool useFte) {
  mCameraHeightSetting = std::move(normal);
  mCameraHeightSettingFTE = std::move(fte);
  // Does not write the heights to the map data. If set-up runs afterwards, it selects the normal
  // table again when there is one.
  mActiveCameraSetting = useFte ? mCameraHeightSettingFTE.get() : mCameraHeightSetting.get();
}

void MapCameraMgr::ResetForTests() {
  // The actions are told to clean up before the tables and the active pointer go. Clearing
  // mInitialised makes the next use set everything up again.
  OnDestroy();
  mLastCameraHeight = mCurrentCameraHeight = mMinCameraHeight = 0.0f;
  mOnCameraPositionChanging = nullptr;
  mClampBorder = mEnableUpdateClipPlane = mEnableActions = true;
  mBorderHeight = 80.0f;
  mCameraHeightSetting.reset();
  mCameraHeightSettingFTE.reset();
  mActiveCameraSetting = nullptr;
  mUpdatedCameraPosition = engine::Vector3(0, 0, 0);
  mOnCameraSwitch.RemoveAll();
  mInitialised = false;
}
