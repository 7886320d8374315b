// The fog renderer: the Alpha8 mask read back through the global shader
// texture, tile blocks, the highlight, the view rectangle and the view mesh,
// and the redraws over stepped frames (at most one, and only after a change).
#include "map/overlays/DenseFog.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/Shader.h"
#include "map/overlays/MapOverlayTesting.h"

namespace KXW::Map {
namespace {

using engine::Vector3;

// Adds texel reads to the shared fog fixture. They look at the texture's own pixels, so they see
// the highlight, which the stored mask array does not contain.
class DenseFogTest : public testing::FogOverlayTest {
 protected:
  uint8_t Texel(int x, int y) const { return fog->m_Mask->GetPixel32(x, y).a; }
  bool BlockIs(int tx, int tz, uint8_t alpha) const {
    // A tile's block starts at its coordinates times the scale: at scale 2, tile (3, 1) covers
    // columns 6 and 7 of rows 2 and 3.
    const int s = fog->mMaskScale();
    for (int y = tz * s; y < tz * s + s; ++y)
      for (int x = tx * s; x < tx * s + s; ++x)
        if (Texel(x, y) != alpha) return false;
    return true;
  }
};

TEST_F(DenseFogTest, InitMakesAnAllFogMaskAndPublishesIt) {
  // Scales outside 1 to 8 are clamped, not refused: 0 becomes 1 and 20 becomes 8.
  fog->SetMaskTextureScale(0);
  EXPECT_EQ(fog->mMaskScale(), 1);
  fog->SetMaskTextureScale(20);
  EXPECT_EQ(fog->mMaskScale(), 8);
  fog->SetMaskTextureScale(2);
  // 7200 / 9 gives 800 tiles a side, and two texels per tile give the mask of 1600.
  ASSERT_TRUE(fog->Init(7200, 9));
  EXPECT_EQ(fog->Size, 800);
  EXPECT_TRUE(fog->isInit);
  auto published = std::dynamic_pointer_cast<engine::Texture2D>(engine::Shader::GetGlobalTexture("_DenseFogMask"));
  ASSERT_TRUE(published);
  EXPECT_EQ(published, fog->m_Mask);
  EXPECT_EQ(published->Width(), 1600);
  EXPECT_EQ(published->Height(), 1600);
  EXPECT_EQ(published->Format(), engine::TextureFormat::Alpha8);
  EXPECT_EQ(published->wrapMode, engine::TextureWrapMode::Clamp);
  EXPECT_FALSE(published->MipChain());
  EXPECT_TRUE(published->Linear());
  size_t fogged = 0;
  for (uint8_t a : published->Pixels()) fogged += a == 102;
  EXPECT_EQ(fogged, 1600u * 1600u) << "every texel 102";
  // Init ends with one Apply, which accounts for the single upload.
  EXPECT_EQ(published->UploadCount(), 1);
  EXPECT_EQ(fog->m_FogScreenMF->SharedMesh(), fog->m_Mesh);
  EXPECT_TRUE(fog->m_Mesh->IsDynamic());
  EXPECT_EQ(fog->m_Mesh->GetIndexFormat(), engine::IndexFormat::UInt32);

  // Tile (3, 1): columns 6 and 7 in rows 2 and 3.
  EXPECT_TRUE(fog->SetPixelsState(3 + 1 * 800, true));
  EXPECT_TRUE(fog->m_Changed);
  fog->Apply();
  EXPECT_TRUE(BlockIs(3, 1, 0));
  // The four texels around the block, left, right, above and below, must keep their fog, which
  // catches a wrong stride or offset.
  EXPECT_EQ(Texel(5, 2), 102);
  EXPECT_EQ(Texel(8, 3), 102);
  EXPECT_EQ(Texel(6, 4), 102);
  EXPECT_EQ(Texel(6, 1), 102);
  EXPECT_EQ(published->UploadCount(), 2);
  // No-op changes mark nothing.
  EXPECT_FALSE(fog->SetPixelsState(3 + 800, true)) << "already open";
  EXPECT_FALSE(fog->SetPixelsState(0, false)) << "already fogged";
  EXPECT_FALSE(fog->m_Changed);
  fog->Apply();
  EXPECT_EQ(published->UploadCount(), 2) << "nothing changed: nothing sent";
  // Refresh refills the arrays and marks the change; the texture shows it only after Apply.
  fog->Refresh();
  fog->Apply();
  EXPECT_TRUE(BlockIs(3, 1, 102)) << "Refresh: all fog";
}

TEST_F(DenseFogTest, TheViewRectangleAndItsQuads) {
  ASSERT_TRUE(fog->Init(7200, 9));
  // The render area centred at (400, 300) of 100 x 60, with the 20 the frame adds.
  fog->View(400, 300, 100 + 20, 60 + 20);
  EXPECT_EQ(std::make_tuple(fog->m_ViewTXL, fog->m_ViewTXR, fog->m_ViewTZB, fog->m_ViewTZT),
            std::make_tuple(37, 52, 28, 38));
  fog->Apply();
  // Columns 37 to 51 and rows 28 to 37, the upper bounds being exclusive.
  EXPECT_EQ(fog->m_Mesh->vertices.size(), 15u * 10u * 4u) << "one quad per fogged tile in view";
  fog->m_Changed = false;
  // The edges move to 341 and 461 in x and to 260.5 and 340.5 in z, which still round to 37, 52,
  // 28 and 38.
  fog->View(401, 300.5f, 120, 80);
  EXPECT_FALSE(fog->m_Changed) << "the same tiles: nothing to draw";

  // The quad of fogged tile (2, 3) overlaps its neighbours by 2.5 on each side.
  fog->ApplyView(2, 3, 3, 4);
  fog->Apply();
  const engine::Mesh& m = *fog->m_Mesh;
  // In x, 2 * 9 - 2.5 = 15.5 and 3 * 9 + 2.5 = 29.5; in z, 3 * 9 - 2.5 = 24.5 and 4 * 9 + 2.5 =
  // 38.5.
  EXPECT_EQ(m.vertices, (std::vector<Vector3>{{15.5f, 0, 24.5f}, {15.5f, 0, 38.5f}, {29.5f, 0, 38.5f}, {29.5f, 0, 24.5f}}));
  EXPECT_EQ(m.uv, (std::vector<engine::Vector2>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  EXPECT_EQ(m.colors32, std::vector<engine::Color32>(4, DenseFog::Half));
  EXPECT_EQ(m.triangles, (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(m.SubMeshCount(), 1);
  EXPECT_EQ(m.normals.size(), 4u);
  EXPECT_EQ(collider->SharedMesh(), fog->m_Mesh);

  // Highlighted: texels 204 and vertex colour (204, 204, 204, 204); its triangles come last.
  fog->ApplyView(1, 3, 3, 4);
  // The view's upper bounds are exclusive but the highlight's are inclusive, so 2, 2, 3, 3 is
  // exactly tile (2, 3).
  fog->ApplyBlink(2, 2, 3, 3);
  fog->Apply();
  EXPECT_TRUE(BlockIs(2, 3, 204));
  EXPECT_TRUE(BlockIs(1, 3, 102));
  EXPECT_EQ(fog->m_MaskColorData[static_cast<size_t>(2 + 3 * 800)], 102) << "the highlight is drawn over the mask";
  ASSERT_EQ(fog->m_Mesh->colors32.size(), 8u);
  // Quads are built with x rising, so tile (1, 3) owns vertices 0 to 3 and the highlighted tile
  // owns 4 to 7.
  EXPECT_EQ(fog->m_Mesh->colors32[4], DenseFog::One);
  EXPECT_EQ(fog->m_Mesh->colors32[0], DenseFog::Half);
  EXPECT_EQ(fog->m_Mesh->triangles, (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  // A highlighted open tile stays 0 and has no quad.
  fog->SetPixelsState(2 + 3 * 800, true);
  fog->Apply();
  // The highlight rectangle still covers this tile, but doubling an open tile's 0 leaves 0.
  EXPECT_TRUE(BlockIs(2, 3, 0));
  EXPECT_EQ(fog->m_Mesh->vertices.size(), 4u);

  // While the world fog object is active the view mesh keeps its contents; the texture still follows.
  world->SetActive(true);
  fog->SetPixelsState(1 + 3 * 800, true);
  fog->Apply();
  EXPECT_TRUE(BlockIs(1, 3, 0));
  // Tile (1, 3) is open by now, yet its old quad remains because the rebuild was skipped.
  EXPECT_EQ(fog->m_Mesh->vertices.size(), 4u);
  world->SetActive(false);
  // Raised by hand: the Apply above already lowered it, although it left the mesh alone.
  fog->m_Changed = true;
  fog->Apply();
  // Both tiles in the view are open, so the rebuilt mesh has no quads.
  EXPECT_TRUE(fog->m_Mesh->vertices.empty());
}

TEST_F(DenseFogTest, EachFrameViewsTheRenderAreaAndRedrawsAtMostOnceAfterAChange) {
  // 200 tiles a side, hence the factor 200 in the tile indexes further down.
  ASSERT_TRUE(fog->Init(1800, 9));
  EXPECT_EQ(fog->m_Mask->UploadCount(), 1);
  Frame();
  const engine::Rect area = MapMgr::GetRenderArea();
  const float cx = area.x + area.width / 2, cz = area.y + area.height / 2;
  EXPECT_EQ(fog->m_ViewTXL, static_cast<int>(std::floor((cx - (area.width + 20) / 2) / 9)));
  EXPECT_EQ(fog->m_ViewTXR, static_cast<int>(std::ceil((cx + (area.width + 20) / 2) / 9)));
  EXPECT_EQ(fog->m_ViewTZB, static_cast<int>(std::floor((cz - (area.height + 20) / 2) / 9)));
  EXPECT_EQ(fog->m_ViewTZT, static_cast<int>(std::ceil((cz + (area.height + 20) / 2) / 9)));
  // The bounds go from their initial zeros to the render area, which counts as a change and costs
  // one redraw.
  EXPECT_EQ(fog->m_Mask->UploadCount(), 2) << "the first view";
  const int meshUploads = fog->m_Mesh->UploadCount();
  Frame();
  // The same area gives the same tile bounds, so ApplyView returns early and Apply finds nothing
  // to do.
  EXPECT_EQ(fog->m_Mask->UploadCount(), 2) << "an unchanged frame sends nothing";
  EXPECT_EQ(fog->m_Mesh->UploadCount(), meshUploads);
  // Two tiles and a highlight change between frames; each raises the same flag, and the next frame
  // answers them together.
  fog->SetPixelsState(100 + 100 * 200, true);
  fog->SetPixelsState(101 + 100 * 200, true);
  fog->ApplyBlink(0, 5, 0, 5);
  Frame();
  EXPECT_EQ(fog->m_Mask->UploadCount(), 3) << "three changes, one redraw";
  EXPECT_EQ(fog->m_Mesh->UploadCount(), meshUploads + 1);
}

}  // namespace
}  // namespace KXW::Map
