#pragma once
// The view of one map object in its layer's view: the model that shows it.
// A view records itself with the current map's view under the object's id
// and forgets itself there when destroyed; it owns its model and hands it
// back to the model's pool when it drops it.
#include <cstdint>
#include <memory>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

class IMapObjectData;
class MapLayerView;
class ModelBase;
namespace engine {
class Transform;
}

class MapObjectViewBase {
 public:
  virtual ~MapObjectViewBase() = default;
  virtual void OnDestroy() = 0;
};

class MapObjectView : public MapObjectViewBase {
 public:
  MapObjectView(const IMapObjectData& data, MapLayerView* layerView);
  MapObjectView(const MapObjectView&) = delete;
  MapObjectView& operator=(const MapObjectView&) = delete;

  // Drops the model, cancels a queued loading task of the object and forgets the view in the map view.
  void OnDestroy() override;
  virtual void DestroyModelImpl() = 0;
  // The model placed as the object stands, under the layer's root.
  virtual void CreateModel(const IMapObjectData& data, int32_t newLOD);
  virtual void SetActive(bool active);
  virtual std::shared_ptr<ModelBase> CreateModelInternal(const IMapObjectData& data, int32_t newLOD) = 0;
  virtual void SetZoom(float zoom, bool lodChanged) = 0;

  void Refresh(const IMapObjectData& data, int32_t lod);
  void SetModel(std::shared_ptr<ModelBase> model);
  void SetPosition(const engine::Vector3& pos);
  void SetRotation(const engine::Quaternion& rot);
  void SetScale(const engine::Vector3& scale);

  engine::Transform* transform() const;
  ModelBase* model() const { return mModel.get(); }
  MapLayerView* layerView() const { return mLayerView; }
  int32_t objectDataID() const { return mObjectDataID; }
  int32_t objectId() const { return mObjectDataID; }
  bool active() const;

 protected:
  std::shared_ptr<ModelBase> mModel;
  MapLayerView* mLayerView;
  int32_t mObjectDataID;
};
