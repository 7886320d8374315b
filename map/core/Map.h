#pragma once
// The runtime world map: one object per loaded map, reachable as
// Map::currentMap. It owns the runtime map data, the map view, the message
// queue, the registry of identified objects and the frame-action scheduler,
// and is the hub through which layers, models and scripts reach each other.
#include <cstdint>
#include <functional>
#include <map>
#include <typeindex>
#include <typeinfo>
#include <memory>
#include <string>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "map/core/FrameActionManager.h"
#include "map/core/GameMessageQueue.h"
#include "map/core/MapData.h"
#include "map/core/MapLayerBase.h"
#include "map/core/MapObjectManager.h"
#include "map/core/MapView.h"
#include "map/core/ModelLoadingTask.h"
#include "map/core/VarnholtData.h"

namespace AB {
class Asset;
}
class MapCamera;
class MapObjectView;
namespace engine {
class Camera;
class Transform;
}  // namespace engine
class IMapObjectData;

// Observer of the map's layers and objects; an embedding host (an editor) may pass one.
class MapEventListener {
 public:
  virtual ~MapEventListener() = default;
  virtual void OnAddMapObject(IMapObjectData* data) = 0;
  virtual void OnAddMapLayer(MapLayerBase* layer) = 0;
  virtual void OnMapObjectLODChange(MapObjectView* view) = 0;
};

class Map {
 public:
  // The map constructed last; a map's Unload clears it only while it is that map.
  static inline Map* currentMap = nullptr;

  explicit Map(bool isEditorMap, MapEventListener* listener = nullptr);
  virtual ~Map();
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;

  // Builds the view and the runtime data, then post-initialises the view.
  void Load(const KXW::Map::config::VarnholtData& editorData, MapCamera* camera, const engine::Vector3& viewCenter,
            const engine::Rect& viewport);
  virtual void LoadMapData(const KXW::Map::config::VarnholtData& editorData, MapCamera* camera,
                           const engine::Vector3& viewCenter);
  // Whether LoadMapData preloads the tile templates' assets.
  static inline bool PreloadAssets = false;
  // Loads the tile templates' LOD assets and their children's once into the view's reusable pool.
  void PreloadUsedAssets();

  // The map's per-frame steps.
  void Update();
  void LateUpdate();
  // Replaceable; empty in this build.
  virtual void OnUnload();
  void Unload();

  // The layer registry. Layers are made shared; the map keeps them until removed or unloaded.
  bool AddMapLayer(MapLayerBase* layer);
  bool RemoveMapLayer(int index);
  void RemoveMapLayerByID(int32_t layerID);
  MapLayerBase* GetMapLayerByID(int32_t layerID) const;
  MapLayerBase* GetMapLayer(int index) const;
  MapLayerBase* GetMapLayer(const std::string& name) const;
  // The first layer whose exact run-time class is T (a subclass does not match).
  template <class T>
  T* GetMapLayerOfType() const {
    return static_cast<T*>(GetMapLayerOfType(std::type_index(typeid(T))));
  }
  MapLayerBase* GetMapLayerOfType(std::type_index type) const;
  int GetMapLayerCount() const { return mMapLayers ? static_cast<int>(mMapLayers->size()) : 0; }
  int GetMapLayerIndex(const MapLayerBase* layer) const;
  int32_t GetObjectLayerID(int32_t objectID) const;
  void RefreshObjectsInViewport();

  // Script-facing layer factories: a layer centred on the map, without map-file data. Each kind's
  // constructor comes from the area that builds it (SetLayerMaker); without one the factory logs and
  // answers null.
  using LayerMaker = std::function<std::shared_ptr<MapLayerBase>()>;
  static void SetLayerMaker(int32_t layerType, LayerMaker maker);
  MapLayerBase* CreateGridModelLayer(const std::string& name, float layerWidth, float layerHeight, float tileWidth,
                                     float tileHeight, GridType gridType, int32_t layerID);
  MapLayerBase* CreateBlendTerrainLayer(const std::string& name, float layerWidth, float layerHeight,
                                        float tileWidth, float tileHeight, int32_t layerID);
  MapLayerBase* CreateModelLayer(const std::string& name, float width, float height, int32_t layerID);
  MapLayerBase* CreateCircleBorderLayer(const std::string& name, float width, float height, int32_t layerID);
  MapLayerBase* CreateRailwayLayer(const std::string& name, float width, float height, int32_t railCount,
                                   float railTotalLength, float railAssetLength, float railWidth,
                                   const engine::Vector3& center, int32_t layerID);

