/*
 * Computes the ground corners once at start and again in each frame whose pose differs from the
 * start pose.
 */
#include "map/camera/facade/CameraView.h"

#include "engine/runtime/Debug.h"
#include "engine/scene/SceneObject.h"
#include "map/core/Map.h"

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
  // When a ray misses the ground, its slot becomes zero and later slots keep their previous
  // corners.
  if (mCamera) CameraTools::GetPlaneCorners(engine::Vector3::Up(), engine::Vector3::Zero(), *mCamera, mCorners);
}

void CameraView::OnDrawDebugShapes() {
  ::Map* map = ::Map::currentMap;
  if (!map) return;
  const engine::Rect r = map->GetViewportRect();
  // The draw colour is shared, so it is put back after the box.
  const engine::Color before = engine::Debug::DrawColor();
  engine::Debug::SetDrawColor(engine::Color::Magenta());
  // The rectangle's y runs along world z, and half the size is added because the box is placed by
  // its centre.
  engine::Debug::DrawWireCube(engine::Vector3(r.x + r.width / 2, 0, r.y + r.height / 2),
                              engine::Vector3(r.width, 1, r.height));
  engine::Debug::SetDrawColor(before);
}
