#pragma once
// Keeps the ground-plane (y = 0) corners of its camera's view, recomputed
// once the camera has left the pose it started in.
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Transform.h"
#include "engine/scene/Ref.h"
#include "map/camera/facade/CameraTools.h"

class CameraView : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "CameraView";

  const CameraTools::Corners& corners() const { return mCorners; }
  // Empty.
  void DrawCameraViewRect() {}

  void Start() override;
  void Update() override;
  // In the editor: the current map's ground viewport as a magenta wire box, 1 high.
  void OnDrawDebugShapes() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<CameraView>(); }

 private:
  void Recompute();

  engine::Ref<engine::Camera> mCamera;
  engine::Ref<engine::Transform> mCameraTransform;
  engine::Vector3 mOriPos;
  engine::Vector3 mOriAng;
  CameraTools::Corners mCorners{};
};
