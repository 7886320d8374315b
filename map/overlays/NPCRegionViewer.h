#pragma once
// The level of the world map's NPC regions as a grid of tinted,
// semi-transparent planes over the map: one plane per region, coloured from
// the lighter colour (low level) to the darker one (high level), all sharing
// one quad and one material per level. Scripts drive it. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace KXW::Map {

class NPCRegionViewer {
 public:
  static constexpr const char* kRootName = "NPC region viewer";
  static constexpr const char* kShader = "v7/ColorTransparent";
  static constexpr float kAlpha = 0.65f;
  // Planes stand this far above the ground and this far towards -z from their region's centre.
  static constexpr float kHeight = 15;
  static constexpr float kShiftZ = 15;
  static constexpr int64_t kMaxRegions = 100000;

  // Rebuilds the whole display over the current map. regionLevel holds the
  // levels row by row from the map's origin corner, columns fastest. Without a
  // map, or for sizes not above 0, more than kMaxRegions regions or too few
  // levels, it logs (except for the missing map) and keeps the earlier display.
  // showText has no effect.
  static void Create(const std::vector<int32_t>& regionLevel, int32_t regionMaxLevel, float regionWidth,
                     float regionHeight, engine::Color lighterColor, engine::Color darkerColor, bool showText);
  static engine::SceneObject* CreateRegionObject(int32_t x, int32_t y, const engine::Vector3& pos,
                                                 const engine::Vector2& regionSize, int32_t regionLevel,
                                                 int32_t regionMaxLevel, engine::Color lighterColor,
                                                 engine::Color darkerColor, bool showText);
  // The cached material of a level; a maximum of 0 or less gives levels at or
  // below 0 the lighter colour and the others the darker one.
  static std::shared_ptr<engine::Material> CreateMaterial(int32_t level, int32_t maxLevel, engine::Color lighterColor,
                                                          engine::Color darkerColor);
  static std::shared_ptr<engine::Mesh> CreateMesh();
  static void SetVisible(bool visible);
  static bool visible();
  // Destroys the root with its planes, the materials and the quad.
  static void OnDestroy();

  static engine::SceneObject* root() { return mRoot.Get(); }
  static const std::map<int32_t, std::shared_ptr<engine::Material>>& materials() { return mRegionMaterials; }
  static const std::shared_ptr<engine::Mesh>& mesh() { return mMesh; }
  static void ResetForTests();

 private:
  static inline engine::Ref<engine::SceneObject> mRoot;
  static inline std::map<int32_t, std::shared_ptr<engine::Material>> mRegionMaterials;
  static inline std::shared_ptr<engine::Mesh> mMesh;
};

}  // namespace KXW::Map
