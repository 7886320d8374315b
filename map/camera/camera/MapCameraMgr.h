#pragma once
// The static camera manager: once per frame it runs the camera actions in
// update order (the global ones build the wanted camera position, the local
// ones the child cameras' rotation), clamps the position over the map and
// hands look-at point, height and zoom to the move listener, which moves the
// camera and the layers through the map facade. It holds the two camera
// height tables, sets the field of view and far clip plane, and switches to
// and from a lent camera. It initialises at its first use while a map is
// current; before that each operation does nothing. Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/lua/EventBinding.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "map/camera/camera/CameraAction.h"
#include "map/camera/facade/MapCameraSetting.h"
#include "map/camera/input/Gesture.h"

namespace engine {
class Camera;
}
class TroopDrag;

class MapCameraMgr {
 public:
  static constexpr const char* kCameraSettingPath = "Assets/Res/config/camera_setting.bytes";
  static constexpr const char* kCameraSettingFTEPath = "Assets/Res/config/camera_setting_fte.bytes";

  using PositionChangingListener = std::function<void(const engine::Vector3& lookAt, float height, float zoom)>;
  using SwitchHandler = engine::lua::Handler<void(engine::Camera*)>;
  using Callback = std::function<void()>;

  // ---- heights and tables ----
  // Clamped height of the last move that changed the view centre.
  static float currentCameraHeight() { return mCurrentCameraHeight; }
  // Height of the camera object before that move.
  static float lastCameraHeight() { return mLastCameraHeight; }
  static float minCameraHeight() { return mMinCameraHeight; }
  static const engine::Vector3& updatedCameraPosition() { return mUpdatedCameraPosition; }
  // The active table; null until a table was loaded and made active.
  static KXW::Map::MapCameraSetting* cameraSetting() { return mActiveCameraSetting; }
  static bool IsFTECameraSetting() {
    return mActiveCameraSetting != nullptr && mActiveCameraSetting == mCameraHeightSettingFTE.get();
  }
  // A table that failed to load is never made active: the active one stays.
  static void UseFTECameraSetting(bool use);
  static float GetCameraHeight(const std::string& cameraSettingName);
  static float GetCameraZoom(const std::string& cameraSettingName);
  static float GetCameraXRotation();

  // ---- switches ----
  static bool clampBorder() { return mClampBorder; }
  static void SetClampBorder(bool v) { mClampBorder = v; }
  static bool enableUpdateClipPlane() { return mEnableUpdateClipPlane; }
  static void SetEnableUpdateClipPlane(bool v) { mEnableUpdateClipPlane = v; }
  static bool enableActions() { return mEnableActions; }
  static void SetEnableActions(bool v) { mEnableActions = v; }

  // ---- actions ----
  // A second action of a class already listed is ignored.
  static void AddGlobalAction(std::unique_ptr<CameraAction> action);
  static void AddLocalAction(std::unique_ptr<CameraAction> action);
  // The first action of exactly that class (a derived class does not match).
  static CameraAction* GetGlobalAction(std::type_index type);
  static CameraAction* GetLocalAction(std::type_index type);
  template <class T>
  static T* GetGlobalAction() {
    return static_cast<T*>(GetGlobalAction(std::type_index(typeid(T))));
  }
  template <class T>
  static T* GetLocalAction() {
    return static_cast<T*>(GetLocalAction(std::type_index(typeid(T))));
  }
  static const std::vector<std::unique_ptr<CameraAction>>& globalActions() { return mGlobalActions; }
  static const std::vector<std::unique_ptr<CameraAction>>& localActions() { return mLocalActions; }
  // Ends every action; the tables, heights and switches stay.
  static void OnDestroy();

  // ---- the frame ----
  static void Update();
  static void UpdateLocalActions();
  static void DisableLocalActions(size_t startIndex, CameraMoveAxis ownedAxis);
  static void DisableGlobalActions(size_t startIndex, CameraMoveAxis ownedAxis);
  // Clamps the position; with changeViewCenter sets the field of view for the
  // height and calls the listener with look-at, height and zoom.
  static void MoveCamera(const engine::Vector3& cameraTargetPos, bool changeViewCenter = true);
  // The far clip plane from the ground distance of the view's upper edge; a
  // frame whose upper edge misses the ground keeps it.
  static void UpdateClipPlane(float nearClipOffset, float farClipOffset);
  static void SetOverriddenMainCamera(engine::Camera* camera);

  // ---- listeners and events ----
  static void SetCameraPositionChangingListener(PositionChangingListener listener);
  static void RegisterCameraSwitchEventCallback(const SwitchHandler& handler);
  static void UnregisterCameraSwitchEventCallback(const SwitchHandler& handler);
  static void RegisterTapGestureCallback(GestureCallback onTap);
  static void UnregisterTapGestureCallback(const engine::EventKey& key);

