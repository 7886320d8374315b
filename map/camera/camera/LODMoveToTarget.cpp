/*
 * Blends linearly between two points by camera height; both points are converted to world space
 * again on each update, so the moved transform follows its reference object.
 */
#include "map/camera/camera/LODMoveToTarget.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "map/camera/camera/MapCamera.h"
#include "map/core/Map.h"

void LODMoveToTarget::SetMoveInfo(const engine::Vector3& startPos, const engine::Vector3& endPos,
                                  const engine::Vector2& cameraHeightRange, engine::Transform* moveRelativeObject) {
  mLocalStartPosition = startPos;
  mLocalEndPosition = endPos;
  mCameraMinHeight = cameraHeightRange.x;
  mCameraMaxHeight = cameraHeightRange.y;
  mMoveRelativeObjectTransform = moveRelativeObject;
}

void LODMoveToTarget::Update() {
  MapCamera* camera = Map::currentMap ? Map::currentMap->camera() : nullptr;
  engine::Camera* main = camera ? camera->MainCamera() : nullptr;
  engine::Transform* reference = mMoveRelativeObjectTransform.Get();
  engine::Transform* moved = mTransform.Get();
  if (!main || !reference || !moved) return;
  const float h = main->GetTransform()->Position().y;
  const float span = mCameraMaxHeight - mCameraMinHeight;
  // With heights 20 to 70, a camera at 45 gives (45 - 20) / 50 = 0.5, the midpoint. A reversed
  // range also works, since both differences change sign. The equal case is split off because it
  // would divide by zero.
  const float t = span == 0.0f ? (h < mCameraMinHeight ? 0.0f : 1.0f)
                               : std::clamp((h - mCameraMinHeight) / span, 0.0f, 1.0f);
  const engine::Vector3 a = reference->TransformPoint(mLocalStartPosition);
  const engine::Vector3 b = reference->TransformPoint(mLocalEndPosition);
  moved->SetPosition(a + (b - a) * t);
}
