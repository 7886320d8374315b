#pragma once
// Colliders: shapes on scene objects that the physics world collides, queries
// and reports trigger contacts for. A collider belongs to the nearest rigid
// body on its object or an ancestor; without one it is static. Shapes follow
// the object's world scale.
#include <memory>
#include <string>

#include "engine/math/Bounds.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {

class Mesh;
class Rigidbody;
class WheelCollider;
namespace physics {
struct ColliderEntry;
class World;
}  // namespace physics

class Collider : public Component {
 public:
  static constexpr const char* kTypeName = "engine.Collider";
  ~Collider() override;

  bool Enabled() const { return enabled_; }
  // Enters or leaves the physics world when the object is active.
  void SetEnabled(bool enabled);
  bool IsEnabledSelf() const override { return enabled_; }
  // The world asks on every registration; a virtual call is cheaper than a cast.
  virtual WheelCollider* AsWheel() { return nullptr; }

  bool IsTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger);

  // The body it moves with (on its object or an ancestor); null when static.
  Rigidbody* AttachedRigidbody() const;
  // The world-space box around the shape; the zero box outside the world.
  Bounds GetBounds() const;
  // The point of the shape nearest to p; p itself when it lies inside.
  Vector3 ClosestPoint(const Vector3& p) const;

  // The physics world's record of it (opaque outside the physics module).
  physics::ColliderEntry& Entry() const { return *entry_; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  Collider();
  Collider(const Collider& other);
  // The shape changed: it is rebuilt before the next step or query.
  void MarkShapeDirty();
  // A finite value, or a logged refusal naming what was set.
  bool CheckFinite(const Vector3& v, const char* what) const;
  bool CheckFinite(float v, const char* what) const;
  virtual Bounds ComputeBounds() const;
  virtual Vector3 ComputeClosestPoint(const Vector3& p) const;

 private:
  friend class physics::World;
  bool enabled_ = true;
  bool isTrigger_ = false;
  std::unique_ptr<physics::ColliderEntry> entry_;
};

class BoxCollider final : public Collider {
 public:
  static constexpr const char* kTypeName = "engine.BoxCollider";
  BoxCollider() = default;
  const Vector3& Size() const { return size_; }
  void SetSize(const Vector3& size);
  const Vector3& Center() const { return center_; }
  void SetCenter(const Vector3& center);
  std::shared_ptr<Component> Clone() const override { return CloneAs<BoxCollider>(); }
  BoxCollider(const BoxCollider&) = default;

 protected:
  Bounds ComputeBounds() const override;
  Vector3 ComputeClosestPoint(const Vector3& p) const override;

 private:
  Vector3 size_ = Vector3::One();
  Vector3 center_;
};

class SphereCollider final : public Collider {
 public:
  static constexpr const char* kTypeName = "engine.SphereCollider";
  SphereCollider() = default;
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  const Vector3& Center() const { return center_; }
  void SetCenter(const Vector3& center);
  std::shared_ptr<Component> Clone() const override { return CloneAs<SphereCollider>(); }
  SphereCollider(const SphereCollider&) = default;

 protected:
  Bounds ComputeBounds() const override;
  Vector3 ComputeClosestPoint(const Vector3& p) const override;

 private:
  float radius_ = 0.5f;
  Vector3 center_;
};

class CapsuleCollider final : public Collider {
 public:
  static constexpr const char* kTypeName = "engine.CapsuleCollider";
  CapsuleCollider() = default;
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  // End to end, caps included; never less than the diameter.
  float Height() const { return height_; }
  void SetHeight(float height);
  // The axis it stands along: 0 x, 1 y, 2 z.
  int Direction() const { return direction_; }
  void SetDirection(int axis);
  const Vector3& Center() const { return center_; }
  void SetCenter(const Vector3& center);
  std::shared_ptr<Component> Clone() const override { return CloneAs<CapsuleCollider>(); }
  CapsuleCollider(const CapsuleCollider&) = default;

 protected:
  Bounds ComputeBounds() const override;
  Vector3 ComputeClosestPoint(const Vector3& p) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = 1;
  Vector3 center_;
};

// A shared mesh: its triangles on a static collider, its convex hull on a body.
class MeshCollider final : public Collider {
 public:
  static constexpr const char* kTypeName = "engine.MeshCollider";
  MeshCollider();
  ~MeshCollider() override;
  const std::shared_ptr<Mesh>& SharedMesh() const { return mesh_; }
  // A mesh with an index outside its vertices is refused and logged.
  void SetSharedMesh(std::shared_ptr<Mesh> mesh);
  std::shared_ptr<Component> Clone() const override { return CloneAs<MeshCollider>(); }
  MeshCollider(const MeshCollider&);
  // Why a mesh cannot collide (an index outside its vertices, a broken
  // triangle list, a non-finite vertex); empty when it can.
  static std::string Problem(const Mesh& mesh);

 protected:
  Bounds ComputeBounds() const override;
  Vector3 ComputeClosestPoint(const Vector3& p) const override;

 private:
  std::shared_ptr<Mesh> mesh_;
};

}  // namespace engine
