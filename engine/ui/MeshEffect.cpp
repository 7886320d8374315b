/*
 * Runs the mesh modifiers of a graphic's object over its filled mesh and supplies the shadow
 * effect. Each modifier receives the same vertex helper, so it works on what the ones before it
 * left. A shadow rebuilds the helper with a shifted copy ahead of the original.
 */
#include "engine/ui/MeshEffect.h"

#include <algorithm>
#include <vector>

#include "engine/runtime/Errors.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"

namespace engine {

Graphic* BaseMeshEffect::GetGraphic() const { return GetComponent<Graphic>(); }

void BaseMeshEffect::OnEnable() {
  if (Graphic* g = GetGraphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::OnDisable() {
  if (Graphic* g = GetGraphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::ModifyAll(const Graphic& graphic, VertexHelper& vh) {
  const SceneObject* o = graphic.GetSceneObject();
  if (!o) return;
  // Held as refs and looked up again before use, because a modifier may change the object's
  // components while the loop runs.
  std::vector<Ref<Behaviour>> modifiers;
  for (const auto& c : o->Components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && dynamic_cast<IMeshModifier*>(b)) modifiers.emplace_back(b);
  for (const auto& m : modifiers) {
    Behaviour* b = m.Get();
    if (!b || !b->IsActiveAndEnabled()) continue;
    // A modifier that throws is logged and the rest still run, on the mesh as it was left.
    try {
      dynamic_cast<IMeshModifier*>(b)->ModifyMesh(vh);
    } catch (const std::exception& e) {
      LogCaughtException(e, "a mesh effect");
    }
  }
}

void Shadow::ModifyMesh(VertexHelper& vh) { ApplyShadow(vh, effectColor, effectDistance); }

UIVertex Shadow::Shifted(const UIVertex& v, const Color& color, Vector2 offset) const {
  UIVertex copy = v;
  copy.position.x += offset.x;
  copy.position.y += offset.y;
  // A vertex alpha of 51 is 51 / 255 = 0.2, so an effect alpha of 0.5 gives 0.1.
  const float alpha = useGraphicAlpha ? color.a * static_cast<float>(v.color.a) / 255.0f : color.a;
  copy.color = Color32(Color(color.r, color.g, color.b, alpha));
  return copy;
}

void Shadow::ApplyShadowZeroAlloc(std::vector<UIVertex>& verts, const Color& color, int start, int end, float x,
                                  float y) const {
  start = std::max(start, 0);
  end = std::min(end, static_cast<int>(verts.size()));
  if (start >= end) return;
  verts.reserve(verts.size() + static_cast<size_t>(end - start));
  for (int i = start; i < end; ++i) {
    // Copied out first, as its slot is overwritten below. A list A B C with the range 0 to 3 ends
    // as A' B' C' A B C.
    const UIVertex v = verts[static_cast<size_t>(i)];
    verts.push_back(v);
    verts[static_cast<size_t>(i)] = Shifted(v, color, {x, y});
  }
}

void Shadow::ApplyShadow(VertexHelper& vh, const Color& color, Vector2 offset) const {
  // Copies, because Clear runs before they are read.
  const std::vector<UIVertex> vertices = vh.Vertices();
  const std::vector<int> indices = vh.Indices();
  const auto n = static_cast<int>(vertices.size());
  vh.Clear();
  for (const UIVertex& v : vertices) vh.AddVert(Shifted(v, color, offset));
  for (const UIVertex& v : vertices) vh.AddVert(v);
  // The copy first, so the original draws over it.
  for (size_t i = 0; i + 2 < indices.size(); i += 3) vh.AddTriangle(indices[i], indices[i + 1], indices[i + 2]);
  // The originals follow n shifted vertices: with n = 4, triangle 0 1 2 becomes 4 5 6.
  for (size_t i = 0; i + 2 < indices.size(); i += 3)
    vh.AddTriangle(indices[i] + n, indices[i + 1] + n, indices[i + 2] + n);
}

}  // namespace engine
