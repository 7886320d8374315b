#pragma once
// The view half of an object layer: one view per object ever shown, the
// visible ones apart. It follows the data half's callbacks and moves models
// when its layer's objects change placement.
#include <cstdint>
#include <map>
#include <memory>

#include "map/core/MapLayerData.h"
#include "map/core/MapObjectView.h"

class IMapObjectData;
class GameMessage;

class MapObjectLayerView : public MapLayerView {
 public:
  MapObjectLayerView(KXW::Map::MapLayerData* layerData, bool asyncLoading);

  // The layer view's teardown, every object view's, and the message handler removed.
  void OnDestroy() override;
  void SetZoom(float zoom, bool lodChanged) override;
  void ReloadVisibleViews() override;

  void OnObjectActiveStateChange(IMapObjectData* data, int32_t lod);
  virtual void ShowObject(IMapObjectData* obj, int32_t lod);
  virtual void HideObject(IMapObjectData* obj, int32_t lod);
  virtual std::unique_ptr<MapObjectView> CreateObjectView(IMapObjectData* data) = 0;
  virtual void RemoveObjectInternal(MapObjectView* view) { view->OnDestroy(); }

  // A view for an object added at run time (a placeholder while it is inactive).
  void AddObjectView(IMapObjectData* data);
  bool RemoveObjectView(int32_t objectID);
  void OnObjectScaleChange(IMapObjectData* data);
  void OnObjectTransformChange(const GameMessage& msg);
  void OnViewUnload(MapObjectView* view);

  MapObjectView* GetObjectView(int32_t id) const;
  const std::map<int32_t, std::unique_ptr<MapObjectView>>& allViews() const { return mViews; }
  const std::map<int32_t, MapObjectView*>& visibleViews() const { return mVisibleViews; }

 private:
  std::map<int32_t, std::unique_ptr<MapObjectView>> mViews;
  std::map<int32_t, MapObjectView*> mVisibleViews;
};