  // ---- script operations on the actions; without the action each does nothing ----
  static void BlockOtherActionsWhenCameraMoveToTarget(bool block);
  static void EnableCameraDrag(bool enable);
  static void EnableCameraZoom(bool enable);
  static void MoveCameraToTargetInstantly(const engine::Vector3& targetPos, const engine::Quaternion& targetRotation,
                                          Callback onCameraReachTarget);
  static void MoveCameraToTarget(const engine::Vector3& targetPos, float moveDuration, float zoomDuration,
                                 Callback onCameraReachTarget);
  static void MoveCameraToTarget(float lookAtPosX, float lookAtPosZ, float zoom, float moveDuration,
                                 float zoomDuration, Callback onCameraReachTarget);
  static void MoveCameraToTarget(float lookAtPosX, float lookAtPosZ, const std::string& cameraSettingName,
                                 float moveDuration, float zoomDuration, Callback onCameraReachTarget);
  static void MoveCameraToTarget(float x, float z, float duration, Callback onCameraReachTarget);
  static void MoveCameraToTargetRev(float lookAtPosX, float lookAtPosZ, const std::string& cameraSettingName,
                                    float moveDuration, float zoomDuration, Callback onCameraReachTarget);
  static void MoveCameraToTargetRev(float lookAtPosX, float lookAtPosZ, float zoom, float moveDuration,
                                    float zoomDuration, Callback onCameraReachTarget);
  static void StartFollowTarget(float x, float z, float catchDuration);
  static void UpdateFollowTarget(float x, float z);
  static void StopFollowTarget();
  static bool IsFollowing();
  static void StartCurveZoom(float zDistance, float targetHeight, float targetAngle, float duration,
                             Callback onReachTarget);
  static void EnableChangeCameraHeight(const engine::Vector3& targetCenter, float startDistance,
                                       float highestCameraHeight, float xzDistanceAndHeightRatio,
                                       float cameraRisingSpeed);
  static void DisableChangeCameraHeight();
  static void SetCameraHeightChangeTargetHeight(float height);
  static void SetScrollHeightLimit(bool hasLimit);
  static void Shake(float duration, float range, float speed);
  static TroopDrag* GetTroopDrag();
  static bool CheckIsMovingToTarget();

  // Initialises when not yet done and a map is current; whether it is initialised.
  static bool EnsureInitialised();
  static bool initialised() { return mInitialised; }

  // Installs the two tables and activates one, for tests of the code that reads them.
  static void SetCameraSettingsForTests(std::shared_ptr<KXW::Map::MapCameraSetting> normal,
                                        std::shared_ptr<KXW::Map::MapCameraSetting> fte, bool useFte);
  static void SetCameraHeightsForTests(float current, float last) {
    mCurrentCameraHeight = current;
    mLastCameraHeight = last;
  }
  // Back to the state before the first use.
  static void ResetForTests();

 private:
  static void Initialise();
  // The registration of the concrete actions, in their order.
  static void RegisterActions();
  static void AddAction(std::vector<std::unique_ptr<CameraAction>>& list, std::unique_ptr<CameraAction> action);
  static CameraAction* FindAction(const std::vector<std::unique_ptr<CameraAction>>& list, std::type_index type);
  // The target camera position of a look-at point at the height of a zoom.
  static engine::Vector3 TargetOf(float lookAtPosX, float lookAtPosZ, float zoom);

  static inline float mLastCameraHeight = 0.0f;
  static inline float mCurrentCameraHeight = 0.0f;
  static inline std::vector<std::unique_ptr<CameraAction>> mGlobalActions;
  static inline std::vector<std::unique_ptr<CameraAction>> mLocalActions;
  static inline PositionChangingListener mOnCameraPositionChanging;
  static inline bool mClampBorder = true;
  static inline float mBorderHeight = 80.0f;
  static inline float mMinCameraHeight = 0.0f;
  static inline bool mEnableUpdateClipPlane = true;
  static inline bool mEnableActions = true;
  static inline std::shared_ptr<KXW::Map::MapCameraSetting> mCameraHeightSetting;
  static inline std::shared_ptr<KXW::Map::MapCameraSetting> mCameraHeightSettingFTE;
  static inline KXW::Map::MapCameraSetting* mActiveCameraSetting = nullptr;
  static inline engine::Vector3 mUpdatedCameraPosition;
  static inline engine::Event<engine::Camera*> mOnCameraSwitch;
  static inline bool mInitialised = false;
};
