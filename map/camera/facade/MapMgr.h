#pragma once
// The scripts' way into the world map: the static facade that makes the map
// root, loads one map with the game's own layers, runs the map's frame in one
// fixed order and answers the scripts' questions about the map. RawMapMgr
// reads map files and pumps touches. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "map/camera/facade/MapLayer.h"
#include "map/overlays/MapLayerTerritory.h"

class Map;
class MapCamera;
class ITouch;
class ITouchManagerImpl;
namespace engine {
class Camera;
class SceneObject;
class RectTransform;
class Transform;
}  // namespace engine
namespace KXW::Map {
class MapLayerData;
}
namespace KXW::Map::config {
class VarnholtData;
}

namespace KXW::Map {

class MapMgr {
 public:
  struct LayerEntry {
    using Factory = std::function<std::unique_ptr<MapLayer>(const std::string& name, engine::SceneObject* layerRoot)>;
    LayerEntry(Factory type, bool enabled = true) : type(std::move(type)), enabled(enabled) {}
    Factory type;
    bool enabled;
  };
  using LayerTable = std::vector<std::pair<std::string, LayerEntry>>;

  // ---- lifecycle and the map's frame ----
  static void Init();
  // Init with a root made elsewhere (tools, the fuzz target), used as the loaded root would be; null loads it.
  static void Init(engine::SceneObject* root);
  static void CreateMapRootObject();
  static void InitMapNode();
  // False (logged) before Init, while a map is loaded, or when the file gives no map; the
  // empty map is still built in the last case.
  static bool LoadMap(const std::string& baseMapDataName, float initX, float initY);
  // The same over a map file's data already read.
  static bool LoadMap(std::unique_ptr<config::VarnholtData> editorData, float initX, float initY);
  static void UnloadMap();
  static void Update() {}
  static void LateUpdate();
  static void SetActive(bool active);
  static void SetCameraEnable(bool enable);
  static void SetLookAtPosition(float x, float z, float cameraHeight);
  static void SetZoom(float zoom);
  static engine::Vector3 CalculateCameraPositionFromLookAtPosition(float x, float z, double cameraHeight);
  static bool IsLoaded() { return mMap != nullptr; }
  static engine::SceneObject* MapRoot() { return mMapRoot.Get(); }
  static ::MapCamera* MapCamera();
  static engine::SceneObject* MapCameraOb() { return mCurrentMapCameraOb.Get(); }
  static void SetMapCameraOb(engine::SceneObject* ob);
  static ::Map* map() { return mMap.get(); }
  static int32_t CurrentLod();

  // Events: valid only while a map is loaded (null, logged, otherwise).
  static engine::Event<float>* ZoomChangeEvent();
  static engine::Event<std::string, int32_t>* MapLayerLODChangeEvent();
  static engine::Event<KXW::Map::MapLayerData*, int32_t, engine::SceneObject*>* MapObjectLoadEvent();
  static engine::Event<int32_t, float>* MapLODChangeEvent();

  // ---- the layer table and the live layers ----
  static const LayerTable& layerTable();
  // Test and tool hook: the table the next InitMapNode builds from.
  static void SetLayerTable(LayerTable table);
  static MapLayer* GetMapLayer(const std::string& name);
  template <class T>
  static T* GetMapLayer(const std::string& name) {
    return mMap ? dynamic_cast<T*>(GetMapLayer(name)) : nullptr;
  }
  static const std::vector<std::pair<std::string, std::unique_ptr<MapLayer>>>& layers() { return mLayerMap; }
  static MapLayerFront* frontLayer() { return mFrontLayer; }
  static const std::array<std::string, 7>& layerMaskName() { return mLayerMaskName; }

  // ---- queries ----
  static float GetZoom();
  static engine::Vector3 GetLookAtPosition();
  static void GetLookAtPositionXYZ(float& x, float& y, float& z);
  static engine::Rect viewport();
  static engine::Vector2 GetMapSize();
  static engine::Vector2 GetCameraMoveHeightRange();
  static float GetMapCameraMinHeight();
  static float GetMapCameraMaxHeight();
  static float GetMapCameraHeight();
  static float CalculateCameraZoom(float cameraHeight);
  static float CalculateCameraHeightFromZoom(float zoom);
  static engine::Vector3 CalculateLookAtPositionFromCameraPose(const engine::Vector3& cameraPos);
  static float GetCameraFOVAtHeight(float cameraHeight);
  // The loaded map's minimum camera height; nothing without a map.
  static void SetMinimumCameraHeight(float height);
  static int32_t GetMapLayerCurrentLOD(const std::string& name);
  static void SetLayerVisible(const std::string& name, bool visible);
  static bool IsLayerVisible(const std::string& name);

