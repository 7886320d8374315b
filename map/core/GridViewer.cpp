/*
 * Builds a checkerboard of quads, one scene object per region, under a single root, so that
 * showing or hiding the root switches the whole display. The constructor limits the index range
 * and creates two materials before CreateRegion places the squares. All squares of all viewers
 * take their geometry from one static mesh, made by the first region that needs it.
 */
#include "map/core/GridViewer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/TextMesh.h"
#include "map/core/Utils.h"

namespace KXW::Map {

using engine::Vector3;

namespace {
// When the shader can't be found, the material is made with the shader's name alone, so the caller
// gets a material to colour either way.
std::shared_ptr<engine::Material> RegionMaterial(const engine::Color& color) {
  auto shader = engine::Shader::Find(GridViewer::kShaderName);
  auto m = shader ? engine::Shader::NewMaterial(*shader) : std::make_shared<engine::Material>("", GridViewer::kShaderName);
  m->SetColor("_Color", color);
  return m;
}
}  // namespace

GridViewer::GridViewer(const std::string& name, int minX, int minY, int width, int height, float layerWidth,
                       float layerHeight, float regionWidth, float regionHeight, const engine::Color& color0,
                       const engine::Color& color1, bool showText, float planeHeight) {
  mRoot = engine::Ref<engine::SceneObject>(engine::SceneObject::Create(name));
  const int lastX = std::min(static_cast<int>(std::ceil(layerWidth / regionWidth)), minX + width - 1);
  const int lastY = std::min(static_cast<int>(std::ceil(layerHeight / regionHeight)), minY + height - 1);
  // std::clamp needs its upper bound not below the lower one, hence the max with 0. If lastX is
  // negative, minX becomes 0 and the loops below create nothing.
  minX = std::clamp(minX, 0, std::max(lastX, 0));
  minY = std::clamp(minY, 0, std::max(lastY, 0));
  mMaterial0 = RegionMaterial(color0);
  mMaterial1 = RegionMaterial(color1);
  for (int y = minY; y <= lastY; ++y)
    for (int x = minX; x <= lastX; ++x) CreateRegion(x, y, regionWidth, regionHeight, planeHeight, showText);
}

void GridViewer::CreateRegion(int x, int y, float regionWidth, float regionHeight, float planeHeight, bool showText) {
  // A unit quad centred on its origin; each region stretches it through its scale instead of
  // having its own vertices.
  if (!s_Mesh) {
    s_Mesh = std::make_shared<engine::Mesh>("GridViewer Quad");
    s_Mesh->vertices = {{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}};
    s_Mesh->SetIndices({0, 1, 2, 0, 2, 3}, engine::MeshTopology::Triangles);
  }
  const std::string index = std::to_string(x) + "_" + std::to_string(y);
  engine::SceneObject* square = engine::SceneObject::Create("Region_" + index);
  square->GetTransform()->SetParent(mRoot->GetTransform(), false);
  // The half step moves from the region's corner to its centre: x 2 with a region width of 30
  // gives 75.
  const Vector3 at((static_cast<float>(x) + 0.5f) * regionWidth, planeHeight, (static_cast<float>(y) + 0.5f) * regionHeight);
  square->GetTransform()->SetPosition(at);
  square->GetTransform()->SetLocalScale({regionWidth, 1, regionHeight});
  square->AddComponent<engine::MeshFilter>()->SetSharedMesh(s_Mesh);
  // Neighbours along x or y differ in parity, so they get different materials: (2, 3) is odd and
  // takes mMaterial1, (3, 3) takes mMaterial0.
  square->AddComponent<engine::MeshRenderer>()->SetSharedMaterial((x + y) % 2 != 0 ? mMaterial1 : mMaterial0);
  if (!showText) return;
  engine::SceneObject* label = Utils::CreateTextSceneObject("Text", index, 16, 45);
  label->GetComponent<engine::TextMesh>()->anchor = engine::TextAnchor::MiddleCenter;
  label->GetTransform()->SetParent(mRoot->GetTransform(), false);
  // The label's height is fixed at 20 and doesn't follow planeHeight.
  label->GetTransform()->SetPosition({at.x, 20, at.z});
  label->GetTransform()->SetLocalScale(Vector3::One() * (regionWidth * 0.1f));
}

void GridViewer::SetVisible(bool visible) {
  if (mRoot) mRoot->SetActive(visible);
}

void GridViewer::OnDestroy() {
  if (mRoot) engine::Object::Destroy(mRoot.Get());
  mRoot = nullptr;
  for (auto* m : {&mMaterial0, &mMaterial1}) {
    if (*m) engine::Object::Destroy(m->get());
    m->reset();
  }
  if (s_Mesh) engine::Object::Destroy(s_Mesh.get());
  // With the pointer empty, the next CreateRegion builds the quad anew.
  s_Mesh.reset();
}

}  // namespace KXW::Map
