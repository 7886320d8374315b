#pragma once
// 2D colliders and rays, our own: boxes and circles in their object's x-y
// plane at its z, turned by its rotation about z and sized by its x-y scale.
#include <limits>
#include <vector>

#include "engine/math/Ray.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"

namespace engine {

class Collider2D : public Component {
 public:
  static constexpr const char* kTypeName = "engine.Collider2D";
  ~Collider2D() override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsEnabledSelf() const override { return enabled_; }
  Vector2 offset;

  void OnEnable() override;
  void OnDisable() override;

  // The ray's entry into the shape as a distance along the unit direction d
  // from o (0 when o is inside); false when it misses. In world x-y.
  virtual bool Intersect(const Vector2& o, const Vector2& d, float& distance, Vector2& normal) const = 0;
  virtual bool OverlapPoint(const Vector2& p) const = 0;

 protected:
  Collider2D() = default;
  Collider2D(const Collider2D& other) : Component(other), offset(other.offset), enabled_(other.enabled_) {}
  // The shape's frame: its centre, its x axis and the object's x-y scale.
  void Frame(Vector2& centre, Vector2& axisX, Vector2& scale) const;

 private:
  bool enabled_ = true;
  bool registered_ = false;
};

class BoxCollider2D final : public Collider2D {
 public:
  static constexpr const char* kTypeName = "engine.BoxCollider2D";
  BoxCollider2D() = default;
  BoxCollider2D(const BoxCollider2D&) = default;
  std::shared_ptr<Component> Clone() const override { return CloneAs<BoxCollider2D>(); }
  Vector2 size{1, 1};
  bool Intersect(const Vector2& o, const Vector2& d, float& distance, Vector2& normal) const override;
  bool OverlapPoint(const Vector2& p) const override;
};

class CircleCollider2D final : public Collider2D {
 public:
  static constexpr const char* kTypeName = "engine.CircleCollider2D";
  CircleCollider2D() = default;
  CircleCollider2D(const CircleCollider2D&) = default;
  std::shared_ptr<Component> Clone() const override { return CloneAs<CircleCollider2D>(); }
  float radius = 0.5f;
  bool Intersect(const Vector2& o, const Vector2& d, float& distance, Vector2& normal) const override;
  bool OverlapPoint(const Vector2& p) const override;
};

struct RaycastHit2D {
  Vector2 point;
  Vector2 normal;
  float distance = 0.0f;
  Collider2D* collider = nullptr;
  explicit operator bool() const { return collider != nullptr; }
};

class Physics2D {
 public:
  static constexpr int kAllLayers = -1;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // The first 2D collider along the ray (ties by collider instance id).
  static RaycastHit2D Raycast(const Vector2& origin, const Vector2& direction, float distance = kInfinity,
                              int layerMask = kAllLayers);
  // Every 2D collider whose plane the 3D ray crosses inside the shape within
  // distance, nearest first; the hit point is in the plane.
  static std::vector<RaycastHit2D> GetRayIntersectionAll(const Ray& ray, float distance = kInfinity,
                                                         int layerMask = kAllLayers);
  static void ResetForTests();
};

}  // namespace engine
