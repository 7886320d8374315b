/*
 * Draws wire boxes and spheres for debugging and builds a circle mesh. The components'
 * OnDrawGizmos go through WireCube, and DrawCircle follows the same steps on its own: save the
 * shared debug colour, set another, draw, restore, so that one shape's colour does not leak into
 * the next. CreateCircleMesh draws nothing; it returns its mesh and also keeps it in a static
 * member.
 */
#include "map/core/DrawBounds.h"

#include <cmath>
#include <numbers>

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Debug.h"
#include "engine/scene/SceneObject.h"
#include "map/core/SceneObjectBoundsCalculator.h"
#include "map/core/Utils.h"

namespace {
// Draws in a colour and puts the previous one back.
void WireCube(const engine::Bounds& b, const engine::Color& color) {
  const engine::Color before = engine::Debug::DrawColor();
  engine::Debug::SetDrawColor(color);
  engine::Debug::DrawWireCube(b.center, b.Size());
  engine::Debug::SetDrawColor(before);
}
}  // namespace

void DrawBounds::OnDrawGizmos() {
  WireCube(worldSpace ? bounds : KXW::Map::Utils::TransformBounds(bounds, *GetTransform()), color);
}

void DrawRegion::OnDrawGizmos() { WireCube(engine::Bounds(mCenter, mSize), mColor); }

void DrawRendererBounds::OnDrawGizmos() {
  if (auto* r = GetComponent<engine::Renderer>()) WireCube(r->WorldBounds(), engine::Color::Blue());
  if (calculateBounds) {
    // The box stays in wholeBounds after the draw, so it can be read from outside; with
    // calculateBounds off it keeps its last value.
    wholeBounds = SceneObjectBoundsCalculator::CalculateBounds(GetSceneObject(), false);
    WireCube(wholeBounds, engine::Color::White());
  }
}

void CustomDebugShapes::DrawCircle(const engine::Vector3& center, float radius, const engine::Quaternion& rotation,
                                   const engine::Color& color) {
  (void)rotation;
  const engine::Color before = engine::Debug::DrawColor();
  engine::Debug::SetDrawColor(color);
  engine::Debug::DrawWireSphere(center, radius);
  engine::Debug::SetDrawColor(before);
}

std::shared_ptr<engine::Mesh> CustomDebugShapes::CreateCircleMesh() {
  auto mesh = std::make_shared<engine::Mesh>();
  std::vector<int32_t> indices;
  for (int i = 0; i < 16; ++i) {
    // Each point is a sixteenth of a turn further: i = 4 gives pi/2, a point at about (0, 0, 1).
    const double a = std::numbers::pi / 8 * i;
    mesh->vertices.push_back({static_cast<float>(std::cos(a)), 0, static_cast<float>(std::sin(a))});
    indices.push_back(i);
  }
  // A line strip does not close itself, so index 0 comes again to draw the edge from point 15 back
  // to the start.
  indices.push_back(0);
  mesh->SetIndices(std::move(indices), engine::MeshTopology::LineStrip);
  mesh->RecalculateBounds();
  mCircleMesh = mesh;
  return mesh;
}
