#pragma once
// A developer component that flips the world map between its own camera with
// the normal height table and a lent camera with the first-time-experience table.
#include <memory>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace engine {
class Camera;
}

class CameraSwitchTest : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "CameraSwitchTest";

  // Switches once, on the test object made at the first call.
  static void Test();
  void Create();

  static engine::Camera* overriddenCamera() { return mOverriddenCamera.Get(); }
  static bool useOverriddenCameraNext() { return mUseOverriddenCamera; }
  static void ResetForTests();

  CameraSwitchTest() = default;
  CameraSwitchTest(const CameraSwitchTest& other) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<CameraSwitchTest>(); }

 private:
  static inline engine::Ref<engine::SceneObject> mTestObject;
  static inline engine::Ref<engine::Camera> mOverriddenCamera;
  static inline bool mUseOverriddenCamera = true;
};
