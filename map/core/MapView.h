#pragma once
// The scene side of a loaded map: the map root "MapRoot", the map camera,
// the hidden root of idle pooled objects, a marker at the view centre, the
// reusable scene-object pool by asset path, and which object view shows
// which map object.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/collections/Dictionary.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/camera/MapCamera.h"
#include "map/core/SceneObjectPool.h"

namespace engine {
class Mesh;
}
class MapObjectView;

class ModelTemplateRenderToTextureSceneObjectManager;

class MapView {
 public:
  // Becomes the current map's view. Without a camera it takes an active "MapCamera" object's camera, or makes one under the map root.
  MapView(const engine::Vector3& viewCenter, MapCamera* camera);
  ~MapView();
  MapView(const MapView&) = delete;
  MapView& operator=(const MapView&) = delete;

  // "_Dummy" gives an empty "Dummy"; a path that loads nothing (or none) gives an
  // empty object named by the path. A direct child "mesh_outline" gets AutoHideOutline.
  engine::SceneObject* LoadSceneObject(const std::string& path);
  engine::Vector2 GetViewportSizeFromScreen();
  void SetVisible(bool visible);
  void SetActive(bool active);
  void SetViewCenterActive(bool active);
  // The marker moves on the ground (x, z); with moveCamera the camera proxy moves by the whole offset.
  void MoveViewport(const engine::Vector3& offset, bool moveCamera);
  void AddMapObjectView(int32_t id, MapObjectView* view);
  void RemoveMapObjectView(int32_t id, MapObjectView* view);
  MapObjectView* GetMapObjectView(int32_t id) const;
  void ClearCachedSceneObjects(const std::string& assetPath);

  engine::SceneObject* CreateBounds(float width, float height, const engine::Color& color, bool offset);
  static std::shared_ptr<engine::Mesh> CreateBoundsMesh(float width, float height, bool offset);
  // Replaceable; empty in this build.
  void SetViewBoundsVisible(bool visible);
  void PostInitialize();
  void CreateViewBounds();

  void OnDestroy();

  engine::SceneObject* root() const { return mRoot.Get(); }
  engine::SceneObject* viewCenter() const { return mViewCenter.Get(); }
  MapCamera* camera() const { return mCamera.Get(); }
  engine::SceneObject* cameraProxy() const { return mCameraProxy.Get(); }
  SceneObjectPool* reusableSceneObjectPool() const { return mReusablePool.get(); }
  // The current map's pool; null without a current map or view.
  static SceneObjectPool* CurrentReusablePool();
  engine::SceneObject* poolObjectRoot() const { return mPoolObjectRoot.Get(); }
  bool isEditorMode() const { return mEditorMode; }
  ModelTemplateRenderToTextureSceneObjectManager* modelTemplateRenderToTextureSceneObjectManager() const {
    return mRenderToTextureManager.get();
  }

 private:
  engine::Ref<MapCamera> mCamera;
  engine::Ref<engine::SceneObject> mCameraProxy;
  engine::Dictionary<int32_t, MapObjectView*> mMapObjectViews;
  engine::Ref<engine::SceneObject> mRoot;
  engine::Ref<engine::SceneObject> mViewCenter;
  std::unique_ptr<SceneObjectPool> mReusablePool;
  engine::Ref<engine::SceneObject> mPoolObjectRoot;
  std::unique_ptr<ModelTemplateRenderToTextureSceneObjectManager> mRenderToTextureManager;
  // The current map's mode when the view was made; game mode without a map.
  bool mEditorMode = false;
};
