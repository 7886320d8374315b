#pragma once
// The world matrix, rotation and inverse matrix of one parent transform, read
// once and kept while nothing on its chain changes (its change stamp tells),
// so the world values of several children below it (a vehicle's wheels) cost
// one chain walk, not one each. Every value is the child's own one to the
// bit: the same products in the same order. A child of another parent, or of
// none, is answered by the child itself, with the cache moved to its parent.
#include <cstdint>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Transform.h"

namespace V07 {

class ParentPose {
 public:
  using Matrix4x4 = engine::Matrix4x4;
  using Quaternion = engine::Quaternion;
  using Vector3 = engine::Vector3;

  // child.Position() and child.Rotation()
  void PositionAndRotation(const engine::Transform& child, Vector3& position, Quaternion& rotation) {
    if (!Read(child)) {
      position = child.Position();
      rotation = child.Rotation();
      return;
    }
    position = world_.MultiplyPoint3x4(child.LocalPosition());
    rotation = rotation_ * child.LocalRotation();
  }
  // child.LocalToWorldMatrix() and child.Rotation()
  void WorldAndRotation(const engine::Transform& child, Matrix4x4& world, Quaternion& rotation) {
    if (!Read(child)) {
      world = child.LocalToWorldMatrix();
      rotation = child.Rotation();
      return;
    }
    world = world_ * Matrix4x4::TRS(child.LocalPosition(), child.LocalRotation(), child.LocalScale());
    rotation = rotation_ * child.LocalRotation();
  }
  // child.SetPosition(p)
  void SetPosition(engine::Transform& child, const Vector3& p) {
    if (!Read(child)) return child.SetPosition(p);
    if (!inverseRead_) {
      inverse_ = world_.Inverse();
      inverseRead_ = true;
    }
    child.SetLocalPosition(inverse_.MultiplyPoint3x4(p));
  }

 private:
  // False for a root child; else the cache holds the child's parent.
  bool Read(const engine::Transform& child) {
    const engine::Transform* parent = child.Parent();
    if (!parent) return false;
    const uint64_t stamp = parent->ChangeStamp();
    if (parent == of_ && stamp == stamp_) return true;
    of_ = parent;
    stamp_ = stamp;
    world_ = parent->LocalToWorldMatrix();
    rotation_ = parent->Rotation();
    inverseRead_ = false;
    return true;
  }

  const engine::Transform* of_ = nullptr;
  uint64_t stamp_ = 0;
  Matrix4x4 world_;
  Quaternion rotation_;
  bool inverseRead_ = false;
  Matrix4x4 inverse_;
};

}  // namespace V07
