#pragma once
// A star of straight rails from one centre point, each laid from equal rail
// assets end to end, plus tunnels. Culling walks along each rail: the view's
// circumscribed circle cuts a distance interval out of every rail, and only
// the slots of that interval are touched; slot 0 of every rail is always shown.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "map/core/RailObjectType.h"
#include "map/layers/objects/MapObjectData.h"
#include "map/layers/objects/ModelLayer.h"
#include "map/layers/objects/ModelView.h"

namespace engine {
class Material;
class Mesh;
class SceneObject;
}  // namespace engine
class AssetOutline;
struct NavMeshBlock;

struct RailInfo {
  float railWidth = 0;
  int32_t railCount = 0;
  float railAssetLength = 0;
  float railTotalLength = 0;
  engine::Vector3 railwayCenter{0, 0, 0};
  bool railAlignCenter = false;
};

struct LineSegment {
  engine::Vector2 start;
  engine::Vector2 end;
  // Unit, from start to end; zero for a rail of no length.
  engine::Vector2 dir;
};

namespace KXW::Map {

class RailObjectData : public ModelData {
 public:
  RailObjectData(int32_t id, ObjectFlag flag, const engine::Vector3& position, const engine::Quaternion& rotation,
                 const engine::Vector3& scale, int32_t modelTemplateID, RailObjectType type, bool isGroupLeader,
                 int32_t groupID, int32_t railIndex, int32_t segmentIndex)
      : ModelData(id, flag, position, rotation, scale, modelTemplateID),
        mType(type),
        mIsGroupLeader(isGroupLeader),
        mLODGroupID(groupID),
        mRailIndex(railIndex),
        mSegmentIndex(segmentIndex) {}

  // A leader stands for its whole group, so it counts as in view over the map's square.
  engine::Rect GetBounds() const override {
    return mIsGroupLeader ? engine::Rect(0, 0, 10000, 10000) : ModelData::GetBounds();
  }
  int32_t GetModelLODGroupID() const override { return mLODGroupID; }
  void SetModelLODGroupID(int32_t id) { mLODGroupID = id; }

  RailObjectType type() const { return mType; }
  bool isGroupLeader() const { return mIsGroupLeader; }
  void SetIsGroupLeader(bool leader) { mIsGroupLeader = leader; }
  int32_t railIndex() const { return mRailIndex; }
  void SetRailIndex(int32_t index) { mRailIndex = index; }
  // -1: in no slot.
  int32_t segmentIndex() const { return mSegmentIndex; }

 private:
  RailObjectType mType;
  bool mIsGroupLeader;
  int32_t mLODGroupID;
  int32_t mRailIndex;
  int32_t mSegmentIndex;
};

// Built on the quad-tree data for its keep-scale half only: rails never enter the tree.
class RailwayLayerData : public QuadTreeObjectLayerData {
 public:
  RailwayLayerData(const MapLayerDataHeader& header, std::shared_ptr<MapLayerLODConfig> config,
                   std::shared_ptr<ModelLODGroupManager> groupManager, std::shared_ptr<KeepScaleConfig> scaleConfig,
                   const RailInfo& info);

  void RefreshObjectsInViewport() override;
  // True when the LOD changed.
  bool UpdateViewport(const engine::Rect& viewport, float zoom) override;
  bool isGameLayer() const override { return true; }
  IMapObjectData* FindObjectAtPosition(const engine::Vector3& position) override;

  float GetRailAngle(int32_t railIndex) const;
  engine::Quaternion GetRailRotation(int32_t railIndex) const;
  void GetRotationAndPosition(int32_t railIndex, int32_t segmentIndex, float assetLength, engine::Vector3& position,
                              engine::Quaternion& rotation) const;
  void GetRotationAndPosition(int32_t railIndex, const engine::Vector3& worldPosition, float assetLength,
                              engine::Vector3& position, engine::Quaternion& rotation) const;
  int32_t GetRailSegmentIndex(const engine::Vector3& worldPosition, float assetLength) const;
  int32_t CalculateRailSegmentIndex(const engine::Vector3& position) const {
    return GetRailSegmentIndex(position, mRailAssetLength);
  }
  // Null out of range.
  const std::vector<RailObjectData*>* GetRailObjects(int32_t railIndex) const;
  // The distance interval [s, e] along the rail that the circle covers; false when it covers none.
  bool GetCircleLineSegmentIntersection(const engine::Vector2& center, float radius, int32_t railIndex, float& s,
                                        float& e) const;

  float railWidth() const { return mRailWidth; }
  void SetRailWidth(float v) { mRailWidth = v; }
  int32_t railCount() const { return mRailCount; }
  void SetRailCount(int32_t v) { mRailCount = v; }
  float railTotalLength() const { return mRailTotalLength; }
  void SetRailTotalLength(float v) { mRailTotalLength = v; }
  float railAssetLength() const { return mRailAssetLength; }
  void SetRailAssetLength(float v) { mRailAssetLength = v; }
  const engine::Vector3& railwayCenter() const { return mRailwayCenter; }
  void SetRailwayCenter(const engine::Vector3& v) { mRailwayCenter = v; }
  const std::vector<LineSegment>& railSegments() const { return mRailSegments; }
  const std::vector<RailObjectData*>& tunnels() const { return mTunnels; }
  float lastZoom() const { return mLastZoom; }

