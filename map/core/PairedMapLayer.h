/*
 * Forwards the layer interface to a data object and a view, checking the pointer before each call.
 * The class itself assigns neither member, so filling and resetting them is left to the derived
 * class. Either may be present without the other.
 */
#pragma once
// A map layer that pairs one layer data with one view and answers the
// layer's identity, geometry and lookups from them; without data (before Load
// or after OnDestroy) it answers zero values.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/SceneObject.h"
#include "map/core/MapLayerBase.h"
#include "map/core/MapLayerData.h"

// Data must convert to KXW::Map::MapLayerData and View to MapLayerView, since the base accessors
// return them as such.
template <class Data, class View>
class PairedMapLayer : public MapLayerBase {
 public:
  int32_t id() const override { return mLayerData ? mLayerData->id() : 0; }
  // Depends on the view alone: a layer with data but no view is inactive, yet still answers its
  // geometry.
  bool active() const override { return mLayerView && mLayerView->active(); }
  engine::SceneObject* sceneObject() const override { return mLayerView ? mLayerView->root() : nullptr; }
  bool Contains(int32_t objectID) const override { return mLayerData && mLayerData->Contains(objectID); }
  int32_t GetCurrentLOD() const override { return mLayerData ? mLayerData->currentLOD() : 0; }
  KXW::Map::MapLayerData* GetLayerData() const override { return mLayerData.get(); }
  MapLayerView* GetLayerView() const override { return mLayerView.get(); }
  bool UpdateViewport(const engine::Rect& viewport, float zoom) override {
    return mLayerData && mLayerData->UpdateViewport(viewport, zoom);
  }
  // Width and height are asked for with a fixed 0, whatever GetCurrentLOD returns.
  float GetTotalWidth() const override { return mLayerData ? mLayerData->GetLayerWidthInMeter(0) : 0; }
  float GetTotalHeight() const override { return mLayerData ? mLayerData->GetLayerHeightInMeter(0) : 0; }
  std::string name() const override { return mLayerData ? mLayerData->name() : std::string(); }
  // Rectangle is also the answer without data; GetLayerData tells the two cases apart.
  GridType gridType() const override { return mLayerData ? mLayerData->gridType() : GridType::Rectangle; }
  int32_t horizontalTileCount() const override { return mLayerData ? mLayerData->horizontalTileCount() : 0; }
  int32_t verticalTileCount() const override { return mLayerData ? mLayerData->verticalTileCount() : 0; }
  float tileWidth() const override { return mLayerData ? mLayerData->tileWidth() : 0; }
  float tileHeight() const override { return mLayerData ? mLayerData->tileHeight() : 0; }
  engine::Vector3 layerOffset() const override {
    return mLayerData ? mLayerData->layerOffset() : engine::Vector3(0, 0, 0);
  }

  Data* layerData() const { return mLayerData.get(); }
  View* layerView() const { return mLayerView.get(); }

 protected:
  std::shared_ptr<Data> mLayerData;
  // Declared after the data, so it is destroyed first and the data outlives it if both are still
  // set.
  std::unique_ptr<View> mLayerView;
};
