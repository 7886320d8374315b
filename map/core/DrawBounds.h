#pragma once
// The map's debug drawing components, drawn only when the editor draws its
// debug shapes (OnDrawGizmos), and the marker that cross-fading models look for.
#include <memory>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class Mesh;
}

class DrawBounds : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "DrawBounds";
  engine::Bounds bounds;
  engine::Color color = engine::Color::White();
  bool worldSpace = true;
  // The box as a wire cube, through this transform unless in world space.
  void OnDrawGizmos();
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<DrawBounds>(); }
};

class DrawRegion : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "DrawRegion";
  void Init(const engine::Vector3& center, const engine::Vector3& size, const engine::Color& color) {
    mCenter = center;
    mSize = size;
    mColor = color;
  }
  void OnDrawGizmos();
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<DrawRegion>(); }

  engine::Vector3 mCenter;
  engine::Vector3 mSize;
  engine::Color mColor;
};

class DrawRendererBounds : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "DrawRendererBounds";
  engine::Bounds wholeBounds;
  bool calculateBounds = false;
  // Its own renderer's box in blue; with calculateBounds the hierarchy's box in white.
  void OnDrawGizmos();
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<DrawRendererBounds>(); }
};

class HideLastLOD : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "HideLastLOD";
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<HideLastLOD>(); }
};

class CustomDebugShapes {
 public:
  // The rotation is not used.
  static void DrawCircle(const engine::Vector3& center, float radius, const engine::Quaternion& rotation,
                         const engine::Color& color);
  // 16 points of the unit circle in the ground plane as a closed line strip.
  static std::shared_ptr<engine::Mesh> CreateCircleMesh();
  static inline std::shared_ptr<engine::Mesh> mCircleMesh;
};
