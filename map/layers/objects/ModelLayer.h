#pragma once
// The layer of free-standing models. Its data half keeps the objects in a
// quad tree of depth 4 and culls them against the layer viewport with
// hysteresis: on a change it queries the previous and the new outer rectangle
// into one list and reads from each object's counter which one it met.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "map/core/MapLayerBase.h"
#include "map/core/MapLayerViewport.h"
#include "map/layers/objects/MapObjectData.h"
#include "map/layers/objects/MapObjectLayerData.h"
#include "map/layers/objects/MapObjectLayerView.h"
#include "map/layers/objects/QuadTree.h"
#include "map/layers/scale/KeepScale.h"

namespace KXW::Map {

class QuadTreeObjectLayerData : public MapObjectLayerData {
 public:
  // With a keep-scale config, newly shown objects take the layer's keep-scale factor.
  QuadTreeObjectLayerData(const MapLayerDataHeader& header, std::shared_ptr<MapLayerLODConfig> config,
                          std::shared_ptr<ModelLODGroupManager> groupManager,
                          std::shared_ptr<KeepScaleConfig> scaleConfig = nullptr);

  void OnDestroy() override;
  void RefreshObjectsInViewport() override;
  // True only when the LOD changed.
  bool UpdateViewport(const engine::Rect& newViewport, float newZoom) override;
  bool isGameLayer() const override { return true; }
  IMapObjectData* FindObjectAtPosition(const engine::Vector3& pos) override;

  void UpdateObjectActiveState(const engine::Rect& oldViewport, const engine::Rect& newViewport);
  static bool IsInViewRange(const IMapObjectData& data, const engine::Rect& viewport);
  void SetObjectsActiveStateInRange(float x, float z, float width, float height,
                                    const CheckQuadTreeObjectVisibility& check, bool active);
  using MapObjectLayerData::SetObjectScale;
  // The keep-scale factor, when the layer has one; 0 keeps the scale.
  void SetObjectScale(IMapObjectData* data);
  void SetScale(IMapObjectData* data, float scale);
  // Every visible object at the factor for the current camera height.
  void UpdateScale();
  KeepScaleUpdater* scaleUpdater() const { return mScaleUpdater.get(); }
  void UpdateQuadTreeIndex(IMapObjectData* data);

  const QuadTree<ModelData>& tree() const { return mTree; }
  const MapLayerViewport& viewport() const { return mViewport; }

 protected:
  void OnPositionChange(IMapObjectData* objectData) override { UpdateQuadTreeIndex(objectData); }
  void OnRotationChange(IMapObjectData* objectData) override { UpdateQuadTreeIndex(objectData); }
  void OnScaleChange(IMapObjectData* objectData) override { UpdateQuadTreeIndex(objectData); }
  void OnAddObjectData(IMapObjectData* objectData) override;
  void OnRemoveObjectData(IMapObjectData* objectData) override;
  // Only model records go into the tree.
  bool IsAbleToAdd(IMapObjectData* objectData) override { return dynamic_cast<ModelData*>(objectData) != nullptr; }

 private:
  QuadTree<ModelData> mTree;
  CheckQuadTreeObjectVisibility mLeftCheck{&QuadTreeIntersectionTest::LeftCondition};
  CheckQuadTreeObjectVisibility mRightCheck{&QuadTreeIntersectionTest::RightCondition};
  CheckQuadTreeObjectVisibility mTopCheck{&QuadTreeIntersectionTest::TopCondition};
  CheckQuadTreeObjectVisibility mBottomCheck{&QuadTreeIntersectionTest::BottomCondition};
  CheckQuadTreeObjectVisibility mMiddleCheck{&QuadTreeIntersectionTest::IntersectCondition};
  std::vector<ModelData*> mIntersectedObjectsInTwoStep;
  std::unique_ptr<KeepScaleUpdater> mScaleUpdater;
  MapLayerViewport mViewport;
  float mLastZoom = 0;
  bool mFirstUpdate = true;
};

}  // namespace KXW::Map

class ModelLayerView : public MapObjectLayerView {
 public:
  using MapObjectLayerView::MapObjectLayerView;
  std::unique_ptr<MapObjectView> CreateObjectView(IMapObjectData* data) override;
  // Rebuilds the object's model; its kind follows the object's render-texture flag.
  void SwitchModel(IMapObjectData* data, bool toTexture);
  virtual void SetLookAtPosition(const engine::Vector3&) {}
  virtual void HideOverlappedObject(int32_t /*objectType*/, const engine::Vector3& /*center*/, float /*radius*/) {}
};

class ModelLayer : public MapLayerBase {
 public:
  // Registers the model layer's maker with the map's factories.
  static void RegisterLayerMaker();

  void OnDestroy() override;
  void Load(KXW::Map::config::MapLayerData* layerData) override;
  void Unload() override;
  int32_t id() const override;
  bool active() const override;
  engine::SceneObject* sceneObject() const override;
  bool Contains(int32_t objectID) const override { return mLayerData && mLayerData->Contains(objectID); }
  int32_t GetCurrentLOD() const override { return mLayerData ? mLayerData->currentLOD() : 0; }
  KXW::Map::MapLayerData* GetLayerData() const override { return mLayerData.get(); }
  MapLayerView* GetLayerView() const override { return mLayerView.get(); }
  void RefreshObjectsInViewport() override;
  bool UpdateViewport(const engine::Rect& newViewport, float newCameraZoom) override;
  float GetTotalWidth() const override;
  float GetTotalHeight() const override;
  std::string name() const override;
  engine::Vector3 layerOffset() const override;
  // The keep-scale settings of the layer's objects; none here, subclasses give their asset.
  virtual std::shared_ptr<KeepScaleConfig> GetScaleConfig() const { return nullptr; }

  // False for null, a held id or a refused record.
  bool AddObject(const std::shared_ptr<IMapObjectData>& objectData);
  // objectID 0 takes a fresh id; the id is returned whether the object was added or not.
  int32_t AddObject(const std::string& assetPath, const engine::Vector3& position, const engine::Quaternion& rotation,
                    const engine::Vector3& scale, int32_t objectID = 0);
  bool RemoveObject(int32_t objectDataID);
  void RemoveAllObjects();
  void GetAllObjects(std::vector<IMapObjectData*>& objects) const;
  void ShowObject(int32_t objectDataID);
  void HideObject(int32_t objectDataID);
  engine::SceneObject* GetObjectSceneObject(int32_t dataID) const;
  IMapObjectData* FindObjectAtPosition(const engine::Vector3& pos) const;

  KXW::Map::QuadTreeObjectLayerData* layerData() const { return mLayerData.get(); }
  ModelLayerView* layerView() const { return mLayerView.get(); }
  size_t objectCount() const { return mLayerData ? mLayerData->objectCount() : 0; }
  bool asyncLoading() const { return mLayerView && mLayerView->asyncLoading(); }
  void SetAsyncLoading(bool async) {
    if (mLayerView) mLayerView->SetAsyncLoading(async);
  }

 protected:
  std::shared_ptr<KXW::Map::QuadTreeObjectLayerData> mLayerData;
  std::unique_ptr<ModelLayerView> mLayerView;
};
