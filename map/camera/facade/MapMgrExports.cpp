
/*
 * Puts the static map facade and the raw map manager into the script environment as two class
 * tables. Members whose C++ signature suits a script are bound directly; those with overloads,
 * default arguments or reference results go through small lambdas, the last kind answering several
 * values at once. Events reach scripts through an adapter that looks the event up again at each
 * use, since the map that holds it comes and goes. A registration object at the end of the file
 * hands the export function to the engine, which fills both tables and then gives them their short
 * global names.
 */
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <tuple>

#include "engine/lua/Class.h"
#include "engine/lua/EventBinding.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/facade/MapMgr.h"
#include "map/camera/input/Touch.h"
#include "map/core/Map.h"
#include "map/core/MapLayerData.h"
#include "map/core/VarnholtData.h"

namespace {

using KXW::Map::MapMgr;
using KXW::Map::RawMapMgr;

// A facade event as scripts see it. Adding without a map logs as the facade does; a handler is removed
// (when the script environment closes, perhaps after the map has gone) only from a loaded map's event,
// without that log.
template <class... A>
class FacadeEvent final : public engine::lua::BoundEvent {
 public:
  using EventType = engine::Event<A...>;
  // Keeps the getter and not the event it answers: an event is valid only while its map is loaded,
  // and a script may hold this adapter across an unload and the next load.
  explicit FacadeEvent(EventType* (*resolve)()) : resolve_(resolve) {}
  bool RemoveToken(engine::EventToken token) override {
    EventType* e = MapMgr::IsLoaded() ? resolve_() : nullptr;
    return e && e->Remove(token);
  }

 protected:
  // Turns the script function at the stack index into a std::function with the event's own
  // argument types, so a handler of MapLODChangeEvent is called with an int32_t and a float. The
  // key goes to the event unchanged.
  engine::EventToken AddFunction(lua_State* L, int index, engine::EventKey key) override {
    return resolve_()->Add(key, engine::lua::Stack<std::function<void(A...)>, void>::Get(L, index));
  }
  void Clear() override { resolve_()->RemoveAll(); }
  int Size() const override { return resolve_()->Count(); }
  // Identity is that of the event behind the adapter. Bind makes a fresh adapter for each call, so
  // two adapters for one event can be told to be the same only by this address.
  const void* Address() const override { return resolve_(); }

