#pragma once
// The runtime world map: one object per loaded map, reachable as
// Map::currentMap. It owns the runtime map data, the map view, the message
// queue, the registry of identified objects and the frame-action scheduler,
// and is the hub through which layers, models and scripts reach each other.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Rect.h"
#include "map/core/FrameActionManager.h"
#include "map/core/GameMessageQueue.h"
#include "map/core/MapData.h"
#include "map/core/MapObjectManager.h"
#include "map/core/MapView.h"

class MapEventListener;

class Map {
 public:
  // The map constructed last; a map's Unload clears it only while it is that map.
  static inline Map* currentMap = nullptr;

  explicit Map(bool isEditorMap, MapEventListener* listener = nullptr);
  virtual ~Map();
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;

  // The map's per-frame steps.
  void Update();
  void LateUpdate();
  // Replaceable; empty in this build.
  virtual void OnUnload();
  void Unload();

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

  // A fresh id from the map data: -1, -2, ...; 0 before the data exists.
  int32_t nextCustomObjectID();

  KXW::Map::MapData* data() const { return mData.get(); }
  void SetData(std::unique_ptr<KXW::Map::MapData> data) { mData = std::move(data); }
  MapView* view() const { return mView; }
  // A view assigns itself while it is constructed; the map owns the one it adopts.
  void SetView(MapView* view) { mView = view; }
  void AdoptView(std::unique_ptr<MapView> view);
  bool isEditorMode() const { return mIsEditorMap; }
  bool viewportMoved() const { return mViewportMoved; }
  void SetViewportMoved(bool moved) { mViewportMoved = moved; }
  const engine::Rect& viewport() const { return mViewport; }
  void SetViewport(const engine::Rect& viewport) { mViewport = viewport; }
  // The camera height range of the map data; (1, 500) before there is data.
  engine::Vector2 GetCameraMoveHeightRange() const;

  bool inAction = false;
  bool enableLOD = true;

 private:
  std::unique_ptr<KXW::Map::MapData> mData;
  std::unique_ptr<MapView> mOwnedView;
  MapView* mView = nullptr;
  MapEventListener* mMapEventListener;
  GameMessageQueue mMsgQueue;
  std::unique_ptr<MapObjectManager> mObjectManager = std::make_unique<MapObjectManager>();
  FrameActionManager mFrameActionManager;
  bool mIsEditorMap;
  bool mViewportMoved = false;
  std::string mDataFolder;
  engine::Rect mViewport;
};