 protected:
  void OnPositionChange(IMapObjectData*) override {}
  void OnRotationChange(IMapObjectData*) override {}
  void OnScaleChange(IMapObjectData*) override {}
  void OnAddObjectData(IMapObjectData* objectData) override;
  void OnRemoveObjectData(IMapObjectData* objectData) override;
  bool IsAbleToAdd(IMapObjectData* objectData) override {
    return dynamic_cast<RailObjectData*>(objectData) != nullptr;
  }

 private:
  RailObjectData** Slot(const RailObjectData& object);
  void CalculateObjectActiveStateInDistance(int32_t railIndex, float s, float e);
  void ShowFirstRailSegment(int32_t railIndex);
  void Mark(RailObjectData* object);

  bool mShowTunnels = false;
  float mLastZoom = 0;
  engine::Rect mLastViewport;
  float mRailWidth;
  int32_t mRailCount;
  float mRailTotalLength;
  float mRailAssetLength;
  engine::Vector3 mRailwayCenter;
  bool mRailAlignCenter;
  std::vector<LineSegment> mRailSegments;
  std::vector<std::vector<RailObjectData*>> mRailwayObjects;
  std::vector<RailObjectData*> mTunnels;
  std::vector<RailObjectData*> mNextVisibleObjects;
  std::vector<RailObjectData*> mNextInvisibleObjects;
  bool mWarnedRailIndex = false;
};

}  // namespace KXW::Map

class RailObjectView : public ModelView {
 public:
  using ModelView::ModelView;
  // A grouped model; loaded over frames at priority 0 unless the asset is cached or the view loads at once.
  std::shared_ptr<ModelBase> CreateModelInternal(const IMapObjectData& data, int32_t lod) override;

 private:
  std::shared_ptr<ModelBase> Placeholder(const IMapObjectData& data);
};

class RailwayLayerView : public ModelLayerView {
 public:
  using ModelLayerView::ModelLayerView;
  std::unique_ptr<MapObjectView> CreateObjectView(IMapObjectData* data) override;
};

// A coloured debug mesh, cut into sub-meshes small enough for 16-bit-minded tools.
class BigMeshViewer {
 public:
  static constexpr size_t kMaxIndicesPerSubMesh = 30000;
  static constexpr const char* kShaderName = "Varnholt/ColorTransparent";

  BigMeshViewer() = default;
  BigMeshViewer(const BigMeshViewer&) = delete;
  BigMeshViewer& operator=(const BigMeshViewer&) = delete;
  ~BigMeshViewer() { OnDestroy(); }

  void Create(engine::SceneObject* parent, const std::string& name, std::vector<engine::Vector3> vertices,
              const std::vector<int32_t>& indices, bool hide, engine::Color32 colour);
  // The object and material go; the mesh stays with whoever still holds it.
  void OnDestroy();
  engine::Mesh* mesh() const;
  bool active() const;
  void SetActive(bool active);
  engine::SceneObject* sceneObject() const { return mMeshObject; }

 private:
  engine::SceneObject* mMeshObject = nullptr;
  std::shared_ptr<engine::Material> mMaterial;
};

class RailwayLayer : public ModelLayer {
 public:
  static constexpr const char* kKeepScaleAsset = "Assets/Res/config/keep_rail_size.asset";
  static void RegisterLayerMaker();

  void OnDestroy() override;
  void Load(KXW::Map::config::MapLayerData* layerData) override;

  void Reset();
  virtual void SetDirty() {}
  // Editor mode only: one hidden collider per rail with its outlines.
  void GenerateRailColliders(float width, const engine::Vector3& center, float length, int32_t count,
                             float assetLength);
  engine::SceneObject* CreateRailCollider(float angle, const engine::Vector3& center, float length, float width,
                                          float assetLength);
  std::vector<AssetOutline*> GetColliderOutlines() const;
  std::vector<std::vector<engine::Vector3>> GetColliderPolygons() const;
  void UpdateObjectScale();
  void RemoveObjectsOfType(RailObjectType type);
  std::vector<KXW::Map::RailObjectData*> GetObjectsOfType(RailObjectType type) const;
  // No lower bound.
  static float ClampAngle(float angle);
  const std::vector<KXW::Map::RailObjectData*>* GetRailObjects(int32_t railIndex) const;

  KXW::Map::RailwayLayerData* railLayerData() const { return mRailLayerData; }
  bool showColliders() const { return mMeshViewer.active(); }
  void SetShowColliders(bool show) { mMeshViewer.SetActive(show); }
  const std::vector<engine::SceneObject*>& colliderObjects() const { return mRailColliderObjects; }
  const BigMeshViewer& meshViewer() const { return mMeshViewer; }

 private:
  std::vector<engine::SceneObject*> mRailColliderObjects;
  BigMeshViewer mMeshViewer;
  std::shared_ptr<std::vector<NavMeshBlock>> mMeshBlocks;
  KXW::Map::RailwayLayerData* mRailLayerData = nullptr;
};
