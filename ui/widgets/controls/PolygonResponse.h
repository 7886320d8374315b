#pragma once
// Hit areas that follow a sprite's drawn outline on the ground: the outline,
// in the object's local plane, is projected along the main camera's view onto
// the ground plane (y = 0); the manager finds the enabled area containing a
// ground point (x, z): a bounding-circle test first, then the polygon.
#include <memory>
#include <optional>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace KXW::UI {

class PolygonResponseCollider : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.UI.PolygonResponseCollider";
  using Points = std::vector<engine::Vector2>;

  bool AutoApply = false;
  std::optional<Points> WorldPoints;  // none until projected
  Points UVPoints;
  engine::Vector2 Center;
  float SqrRadius = 0;
  bool mIsApplyWorldPoints = false;
  engine::Ref<engine::SpriteRenderer> mSpriteRenderer;

  // Strictly inside the bounding circle.
  bool FastCheckCollision(const engine::Vector2& worldPos) const;
  // The projected polygon, projected first when missing or of another length than the outline.
  const std::optional<Points>& GetPolygon();
  void ApplyWorldPoints();
  // Where the main camera's view ray through the point meets the ground; false (and the origin) when it misses.
  static bool GetPlaneProjectionPoint(const engine::Vector3& worldSpacePoint, engine::Vector3& intersection);
  void DebugDraw() {}

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  PolygonResponseCollider() = default;
  PolygonResponseCollider(const PolygonResponseCollider& o)
      : Behaviour(o), AutoApply(o.AutoApply), UVPoints(o.UVPoints) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<PolygonResponseCollider>(); }
};

class PolygonResponseMgr {
 public:
  using Points = PolygonResponseCollider::Points;
  static PolygonResponseMgr& GetInstance();

  void RegisterResponseCollider(PolygonResponseCollider* collider);
  void UnregisterResponseCollider(PolygonResponseCollider* collider);
  // The first registered area whose circle and polygon contain the point; null for none.
  PolygonResponseCollider* GetResponseCollider(const engine::Vector2& worldPos) const;
  size_t Count() const { return mPolygonResponseCollider.size(); }

  // Crossing-number tests; false for a missing or empty polygon. PosInPolygon3
  // multiplies where the others divide; an edge covers its lower end, not its upper.
  static bool PosInPolygon3(const engine::Vector2& checkPoint, const Points* polygonPoints);
  static bool PosInPolygon(const engine::Vector2& checkPoint, const Points* polygonPoints);
  static bool PosInPolygon2(const engine::Vector2& checkPoint, const Points* polygonPoints);

 private:
  std::vector<engine::Ref<PolygonResponseCollider>> mPolygonResponseCollider;
};

}  // namespace KXW::UI