 private:
  EventType* (*resolve_)();
};

// The argument types are deduced from the getter: &M::MapLODChangeEvent yields a
// FacadeEvent<int32_t, float>, so the property lines below need not spell them out.
template <class... A>
std::shared_ptr<engine::lua::BoundEvent> Bind(engine::Event<A...>* (*resolve)()) {
  return std::make_shared<FacadeEvent<A...>>(resolve);
}

template <class T>
void ExportMapMgr(const char* name) {
  using M = MapMgr;
  engine::lua::Class<T> c(name);
  // Init and LoadMap are overloaded, so their plain addresses would be ambiguous. The lambdas also
  // choose what scripts get: loading by file name, without the forms that take a ready root or
  // data already read.
  c.Static("Init", [] { M::Init(); })
      .Static("LoadMap", [](const std::string& name, float x, float z) { return M::LoadMap(name, x, z); })
      .Static("UnloadMap", &M::UnloadMap)
      .Static("Update", &M::Update)
      .Static("LateUpdate", &M::LateUpdate)
      .Static("SetActive", &M::SetActive)
      .Static("SetCameraEnable", &M::SetCameraEnable)
      .Static("SetLookAtPosition", &M::SetLookAtPosition)
      .Static("SetZoom", &M::SetZoom)
      .Static("CalculateCameraPositionFromLookAtPosition",
              [](float x, float z, double h) { return M::CalculateCameraPositionFromLookAtPosition(x, z, h); })
      .Static("IsLoaded", &M::IsLoaded)
      .StaticProperty("MapLoaded", &M::IsLoaded)
      .StaticProperty("MapRoot", &M::MapRoot)
      .StaticProperty("MapCamera", &M::MapCamera)
      .StaticProperty("MapCameraOb", &M::MapCameraOb, &M::SetMapCameraOb)
      .StaticProperty("CurrentLod", &M::CurrentLod)
      .StaticProperty("ZoomChangeEvent", [] { return Bind(&M::ZoomChangeEvent); })
      .StaticProperty("MapLayerLODChangeEvent", [] { return Bind(&M::MapLayerLODChangeEvent); })
      .StaticProperty("MapObjectLoadEvent", [] { return Bind(&M::MapObjectLoadEvent); })
      .StaticProperty("MapLODChangeEvent", [] { return Bind(&M::MapLODChangeEvent); })
      .Static("GetZoom", &M::GetZoom)
      .Static("GetLookAtPosition", &M::GetLookAtPosition)
      .Static("GetLookAtPositionXYZ",
              [] {
                // Reference parameters have no counterpart in Lua, so the three values go back as
                // a tuple and a script writes local x, y, z = MapMgr.GetLookAtPositionXYZ().
                float x = 0, y = 0, z = 0;
                M::GetLookAtPositionXYZ(x, y, z);
                return std::make_tuple(x, y, z);
              })
      .Static("viewport", &M::viewport)
      .Static("GetMapSize", &M::GetMapSize)
      .Static("GetCameraMoveHeightRange", &M::GetCameraMoveHeightRange)
      .Static("GetMapCameraMinHeight", &M::GetMapCameraMinHeight)
      .Static("GetMapCameraMaxHeight", &M::GetMapCameraMaxHeight)
      .Static("GetMapCameraHeight", &M::GetMapCameraHeight)
      .Static("CalculateCameraZoom", &M::CalculateCameraZoom)
      .Static("CalculateCameraHeightFromZoom", &M::CalculateCameraHeightFromZoom)
      .Static("CalculateLookAtPositionFromCameraPose", &M::CalculateLookAtPositionFromCameraPose)
      .Static("GetCameraFOVAtHeight", &M::GetCameraFOVAtHeight)
      .Static("SetMinimumCameraHeight", &M::SetMinimumCameraHeight)
      .Static("GetMapLayerCurrentLOD", &M::GetMapLayerCurrentLOD)
      .Static("SetLayerVisible", &M::SetLayerVisible)
      .Static("IsLayerVisible", &M::IsLayerVisible)
      .Static("GetRenderArea", &M::GetRenderArea)
      .Static("GetRenderAreaOut",
              [] {
                // Four results again. x and y are the centre of the area and not its corner: an
                // area starting at 10 and 4 wide gives x = 12.
                float x = 0, y = 0, w = 0, h = 0;
                M::GetRenderAreaOut(x, y, w, h);
                return std::make_tuple(x, y, w, h);
              })
      .Static("GetRenderAreaAtPosition", &M::GetRenderAreaAtPosition)
      .Static("GetViewportSize", &M::GetViewportSize)
      .Static("CalculateViewportSizeFromHeight", &M::CalculateViewportSizeFromHeight)
      .Static("GetCameraCorners",
              [] {
                // Each corner as {x, y, z}; nil without the component.
                std::optional<std::vector<std::vector<float>>> out;
                const std::vector<engine::Vector3> corners = M::GetCameraCorners();
                // Answers nil and not an empty table, because an empty table counts as true in a
                // Lua condition.
                if (corners.empty()) return out;
                // The optional must hold a vector before the loop pushes into it; dereferencing an
                // empty optional is undefined.
                out.emplace();
                for (const engine::Vector3& v : corners) out->push_back({v.x, v.y, v.z});
                return out;
              })
      .Static("CreateDebugCamera", &M::CreateDebugCamera)
      .Static("ConvertScreenPositionToWorldPosition", &M::ConvertScreenPositionToWorldPosition)
      .Static("ConvertScreenPositionToWorldPositionXZ", &M::ConvertScreenPositionToWorldPositionXZ)
      .Static("ConvertScreenPositionToWorldPositionXZWithPanelHight",
              &M::ConvertScreenPositionToWorldPositionXZWithPanelHight)
      .Static("GetMapHitPosition", &M::GetMapHitPosition)
      .Static("ScreenPointToWorldXZPlane", &M::ScreenPointToWorldXZPlane)
      .Static("ConvertPixelOffsetToWorldOffset", &M::ConvertPixelOffsetToWorldOffset)
      .Static("RectTransformSetWorldPositionWithScale", &M::RectTransformSetWorldPositionWithScale)
      .Static("F2I", &M::F2I)
      .Static("I2F", &M::I2F)
      .Static("I2I", &M::I2I)
      .Static("RaycastOnMap",
              [](const engine::Vector3& w) {
                // Starts null so that the second result is defined whatever the raycast does with
                // it.
                engine::Transform* t = nullptr;
                const bool hit = M::RaycastOnMap(w, t);
                return std::make_tuple(hit, t);
              })
      .Static("MapOnTap", &M::MapOnTap)
      .Static("SubmitTerritoryGroup", &M::SubmitTerritoryGroup)
      .Static("SubmitTerritoryRect", &M::SubmitTerritoryRect)
      .Static("RemoveTerritoryRect", &M::RemoveTerritoryRect)
      .Static("SettingUpTerritory", &M::SettingUpTerritory)
      .Static("CompletedSetupTerritory", &M::CompletedSetupTerritory)
      .Static("SetTerritoryWidthHeight", &M::SetTerritoryWidthHeight)
      .Static("SetTerritoryVisible", &M::SetTerritoryVisible)
      .Static("IsInTerritory", &M::IsInTerritory)
      .Static("ClearAllTerritory", [] { M::ClearAllTerritory(true); })
      .Static("ClearAllTerritory", [](bool deleteSource) { M::ClearAllTerritory(deleteSource); })
      .Static("RedrawAllLine", [] { M::RedrawAllLine(false); })
      .Static("RedrawAllLine", [](bool force) { M::RedrawAllLine(force); })
      .Static("OnShowNPC", &M::OnShowNPC)
      .Static("OnHideNPC", &M::OnHideNPC)
      .Static("IsIntersectWithObstacle", &M::IsIntersectWithObstacle)
      .Static("IsIntersectWithMoveObstacle", &M::IsIntersectWithMoveObstacle)
      .Static("ShowObstacles", &M::ShowObstacles)
      .Static("ShowMoveObstacles", &M::ShowMoveObstacles)
      .StaticProperty("disableLODFlicker", &M::disableLODFlicker, &M::SetDisableLODFlicker)
      .Static("ReplaceModelAsset", &M::ReplaceModelAsset);
}

template <class T>
void ExportRawMapMgr(const char* name) {
  // Scripts get no handle on the file's data: LoadMapData reads it and answers whether it held a map.
  engine::lua::Class<T>(name)
      .Static("LoadMapData",
              [](const std::string& path) {
                auto data = RawMapMgr::LoadMapData(path);
                // Both sides must be positive, so a map of 1200 by 0 counts as none.
                const bool ok = data->map.width > 0 && data->map.height > 0;
                // The size is read before this call, since the data is not to be used once torn
                // down. The object itself is freed when data goes out of scope.
                data->OnDestroy();
                return ok;
              })
      .Static("Init", [] { RawMapMgr::Init(nullptr); })
      .Static("Init", [](std::shared_ptr<InputSimulator> source) { RawMapMgr::Init(std::move(source)); })
      .Static("Update", &RawMapMgr::Update)
      .StaticProperty("map", &RawMapMgr::map);
}

void ExportMapFacade() {
  // The event properties return shared pointers to BoundEvent, so that type is described before
  // the tables that hand it out.
  engine::lua::detail::DescribeBoundEvent();
  ExportMapMgr<MapMgr>("KXW.Map.MapMgr");
  ExportRawMapMgr<RawMapMgr>("KXW.Map.RawMapMgr");
  // The bare globals are the same tables.
  engine::lua::Class<MapMgr>("KXW.Map.MapMgr").Alias("MapMgr");
  // Opening the class again under the same full name reaches the table filled above, so a function
  // that a script adds through either name shows up under both.
  engine::lua::Class<RawMapMgr>("KXW.Map.RawMapMgr").Alias("RawMapMgr");
}
// Nothing here calls ExportMapFacade directly. Constructing this object during static
// initialisation is what passes the function on, so removing it as unused would leave scripts
// without the facade.
const engine::lua::Exports kMapMgrExports(&ExportMapFacade);
}  // namespace

