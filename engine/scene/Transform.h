#pragma once
// Position, rotation and scale of a scene object, and its place in the
// hierarchy. Left-handed, y up, angles in degrees. World values are computed
// from the parent chain when asked.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {

class Scene;
class SceneObject;

enum class Space { Self, World };

class Transform : public Component {
 public:
  Transform();

  // Rect transforms place themselves by their anchors, so both are virtual.
  virtual Vector3 LocalPosition() const { return localPosition_; }
  virtual void SetLocalPosition(const Vector3& p);
  const Quaternion& LocalRotation() const { return localRotation_; }
  void SetLocalRotation(const Quaternion& q);
  const Vector3& LocalScale() const { return localScale_; }
  void SetLocalScale(const Vector3& s);
  Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }

  Vector3 Position() const;
  void SetPosition(const Vector3& p);
  Quaternion Rotation() const;
  void SetRotation(const Quaternion& q);
  Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
  // The world scale as far as a scale vector can tell it (exact without skew).
  Vector3 LossyScale() const;

  Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
  void SetForward(const Vector3& v) { SetRotation(Quaternion::LookRotation(v)); }
  Vector3 Right() const { return Rotation() * Vector3::Right(); }
  void SetRight(const Vector3& v) { SetRotation(Quaternion::FromToRotation(Vector3::Right(), v)); }
  Vector3 Up() const { return Rotation() * Vector3::Up(); }
  void SetUp(const Vector3& v) { SetRotation(Quaternion::FromToRotation(Vector3::Up(), v)); }

  Matrix4x4 LocalToWorldMatrix() const;
  Matrix4x4 WorldToLocalMatrix() const;
  Vector3 TransformPoint(const Vector3& p) const { return LocalToWorldMatrix().MultiplyPoint3x4(p); }
  Vector3 InverseTransformPoint(const Vector3& p) const { return WorldToLocalMatrix().MultiplyPoint3x4(p); }
  // Rotation only: neither scale nor position applies.
  Vector3 TransformDirection(const Vector3& d) const { return Rotation() * d; }
  Vector3 InverseTransformDirection(const Vector3& d) const { return Quaternion::Inverse(Rotation()) * d; }
  // Rotation and scale, no position.
  Vector3 TransformVector(const Vector3& v) const { return LocalToWorldMatrix().MultiplyVector(v); }
  Vector3 InverseTransformVector(const Vector3& v) const { return WorldToLocalMatrix().MultiplyVector(v); }

  // Turns forward toward the target; a target at the own position changes nothing.
  void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::Up());
  void LookAt(const Transform& target, const Vector3& worldUp = Vector3::Up()) { LookAt(target.Position(), worldUp); }
  void Rotate(const Vector3& eulerDegrees, Space space = Space::Self);
  void Rotate(const Vector3& axis, float angleDegrees, Space space = Space::Self);
  void Translate(const Vector3& offset, Space space = Space::Self);

  // Set by every change of this transform or of an ancestor, until cleared.
  bool HasChanged() const;
  void SetHasChanged(bool changed);
  // The latest change of this transform or of an ancestor, on one counter that
  // every change of any transform moves forward; for caches of world poses.
  uint64_t ChangeStamp() const;
  static uint64_t GlobalChangeStamp();

  // ---- hierarchy ----
  Transform* Parent() const { return parent_; }
  // keepWorld keeps the world position, rotation and scale; otherwise the local
  // values stay. A parent inside this object's own subtree is refused.
  void SetParent(Transform* parent, bool keepWorld = true);
  Transform* Root();
  size_t ChildCount() const { return children_.size(); }
  Transform* GetChild(size_t index) const;
  // Position among the siblings (for a root: among its scene's roots).
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsChildOf(const Transform* ancestor) const;
  // A direct child by name, or a path of children "a/b/c"; inactive children count.
  Transform* Find(std::string_view path) const;
  // Pre-order over this transform and its descendants; returning false skips a subtree.
  void VisitDepthFirst(const std::function<bool(const Transform*)>& visit) const;
  void DetachChildren();

  std::shared_ptr<Component> Clone() const override { return CloneAs<Transform>(); }
  // A copy holds the local values, in no hierarchy.
  Transform(const Transform& other);

 private:
  friend class SceneObject;
  friend class Scene;
  friend class SceneManager;
  friend struct Lifecycle;
  bool RefusesDestroy() const override;
  void Touch();
  // Moves the object under parent (or to the root of scene when parent is null), keeping local values.
  void Reparent(Transform* parent, Scene* scene, int index = -1);
  ObjectList<SceneObject>* SiblingList() const;

  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::One();
  Transform* parent_ = nullptr;
  ObjectList<SceneObject> children_;
  uint64_t changedStamp_ = 0;
  uint64_t clearedAt_ = 0;
};

}  // namespace engine
