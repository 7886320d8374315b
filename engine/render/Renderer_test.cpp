/*
 * Checks material ownership per slot, property blocks and sorting layer names on MeshRenderers
 * placed in a fresh "Main" scene. Two renderers sharing the same materials show that one taking
 * its instances leaves the other alone.
 */
#include "engine/render/Renderer.h"

#include <gtest/gtest.h>

#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

class RendererTest : public testing::EngineTest {
 protected:
  RendererTest() { SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true); }
};

TEST_F(RendererTest, EverySlotGetsItsOwnInstanceAndSharedMaterialsStayShared) {
  auto body = std::make_shared<Material>("Body", "Standard");
  auto glass = std::make_shared<Material>("Glass", "Unlit/Transparent");
  auto* a = SceneObject::Create("a")->AddComponent<MeshRenderer>();
  auto* b = SceneObject::Create("b")->AddComponent<MeshRenderer>();
  a->SetSharedMaterials({body, glass});
  b->SetSharedMaterials({body, glass});
  // This read makes the copies: both of a's slots now hold instances, while b still points at body
  // and glass.
  auto own = a->GetMaterials();
  ASSERT_EQ(own.size(), 2u);
  EXPECT_NE(own[0], body);
  EXPECT_NE(own[1], glass);
  EXPECT_EQ(own[1]->Name(), "Glass (Instance)");
  own[1]->SetFloat("_Alpha", 0.5f);
  EXPECT_FALSE(glass->HasProperty("_Alpha"));
  EXPECT_EQ(a->GetMaterials()[1], own[1]);  // made once
  EXPECT_EQ(b->SharedMaterials()[1], glass);
  // The instance replaced the shared pointer in the slot, so the shared view returns it as well.
  EXPECT_EQ(a->SharedMaterials()[1], own[1]);
}

TEST_F(RendererTest, PropertyBlocksLeaveTheMaterialAloneAndSortingHasItsNames) {
  auto mat = std::make_shared<Material>("Line", "Unlit/Color");
  mat->SetColor("_Color", Color::White());
  auto* r = SceneObject::Create("line")->AddComponent<MeshRenderer>();
  r->SetSharedMaterial(mat);
  MaterialPropertyBlock block;
  block.SetColor("_Color", Color(1, 0, 0, 1));
  block.SetFloat("_Split", 0.25f);
  r->SetPropertyBlock(block);
  EXPECT_EQ(mat->GetColor("_Color"), Color::White());
  EXPECT_FALSE(mat->HasProperty("_Split"));
  MaterialPropertyBlock back;
  r->GetPropertyBlock(back);
  EXPECT_EQ(back.GetColor("_Color"), Color(1, 0, 0, 1));
  EXPECT_EQ(back.GetFloat("_Split"), 0.25f);
  EXPECT_TRUE(r->HasPropertyBlock());
  // back is a copy, so clearing it changes nothing on the renderer until it is set again on the
  // next line.
  back.Clear();
  r->SetPropertyBlock(back);
  EXPECT_FALSE(r->HasPropertyBlock());

  EXPECT_EQ(r->SortingLayerName(), "Default");
  r->SetSortingLayerName("March");
  EXPECT_EQ(r->sortingLayerID, 1);
  EXPECT_EQ(r->SortingLayerName(), "March");
  // The unknown name does not keep the current layer; it moves the renderer from March back to id
  // 0.
  r->SetSortingLayerName("Nowhere");
  EXPECT_EQ(r->sortingLayerID, 0);
  r->sortingOrder = 1300;
  r->receiveShadows = false;
  EXPECT_EQ(r->sortingOrder, 1300);
}

}  // namespace
}  // namespace engine
