#include "map/camera/facade/CameraView.h"

#include "engine/scene/SceneObject.h"

void CameraView::Start() {
  mCamera = engine::Ref<engine::Camera>(GetComponentInChildren<engine::Camera>());
  mCameraTransform = engine::Ref<engine::Transform>(GetTransform());
  mOriPos = mCameraTransform->Position();
  mOriAng = mCameraTransform->EulerAngles();
  Recompute();
}

void CameraView::Update() {
  if (!mCameraTransform) return;
  // The start pose is kept, so once left the corners follow every frame.
  if (!(mCameraTransform->Position() == mOriPos) || !(mCameraTransform->EulerAngles() == mOriAng)) Recompute();
}

void CameraView::Recompute() {
  if (mCamera) CameraTools::GetPlaneCorners(engine::Vector3::Up(), engine::Vector3::Zero(), *mCamera, mCorners);
}
