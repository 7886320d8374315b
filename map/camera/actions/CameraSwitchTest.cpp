/*
 * Each call of Test applies one of two camera setups and flips mUseOverriddenCamera, so the next
 * call applies the other. The test object and the lent camera are held in static references and
 * reused while those are set.
 */
#include "map/camera/actions/CameraSwitchTest.h"

#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/camera/camera/OverriddenCameraController.h"

void CameraSwitchTest::Test() {
  if (engine::SceneObject* o = mTestObject.Get()) {
    if (auto* t = o->GetComponent<CameraSwitchTest>()) t->Create();
    return;
  }
  engine::SceneObject* o = engine::SceneObject::Create("Camera Switch Test");
  mTestObject = o;
  o->AddComponent<CameraSwitchTest>()->Create();
}

void CameraSwitchTest::Create() {
  if (mUseOverriddenCamera) {
    if (!mOverriddenCamera) {
      engine::SceneObject* o = engine::SceneObject::Create("Overridden Camera");
      o->GetTransform()->SetPositionAndRotation(engine::Vector3(-1028.275f, 30, 180), engine::Quaternion::Euler(25, 0, 0));
      auto* camera = o->AddComponent<engine::Camera>();
      camera->clearFlags = engine::CameraClearFlags::SolidColor;
      mOverriddenCamera = camera;
      o->AddComponent<OverriddenCameraController>();
    }
    // Needed from the second round on, because the other branch leaves the lent camera's object
    // inactive.
    mOverriddenCamera->GetSceneObject()->SetActive(true);
    MapCameraMgr::SetOverriddenMainCamera(mOverriddenCamera.Get());
    MapCameraMgr::UseFTECameraSetting(true);
  } else {
    MapCameraMgr::UseFTECameraSetting(false);
    MapCameraMgr::SetOverriddenMainCamera(nullptr);
    // Switched off only after the override is cleared, so MapCameraMgr is not left with an
    // inactive camera as its main one.
    if (engine::Camera* c = mOverriddenCamera.Get()) c->GetSceneObject()->SetActive(false);
    MapCameraMgr::SetEnableActions(true);
  }
  mUseOverriddenCamera = !mUseOverriddenCamera;
}

void CameraSwitchTest::ResetForTests() {
  mTestObject = nullptr;
  mOverriddenCamera = nullptr;
  mUseOverriddenCamera = true;
}
