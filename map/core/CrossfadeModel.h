#pragma once
// Models that show an object beyond its own LOD. A cross-fade model holds an
// object's instances at two LODs under one root and blends them by the map
// camera's height through the shared materials' "_Alpha"; the map advances
// every blending model once a frame. A group-LOD model shows a member of a LOD
// group: at the group's LOD a combining group is shown by its leader alone.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "map/core/BaseObject.h"
#include "map/core/ModelBase.h"
#include "map/core/ModelLoadingTask.h"
#include "map/core/ObjectPool.h"

class HideLastLOD;
namespace engine {
class Material;
}

class CrossfadeModel : public ModelBase {
 public:
  // A negative current LOD counts as 0; the LODs' assets come from the template (clamped to its last LOD).
  static std::shared_ptr<CrossfadeModel> Require(int32_t modelTemplateID, int32_t curLOD, int32_t newLOD,
                                                 float lowerHeight, float upperHeight, bool keepOldLOD,
                                                 const engine::Vector3& position, const engine::Vector3& scale,
                                                 const engine::Quaternion& rotation);
  static void ReleaseToPool(const std::shared_ptr<CrossfadeModel>& model);
  static KXW::Map::ObjectPool<CrossfadeModel>& Pool();
  // Blends every active model, unless the map is in editor mode or the height moved by 0.0001 or less.
  static void UpdateAll(float cameraHeight);
  // Forgets the active models; they stay with their views.
  static void Clear();
  static size_t activeModelCount() { return sActiveModels.size(); }
  static float lastUpdateCameraHeight() { return sLastUpdateCameraHeight; }

  CrossfadeModel() = default;
  ~CrossfadeModel() override;

  void Release() override;
  // The instances and the root go back to the map view's reusable pool.
  void OnDestroy() override;
  // One blend step at the camera height.
  void Update(float cameraHeight);

  int32_t currentLOD() const { return mCurrentLOD; }
  int32_t newLOD() const { return mNewLOD; }
  engine::SceneObject* currentLODSceneObject() const { return mCurrentLODSceneObject.Get(); }
  engine::SceneObject* newLODSceneObject() const { return mNewLODSceneObject.Get(); }

 private:
  void Init(const std::string& curPath, const std::string& newPath, int32_t curLOD, int32_t newLOD,
            float lowerHeight, float upperHeight, bool keepOldLOD, const engine::Vector3& position,
            const engine::Vector3& scale, const engine::Quaternion& rotation);
  void RemoveFromActive();

  std::string mCurrentLODAssetPath;
  std::string mNewLODAssetPath;
  engine::Ref<engine::SceneObject> mNewLODSceneObject;
  engine::Ref<engine::SceneObject> mCurrentLODSceneObject;
  engine::Ref<HideLastLOD> mHideLastLOD;
  // What the frame's blend reads, together and just before the material lists.
  int32_t mNewLOD = 0;
  int32_t mCurrentLOD = 0;
  float mLowerHeight = 0;
  float mUpperHeight = 0;
  bool mKeepOldLOD = false;
  bool mOldHidden = false;
  bool mActive = false;

 public:
  // The shared materials of each instance's active renderers, taken when the instance is made.
  // Models have a few renderers: those sit in the model itself, so the frame's blend over every
  // active model reads no list stored elsewhere.
  class FadeMaterials {
   public:
    void clear() {
      inline_ = {};
      more_.clear();
      size_ = 0;
    }
    void push_back(std::shared_ptr<engine::Material> m) {
      if (size_ < kInline) {
        inline_[size_++] = std::move(m);
        return;
      }
      if (more_.empty()) more_.assign(inline_.begin(), inline_.end());
      more_.push_back(std::move(m));
      ++size_;
    }
    size_t size() const { return size_; }
    const std::shared_ptr<engine::Material>* begin() const { return size_ <= kInline ? inline_.data() : more_.data(); }
    const std::shared_ptr<engine::Material>* end() const { return begin() + size_; }

   private:
    static constexpr size_t kInline = 4;
    std::array<std::shared_ptr<engine::Material>, kInline> inline_;
    std::vector<std::shared_ptr<engine::Material>> more_;  // all of them, once past the inline ones
    size_t size_ = 0;
  };

 private:
  FadeMaterials mCurrentLODRenderers;
  FadeMaterials mNewLODRenderers;

  // Models owned by their views; a model leaves the list when released or destroyed.
  static inline std::vector<CrossfadeModel*> sActiveModels;
  static inline float sLastUpdateCameraHeight = 0;
};

