#pragma once
// The ring of border pieces around a circular map. Below the combine LOD every
// piece is its own model; from it upwards only the pieces flagged as always
// visible keep one. Models crossfade between their LODs through a fixed band
// of camera heights above the combine LOD's change zoom.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "map/layers/objects/MapObjectData.h"
#include "map/layers/objects/ModelLayer.h"
#include "map/layers/objects/ModelView.h"

namespace KXW::Map {

class CircleBorderData : public ModelData {
 public:
  CircleBorderData(int32_t id, ObjectFlag flag, const engine::Vector3& position, const engine::Quaternion& rotation,
                   const engine::Vector3& scale, int32_t modelTemplateID, bool isAlwaysVisibleAtHigherLODs)
      : ModelData(id, flag, position, rotation, scale, modelTemplateID),
        mIsAlwaysVisibleAtHigherLODs(isAlwaysVisibleAtHigherLODs) {}

  // A flagged piece stands for the whole ring, so it passes every viewport test.
  engine::Rect GetBounds() const override {
    return mIsAlwaysVisibleAtHigherLODs ? engine::Rect(0, 0, 1000000, 1000000) : ModelData::GetBounds();
  }
  bool isAlwaysVisibleAtHigherLODs() const { return mIsAlwaysVisibleAtHigherLODs; }

 private:
  bool mIsAlwaysVisibleAtHigherLODs;
};

class CircleBorderLayerData : public QuadTreeObjectLayerData {
 public:
  CircleBorderLayerData(const MapLayerDataHeader& header, std::shared_ptr<MapLayerLODConfig> config,
                        int32_t combineBorderLOD)
      : QuadTreeObjectLayerData(header, std::move(config), nullptr, nullptr), mCombineBorderLOD(combineBorderLOD) {}

  int32_t combineBorderLOD() const { return mCombineBorderLOD; }
  void SetCombineBorderLOD(int32_t lod) { mCombineBorderLOD = lod; }

 private:
  int32_t mCombineBorderLOD;
};

}  // namespace KXW::Map

class CircleBorderLayerView : public ModelLayerView {
 public:
  CircleBorderLayerView(KXW::Map::CircleBorderLayerData* layerData, bool asyncLoading);

  // Every piece view, shown or not, rebuilds at the new LOD.
  void SetZoom(float zoom, bool lodChanged) override;
  std::unique_ptr<MapObjectView> CreateObjectView(IMapObjectData* data) override;

  float crossFadeLowerHeight() const { return mCrossfadeLowerHeight; }
  float crossFadeUpperHeight() const { return mCrossfadeUpperHeight; }

 private:
  float mCrossfadeLowerHeight = 0;
  float mCrossfadeUpperHeight = 0;
};

class CircleBorderView : public ModelView {
 public:
  CircleBorderView(const IMapObjectData& data, CircleBorderLayerView* layerView);

  std::shared_ptr<ModelBase> CreateModelInternal(const IMapObjectData& data, int32_t lod) override;
  std::shared_ptr<ModelBase> CreateCrossfadeModel(const IMapObjectData& data, int32_t lod);

 private:
  std::shared_ptr<ModelBase> Placeholder(const IMapObjectData& data);
  CircleBorderLayerView* BorderView() const { return static_cast<CircleBorderLayerView*>(mLayerView); }

  int32_t mSingleModelLOD = 2;
};

class CircleBorderLayer : public ModelLayer {
 public:
  static void RegisterLayerMaker();

  void Load(KXW::Map::config::MapLayerData* layerData) override;
  // The LOD 0 asset of the first piece; none for an empty layer.
  std::optional<std::string> GetBorderAssetPath() const;
  KXW::Map::CircleBorderLayerData* borderData() const {
    return static_cast<KXW::Map::CircleBorderLayerData*>(mLayerData.get());
  }
  CircleBorderLayerView* borderView() const { return static_cast<CircleBorderLayerView*>(mLayerView.get()); }
};
