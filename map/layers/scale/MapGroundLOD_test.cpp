// Ground tiling: the map's zoom changes write the tiling curve's value at the
// zoom's camera height into the ground's shared material while the component
// is enabled on a loaded map.
#include "map/layers/scale/MapGroundLOD.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Transform.h"
#include "map/layers/terrain/TerrainTesting.h"

namespace {

class MapGroundLODTest : public KXW::Map::testing::TerrainTest {
 protected:
  MapGroundLODTest() {
    tiling->curve.AddKey(0, 1);
    tiling->curve.AddKey(1000, 21);
  }
  // A ground object drawing with the material; the component on its parent finds the renderer below.
  MapGroundLOD* Ground(const char* name, bool withConfig = true) {
    engine::SceneObject* o = engine::SceneObject::Create(name);
    engine::SceneObject* mesh = engine::SceneObject::Create("Mesh");
    mesh->GetTransform()->SetParent(o->GetTransform(), false);
    mesh->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
    auto* g = o->AddComponent<MapGroundLOD>();
    if (withConfig) g->textureTiling = tiling;
    // Enabled when added, before the config was set: the subscription does not read it.
    return g;
  }
  float Expected(float zoom) const { return tiling->GetValue(map.CalculateCameraHeightFromZoom(zoom)); }
  float Tiling() const { return material->GetFloat(MapGroundLOD::kTilingProperty); }

  std::shared_ptr<TextureTilingConfig> tiling = std::make_shared<TextureTilingConfig>();
  std::shared_ptr<engine::Material> material = std::make_shared<engine::Material>("ground", "Unlit/Texture");
};

TEST_F(MapGroundLODTest, ZoomChangesWriteTheTilingOfTheirHeight) {
  EXPECT_FLOAT_EQ(tiling->mStartValue, 1);
  EXPECT_FLOAT_EQ(tiling->mDeltaTime, 10);
  material->SetFloat(MapGroundLOD::kTilingProperty, -1);
  MapGroundLOD* ground = Ground("Ground");
  EXPECT_FLOAT_EQ(Tiling(), -1) << "nothing is applied when enabled";
  map.SetZoom(1.5f);
  ASSERT_NE(Expected(1.5f), -1);
  EXPECT_FLOAT_EQ(Tiling(), Expected(1.5f));

  ground->SetEnabled(false);
  map.SetZoom(3);
  EXPECT_FLOAT_EQ(Tiling(), Expected(1.5f)) << "disabled: unchanged";
  ground->SetEnabled(true);
  map.SetZoom(3);
  EXPECT_FLOAT_EQ(Tiling(), Expected(3));
  EXPECT_NE(Expected(3), Expected(1.5f));
}

TEST_F(MapGroundLODTest, WithoutAConfigNothingChanges) {
  material->SetFloat(MapGroundLOD::kTilingProperty, 7);
  Ground("Ground", false);
  map.SetZoom(2);
  EXPECT_FLOAT_EQ(Tiling(), 7);
}

TEST_F(MapGroundLODTest, TwoGroundsSharingOneMaterialShowTheValueWrittenLast) {
  MapGroundLOD* a = Ground("A");
  Ground("B");
  auto steep = std::make_shared<TextureTilingConfig>();
  steep->curve.AddKey(0, 100);
  steep->curve.AddKey(1000, 300);
  a->textureTiling = steep;
  map.SetZoom(2);
  // A subscribed first, so B wrote last.
  EXPECT_FLOAT_EQ(Tiling(), Expected(2));
  EXPECT_NE(steep->GetValue(map.CalculateCameraHeightFromZoom(2)), Expected(2));
}

TEST_F(MapGroundLODTest, EnabledWithoutAMapItWaitsForTheNextEnable) {
  ::Map::currentMap = nullptr;
  MapGroundLOD* ground = Ground("Ground");
  ::Map::currentMap = &map;
  material->SetFloat(MapGroundLOD::kTilingProperty, -1);
  map.SetZoom(2);
  EXPECT_FLOAT_EQ(Tiling(), -1);
  ground->SetEnabled(false);
  ground->SetEnabled(true);
  map.SetZoom(2.5f);
  EXPECT_FLOAT_EQ(Tiling(), Expected(2.5f));
}

// A later map becoming current does not keep a ground on the map it joined: destroyed, it
// leaves that map's zoom event, which fires on without it.
TEST_F(MapGroundLODTest, ADisabledGroundLeavesTheMapItJoinedWhateverMapIsCurrent) {
  const int before = map.ZoomChangeEvent.Count();
  MapGroundLOD* ground = Ground("Ground");
  ASSERT_EQ(map.ZoomChangeEvent.Count(), before + 1);
  {
    ::Map later(false);
    ASSERT_EQ(::Map::currentMap, &later);
    engine::Object::DestroyImmediate(ground->GetSceneObject());
    EXPECT_EQ(map.ZoomChangeEvent.Count(), before);
    map.SetZoom(2);
  }
  // The map it joined is gone before it is disabled: nothing to leave.
  auto gone = std::make_unique<::Map>(false);
  ground = Ground("Other");
  gone.reset();
  ground->SetEnabled(false);
  ::Map::currentMap = &map;
}

}  // namespace
