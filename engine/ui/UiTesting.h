#pragma once
// Tests of UI code: a loaded scene with an event system and a screen-space canvas of the
// 1280 x 720 test screen, elements placed by their screen point.
#include <string>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace engine::testing {

template <class Raycaster = GraphicRaycaster>
class CanvasTest : public EngineTest {
 protected:
  CanvasTest() {
    RegisterUiTypes();
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
    system = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
    canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    raycaster = canvas->AddComponent<Raycaster>();
    Physics::ResetForTests();
    Physics2D::ResetForTests();
  }
  ~CanvasTest() override {
    Physics::ResetForTests();
    Physics2D::ResetForTests();
  }

  // A size x size element centred at the screen point (x, y), under the canvas or `parent`.
  template <class G = Image>
  G* Make(const std::string& name, float x, float y, float size = 100, SceneObject* parent = nullptr) {
    SceneObject* o = SceneObject::Create(name);
    auto* rt = o->AddComponent<RectTransform>();
    o->GetTransform()->SetParent((parent ? parent : canvas)->GetTransform(), false);
    rt->sizeDelta = {size, size};
    rt->anchoredPosition = {x - 640, y - 360};
    return o->AddComponent<G>();
  }
  // The names of the objects the event system's raycast hits at the screen point, nearest first.
  std::vector<std::string> Hits(float x, float y) {
    PointerEventData d(system);
    d.position = {x, y};
    std::vector<RaycastResult> hits;
    system->RaycastAll(d, hits);
    std::vector<std::string> names;
    for (const auto& h : hits) names.push_back(h.gameObject->Name());
    return names;
  }
  // The graphic's vertex positions, rebuilt.
  static std::vector<Vector3> Mesh(Graphic& g) {
    g.SetVerticesDirty();
    g.Rebuild();
    std::vector<Vector3> out;
    for (const UIVertex& v : g.MeshVertices()) out.push_back(v.position);
    return out;
  }
  // The canvas seen by a camera at (0, 0, -20), at plane distance 10.
  Camera* UseCameraCanvas() {
    SceneObject* camObject = SceneObject::Create("UICamera");
    auto* cam = camObject->AddComponent<Camera>();
    camObject->GetTransform()->SetPosition({0, 0, -20});
    auto* c = canvas->GetComponent<Canvas>();
    c->renderMode = RenderMode::ScreenSpaceCamera;
    c->worldCamera = Ref<Camera>(cam);
    c->planeDistance = 10;
    c->UpdateRootRect();
    return cam;
  }

  EventSystem* system = nullptr;
  SceneObject* canvas = nullptr;
  Raycaster* raycaster = nullptr;
};

}  // namespace engine::testing
