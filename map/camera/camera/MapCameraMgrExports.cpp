
/*
 * Makes the map camera manager, gestures, touches and the building and city LOD classes callable
 * from Lua. Three functions describe the classes in builder chains, one function calls them in
 * turn, and a constant at the end hands that function to the binding layer. Members whose
 * signature suits a script are bound directly; lambdas stand in where it does not, as with
 * overloads, default arguments, object handles and listener keys. A template specialisation turns
 * a Lua function into a gesture listener with an identity, and both registering and removing a
 * listener rely on it.
 */
#include <string>
#include <tuple>

#include "engine/lua/Class.h"
#include "engine/render/Camera.h"
#include "map/camera/actions/TroopDrag.h"
#include "map/camera/lod/BuildingLODManager.h"
#include "map/camera/lod/CityLODManager.h"
#include "map/camera/lod/ResourceBuildingLODTest.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/camera/facade/MapMgr.h"
#include "map/core/Map.h"
#include "map/core/VarnholtData.h"
#include "map/camera/input/Gesture.h"
#include "map/camera/input/TouchManager.h"

// A script function as a gesture listener: it receives the gesture as its own
// class (the long tap with its world position), and its identity keeps one
// registration per type and finds it again on removal.
template <>
struct engine::lua::Stack<GestureCallback, void> {
  // Only a function is accepted, written in Lua or in C. nil does not pass, so a script cannot
  // give nil where a gesture listener is expected.
  static bool Check(lua_State* L, int i) { return lua_isfunction(L, i); }
  // Builds a new listener on each call, for removal as well as for registration. What ties the two
  // together is the key alone, so a script has to keep the function it registered and pass that
  // same one to remove it.
  static GestureCallback Get(lua_State* L, int i) {
    LuaFunction fn = Stack<LuaFunction>::Get(L, i);
    GestureCallback c;
    // Taken from the Lua function on the stack and not from c.fn, because two std::function
    // objects cannot be compared with each other.
    c.key = FunctionKey(L, i);
    // fn is captured by value: the listener outlives this call and the stack slot, so it needs its
    // own hold on the Lua function.
    c.fn = [fn](Gesture* g) {
      // The static type passed to Call decides which exported class the script sees. Passed as a
      // LongTapGesture, the gesture offers worldPosition and SetWorldPosition, which a plain
      // Gesture lacks. A null g fails both casts and reaches the last branch.
      if (auto* l = dynamic_cast<LongTapGesture*>(g)) {
        fn.Call<void>(l);
      } else if (auto* t = dynamic_cast<OneFingerTapGesture*>(g)) {
        fn.Call<void>(t);
      } else {
        // A gesture class without a branch above arrives here as the base class, so a script can
        // use only state, type and position. A new gesture class with members of its own needs a
        // branch as well as an export.
        fn.Call<void>(g);
      }
    };
    return c;
  }
};

