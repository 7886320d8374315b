#pragma once
// The scene side of the front tile grid: a pooled scene object per shown
// decoration, keyed by (template, LOD), rescaled on the data's scale
// callback; and, on request, the obstacle meshes of the big tiles in view.
// Big tiles themselves never get scene objects. TileLayerDebugger draws one
// labelled, coloured box per cell: a developer's aid, attached by hand.
#include <cstdint>
#include <map>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "map/core/MapLayerData.h"
#include "map/core/SceneObjectPool.h"

class IMapObjectData;

namespace KXW::Map {

class TileGridObjectLayerData;

class TileGridObjectLayerView : public MapLayerView {
 public:
  static constexpr const char* kNoObstacleError = "No obstacles are created! Please create obstacles in editor first!";

  TileGridObjectLayerView(MapLayerData* layerData, bool asyncLoading);

  // Destroys the pool and the shown decorations' objects; obstacle views belong to their manager.
  void OnDestroy() override;
  void SetZoom(float, bool) override {}
  void ReloadVisibleViews() override {}

  void OnObjectActiveStateChange(IMapObjectData* data, int32_t lod);
  void OnObjectScaleChange(IMapObjectData* data);
  // A snapshot: replaces the shown set.
  void ShowObstacles(const std::vector<IMapObjectData*>& bigTiles);
  void HideObstacles();
  engine::SceneObject* OnCreateSceneObject(int32_t modelTemplateID, int32_t lod);

  void ShowObject(IMapObjectData* data, int32_t lod);
  void HideObject(IMapObjectData* data, int32_t lod);
  void ShowObstacle(int32_t id, const engine::Vector3& position);
  engine::SceneObject* RequireObstacleView(int32_t id, const engine::Vector3& position);
  void ReleaseObstacleView(int32_t id, engine::SceneObject* obj);

  engine::SceneObject* GetTileView(int32_t decorationID) const;
  const std::map<int32_t, engine::Ref<engine::SceneObject>>& tileViews() const { return mTileViews; }
  const std::map<int32_t, engine::Ref<engine::SceneObject>>& obstacles() const { return mObstacles; }

 private:
  std::map<int32_t, engine::Ref<engine::SceneObject>> mTileViews;
  std::map<int32_t, engine::Ref<engine::SceneObject>> mObstacles;
  OptimizedSceneObjectPool mObjectPool;
};

class TileLayerDebugger : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "TileLayerDebugger";

  // Once: a later call with a layer set does nothing.
  void Create(TileGridObjectLayerData* layerData);
  // "{idx}, ({x},{y})": a coloured box by the parity of idx and the index as a 3D text.
  engine::SceneObject* CreateSceneObject(int32_t idx, int32_t x, int32_t y);
  void OnDestroy() override;

  const std::vector<engine::Ref<engine::SceneObject>>& sceneObjects() const { return mSceneObjects; }

 private:
  std::vector<engine::Ref<engine::SceneObject>> mSceneObjects;
  TileGridObjectLayerData* mLayerData = nullptr;
};

}  // namespace KXW::Map
