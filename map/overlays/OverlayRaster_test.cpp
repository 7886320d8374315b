/*
 * Checks the raster twice: FillMesh alone on a hand-made square, and the whole way from live
 * overlays through the writer's PNG file, decoded again with stb_image. The second test finds its
 * sample pixels by working out the writer's world box once more, so the overlays must not change
 * between the write and the checks.
 */
#include "map/overlays/OverlayRaster.h"

#include <gtest/gtest.h>

#include <stb_image.h>

#include "engine/io/File.h"
#include "engine/io/TempFolder.h"
#include "map/overlays/MarchLine.h"
#include "map/overlays/OverlayImageWriter.h"
#include "map/overlays/OverlayTesting.h"

namespace KXW::Map {
namespace {

class OverlayRasterTest : public testing::OverlayTest {};

TEST_F(OverlayRasterTest, TrianglesFilledTopDownInTheirColour) {
  engine::Mesh quad;
  quad.vertices = {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}, {4, 0, 4}};
  // Both triangles come out with a signed area of -16, so this square exercises the branch for
  // negative areas.
  quad.triangles = {0, 1, 2, 2, 1, 3};
  engine::Texture2D image("i", 8, 8, engine::TextureFormat::RGB24);
  engine::SceneObject* o = engine::SceneObject::Create("q");
  OverlayRaster::FillMesh(image, engine::Rect(0, 0, 8, 8), quad, *o->GetTransform(), engine::Color32(255, 0, 0, 255));
  EXPECT_EQ(image.GetPixel32(1, 1), engine::Color32(255, 0, 0, 255));
  EXPECT_EQ(image.GetPixel32(3, 3), engine::Color32(255, 0, 0, 255));
  EXPECT_EQ(image.GetPixel32(5, 1), engine::Color32(0, 0, 0, 255));
  EXPECT_EQ(image.GetPixel32(1, 5), engine::Color32(0, 0, 0, 255)) << "z grows upwards";
  // The square now covers 4 to 8 on both axes, so pixel (6, 6), tested at 6.5, is filled.
  o->GetTransform()->SetPosition({4, 0, 4});
  OverlayRaster::FillMesh(image, engine::Rect(0, 0, 8, 8), quad, *o->GetTransform(), engine::Color32(0, 0, 255, 255));
  EXPECT_EQ(image.GetPixel32(6, 6), engine::Color32(0, 0, 255, 255)) << "through the transform";
}

TEST_F(OverlayRasterTest, TheWriterDrawsLinesAndRibbons) {
  TerritoryMgr::UpdateTerritory({{1, {{"alliance_id", "1"}, {"color", "1, 0, 0, 1"}, {"start_x", "0"}, {"start_y", "0"},
                                      {"end_x", "18"}, {"end_y", "18"}}}});
  auto material = ResourceMgr::LoadMaterial("Assets/Res/March/march_line.mat");
  // At z 40 the ribbon is well clear of the tile, which ends at 18, so a sample point cannot mix
  // up the two.
  MarchLine route("r", "Assets/Res/March/march_line.prefab", material, engine::Color::Blue(),
                  {{0, 0, 40}, {18, 0, 40}}, 0, 0, 2);
  engine::TempFolder dir;
  engine::SceneObject* o = engine::SceneObject::Create("writer");
  auto* writer = o->AddComponent<OverlayImageWriter>();
  writer->folder = dir / "png";
  // Thirty steps give thirty LateUpdate calls, and the last one writes the file named after frame
  // 30.
  for (int i = 0; i < OverlayImageWriter::kEveryFrames; ++i) player.Step(1.0 / 30);
  ASSERT_EQ(writer->Written(), 1);
  const auto bytes = engine::File::ReadAllBytes(dir / "png/overlays-30.png");
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 3);
  ASSERT_TRUE(pixels);
  EXPECT_LE(w, OverlayImageWriter::kMaxWidth);
  // The world box is the overlays' with a margin: find world points through it.
  const engine::Rect box = OverlayRaster::OverlayBounds();
  // Repeats the margin of OverlayImageWriter::Write; the two must change together or the samples
  // land on other pixels.
  const float margin = std::max(box.width, box.height) * 0.05f + 1.0f;
  const float x0 = box.x - margin, z0 = box.y - margin, sx = static_cast<float>(w) / (box.width + 2 * margin);
  auto at = [&](float x, float z) {
    // Decoded rows start at the top while z grows upwards, hence the flip from h - 1. The x scale
    // serves z too, as the picture keeps the box's proportions up to rounding.
    const int px = static_cast<int>((x - x0) * sx), py = h - 1 - static_cast<int>((z - z0) * sx);
    const unsigned char* p = pixels + 3 * (py * w + px);
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(at(0.5f, 9), (std::vector<int>{255, 0, 0})) << "on the border's band";
  EXPECT_EQ(at(9, 9), (std::vector<int>{24, 24, 24})) << "inside the tile: bare";
  EXPECT_EQ(at(9, 40), (std::vector<int>{0, 0, 255})) << "on the ribbon";
  stbi_image_free(pixels);
}

}  // namespace
}  // namespace KXW::Map
