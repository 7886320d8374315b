/*
 * Lays a grid of flat quads over the current map, tinted by level. Create checks its input first,
 * then clears the earlier display and builds one plane per region under a common root. Each plane
 * takes its material from a cache keyed by level and shares one mesh made on first use. All state
 * is static, so there is one display at a time, and OnDestroy must run before new colours can take
 * effect, because the cache does not look at them.
 */
#include "map/overlays/NPCRegionViewer.h"

#include <cmath>
#include <string>

#include "core/log/D.h"
#include "engine/math/Mathf.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/scene/Transform.h"
#include "map/core/Map.h"

namespace KXW::Map {

void NPCRegionViewer::Create(const std::vector<int32_t>& regionLevel, int32_t regionMaxLevel, float regionWidth,
                             float regionHeight, engine::Color lighterColor, engine::Color darkerColor,
                             bool showText) {
  ::Map* map = ::Map::currentMap;
  if (!map) return;
  // Written as a negation so that NaN is refused too.
  if (!(regionWidth > 0) || !(regionHeight > 0)) {
    D::Error("NPCRegionViewer.Create: region size {0} x {1} must be above 0", regionWidth, regionHeight);
    return;
  }
  // Rounded up so that a partial region at the far edge counts: 1800 / 500 = 3.6 gives 4 columns.
  // The counts stay in double until the limit is checked, as a tiny region size could exceed
  // int32_t.
  const double columnsD = std::ceil(static_cast<double>(map->mapWidth()) / regionWidth);
  const double rowsD = std::ceil(static_cast<double>(map->mapHeight()) / regionHeight);
  if (columnsD * rowsD > static_cast<double>(kMaxRegions)) {
    D::Error("NPCRegionViewer.Create: {0} x {1} regions, at most {2}", columnsD, rowsD, kMaxRegions);
    return;
  }
  const int32_t columns = static_cast<int32_t>(columnsD);
  const int32_t rows = static_cast<int32_t>(rowsD);
  // Surplus levels are accepted and ignored; too few would make the loop read past the end.
  if (rows >= 1 && static_cast<int64_t>(regionLevel.size()) < static_cast<int64_t>(rows) * columns) {
    D::Error("NPCRegionViewer.Create: {0} levels for {1} regions", static_cast<int64_t>(regionLevel.size()),
             static_cast<int64_t>(rows) * columns);
    return;
  }
  // Comes after the checks, so a refused call keeps the old display, and before the first plane,
  // so no material with earlier colours is reused.
  OnDestroy();
  mRoot = engine::SceneObject::Create(kRootName);
  mRegionMaterials.clear();
  // A map without rows still gets its root, with no planes under it.
  if (rows < 1) return;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      // Half a region is added to reach the centre: column 1 at a width of 100 lies at x = 150.
      const engine::Vector3 centre((c + 0.5f) * regionWidth, 0, (r + 0.5f) * regionHeight);
      CreateRegionObject(c, r, centre, {regionWidth, regionHeight}, regionLevel[static_cast<size_t>(r) * columns + c],
                         regionMaxLevel, lighterColor, darkerColor, showText);
    }
}

// x and y only form the name; the place comes from pos. Without a root the plane is left without a
// parent.
engine::SceneObject* NPCRegionViewer::CreateRegionObject(int32_t x, int32_t y, const engine::Vector3& pos,
                                                         const engine::Vector2& regionSize, int32_t regionLevel,
                                                         int32_t regionMaxLevel, engine::Color lighterColor,
                                                         engine::Color darkerColor, bool /*showText*/) {
  engine::SceneObject* o = engine::Primitives::Create(engine::PrimitiveType::Plane);
  std::string name = "Region_";
  name += std::to_string(x);
  name += '_';
  name += std::to_string(y);
  o->SetName(std::move(name));
  engine::Transform* t = o->GetTransform();
  t->SetPosition({pos.x, kHeight, pos.z - kShiftZ});
  // The shared quad measures 1 x 1, so the region's size serves directly as the scale.
  t->SetLocalScale({regionSize.x, 1, regionSize.y});
  if (engine::SceneObject* root = mRoot.Get()) t->SetParent(root->GetTransform(), true);
  if (auto* renderer = o->GetComponent<engine::MeshRenderer>())
    renderer->SetSharedMaterial(CreateMaterial(regionLevel, regionMaxLevel, lighterColor, darkerColor));
  if (!mMesh) mMesh = CreateMesh();
  if (auto* filter = o->GetComponent<engine::MeshFilter>()) filter->SetSharedMesh(mMesh);
  return o;
}

std::shared_ptr<engine::Material> NPCRegionViewer::CreateMaterial(int32_t level, int32_t maxLevel,
                                                                  engine::Color lighterColor,
                                                                  engine::Color darkerColor) {
  // A hit ignores the colours and maximum passed in. An entry whose material has been destroyed is
  // built anew.
  if (auto it = mRegionMaterials.find(level); it != mRegionMaterials.end() && it->second && !it->second->IsDestroyed())
    return it->second;
  std::shared_ptr<engine::Material> m;
  if (auto shader = engine::Shader::Find(kShader)) {
    m = engine::Shader::NewMaterial(*shader);
  } else {
    // Without the shader the material is built from the name alone, so the plane still gets one.
    m = std::make_shared<engine::Material>(kShader, kShader);
  }
  // Level 3 of 10 gives 0.3, and level 12 of 10 is held at 1; the test for a positive maximum
  // avoids dividing by zero.
  const float t = maxLevel > 0 ? engine::Mathf::Clamp01(static_cast<float>(level) / static_cast<float>(maxLevel))
                               : (level > 0 ? 1.0f : 0.0f);
  engine::Color colour = engine::Color::Lerp(lighterColor, darkerColor, t);
  // Set after the blend, so the alpha of the two input colours has no effect.
  colour.a = kAlpha;
  m->SetColor("_Color", colour);
  mRegionMaterials[level] = m;
  return m;
}

std::shared_ptr<engine::Mesh> NPCRegionViewer::CreateMesh() {
  auto mesh = std::make_shared<engine::Mesh>("NPC region quad");
  // A unit square in the xz plane around the origin; both triangles wind the same way, their edge
  // cross products pointing to +y.
  mesh->vertices = {{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}};
  mesh->triangles = {0, 1, 2, 0, 2, 3};
  mesh->RecalculateBounds();
  return mesh;
}

// Keeps the planes and does nothing without a display. The choice is not remembered: the next
// Create makes a new root.
void NPCRegionViewer::SetVisible(bool visible) {
  if (engine::SceneObject* root = mRoot.Get()) root->SetActive(visible);
}

bool NPCRegionViewer::visible() {
  engine::SceneObject* root = mRoot.Get();
  return root && root->ActiveSelf();
}

// May run with nothing built or twice in a row, since each part is checked before it is destroyed
// and then dropped.
void NPCRegionViewer::OnDestroy() {
  if (engine::SceneObject* root = mRoot.Get()) engine::Object::Destroy(root);
  mRoot = engine::Ref<engine::SceneObject>();
  for (auto& [level, m] : mRegionMaterials)
    if (m) engine::Object::Destroy(m.get());
  mRegionMaterials.clear();
  if (mMesh) engine::Object::Destroy(mMesh.get());
  mMesh.reset();
}

// Only lets go of the references; unlike OnDestroy it destroys no scene object.
void NPCRegionViewer::ResetForTests() {
  mRoot = engine::Ref<engine::SceneObject>();
  mRegionMaterials.clear();
  mMesh.reset();
}

}  // namespace KXW::Map
