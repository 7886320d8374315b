#pragma once
// A debug display of a layer's regions as a checkerboard of flat coloured
// squares, optionally labelled with their indices.
#include <memory>
#include <string>

#include "engine/assets/Material.h"
#include "engine/math/Color.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace KXW::Map {

class GridViewer {
 public:
  static constexpr const char* kShaderName = "Varnholt/ColorTransparent";

  // Squares for the regions minX .. and minY .. up to the layer's last region
  // or the given width and height, whichever ends first.
  GridViewer(const std::string& name, int minX, int minY, int width, int height, float layerWidth,
             float layerHeight, float regionWidth, float regionHeight, const engine::Color& color0,
             const engine::Color& color1, bool showText, float planeHeight);

  bool visible() const { return mRoot && mRoot->ActiveSelf(); }
  void SetVisible(bool visible);
  // Destroys the root, both materials and the shared mesh.
  void OnDestroy();

  engine::SceneObject* root() const { return mRoot.Get(); }
  const std::shared_ptr<engine::Material>& material(int i) const { return i == 0 ? mMaterial0 : mMaterial1; }

 private:
  void CreateRegion(int x, int y, float regionWidth, float regionHeight, float planeHeight, bool showText);

  static inline std::shared_ptr<engine::Mesh> s_Mesh;
  engine::Ref<engine::SceneObject> mRoot;
  std::shared_ptr<engine::Material> mMaterial0, mMaterial1;
};

}  // namespace KXW::Map