  static engine::Rect GetRenderArea();
  static void GetRenderAreaOut(float& x, float& y, float& width, float& height);
  static engine::Rect GetRenderAreaAtPosition(float fov, const engine::Vector3& cameraPos);
  static engine::Vector2 GetViewportSize(float widthFactor, float heightFactor);
  static engine::Vector2 CalculateViewportSizeFromHeight(float cameraHeight);
  static std::vector<engine::Vector3> GetCameraCorners();
  static void CreateDebugCamera();

  static engine::Vector3 ConvertScreenPositionToWorldPosition(const engine::Vector2& screenPos);
  static engine::Vector3 ConvertScreenPositionToWorldPositionXZ(float x, float y);
  static engine::Vector3 ConvertScreenPositionToWorldPositionXZWithPanelHight(float x, float y, float panelHeight);
  static engine::Vector3 GetMapHitPosition(float sx, float sy);
  static engine::Vector3 ScreenPointToWorldXZPlane(::MapCamera* camera, const engine::Vector3& screenPos, float y);
  static engine::Vector2 ConvertPixelOffsetToWorldOffset(const engine::Vector2& offset, ::MapCamera* camera);
  // Places a UI rectangle over a world point: its anchored position is the point's screen position scaled
  // by k, its local scale s on every axis.
  static void RectTransformSetWorldPositionWithScale(engine::RectTransform* rt, ::MapCamera* camera,
                                                     const engine::Vector2& k, const engine::Vector3& world, float s);
  // Fixed point in thousandths; I2F and I2I answer a script replacement's result when there is one.
  static int32_t F2I(float v);
  static float I2F(int32_t v);
  static int32_t I2I(int32_t v);

  static bool RaycastOnMap(const engine::Vector3& worldPos, engine::Transform*& hitTransform);
  static engine::Transform* MapOnTap(const engine::Vector3& worldPos);

  // ---- pass-through ----
  static void SubmitTerritoryGroup(int64_t groupId, engine::Color colour);
  static void SubmitTerritoryRect(int64_t allianceId, int32_t index, int32_t x, int32_t y, int32_t width,
                                  int32_t height, int64_t createTime, int64_t effectTime);
  static void RemoveTerritoryRect(int64_t allianceId, int32_t index);
  static void SettingUpTerritory(int64_t id, int32_t index, int32_t x, int32_t y, int32_t width, int32_t height,
                                 int32_t state);
  static void CompletedSetupTerritory();
  static void SetTerritoryWidthHeight(int32_t width, int32_t height) {
    MapLayerTerritory::SetRectangleWidthHeight(width, height);
  }
  static void SetTerritoryVisible(bool visible) { MapLayerTerritory::SetVisible(visible); }
  static bool IsInTerritory(int64_t allianceId, const engine::Vector2& pos) {
    return MapLayerTerritory::IsInTerritory(allianceId, pos);
  }
  static void ClearAllTerritory(bool deleteSourceData = true) { MapLayerTerritory::ClearAll(deleteSourceData); }
  static void RedrawAllLine(bool force = false) { MapLayerTerritory::RedrawAllLine(force); }

  static void OnShowNPC(int64_t npcId, const engine::Vector3& center, float radius);
  static void OnHideNPC(int64_t npcId);
  static bool IsIntersectWithObstacle(float x, float z, float radius);
  static bool IsIntersectWithMoveObstacle(float x, float z, float radius);
  static void ShowObstacles(bool show);
  static void ShowMoveObstacles(bool show);
  static bool disableLODFlicker();
  static void SetDisableLODFlicker(bool disable);
  static void ReplaceModelAsset(const std::string& oldAssetPath, const std::string& newAssetPath);

  // Drops every map and root; tests only.
  static void ResetForTests();

 private:
  static void AdoptRoot(engine::SceneObject* root);
  static bool CanLoad(const std::string& what);

  static inline engine::Ref<engine::SceneObject> mMapRoot;
  static inline engine::Ref<::MapCamera> mMapCamera;
  static inline std::unique_ptr<::Map> mMap;
  static inline engine::Ref<engine::SceneObject> mOriginalMapCameraOb;
  static inline engine::Ref<engine::SceneObject> mCurrentMapCameraOb;
  static inline std::array<std::string, 7> mLayerMaskName;
  static inline engine::Ref<engine::SceneObject> mMapLayerOb;
  static inline bool mIsInitMapNode = false;
  static inline std::vector<std::pair<std::string, std::unique_ptr<MapLayer>>> mLayerMap;
  static inline MapLayerFront* mFrontLayer = nullptr;
};

class RawMapMgr {
 public:
  // The touch source of the map: null selects the device's touches.
  static void Init(std::shared_ptr<ITouchManagerImpl> impl);
  // Selects the device's touches first, replacing any source given earlier.
  static std::unique_ptr<config::VarnholtData> LoadMapData(const std::string& path);
  // The frame's valid touches to the gestures, then the touch source's step.
  static void Update();
  static ::Map* map();
  static const std::vector<ITouch*>& validTouches() { return mValidTouches; }

 private:
  static inline std::vector<ITouch*> mValidTouches;
};

}  // namespace KXW::Map