  // Camera, viewport and screen-world conversion.
  MapCamera* camera() const;
  float GetCameraHeight() const;
  float GetCameraFOVAtHeight(float cameraHeight) const;
  engine::Vector3 viewCenter() const;
  void UpdateViewport();
  engine::Rect GetViewportRect(MapCamera* camera, float fov, const engine::Vector3& cameraPos) const;
  engine::Rect GetViewportRect() const;
  void GetViewportRect(MapCamera* camera, float fov, const engine::Vector3& cameraPos, float& x, float& y,
                       float& width, float& height) const;
  engine::Vector2 GetViewportSize(float widthExtension, float heightExtension) const;
  engine::Vector2 CalculateViewportSizeFromHeight(float height) const;
  engine::Vector2 CalculateViewSize(const engine::Vector3& viewCenter) const;
  engine::Vector3 GetViewCenterFromCamera(const engine::Camera& camera, const engine::Vector3& cameraPos) const;
  engine::Vector3 CalculateCameraPositionFromLookAtPosition(float posX, float posY, float cameraHeight) const;
  engine::Vector3 FromScreenToWorldPosition(const engine::Vector2& screenPos) const;
  engine::Vector3 FromScreenToWorldPositionWithPanelHeight(const engine::Vector2& screenPos, float panelHeight) const;
  engine::Vector3 FromScreenCenterToWorldPosition() const;
  float CalculateCameraZoom(float cameraHeight) const;
  float CalculateCameraHeightFromZoom(float zoom) const;
  float GetZoom() const { return mData ? mData->zoom : -1; }
  void SetZoom(float zoom);
  void SetLookAtPosition(const engine::Vector3& newViewCenter);
  void SetEditorLookAtPosition(const engine::Vector3& newViewCenter, const engine::Vector2& viewportSize);
  ViewportUpdateSetting& viewportUpdateSetting() { return mViewportUpdateSetting; }

  // Model templates and obstacles.
  KXW::Map::ModelTemplate* AddModelTemplate(const std::string& assetPath, const engine::Rect& bounds,
                                            bool isTileModelTemplate, KXW::Map::ModelTemplate::Children children,
                                            KXW::Map::ModelTemplate::ChildTransforms transforms,
                                            const std::shared_ptr<KXW::Map::ModelTemplateLODInfo>& lodInfo,
                                            int32_t id, bool generated, bool preload);
  KXW::Map::ModelTemplate* FindModelTemplate(const std::string& assetPath) const;
  KXW::Map::ModelTemplate* GetOrCreateModelTemplate(int32_t objectDataID, const std::string& assetPath,
                                                    bool tileModelTemplate, bool generated, bool preload);
  KXW::Map::ModelTemplate* GetEntityModelTemplate(int32_t objectDataID) const;
  bool HasCachedObject(const std::string& assetPath) const;
  void ReplaceModelTemplateAsset(const std::string& oldAssetPath, const std::string& newAssetPath);
  bool IsIntersectedWithObstacles(float centerX, float centerZ, float radius) const;
  bool IsIntersectedWithMoveObstacles(float centerX, float centerZ, float radius) const;
  static TileObjectType GetTileObjectType(const std::string& tag);

  // Events.
  engine::Event<float> ZoomChangeEvent;
  // Expires when the map is destroyed: a subscriber that outlives its being current can tell whether
  // the map it joined is still there to leave (an address may be taken again by a later map).
  std::weak_ptr<const void> Lifetime() const { return mLifetime; }
  engine::Event<std::string, int32_t> MapLayerLODChangeEvent;
  engine::Event<KXW::Map::MapLayerData*, int32_t, engine::SceneObject*> MapObjectLoadEvent;
  engine::Event<KXW::Map::MapLayerData*, int32_t, engine::SceneObject*> MapObjectUnloadEvent;
  void OnMapLayerLODChanged(const std::string& layerName, int32_t lod) { MapLayerLODChangeEvent(layerName, lod); }
  void OnMapSceneObjectLoaded(KXW::Map::MapLayerData* layerData, int32_t objectID, engine::SceneObject* obj) {
    MapObjectLoadEvent(layerData, objectID, obj);
  }
  void OnMapSceneObjectUnloaded(KXW::Map::MapLayerData* layerData, int32_t objectID, engine::SceneObject* obj) {
    MapObjectUnloadEvent(layerData, objectID, obj);
  }

  // The object registry.
  void AddObject(KXW::Map::BaseObject* obj);
  void RemoveObject(KXW::Map::BaseObject* obj);
  KXW::Map::BaseObject* FindObject(int32_t id) const;
  void DestroyObject(KXW::Map::BaseObject* obj);
  void DestroyObject(int32_t id);

  GameMessageQueue& messageQueue() { return mMsgQueue; }
  void BroadcastMessage(const GameMessage& msg) { mMsgQueue.BroadcastGameMessage(msg, nullptr); }

