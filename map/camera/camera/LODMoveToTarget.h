#pragma once
// Slides a transform between two points given in a reference object's frame
// as the map camera's height goes from a minimum to a maximum height.
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

class LODMoveToTarget {
 public:
  explicit LODMoveToTarget(engine::Transform* transform) : mTransform(transform) {}

  // cameraHeightRange: (the height of the start point, the height of the end point).
  void SetMoveInfo(const engine::Vector3& startPos, const engine::Vector3& endPos,
                   const engine::Vector2& cameraHeightRange, engine::Transform* moveRelativeObject);
  // Places the transform for the current camera height; nothing without a
  // map. With equal heights: the start point below them, the end at or above.
  void Update();

  engine::Vector3 mLocalEndPosition, mLocalStartPosition;
  float mCameraMinHeight = 20.0f;
  float mCameraMaxHeight = 70.0f;
  engine::Ref<engine::Transform> mTransform;
  engine::Ref<engine::Transform> mMoveRelativeObjectTransform;
};
