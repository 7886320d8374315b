#pragma once
// The runtime data of a layer (grid geometry, coordinate converter, LOD
// table and current LOD), its construction record, and the layer view that
// owns the layer's root scene object.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/math/Rect.h"
#include "engine/math/Vector2Int.h"
#include "engine/math/Vector3.h"
#include "engine/scene/SceneObject.h"
#include "map/core/BaseObject.h"
#include "map/core/GridType.h"
#include "map/core/MapLayerCoordinateConverter.h"
#include "map/core/MapLayerLODConfig.h"

class MapCamera;

struct MapLayerDataHeader {
  MapLayerDataHeader(int32_t id, std::string name, int32_t rows, int32_t cols, float tileWidth, float tileHeight,
                     GridType gridType, const engine::Vector3& offset)
      : layerID(id),
        name(std::move(name)),
        rows(rows),
        cols(cols),
        tileWidth(tileWidth),
        tileHeight(tileHeight),
        offset(offset),
        gridType(gridType) {}
  int32_t layerID;
  std::string name;
  int32_t rows;
  int32_t cols;
  float tileWidth;
  float tileHeight;
  engine::Vector3 offset;
  GridType gridType;
};

namespace KXW::Map {

class MapLayerData : public BaseObject {
 public:
  // A grid type without a converter leaves the coordinate operations answering zero values.
  MapLayerData(const MapLayerDataHeader& header, std::shared_ptr<MapLayerLODConfig> lodConfig);

  virtual void RefreshObjectsInViewport() = 0;
  virtual bool UpdateViewport(const engine::Rect& newViewport, float newZoom) = 0;
  virtual bool Contains(int32_t objectID) const = 0;
  virtual void SetActive(bool active) {
    if (mActive != active) mActive = active;
  }
  // True when the LOD changed; the zoom is recorded whenever there is a table.
  virtual bool SetZoom(float zoom);
  virtual bool isGameLayer() const = 0;

  // The LOD at that height, without hysteresis; 0 without a table.
  int32_t GetLODFromCameraHeight(float cameraHeight) const;

  engine::Vector2Int FromWorldPositionToCoordinate(const engine::Vector3& position) const;
  engine::Vector2Int FromWorldPositionToCoordinateUpperBounds(const engine::Vector3& position) const;
  engine::Vector2Int FromScreenToCoordinate(const engine::Vector3& screenPos, MapCamera& camera) const;
  engine::Vector3 FromCoordinateToWorldPosition(int x, int y) const;
  engine::Vector3 FromCoordinateToWorldPositionCenter(int x, int y) const;
  engine::Vector3 FromCoordinateToWorldPositionCenter(int x, int y, int width, int height) const;
  float GetLayerWidthInMeter(int width) const;
  float GetLayerHeightInMeter(int height) const;

  const std::string& name() const { return mName; }
  void SetName(std::string name) { mName = std::move(name); }
  bool active() const { return mActive; }
  int32_t horizontalTileCount() const { return mCols; }
  int32_t verticalTileCount() const { return mRows; }
  float tileWidth() const { return mTileWidth; }
  float tileHeight() const { return mTileHeight; }
  GridType gridType() const { return mGridType; }
  const engine::Vector3& layerOffset() const { return mLayerOffset; }
  int32_t currentLOD() const { return mCurrentLOD; }
  int32_t lastLOD() const { return mLastLOD; }
  float currentZoom() const { return mCurrentZoom; }
  MapLayerLODConfig* lodConfig() const { return mLODConfig.get(); }
  MapLayerCoordinateConverter* converter() const { return mConverter.get(); }

 protected:
  // For square resizes that keep the content centred.
  void SetGridSize(int32_t rows, int32_t cols) {
    mRows = rows;
    mCols = cols;
  }
  void SetLayerOffset(const engine::Vector3& offset) { mLayerOffset = offset; }

 private:
  std::string mName;
  bool mActive = true;
  int32_t mRows;
  int32_t mCols;
  float mTileWidth;
  float mTileHeight;
  GridType mGridType;
  std::unique_ptr<MapLayerCoordinateConverter> mConverter;
  engine::Vector3 mLayerOffset{0, 0, 0};
  std::shared_ptr<MapLayerLODConfig> mLODConfig;
  int32_t mCurrentLOD = 0;
  int32_t mLastLOD = 0;
  float mCurrentZoom = 0;
};

}  // namespace KXW::Map

class MapLayerView {
 public:
  // A game layer reuses the active scene object named after it; any other gets a fresh root under the map root.
  MapLayerView(KXW::Map::MapLayerData* layerData, bool asyncLoading);
  virtual ~MapLayerView() = default;
  MapLayerView(const MapLayerView&) = delete;
  MapLayerView& operator=(const MapLayerView&) = delete;

  // In editor mode the root goes with the view; in the game it stays in the scene.
  virtual void OnDestroy();
  virtual void SetViewSize(float /*newViewWidth*/, float /*newViewHeight*/) {}
  virtual void SetZoom(float zoom, bool lodChanged) = 0;
  virtual void ReloadVisibleViews() = 0;
  virtual void SetActive(bool active);
  virtual bool active() const;

  engine::SceneObject* root() const { return mRoot.Get(); }
  KXW::Map::MapLayerData* layerData() const { return mLayerData; }
  bool asyncLoading() const { return mAsyncLoading; }
  void SetAsyncLoading(bool async) { mAsyncLoading = async; }
  std::string name() const { return mLayerData ? mLayerData->name() : std::string(); }

 protected:
  engine::Ref<engine::SceneObject> mRoot;
  KXW::Map::MapLayerData* mLayerData;
  bool mAsyncLoading;
};

class DummyLayerView : public MapLayerView {
 public:
  using MapLayerView::MapLayerView;
  void SetZoom(float, bool) override {}
  void ReloadVisibleViews() override {}
};