namespace KXW::Map {

// Objects of one layer that the map file ties together, with one leader.
class ModelLODGroup : public BaseObject {
 public:
  explicit ModelLODGroup(int32_t id) : BaseObject(id, ObjectFlag::kAddToObjectList) {}
  void OnDestroy() override {}

  int32_t lod() const { return mLOD; }
  void SetLOD(int32_t lod) { mLOD = lod; }
  bool combineModels() const { return mCombineModels; }
  void SetCombineModels(bool combine) { mCombineModels = combine; }
  int32_t leaderObjectID() const { return mLeaderObjectID; }
  void SetLeaderObjectID(int32_t id) { mLeaderObjectID = id; }

 private:
  int32_t mLOD = 0;
  bool mCombineModels = false;
  int32_t mLeaderObjectID = 0;
};

class ModelLODGroupManager {
 public:
  // A group listed already is not added again.
  void AddGroup(const std::shared_ptr<ModelLODGroup>& group);
  const std::vector<std::shared_ptr<ModelLODGroup>>& groups() const { return mGroups; }

 private:
  std::vector<std::shared_ptr<ModelLODGroup>> mGroups;
};

}  // namespace KXW::Map

class GroupLODModel : public ModelBase {
 public:
  static std::shared_ptr<GroupLODModel> Require(int32_t modelTemplateID, int32_t lod, KXW::Map::ModelLODGroup* group,
                                                bool isLeader, const engine::Vector3& position,
                                                const engine::Vector3& scale, const engine::Quaternion& rotation);
  static void ReleaseToPool(const std::shared_ptr<GroupLODModel>& model);
  static KXW::Map::ObjectPool<GroupLODModel>& Pool();

  void Release() override;
  void OnDestroy() override;
  // Of the scene object; without one, the placement it was given.
  engine::Vector3 position() const override;
  engine::Quaternion rotation() const override;
  engine::Vector3 scaling() const override;
  const std::string& assetPath() const { return mAssetPath; }
  bool isGroupLeader() const { return mIsGroupLeader; }

 private:
  void Init(const std::string& assetPath, KXW::Map::ModelLODGroup* group, int32_t lod, bool isLeader,
            const engine::Vector3& position, const engine::Vector3& scale, const engine::Quaternion& rotation);

  std::string mAssetPath;
  bool mIsGroupLeader = false;
  engine::Vector3 mPosition;
  engine::Vector3 mScaling{1, 1, 1};
  engine::Quaternion mRotation = engine::Quaternion::Identity();
};

class CrossfadeModelLoadingTask : public ModelLoadingTask,
                                  public std::enable_shared_from_this<CrossfadeModelLoadingTask> {
 public:
  static std::shared_ptr<CrossfadeModelLoadingTask> Require(int32_t taskID, Callback loadFinishedCallback,
                                                            float priority, int32_t curLOD, int32_t newLOD,
                                                            float lowerHeight, float upperHeight, bool keepOldLOD);
  static void Release(const std::shared_ptr<CrossfadeModelLoadingTask>& task) { Pool().Release(task); }
  static KXW::Map::ObjectPool<CrossfadeModelLoadingTask>& Pool();
  void OnDestroy() override;

 protected:
  std::shared_ptr<ModelBase> LoadImpl() override;

 private:
  int32_t mCurLOD = 0;
  int32_t mNewLOD = 0;
  float mLowerHeight = 0;
  float mUpperHeight = 0;
  bool mKeepOldLOD = false;
};

class GroupLODModelLoadingTask : public ModelLoadingTask,
                                 public std::enable_shared_from_this<GroupLODModelLoadingTask> {
 public:
  static std::shared_ptr<GroupLODModelLoadingTask> Require(int32_t taskID, Callback loadFinishedCallback,
                                                           float priority, int32_t lod,
                                                           KXW::Map::ModelLODGroup* group, bool isGroupLeader);
  static void Release(const std::shared_ptr<GroupLODModelLoadingTask>& task) { Pool().Release(task); }
  static KXW::Map::ObjectPool<GroupLODModelLoadingTask>& Pool();
  void OnDestroy() override;

 protected:
  std::shared_ptr<ModelBase> LoadImpl() override;

 private:
  int32_t mNewLOD = 0;
  bool mIsGroupLeader = false;
  // The group lives in the map's registry; held weakly so a task never outlives it silently.
  std::weak_ptr<KXW::Map::BaseObject> mGroup;
};
