#pragma once
// The view of a model object: a placeholder while the object is inactive, a
// real model (reusable, or a render-texture quad for flagged objects) while
// it is active, rebuilt at a new LOD when the layer's LOD changes.
#include <cstdint>
#include <memory>

#include "map/core/MapObjectView.h"
#include "map/core/ModelLoadingTask.h"

namespace KXW::Map {
class ModelTemplate;
}

class ModelView : public MapObjectView {
 public:
  ModelView(const IMapObjectData& data, MapLayerView* layerView);

  void DestroyModelImpl() override;
  void SetActive(bool active) override;
  std::shared_ptr<ModelBase> CreateModelInternal(const IMapObjectData& data, int32_t newLOD) override;
  void SetZoom(float newZoom, bool lodChanged) override;

  // The LOD to show from the layer's LOD and the template's LODs; -1 keeps the view as it is.
  int32_t CalculateLOD() const;
  void DestroyModel();
  bool CheckLODExistence(int32_t newLOD) const;
  int32_t GetNearestLODSmallerThan(int32_t newLOD) const;
  virtual std::shared_ptr<ModelLoadingTask> CreateLoadingTask(const IMapObjectData& objData,
                                                              const ModelLoadingTask::Callback& loadFinishedCallback,
                                                              int32_t lod);
  void OnLoadFinish(const std::shared_ptr<ModelBase>& model, bool success);
  KXW::Map::ModelTemplate* GetModelTemplate() const;
  int32_t currentLOD() const { return mCurrentLOD; }

 protected:
  virtual void OnModelPlaceholderReady(ModelBase*) {}
  virtual void OnModelReady(ModelBase* model);
  virtual void OnLODChanged();
  virtual void OnWillDestroyModel() {}

  int32_t mCurrentLOD = -1;
  bool mUseModelPlaceholder = false;
  ModelLoadingTask::Callback mOnLoadFinish;

 private:
  KXW::Map::ModelTemplate* ObjectTemplate() const;
  void ParentUnderLayer(ModelBase* model) const;
};
