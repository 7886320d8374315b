#pragma once
// Mesh effects: components that rework a graphic's vertex list after its mesh
// fill, in component order. The shadow draws one offset copy of the mesh,
// in its own colour, under the original; outline-like effects extend it.
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/VertexHelper.h"

namespace engine {

class Graphic;

class IMeshModifier {
 public:
  virtual ~IMeshModifier() = default;
  virtual void ModifyMesh(VertexHelper& vh) = 0;
};

class BaseMeshEffect : public Behaviour, public IMeshModifier {
 public:
  // The graphic on the same object, or null.
  Graphic* GetGraphic() const;
  // Runs the object's enabled modifiers over a freshly filled mesh.
  static void ModifyAll(const Graphic& graphic, VertexHelper& vh);

 protected:
  BaseMeshEffect() = default;
  BaseMeshEffect(const BaseMeshEffect&) = default;
  // Turning an effect on or off redraws the graphic.
  void OnEnable() override;
  void OnDisable() override;
};

class Shadow : public BaseMeshEffect {
 public:
  static constexpr const char* kTypeName = "engine.Shadow";
  Color effectColor{0, 0, 0, 0.5f};
  Vector2 effectDistance{1, -1};
  // The copy's alpha times each vertex's own.
  bool useGraphicAlpha = true;

  void ModifyMesh(VertexHelper& vh) override;
  Shadow() = default;
  Shadow(const Shadow&) = default;
  std::shared_ptr<Component> Clone() const override { return CloneAs<Shadow>(); }

 protected:
  // Puts an offset, recoloured copy of the whole mesh under it; subclasses call it per copy.
  void ApplyShadow(VertexHelper& vh, const Color& color, Vector2 offset) const;
  // The block-copy step on a triangle list: verts[start, end) is copied to the
  // end of the list, and the block itself is moved by (x, y) and recoloured,
  // so the copies stay behind what was appended.
  void ApplyShadowZeroAlloc(std::vector<UIVertex>& verts, const Color& color, int start, int end, float x,
                            float y) const;

 private:
  UIVertex Shifted(const UIVertex& v, const Color& color, Vector2 offset) const;
};

}  // namespace engine
