#pragma once
// The rendering tests' fixture: a loaded scene, the routine manager, and a
// fresh tier on stored preferences of its own. Include it from tests only.
#include <string>

#include "core/routine/CoroutineMgr.h"
#include "engine/io/Preferences.h"
#include "engine/io/TempFolder.h"
#include "engine/render/Camera.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "scene/rendering/GameQuality.h"
#include "scene/rendering/QualityComponents.h"
#include "scene/rendering/VisibilityCulling.h"

namespace KXW {

// A loaded scene, the routine manager, and a fresh tier on stored preferences of its own.
class RenderingTest : public engine::testing::EngineTest {
 protected:
  RenderingTest() {
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    engine::Preferences::ResetForTests();
    engine::Preferences::Open(data.Path());
    GameQuality::ResetForTests();
    GamePassControl::s_CameraHeight = 0.0f;
    VisibilityController::ResetForTests();
    CoroutineMgr::ResetForTests();
    engine::SceneObject::Create("CoroutineMgr")->AddComponent<CoroutineMgr>();
    player.Step(0.01);  // the manager starts
  }
  ~RenderingTest() override {
    CoroutineMgr::ResetForTests();
    VisibilityController::ResetForTests();
    GameQuality::ResetForTests();
    GamePassControl::s_CameraHeight = 0.0f;
    engine::Preferences::ResetForTests();
  }
  static engine::Camera* MakeCamera(const std::string& name, engine::Vector3 at = engine::Vector3::Zero()) {
    engine::SceneObject* o = engine::SceneObject::Create(name);
    o->GetTransform()->SetPosition(at);
    return o->AddComponent<engine::Camera>();
  }
  engine::TempFolder data;
};

}  // namespace KXW
