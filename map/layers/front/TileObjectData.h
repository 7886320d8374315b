#pragma once
// One child decoration of a big tile of the front grid, and the pool that
// reuses decorations by id: a decoration's id is fixed per (big tile, LOD,
// child index), so a slot that scrolls out of view and back gets its own
// object again. The pool is process-wide and outlives maps.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/collections/Dictionary.h"
#include "map/core/ModelTemplate.h"
#include "map/layers/objects/MapObjectData.h"

namespace KXW::Map {

class TileObjectData : public MapObjectData {
 public:
  using ScaleChangeCallback = std::function<void(IMapObjectData*)>;

  explicit TileObjectData(int32_t id) : MapObjectData(id, ObjectFlag::kAddToObjectList) {}

  void Set(int32_t id, int32_t layerID, TileObjectType type, int32_t modelTemplateID, const engine::Rect& worldBounds,
           const engine::Vector3& position, const engine::Vector3& scaling, const engine::Quaternion& rotation,
           int32_t localIndex, int32_t tileIndex, int32_t lod, float baseScale,
           const ScaleChangeCallback& onObjectScaleChangeCallback);

  TileObjectType objectType() const { return mObjectType; }
  int32_t lod() const { return mLOD; }
  int32_t localIndex() const { return mLocalIndex; }
  int32_t tileIndex() const { return mTileIndex; }
  int32_t layerID() const { return mLayerID; }
  float baseScale() const { return mBaseScale; }
  // Uniform, and tells the layer's view.
  void SetScale(float scale);

  int32_t GetModelTemplateID() const override { return mModelTemplateID; }
  std::string GetAssetPath(int32_t lod) const override;
  engine::Rect GetBounds() const override { return mWorldBounds; }
  engine::Vector3 GetPosition() const override { return mPosition; }
  engine::Vector3 GetScale() const override { return mScale; }
  engine::Quaternion GetRotation() const override { return mRotation; }
  void SetPosition(const engine::Vector3& pos) override { mPosition = pos; }
  void SetScale(const engine::Vector3& scale) override { mScale = scale; }
  void SetRotation(const engine::Quaternion& rotation) override { mRotation = rotation; }
  bool IsObjActive() const override { return mIsActive; }
  bool SetObjActive(bool active) override;
  void OnDestroy() override { mIsActive = false; }

 private:
  int32_t mModelTemplateID = 0;
  engine::Rect mWorldBounds;
  int32_t mLocalIndex = 0;
  int32_t mTileIndex = 0;
  int32_t mLayerID = 0;
  int32_t mLOD = 0;
  TileObjectType mObjectType = TileObjectType::NoneScaleDecorationObject;
  float mBaseScale = 1;
  bool mIsActive = false;
  engine::Vector3 mPosition{0, 0, 0};
  engine::Vector3 mScale{1, 1, 1};
  engine::Quaternion mRotation = engine::Quaternion::Identity();
  ScaleChangeCallback mOnObjectScaleChangeCallback;
};

class TileObjectDataPool {
 public:
  // An idle decoration of that id, or a new one, set and entered in the current map's registry.
  static std::shared_ptr<TileObjectData> Require(int32_t id, int32_t layerID, TileObjectType objectType,
                                                 int32_t modelTemplateID, const engine::Rect& worldBounds,
                                                 const engine::Vector3& position, const engine::Vector3& scaling,
                                                 const engine::Quaternion& rotation, int32_t localIndex,
                                                 int32_t tileIndex, int32_t lod, float baseScale,
                                                 const TileObjectData::ScaleChangeCallback& onObjectScaleChangeCallback);
  // Idle, inactive and out of the registry.
  static void Release(const std::shared_ptr<TileObjectData>& decoration);
  static void Clear() { Objects().Clear(); }
  static void OnDestroy() { Clear(); }
  // Idle decorations of that id.
  static size_t IdleCount(int32_t id);
  static void ResetForTests() { Clear(); }

 private:
  static engine::Dictionary<int32_t, std::vector<std::shared_ptr<TileObjectData>>>& Objects();
};

}  // namespace KXW::Map
