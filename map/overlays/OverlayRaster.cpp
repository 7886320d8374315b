/*
 * Finds the overlays in the scene and paints their meshes, seen from above, into a texture. One
 * walk over the live lines, the editor outline and the march routes serves both uses:
 * OverlayBounds measures what it yields, and DrawOverlays passes it to FillMesh, which projects
 * world x and z to pixels and fills triangle by triangle. Nothing is depth-sorted, so what is
 * visited later covers what came before.
 */
#include "map/overlays/OverlayRaster.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "map/overlays/LodTerritoryLine.h"
#include "map/overlays/MarchLine.h"
#include "map/overlays/TerritoryEditorLine.h"
#include "map/overlays/TerritoryMgr.h"

using engine::Vector2;
using engine::Vector3;

namespace {

// Borrowed pointers into the scene, meant for the length of the callback.
struct Drawn {
  const engine::Mesh* mesh;
  const engine::Transform* transform;
  engine::Color32 colour;
};

// Calls f for strategic lines, then tactical ones, the editor outline and the routes, which thus
// end up on top. Objects that are null, inactive or without a mesh are passed over.
template <class F>
void ForEachOverlay(F&& f) {
  auto meshOf = [](const engine::SceneObject* o) -> const engine::Mesh* {
    if (!o || !o->ActiveInHierarchy()) return nullptr;
    const auto* filter = o->GetComponent<engine::MeshFilter>();
    return filter && filter->SharedMesh() ? filter->SharedMesh().get() : nullptr;
  };
  const TerritoryLineMgr& lines = TerritoryLineMgr::GetInstance();
  for (const auto& list : {lines.StrategicLines(), lines.TacticalLines()})
    for (engine::SceneObject* o : list)
      if (const engine::Mesh* m = meshOf(o))
        if (const auto* lod = o->GetComponent<LodTerritoryLine>()) f(Drawn{m, o->GetTransform(), lod->LineColor()});
  if (engine::SceneObject* editor = TerritoryEditorLine::GetInstance().EditorObject())
    if (const engine::Mesh* m = meshOf(editor)) {
      auto* renderer = editor->GetComponent<engine::MeshRenderer>();
      auto own = renderer ? renderer->GetMaterial() : nullptr;
      f(Drawn{m, editor->GetTransform(), own ? own->GetColor("_Color") : engine::Color::Green()});
    }
  for (const KXW::Map::MarchLine* route : KXW::Map::MarchLine::Live())
    if (const engine::Mesh* m = meshOf(route->sceneObject()))
      f(Drawn{m, route->sceneObject()->GetTransform(), route->lineColor()});
}

}  // namespace

void OverlayRaster::FillMesh(engine::Texture2D& image, const engine::Rect& world, const engine::Mesh& mesh,
                             const engine::Transform& transform, engine::Color32 colour) {
  const int w = image.Width(), h = image.Height();
  if (w <= 0 || h <= 0 || world.width <= 0 || world.height <= 0) return;
  const float sx = static_cast<float>(w) / world.width, sy = static_cast<float>(h) / world.height;
  const engine::Matrix4x4 toWorld = transform.LocalToWorldMatrix();
  auto pixel = [&](int32_t index) {
    const Vector3 p = toWorld.MultiplyPoint3x4(mesh.vertices[static_cast<size_t>(index)]);
    return Vector2((p.x - world.x) * sx, (p.z - world.y) * sy);
  };
  const auto& t = mesh.triangles;
  const int32_t count = static_cast<int32_t>(mesh.vertices.size());
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    // An index outside the vertex list drops its triangle rather than reading past the vertices.
    if (t[i] < 0 || t[i + 1] < 0 || t[i + 2] < 0 || t[i] >= count || t[i + 1] >= count || t[i + 2] >= count) continue;
    const Vector2 a = pixel(t[i]), b = pixel(t[i + 1]), c = pixel(t[i + 2]);
    const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    // With an area of 0 the edge tests below could all be 0 too and fill pixels off the triangle;
    // a value that is not finite must not reach the casts to int.
    if (area == 0.0f || !std::isfinite(area)) continue;
    // Clamping to the image keeps SetPixel32 in range; a triangle well outside gives x0 > x1 or y0
    // > y1 and the loops do not run.
    const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
    // Either winding: the three edge tests share the area's sign.
    auto edge = [](Vector2 p, Vector2 q, float x, float y) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        // The pixel's centre decides: for a shape ending at 4, pixel 3 is tested at 3.5 and
        // filled, pixel 4 at 4.5 and left. Points on an edge count as inside, so two triangles
        // sharing an edge leave no gap.
        const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
        const float e0 = edge(a, b, px, py), e1 = edge(b, c, px, py), e2 = edge(c, a, px, py);
        if (area > 0 ? (e0 >= 0 && e1 >= 0 && e2 >= 0) : (e0 <= 0 && e1 <= 0 && e2 <= 0))
          image.SetPixel32(x, y, colour);
      }
  }
}

void OverlayRaster::DrawOverlays(engine::Texture2D& image, const engine::Rect& world) {
  ForEachOverlay([&](const Drawn& d) { FillMesh(image, world, *d.mesh, *d.transform, d.colour); });
}

engine::Rect OverlayRaster::OverlayBounds() {
  bool any = false;
  float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  ForEachOverlay([&](const Drawn& d) {
    const engine::Matrix4x4 toWorld = d.transform->LocalToWorldMatrix();
    for (const Vector3& v : d.mesh->vertices) {
      const Vector3 p = toWorld.MultiplyPoint3x4(v);
      // The first vertex sets all four limits; starting from the zeros instead would stretch a box
      // from 100 to 118 back to the origin.
      if (!any) {
        x0 = x1 = p.x;
        z0 = z1 = p.z;
        any = true;
      }
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
    }
  });
  return engine::Rect::MinMaxRect(x0, z0, x1, z1);
}
