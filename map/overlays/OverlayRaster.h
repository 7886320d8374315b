#pragma once
// A top-down picture of the overlays for the map images the runner writes:
// every live territory line, the placement outline and the march ribbons,
// their triangles filled in their colour. Rows run from the bottom (world z
// grows upwards), as in textures.
#include <string>

#include "engine/assets/Texture2D.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Transform.h"

class OverlayRaster {
 public:
  // Fills the mesh's triangles, moved through the transform, over the world
  // rectangle (x and z) that the image covers; pixels whose centres lie inside.
  static void FillMesh(engine::Texture2D& image, const engine::Rect& world, const engine::Mesh& mesh,
                       const engine::Transform& transform, engine::Color32 colour);
  // Every overlay object that is active in the scene.
  static void DrawOverlays(engine::Texture2D& image, const engine::Rect& world);
  // The ground box of every overlay mesh; empty (zero size) when there is none.
  static engine::Rect OverlayBounds();
};
