/*
 * Checks how full-tile indices are chosen, how indices out of range are answered, and how the
 * manager grows its groups.
 */
#include "map/layers/terrain/TerrainAssetGroup.h"

#include <gtest/gtest.h>

namespace {

TEST(TerrainAssetGroupTest, ValidFullTilesComeFromTheVariantsOrTheFixedIndex) {
  TerrainAssetGroup g;
  EXPECT_EQ(g.assetCount(), 32);
  EXPECT_EQ(g.fixedAssetIndex, -1);
  for (int i = 1; i <= 14; ++i) g.SetAssetPath(i, "partial" + std::to_string(i));
  // Paths at 1 to 14 lie below the scan's start at 15, so the fallback gives 15 although it has no
  // path yet.
  EXPECT_EQ(g.GetAssetValidFullTileIndices(), std::vector<int>{15});
  for (int i : {15, 17, 31}) g.SetAssetPath(i, "full" + std::to_string(i));
  EXPECT_EQ(g.GetAssetValidFullTileIndices(), (std::vector<int>{15, 17, 31}));

  g.fixedAssetIndex = 20;
  EXPECT_EQ(g.GetAssetValidFullTileIndices(), std::vector<int>{15});  // no path at 20
  g.SetAssetPath(20, "fixed");
  EXPECT_EQ(g.GetAssetValidFullTileIndices(), std::vector<int>{20});
  // 40 is past the last index, 31, so the range test must stop it before the array is read; the
  // paths at 17 and 31 do not come back in.
  g.fixedAssetIndex = 40;
  EXPECT_EQ(g.GetAssetValidFullTileIndices(), std::vector<int>{15});
}

// Reading all 32 slots after the two writes shows that neither -1 nor 32 landed in a valid one.
TEST(TerrainAssetGroupTest, IndicesOutsideTheGroupChangeAndAnswerNothing) {
  TerrainAssetGroup g;
  g.SetAssetPath(32, "x");
  g.SetAssetPath(-1, "x");
  for (int i = 0; i < 32; ++i) EXPECT_EQ(g.GetAssetPath(i), "") << i;
  EXPECT_EQ(g.GetAssetPath(32), "");
  EXPECT_EQ(g.GetAssetPath(-1), "");
  g.SetAssetPath(0, "zero");
  EXPECT_EQ(g.GetAssetPath(0), "zero");
}

TEST(TerrainAssetGroupTest, TheManagerGrowsGroupsOnDemandAndAnswersNothingForMissingOnes) {
  TerrainAssetManager m;
  EXPECT_EQ(m.GetAsset(0, 0), std::nullopt);
  EXPECT_EQ(m.GetAssetValidFullTileIndices(0), std::nullopt);
  m.SetAsset(3, 5, "Assets/Res/terrain/sand_5.prefab");
  EXPECT_EQ(m.groupCount(), 4);
  // Groups 0 to 2 were created on the way to 3, so they answer with an empty path and not with
  // nothing.
  for (int g = 0; g < 3; ++g) EXPECT_EQ(m.GetAsset(g, 5), "") << g;
  EXPECT_EQ(m.GetAsset(3, 5), "Assets/Res/terrain/sand_5.prefab");
  EXPECT_EQ(m.GetAssetValidFullTileIndices(3), std::vector<int>{15});
  EXPECT_EQ(m.GetAsset(4, 5), std::nullopt);
  EXPECT_EQ(m.GetGroup(-1), nullptr);
  EXPECT_EQ(m.GetGroup(4), nullptr);

  m.SetAsset(-1, 5, "ignored");
  // Group 1 exists and index 40 is out of range, so neither the count nor a path changes.
  m.SetAsset(1, 40, "dropped");
  EXPECT_EQ(m.groupCount(), 4);
  m.ResizeGroups(2);  // never shrinks
  EXPECT_EQ(m.groupCount(), 4);
  m.SetAsset(1, 16, "variant");
  m.SetAssetFixedIndex(1, 16);
  // Unlike SetAsset, setting a fixed index does not create the group.
  m.SetAssetFixedIndex(9, 16);  // no such group
  EXPECT_EQ(m.GetAssetValidFullTileIndices(1), std::vector<int>{16});
}

}  // namespace
