#pragma once
// Impostors: an object flagged to use a render-texture model is drawn as a
// flat quad on the ground, textured with a top-down picture of its template.
// RenderObjectToTexture takes such pictures with a hidden orthographic camera
// of its own; the manager keeps one picture per template and pools the quads;
// RenderTextureModel is the model kind that holds one quad.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/Lighting.h"
#include "engine/scene/Ref.h"
#include "map/core/ModelBase.h"
#include "map/core/ObjectPool.h"

namespace engine {
class Mesh;
class RenderTexture;
class SceneObject;
class Texture2D;
class Transform;
}  // namespace engine

class RenderObjectToTexture {
 public:
  // Without a camera it makes its own, and destroys it with itself.
  RenderObjectToTexture(engine::Camera* camera, engine::Transform* parent);
  RenderObjectToTexture(const RenderObjectToTexture&) = delete;
  RenderObjectToTexture& operator=(const RenderObjectToTexture&) = delete;

  void CreateReplacementCamera();
  void CreateLight();
  // Makes sure the own texture exists with exactly that size.
  void SetRenderTextureSize(int width, int height);
  void SetCameraPosition(engine::SceneObject* obj, const engine::Vector3& objCenter, float objectWidth,
                         float objectHeight, float cameraDistance, bool renderFront);
  // Zero extents of overrideBounds frame the object's own bounds; no texture renders into the own one.
  void Render(engine::SceneObject* obj, bool renderFront, float cameraExtraDistance,
              const std::shared_ptr<engine::RenderTexture>& customRenderTexture, bool hasLight,
              bool useReplacementCamera, const engine::Bounds& overrideBounds);
  // An RGB24 copy of the render texture's pixels; the caller owns it.
  static std::shared_ptr<engine::Texture2D> ToTexture2D(const std::shared_ptr<engine::RenderTexture>& renderTexture);
  // The PNG of ToTexture2D, replacing the file; false (logged) when it cannot be written.
  static bool SaveTexture(const std::shared_ptr<engine::RenderTexture>& renderTexture, const std::string& path);
  void OnDestroy(bool isEditor);

  int textureSize() const { return mTextureSize; }
  void SetTextureSize(int size) { mTextureSize = size; }
  const std::shared_ptr<engine::RenderTexture>& renderTexture() const { return mRenderTexture; }
  engine::Camera* camera() const { return mCamera.Get(); }
  engine::Camera* replacementCamera() const { return mReplacementCamera.Get(); }
  engine::Light* light() const { return mLight.Get(); }
  engine::SceneObject* root() const { return mRoot.Get(); }

 private:
  engine::Ref<engine::Camera> mCamera;
  engine::Ref<engine::Camera> mReplacementCamera;
  engine::Ref<engine::SceneObject> mRoot;
  engine::Ref<engine::Light> mLight;
  int mTextureSize = 1024;
  std::shared_ptr<engine::RenderTexture> mRenderTexture;
  bool mDestroyCamera = false;
};

class ModelTemplateRenderToTextureSceneObjectManager {
 public:
  explicit ModelTemplateRenderToTextureSceneObjectManager(engine::Transform* parent);
  ModelTemplateRenderToTextureSceneObjectManager(const ModelTemplateRenderToTextureSceneObjectManager&) = delete;
  ModelTemplateRenderToTextureSceneObjectManager& operator=(const ModelTemplateRenderToTextureSceneObjectManager&) =
      delete;

  // An idle quad of the template, or a new one; placed 0.05 above the position and active.
  engine::SceneObject* Require(int32_t modelTemplateID, const engine::Vector3& position,
                               const engine::Vector3& scale, const engine::Quaternion& rotation);
  engine::SceneObject* CreateRenderTextureAndSceneObject(int32_t modelTemplateID);
  engine::SceneObject* CreateSceneObject(const std::shared_ptr<engine::RenderTexture>& renderTexture,
                                         const engine::Vector3& min, const engine::Vector3& max);
  static std::shared_ptr<engine::Mesh> CreateMesh(const engine::Vector3& min, const engine::Vector3& max);
  // Idle again: inactive and detached, keeping its world placement.
  void Release(int32_t modelTemplateID, engine::SceneObject* quad);
  // Renders every template's picture again, from a camera distance of at least 10.
  void Update(float cameraHeight);
  void DestroyObject(engine::SceneObject* quad);
  void OnDestroy();

  RenderObjectToTexture* renderer() const { return mRenderObjectToTexture.get(); }
  std::shared_ptr<engine::RenderTexture> GetRenderTexture(int32_t modelTemplateID) const;
  size_t idleCount(int32_t modelTemplateID) const;

 private:
  // Made on first need outside editor mode, so quads there get their picture too.
  RenderObjectToTexture& Renderer();
  engine::SceneObject* TakeInstance(int32_t modelTemplateID, std::string& path) const;

  std::unique_ptr<RenderObjectToTexture> mRenderObjectToTexture;
  engine::Ref<engine::Transform> mParent;
  std::unordered_map<int32_t, std::shared_ptr<engine::RenderTexture>> mRenderTextures;
  std::unordered_map<int32_t, std::vector<engine::Ref<engine::SceneObject>>> mModelTemplateRenderTextures;
};

class RenderTextureModel : public ModelBase {
 public:
  static std::shared_ptr<RenderTextureModel> Require(int32_t modelTemplateID, const engine::Vector3& position,
                                                     const engine::Vector3& scale,
                                                     const engine::Quaternion& rotation);
  static void ReleaseToPool(const std::shared_ptr<RenderTextureModel>& model);
  static KXW::Map::ObjectPool<RenderTextureModel>& Pool();

  void Release() override;
  // The quad goes back to the manager's idle list.
  void OnDestroy() override;
  int32_t modelTemplateID() const { return mModelTemplateID; }

 private:
  int32_t mModelTemplateID = 0;
};
