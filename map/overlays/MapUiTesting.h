#pragma once
// For the tests of the map's UI overlays: the facade over the sample map
// (loaded by Load), the scripts' camera move listener, an event system with
// pointer input and an overlay canvas on the 1280 x 720 screen, the UI
// overlays' types, and frames that run the map's frame after the engine's.
// Include it from tests only.
#include <string>

#include "core/script/LuaHost.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics2D.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/camera/facade/MapFacadeTesting.h"
#include "map/overlays/LodLayerMgr.h"
#include "map/overlays/MapUiExports.h"

namespace KXW::Map::testing {

class MapUiTest : public MapFacadeTest {
 protected:
  static constexpr double kFrame = 1.0 / 16;

  MapUiTest() {
    engine::RegisterUiTypes();
    RegisterMapUiComponents();
    LodLayerMgr::instence = nullptr;
    engine::SceneObject* es = engine::SceneObject::Create("EventSystem");
    es->AddComponent<engine::EventSystem>();
    es->AddComponent<engine::PointerInputModule>();
    canvas = engine::SceneObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
  }
  ~MapUiTest() override {
    LodLayerMgr::instence = nullptr;
    LuaHost::ResetForTests();
    engine::Physics2D::ResetForTests();
  }

  // The sample map, with the move listener the root script installs.
  void LoadMap() {
    Load();
    MapCameraMgr::SetCameraPositionChangingListener([](const engine::Vector3& lookAt, float h, float zoom) {
      MapMgr::SetLookAtPosition(lookAt.x, lookAt.z, h);
      MapMgr::SetZoom(zoom);
    });
  }

  // One frame: the engine's, then the map's (as the root script's late update runs it).
  void Frame(double seconds = kFrame) {
    player.Step(seconds);
    MapMgr::LateUpdate();
  }
  void Frames(int n, double seconds = kFrame) {
    for (int i = 0; i < n; ++i) Frame(seconds);
  }

  // A UI object with a rect of the size at the anchored position under the parent.
  static engine::SceneObject* MakeUi(const std::string& name, engine::SceneObject* parent, engine::Vector2 size,
                                     engine::Vector2 at = {}) {
    engine::SceneObject* o = engine::SceneObject::Create(name);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->sizeDelta = size;
    if (parent) o->GetTransform()->SetParent(parent->GetTransform(), false);
    rt->anchoredPosition = at;
    return o;
  }
  static engine::RectTransform* RectOf(engine::SceneObject* o) {
    return dynamic_cast<engine::RectTransform*>(o->GetTransform());
  }

  engine::SceneObject* canvas = nullptr;
};

}  // namespace KXW::Map::testing
