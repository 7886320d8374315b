#pragma once
// The pooled model of a map object: at most one scene object and where the
// object stands. Release gives a model back to its kind's pool after its
// OnDestroy. The placeholder has no scene object and only keeps a placement;
// the reusable model takes its scene object from the current map's reusable
// pool by the asset path of its template's LOD, and gives it back there.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "map/core/ObjectPool.h"

namespace engine {
class Transform;
}

class ModelBase : public std::enable_shared_from_this<ModelBase> {
 public:
  virtual ~ModelBase() = default;

  virtual void Release() = 0;
  // Destroys a live scene object and forgets it.
  virtual void OnDestroy();
  // Of the scene object's transform, which they require.
  virtual engine::Vector3 position() const;
  virtual engine::Quaternion rotation() const;
  virtual engine::Vector3 scaling() const;
  // False without a live scene object; setting it then does nothing.
  virtual bool active() const;
  virtual void SetActive(bool active);

  engine::SceneObject* sceneObject() const { return mSceneObject.Get(); }
  engine::Transform* transform() const;
  // Layer 0, or the layer the object is on already, changes nothing.
  void SetSceneObjectLayer(int32_t layer);

 protected:
  engine::Ref<engine::SceneObject> mSceneObject;
};

class ModelPlaceholder : public ModelBase {
 public:
  static std::shared_ptr<ModelPlaceholder> Require(const engine::Vector3& position, const engine::Vector3& scale,
                                                   const engine::Quaternion& rotation);
  static void ReleaseToPool(const std::shared_ptr<ModelPlaceholder>& model);
  static KXW::Map::ObjectPool<ModelPlaceholder>& Pool();

  void Init(const engine::Vector3& position, const engine::Vector3& scale, const engine::Quaternion& rotation);
  void Release() override;
  engine::Vector3 position() const override { return mPosition; }
  engine::Quaternion rotation() const override { return mRotation; }
  engine::Vector3 scaling() const override { return mScaling; }

 private:
  engine::Vector3 mPosition;
  engine::Quaternion mRotation = engine::Quaternion::Identity();
  engine::Vector3 mScaling{1, 1, 1};
};

class ReusableModel : public ModelBase {
 public:
  // The template's asset for the LOD, from the current map.
  static std::shared_ptr<ReusableModel> Require(int32_t modelTemplateID, int32_t lod, const engine::Vector3& position,
                                                const engine::Vector3& scale, const engine::Quaternion& rotation);
  static void ReleaseToPool(const std::shared_ptr<ReusableModel>& model);
  static KXW::Map::ObjectPool<ReusableModel>& Pool();

  void Init(const std::string& assetPath, int32_t lod, const engine::Vector3& position, const engine::Vector3& scale,
            const engine::Quaternion& rotation);
  void Release() override;
  // The scene object goes back to the current map's reusable pool, not destroyed.
  void OnDestroy() override;
  const std::string& assetPath() const { return mAssetPath; }

 private:
  std::string mAssetPath;
};