namespace {

using engine::Vector3;
using engine::lua::Class;
using engine::lua::Enum;
using M = MapCameraMgr;
using Str = const std::string&;
using Fn = std::function<void()>;

// The quoted strings are the names scripts use. Changing one breaks the scripts that rely on it
// while the C++ still compiles, and renaming the C++ member alone leaves scripts unaffected.
void ExportGestures() {
  // Enumerators are listed by hand here and in the enums below, so one added in C++ stays unknown
  // to scripts until it gets a line of its own.
  Enum<GestureType>("GestureType")
      .Value("kOneFingerTap", GestureType::kOneFingerTap)
      .Value("LongTap", GestureType::LongTap);
  Enum<GestureState>("GestureState")
      .Value("Invalid", GestureState::Invalid)
      .Value("Starting", GestureState::Starting)
      .Value("Running", GestureState::Running)
      .Value("Ending", GestureState::Ending)
      .Value("Cancelled", GestureState::Cancelled);
  Enum<GestureTypeGroup>("GestureTypeGroup").Value("kOneFingerGestureGroup", GestureTypeGroup::kOneFingerGestureGroup);
  Enum<TouchState>("TouchState")
      .Value("Touch", TouchState::Touch)
      .Value("Touching", TouchState::Touching)
      .Value("Release", TouchState::Release);

  // state and type are exported as properties but position as a method, so scripts reach them
  // differently. None of the three has a setter.
  Class<Gesture>("Gesture")
      .Property("state", [](const Gesture& g) { return g.state; })
      .Property("type", [](const Gesture& g) { return g.type(); })
      .Method("position", [](const Gesture& g) { return g.position(); });
  // Adds no members. It is exported so that the listener's cast has a script class to arrive as,
  // and Base gives it the members of Gesture.
  Class<OneFingerTapGesture>("OneFingerTapGesture").Base<Gesture>();
  // SetWorldPosition takes the gesture by non-const reference and writes its field, whereas the
  // other members here and in Gesture only read.
  Class<LongTapGesture>("LongTapGesture")
      .Base<Gesture>()
      .Method("worldPosition", [](const LongTapGesture& g) { return g.worldPosition; })
      .Method("SetWorldPosition", [](LongTapGesture& g, const Vector3& p) { g.worldPosition = p; });
  // Removal passes on just the type and the key, since the callable in c was made anew for this
  // call and could not be matched. The type must be the one used at registration.
  Class<GestureManager>("GestureManager")
      .Static("RegisterGestureListener", &GestureManager::RegisterGestureListener)
      .Static("UnregisterGestureListener",
              [](GestureType t, const GestureCallback& c) { GestureManager::UnregisterGestureListener(t, c.key); });

  // Each member reads through a const reference and has no setter, so scripts can inspect a touch
  // but not change it through this class.
  Class<ITouch>("ITouch")
      .Method("position", [](const ITouch& t) { return t.position(); })
      .Method("lastPosition", [](const ITouch& t) { return t.lastPosition(); })
      .Method("touchPosition", [](const ITouch& t) { return t.touchPosition(); })
      .Method("scrollDelta", [](const ITouch& t) { return t.scrollDelta(); })
      .Property("state", [](const ITouch& t) { return t.state(); })
      .Property("isMoved", [](const ITouch& t) { return t.isMoved(); })
      .Property("alive", [](const ITouch& t) { return t.alive(); })
      .Property("fingerId", [](const ITouch& t) { return t.fingerId(); })
      .Property("debugUIObj", [](const ITouch& t) { return t.debugUIObj; })
      .Property("debugUIBlockClick", [](const ITouch& t) { return t.debugUIBlockClick; })
      .Property("debugUIBlockDrag", [](const ITouch& t) { return t.debugUIBlockDrag; });
  // A script may make the mouse the map's touch source and feed it once per frame.
  Class<InputSimulator>("InputSimulator")
      .Factory([] { return std::make_shared<InputSimulator>(); })
      .Method("FeedMouse", &InputSimulator::FeedMouse)
      .Method("ActionTouchState", &InputSimulator::ActionTouchState);
  // Only static entries are exported, so scripts work on the same touch state as the C++ code and
  // have no manager object to create.
  Class<TouchManager>("TouchManager")
      .StaticProperty("touchCount", &TouchManager::touchCount)
      .Static("GetTouch", &TouchManager::GetTouch)
      .Static("Update", &TouchManager::Update)
      .Static("RegisterTouch", &TouchManager::RegisterTouch)
      .Static("UnRegisterTouch", &TouchManager::UnRegisterTouch);
}

// Functions with one signature are bound by address. MoveCamera, MoveCameraToTarget and
// MoveCameraToTargetRev go through lambdas: the address of an overloaded function is ambiguous,
// and a default argument is lost through a function pointer. MoveCamera is therefore bound twice,
// and the form with the position alone passes true for changeViewCenter.
void ExportCameraMgr() {
  // The heights have getters only, while the three switches pair a getter with a setter. The
  // MoveCameraToTarget overload taking a camera position is not bound, because its arguments would
  // look the same as the look-at form: (10, 20, 3, 0.5, 0.2, f) means look-at 10, 20, zoom 3, move
  // duration 0.5 and zoom duration 0.2, not a camera at (10, 20, 3). The forms ending in a bool do
  // the same as those without it.
  Class<M>("MapCameraMgr")
      .StaticProperty("currentCameraHeight", &M::currentCameraHeight)
      .StaticProperty("lastCameraHeight", &M::lastCameraHeight)
      .StaticProperty("minCameraHeight", &M::minCameraHeight)
      .Static("updatedCameraPosition", &M::updatedCameraPosition)
      .StaticProperty("clampBorder", &M::clampBorder, &M::SetClampBorder)
      .StaticProperty("enableUpdateClipPlane", &M::enableUpdateClipPlane, &M::SetEnableUpdateClipPlane)
      .StaticProperty("enableActions", &M::enableActions, &M::SetEnableActions)
      .Static("UseFTECameraSetting", &M::UseFTECameraSetting)
      .Static("IsFTECameraSetting", &M::IsFTECameraSetting)
      .Static("GetCameraHeight", &M::GetCameraHeight)
      .Static("GetCameraZoom", &M::GetCameraZoom)
      .Static("GetCameraXRotation", &M::GetCameraXRotation)
      .Static("Update", &M::Update)
      .Static("OnDestroy", &M::OnDestroy)
      .Static("MoveCamera", [](const Vector3& p) { M::MoveCamera(p, true); })
      .Static("MoveCamera", [](const Vector3& p, bool changeViewCenter) { M::MoveCamera(p, changeViewCenter); })
      .Static("UpdateClipPlane", &M::UpdateClipPlane)
      .Static("SetOverriddenMainCamera", &M::SetOverriddenMainCamera)
      .Static("SetCameraPositionChangingListener",
              [](std::function<void(Vector3, float, float)> f) {
                // An empty function must be passed on as null. Wrapped in the lambda below it
                // would become a listener that looks set, and calling it would throw
                // std::bad_function_call.
                if (!f) return M::SetCameraPositionChangingListener(nullptr);
                // Adapts between two signatures: the manager passes the look-at point by
                // reference, the script function takes it by value and so gets its own copy. f is
                // captured by value because the listener outlives this call.
                M::SetCameraPositionChangingListener(
                    [f](const Vector3& lookAt, float height, float zoom) { f(lookAt, height, zoom); });
              })
      .Static("RegisterCameraSwitchEventCallback", &M::RegisterCameraSwitchEventCallback)
      .Static("UnregisterCameraSwitchEventCallback", &M::UnregisterCameraSwitchEventCallback)
      .Static("RegisterTapGestureCallback", &M::RegisterTapGestureCallback)
      .Static("UnregisterTapGestureCallback", [](const GestureCallback& c) { M::UnregisterTapGestureCallback(c.key); })
      .Static("BlockOtherActionsWhenCameraMoveToTarget", &M::BlockOtherActionsWhenCameraMoveToTarget)
      .Static("EnableCameraDrag", &M::EnableCameraDrag)
      .Static("EnableCameraZoom", &M::EnableCameraZoom)
      .Static("MoveCameraToTargetInstantly", &M::MoveCameraToTargetInstantly)
      // A vector crosses as three numbers, so five numbers and a function are the look-at form.
      .Static("MoveCameraToTarget", [](float x, float z, float d, Fn f) { M::MoveCameraToTarget(x, z, d, f); })
      .Static("MoveCameraToTarget", [](float x, float z, float d, Fn f, bool) { M::MoveCameraToTarget(x, z, d, f); })
      .Static("MoveCameraToTarget",
              [](float x, float z, float zoom, float md, float zd, Fn f) { M::MoveCameraToTarget(x, z, zoom, md, zd, f); })
      .Static("MoveCameraToTarget", [](float x, float z, float zoom, float md, float zd, Fn f,
                                       bool) { M::MoveCameraToTarget(x, z, zoom, md, zd, f); })
      .Static("MoveCameraToTarget",
              [](float x, float z, Str name, float md, float zd, Fn f) { M::MoveCameraToTarget(x, z, name, md, zd, f); })
      .Static("MoveCameraToTarget", [](float x, float z, Str name, float md, float zd, Fn f,
                                       bool) { M::MoveCameraToTarget(x, z, name, md, zd, f); })
      .Static("MoveCameraToTargetRev", [](float x, float z, float zoom, float md, float zd,
                                          Fn f) { M::MoveCameraToTargetRev(x, z, zoom, md, zd, f); })
      .Static("MoveCameraToTargetRev", [](float x, float z, Str name, float md, float zd,
                                          Fn f) { M::MoveCameraToTargetRev(x, z, name, md, zd, f); })
      .Static("StartFollowTarget", &M::StartFollowTarget)
      .Static("UpdateFollowTarget", &M::UpdateFollowTarget)
      .Static("StopFollowTarget", &M::StopFollowTarget)
      .Static("IsFollowing", &M::IsFollowing)
      .Static("StartCurveZoom", &M::StartCurveZoom)
      .Static("EnableChangeCameraHeight", &M::EnableChangeCameraHeight)
      .Static("DisableChangeCameraHeight", &M::DisableChangeCameraHeight)
      .Static("SetCameraHeightChangeTargetHeight", &M::SetCameraHeightChangeTargetHeight)
      .Static("SetScrollHeightLimit", &M::SetScrollHeightLimit)
      .Static("Shake", &M::Shake)
      .Static("CheckIsMovingToTarget", &M::CheckIsMovingToTarget)
      .Static("GetTroopDrag", &M::GetTroopDrag);

  // No constructor is exported, so a script gets the instance from GetTroopDrag, which can give
  // null. Handlers added to the events belong to that one instance, which the manager's action
  // list owns.
  Class<TroopDrag>("TroopDrag")
      .Event("delegateOnDragBegin", &TroopDrag::delegateOnDragBegin)
      .Event("delegateOnDrag", &TroopDrag::delegateOnDrag)
      .Event("delegateOnDragEnd", &TroopDrag::delegateOnDragEnd)
      .Event("delegateOnMultiTouch", &TroopDrag::delegateOnMultiTouch)
      .Field("on", &TroopDrag::on)
      .Field("clickedTroop", &TroopDrag::clickedTroop);
}

// The LOD classes hold scene objects in handles, while scripts deal in plain SceneObject pointers.
// GO shortens that pointer type in the lambdas that convert between the two.
void ExportBuildingLOD() {
  using GO = engine::SceneObject*;
  // radius and hidePriority are bound as the fields themselves. isVisible, isMainBuilding and
  // scaledRadius have getters only, so a script changes visibility through SetVisible.
  Class<BuildingLODControl>("BuildingLODControl")
      .Base<engine::Behaviour>()
      .Field("radius", &BuildingLODControl::radius)
      .Field("hidePriority", &BuildingLODControl::hidePriority)
      .Method("Init", &BuildingLODControl::Init)
      .Method("Uninit", &BuildingLODControl::Uninit)
      .Method("UpdateCity", &BuildingLODControl::UpdateCity)
      .Method("SetMoveInfo", &BuildingLODControl::SetMoveInfo)
      .Method("SetVisible", &BuildingLODControl::SetVisible)
      .Method("GetPriority", &BuildingLODControl::GetPriority)
      .Method("OnSwitchCamera", &BuildingLODControl::OnSwitchCamera)
      .Property("isVisible", [](const BuildingLODControl& b) { return b.isVisible(); })
      .Property("isMainBuilding", [](const BuildingLODControl& b) { return b.isMainBuilding(); })
      .Property("scaledRadius", &BuildingLODControl::scaledRadius);
  // All three entries are static, so a script calls them on the class and needs no object.
  Class<BuildingLODManagerController>("BuildingLODManagerController")
      .Static("Init", &BuildingLODManagerController::Init)
      .Static("Uninit", &BuildingLODManagerController::Uninit)
      .Static("Update", &BuildingLODManagerController::Update);
  // A script creates one with no arguments, sets the scene objects it has, and hands it to Init of
  // CityLODManager. Each of the five getters unwraps its handle with Get, and each setter assigns
  // a plain pointer back to the handle. A new member needs both lambdas, since binding the field
  // directly would expose the handle type.
  Class<CitySceneObjects>("CitySceneObjects")
      .Constructor<>()
      .Property("ground", [](const CitySceneObjects& c) { return c.ground.Get(); },
                [](CitySceneObjects& c, GO o) { c.ground = o; })
      .Property("wall", [](const CitySceneObjects& c) { return c.wall.Get(); },
                [](CitySceneObjects& c, GO o) { c.wall = o; })
      .Property("item", [](const CitySceneObjects& c) { return c.item.Get(); },
                [](CitySceneObjects& c, GO o) { c.item = o; })
      .Property("area", [](const CitySceneObjects& c) { return c.area.Get(); },
                [](CitySceneObjects& c, GO o) { c.area = o; })
      .Property("slot", [](const CitySceneObjects& c) { return c.slot.Get(); },
                [](CitySceneObjects& c, GO o) { c.slot = o; });
  // Init is wrapped so that the argument types the script must supply are spelled out here, among
  // them a plain object pointer and a function taking a bool. UpdateCityInViewportCall is static
  // and is called on the class, unlike the methods, which need one city's manager.
  Class<CityLODManager>("CityLODManager")
      .Base<engine::Behaviour>()
      .Method("Init", [](CityLODManager& m, const CitySceneObjects& o, GO moveRelative, float rising, bool player,
                         std::function<void(bool)> onDownScale) { m.Init(o, moveRelative, rising, player, onDownScale); })
      .Method("Uninit", &CityLODManager::Uninit)
      .Method("ShowWall", &CityLODManager::ShowWall)
      .Method("SetDecorationsActive", &CityLODManager::SetDecorationsActive)
      .Method("GetCameraHeightSection", &CityLODManager::GetCameraHeightSection)
      .Method("GetItemRoot", &CityLODManager::GetItemRoot)
      .Property("onlyShowMainCity", &CityLODManager::onlyShowMainCity, &CityLODManager::SetOnlyShowMainCity)
      .Static("UpdateCityInViewportCall", &CityLODManager::UpdateCityInViewportCall);
  // Although the class is a Behaviour, the four functions exported here are static, so scripts
  // need no instance to call them.
  Class<ResourceBuildingLODManager>("ResourceBuildingLODManager")
      .Base<engine::Behaviour>()
      .Static("InitBuildingLOD", &ResourceBuildingLODManager::InitBuildingLOD)
      .Static("UninitBuildingLOD", &ResourceBuildingLODManager::UninitBuildingLOD)
      .Static("UpdateAllCities", &ResourceBuildingLODManager::UpdateAllCities)
      .Static("SwitchCamera", &ResourceBuildingLODManager::SwitchCamera);
  // testAsset is converted between handle and pointer in the same way as the members of
  // CitySceneObjects. Test is called on the class, Create on an instance.
  Class<ResourceBuildingLODTest>("ResourceBuildingLODTest")
      .Base<engine::Behaviour>()
      .Property("testAsset", [](const ResourceBuildingLODTest& t) { return t.testAsset.Get(); },
                [](ResourceBuildingLODTest& t, GO o) { t.testAsset = o; })
      .Static("Test", &ResourceBuildingLODTest::Test)
      .Method("Create", &ResourceBuildingLODTest::Create);
  Class<RisingCityLODTest>("RisingCityLODTest")
      .Base<engine::Behaviour>()
      .Static("Test", &RisingCityLODTest::Test)
      .Method("Create", &RisingCityLODTest::Create)
      .Method("RemoveCity", &RisingCityLODTest::RemoveCity)
      .Method("CreateBuildingAtSlot", &RisingCityLODTest::CreateBuildingAtSlot)
      .Method("OnDownScaleEventHandler", &RisingCityLODTest::OnDownScaleEventHandler);
}

// The single function handed to the binding layer. A new group of classes has to be called from
// here, otherwise it compiles but scripts never see it.
void ExportMapCamera() {
  ExportGestures();
  ExportCameraMgr();
  ExportBuildingLOD();
}
// Constructed during static initialisation, so it is given just the function's address here.
// Nothing refers to this object by name; if the file goes into a static library, the linker may
// leave it out, and the exports with it, unless told to keep it.
const engine::lua::Exports kMapCameraMgrExports(&ExportMapCamera);
}  // namespace
