#pragma once
// A layer that holds nothing and shows nothing: it follows the camera zoom
// and keeps the current LOD of a map-sized area for the game to read.
#include <memory>
#include <string>

#include "map/core/MapLayerBase.h"
#include "map/core/MapLayerData.h"

namespace KXW::Map {

class LODLayerData : public MapLayerData {
 public:
  using MapLayerData::MapLayerData;
  void OnDestroy() override {}
  void RefreshObjectsInViewport() override {}
  // The zoom alone decides, while the map switches LODs; true when the LOD changed.
  bool UpdateViewport(const engine::Rect& newViewport, float newZoom) override;
  bool Contains(int32_t) const override { return false; }
  bool isGameLayer() const override { return true; }
};

}  // namespace KXW::Map

class LODLayer : public MapLayerBase {
 public:
  static void RegisterLayerMaker();

  // Safe to run twice.
  void OnDestroy() override;
  void Load(KXW::Map::config::MapLayerData* layerData) override;
  void Unload() override;
  int32_t id() const override { return mLayerData ? mLayerData->id() : 0; }
  bool active() const override { return true; }
  engine::SceneObject* sceneObject() const override { return mLayerView ? mLayerView->root() : nullptr; }
  bool Contains(int32_t) const override { return false; }
  int32_t GetCurrentLOD() const override { return mLayerData ? mLayerData->currentLOD() : 0; }
  KXW::Map::MapLayerData* GetLayerData() const override { return mLayerData.get(); }
  MapLayerView* GetLayerView() const override { return mLayerView.get(); }
  void RefreshObjectsInViewport() override {}
  bool UpdateViewport(const engine::Rect& newViewport, float newCameraZoom) override {
    return mLayerData && mLayerData->UpdateViewport(newViewport, newCameraZoom);
  }
  float GetTotalWidth() const override { return mLayerData ? mLayerData->GetLayerWidthInMeter(0) : 0; }
  float GetTotalHeight() const override { return mLayerData ? mLayerData->GetLayerHeightInMeter(0) : 0; }
  std::string name() const override { return mLayerData ? mLayerData->name() : std::string(); }
  engine::Vector3 layerOffset() const override {
    return mLayerData ? mLayerData->layerOffset() : engine::Vector3(0, 0, 0);
  }
  MapLayerView* layerView() const { return mLayerView.get(); }

 private:
  std::shared_ptr<KXW::Map::LODLayerData> mLayerData;
  std::unique_ptr<DummyLayerView> mLayerView;
};
