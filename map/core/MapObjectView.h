#pragma once
// The view of one map object: its id and the model that shows it. The object
// layers build the views; this is what the map view needs of them.
#include <cstdint>
#include <memory>

class ModelBase;

class MapObjectView {
 public:
  explicit MapObjectView(int32_t objectId) : mObjectId(objectId) {}
  virtual ~MapObjectView() = default;
  MapObjectView(const MapObjectView&) = delete;
  MapObjectView& operator=(const MapObjectView&) = delete;

  int32_t objectId() const { return mObjectId; }
  ModelBase* model() const { return mModel.get(); }

 protected:
  int32_t mObjectId;
  std::shared_ptr<ModelBase> mModel;
};