  // Frame actions, forwarded to the scheduler.
  int AddFrameActionQueue(const std::string& debugName) { return mFrameActionManager.AddQueue(debugName); }
  void AddFrameAction(int queueIndex, std::shared_ptr<FrameAction> action, bool addFirst) {
    mFrameActionManager.AddAction(queueIndex, std::move(action), addFirst);
  }
  void AddFrameActions(int queueIndex, const std::vector<std::shared_ptr<FrameAction>>& actions, bool addFirst) {
    mFrameActionManager.AddActions(queueIndex, actions, addFirst);
  }
  bool RemoveFrameAction(int queueIndex, int64_t key) { return mFrameActionManager.RemoveAction(queueIndex, key); }
  bool RemoveFrameActionsOfType(int queueIndex, FrameActionType type) {
    return mFrameActionManager.RemoveActionsOfType(queueIndex, type);
  }
  FrameActionManager& frameActionManager() { return mFrameActionManager; }
  ModelLoadingTaskManager& loadingTaskManager() { return mLoadingTaskManager; }

  // Registry entries: the live ones, or those left when the map unloaded.
  int32_t objectCount() const { return mObjectManager ? mObjectManager->objectCount() : mObjectsLeftAtUnload; }

  // A fresh id from the map data: -1, -2, ...; 0 before the data exists.
  int32_t nextCustomObjectID();

  KXW::Map::MapData* data() const { return mData.get(); }
  void SetData(std::unique_ptr<KXW::Map::MapData> data) { mData = std::move(data); }
  MapView* view() const { return mView; }
  // A view assigns itself while it is constructed; the map owns the one it adopts.
  void SetView(MapView* view) { mView = view; }
  void AdoptView(std::unique_ptr<MapView> view);
  bool isEditorMode() const { return mIsEditorMap; }
  MapEventListener* eventListener() const { return mMapEventListener; }
  const std::string& dataFolder() const { return mDataFolder; }
  // Keeps the part from the first "Assets/" on.
  void SetDataFolder(const std::string& path);
  float mapWidth() const { return mData ? mData->mapWidth() : 0; }
  float mapHeight() const { return mData ? mData->mapHeight() : 0; }
  engine::Vector3 center() const { return engine::Vector3(mapWidth() * 0.5f, 0, mapHeight() * 0.5f); }
  engine::Transform* root() const;
  MapObjectView* GetMapObjectView(int32_t id) const;
  engine::SceneObject* GetMapObjectSceneObject(int32_t id) const;
  void SetViewBoundsVisible(bool visible);
  bool updateViewport() const { return true; }
  bool viewportMoved() const { return mViewportMoved; }
  void SetViewportMoved(bool moved) { mViewportMoved = moved; }
  const engine::Rect& viewport() const { return mViewport; }
  void SetViewport(const engine::Rect& viewport) { mViewport = viewport; }
  // The camera height range of the map data; (1, 500) before there is data.
  engine::Vector2 GetCameraMoveHeightRange() const;

  bool inAction = false;
  bool enableLOD = true;

 private:
  MapLayerBase* AddFactoryLayer(int32_t layerType, const char* kind,
                                std::unique_ptr<KXW::Map::config::MapLayerData> record);
  KXW::Map::ModelTemplate::Children LoadChildren(const KXW::Map::config::ModelTemplate& t,
                                                 KXW::Map::ModelTemplate::ChildTransforms& transforms,
                                                 std::map<std::string, std::shared_ptr<KXW::Map::ModelTemplate>>& made);
  void LoadModelTemplates(const KXW::Map::config::VarnholtData& editorData);
  void LoadTerrainAssetManager(const KXW::Map::config::VarnholtData& editorData);
  bool PreloadAsset(const std::string& path);
  void ReleasePreloadedAssets();

  std::unique_ptr<KXW::Map::MapData> mData;
  // Null after Unload: the list is dropped, not emptied.
  std::unique_ptr<std::vector<std::shared_ptr<MapLayerBase>>> mMapLayers =
      std::make_unique<std::vector<std::shared_ptr<MapLayerBase>>>();
  // Records of the layers the factories made; the layers read them while they live.
  std::vector<std::unique_ptr<KXW::Map::config::MapLayerData>> mFactoryRecords;
  // Handles the preload took; released on unload so their bundles can go.
  std::vector<std::shared_ptr<AB::Asset>> mPreloadedAssets;
  std::unique_ptr<MapView> mOwnedView;
  MapView* mView = nullptr;
  MapEventListener* mMapEventListener;
  GameMessageQueue mMsgQueue;
  std::unique_ptr<MapObjectManager> mObjectManager = std::make_unique<MapObjectManager>();
  int32_t mObjectsLeftAtUnload = 0;
  ModelLoadingTaskManager mLoadingTaskManager;
  FrameActionManager mFrameActionManager;
  bool mIsEditorMap;
  bool mViewportMoved = false;
  std::string mDataFolder;
  engine::Rect mViewport;
  ViewportUpdateSetting mViewportUpdateSetting;
  std::shared_ptr<const int> mLifetime = std::make_shared<const int>(0);
};
