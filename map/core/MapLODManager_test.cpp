/*
 * Tests the map LOD table's conversions and resizing, the per-layer LOD choice, and the number
 * parsers. No map is made current, so the last table height doubles as the maximum camera height.
 * Where a refusal should be reported, a record of logged messages is started first and counted
 * afterwards.
 */
#include "map/core/MapLODManager.h"

#include <gtest/gtest.h>

#include "core/tables/TableTesting.h"
#include "map/core/MapDataUtils.h"
#include "map/core/MapLayerLODConfig.h"

namespace {

MapLODManager Heights(std::initializer_list<float> heights) {
  std::vector<MapLODManager::LOD> lods;
  for (float h : heights) lods.push_back({h, 0, 0, {}});
  return MapLODManager(std::move(lods));
}

TEST(MapLODManagerTest, ZoomAndCameraHeightWithoutAMap) {
  // With no map current the last LOD's height is the top of the table.
  MapLODManager m = Heights({0, 100, 300});
  // Height 200 lies halfway between 100 and 300, hence 1.5. Height 600 stays at 2 because there is
  // no span above the last LOD, and -10 is below the table.
  struct Case {
    float height, zoom;
  } toZoom[] = {{50, 0.5f}, {300, 2}, {200, 1.5f}, {-10, 0}, {600, 2}};
  for (const auto& c : toZoom) EXPECT_FLOAT_EQ(m.GetZoom(c.height), c.zoom) << c.height;
  struct Back {
    float zoom, height;
  } toHeight[] = {{0.5f, 50}, {1.5f, 200}, {2, 300}, {2.5f, 300}, {7, 300}, {-1, 0}};
  for (const auto& c : toHeight) EXPECT_FLOAT_EQ(m.GetCameraHeight(c.zoom), c.height) << c.zoom;
  EXPECT_FLOAT_EQ(Heights({0, 100}).GetZoom(100), 1);

  KXW::testing::DRecords records;
  // An explicit empty vector is kept as an empty table, unlike the default constructor used for
  // none below, which supplies one LOD at height 0.
  MapLODManager empty(std::vector<MapLODManager::LOD>{});
  EXPECT_EQ(empty.lodCount(), 0);
  EXPECT_FLOAT_EQ(empty.GetZoom(50), 0);
  EXPECT_TRUE(records.Messages().empty()) << "a zoom of an empty table is 0 without a word";
  EXPECT_FLOAT_EQ(empty.GetCameraHeight(1), 0);
  const auto refused = records.Messages();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_NE(refused[0].find("GetCameraHeight: the map LOD table is empty"), std::string::npos) << refused[0];
  MapLODManager none;
  ASSERT_EQ(none.lodCount(), 1);
  EXPECT_FLOAT_EQ(none.GetLOD(0)->cameraHeight, 0);
  EXPECT_EQ(none.GetLOD(1), nullptr);
  EXPECT_EQ(none.GetLOD(-1), nullptr);
}

TEST(MapLODManagerTest, Resizing) {
  KXW::testing::DRecords records;
  MapLODManager m = Heights({0, 250});
  // Set as a marker: it survives a resize to the same count, which returns early, and is lost once
  // the table is rebuilt.
  m.GetLOD(1)->displayingUnits = {"a"};
  m.SetLODCount(2);
  EXPECT_EQ(m.GetLOD(1)->displayingUnits, std::vector<std::string>{"a"}) << "the same count changes nothing";
  m.SetLODCount(4);
  ASSERT_EQ(m.lodCount(), 4);
  // New entries continue in steps of 100 from the last height, 250.
  const float grown[] = {0, 250, 350, 450};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(m.GetLOD(i)->cameraHeight, grown[i]);
  EXPECT_TRUE(m.GetLOD(1)->displayingUnits.empty()) << "unit lists are not copied";
  m.SetLODCount(1);
  EXPECT_EQ(m.lodCount(), 1);
  m.SetLODCount(-1);
  MapLODManager empty(std::vector<MapLODManager::LOD>{});
  empty.SetLODCount(2);
  EXPECT_EQ(m.lodCount(), 1);
  EXPECT_EQ(empty.lodCount(), 0);
  // One message for the count of -1 and one for growing the empty table; the valid resizes log
  // nothing.
  EXPECT_EQ(records.Messages().size(), 2u) << "two refusals, each an error";

  MapLODManager::LOD lod;
  lod.displayingUnits = {"x", "y"};
  lod.SetDisplayingUnitCount(3);
  EXPECT_EQ(lod.displayingUnits, (std::vector<std::string>{"x", "y", ""}));
  lod.SetDisplayingUnitCount(1);
  EXPECT_EQ(lod.displayingUnits, std::vector<std::string>{"x"});
  lod.SetDisplayingUnitCount(-2);
  EXPECT_EQ(lod.displayingUnits.size(), 1u);
}

TEST(MapLayerLODConfigTest, HysteresisAndLookups) {
  using KXW::Map::MapLayerLODConfig;
  // The LODs change at zoom 0, 1 and 2, each with a threshold of 0.1.
  const MapLayerLODConfig c(std::vector<MapLayerLODConfig::LOD>{{0, 0.1f, false}, {1, 0.1f, false}, {2, 0.1f, true}});
  struct Case {
    int current;
    float zoom;
    int lod;
  } cases[] = {{-1, 1.05f, 1}, {0, 1.05f, 0}, {0, 1.2f, 1}, {1, 0.95f, 0}, {2, 1.05f, 0}, {1, 1.05f, 1},
               {-1, -0.5f, -1}, {3, -0.5f, 3}, {0, 5, 2}};
  for (const auto& k : cases) EXPECT_EQ(c.GetLODLevel(k.current, k.zoom), k.lod) << k.current << " @ " << k.zoom;
  EXPECT_EQ(c.GetLODFromZoom(1.99f), 1);
  EXPECT_EQ(c.GetLODFromZoom(-0.5f), -1);
  EXPECT_TRUE(c.IsInLODThreshold(1, 1.1f));
  EXPECT_FALSE(c.IsInLODThreshold(-1, 0));
  // With the flag set the threshold is added, 2 + 0.1; an index outside the table gives 0.
  EXPECT_FLOAT_EQ(c.GetLODChangeZoom(2, true), 2.1f);
  EXPECT_FLOAT_EQ(c.GetLODChangeZoom(3, false), 0);
  EXPECT_EQ(MapLayerLODConfig().GetLODLevel(-1, 3), -1) << "an empty table keeps the current LOD";

  MapLayerLODConfig grow;
  // Unlike the map LOD table, this one can grow from empty, with change zooms starting at 1.
  grow.SetLODCount(2);
  ASSERT_EQ(grow.lodConfigs.size(), 2u);
  EXPECT_FLOAT_EQ(grow.lodConfigs[0].changeZoom, 1);
  EXPECT_FLOAT_EQ(grow.lodConfigs[1].changeZoom, 2);
  EXPECT_FLOAT_EQ(grow.lodConfigs[1].changeZoomThreshold, 0.1f);
  MapLayerLODConfig copy = c;
  copy.SetLODCount(4);
  // Existing entries keep all their settings when growing, and the new one continues at 2 + 1 = 3.
  EXPECT_TRUE(copy.lodConfigs[2].hideObject);
  EXPECT_FLOAT_EQ(copy.lodConfigs[3].changeZoom, 3);
  copy.SetLODCount(-1);
  EXPECT_EQ(copy.lodConfigs.size(), 4u);
}

}  // namespace

TEST(MapDataUtilsTest, TolerantParsers) {
  using namespace KXW::Map::Utils;
  // Starts non-zero so that the 0 expected after a failed parse proves the reset.
  int32_t i = 7;
  EXPECT_FALSE(ParseInt(std::nullopt, i));
  EXPECT_EQ(i, 0);
  EXPECT_TRUE(ParseInt(" 12 ", i));
  EXPECT_EQ(i, 12);
  // One stray character rejects the whole text; the leading 12 is not kept.
  EXPECT_FALSE(ParseInt("12x", i));
  EXPECT_EQ(i, 0);
  EXPECT_FALSE(ParseInt("", i));
  float f = 3;
  EXPECT_TRUE(ParseFloat("-2.5", f));
  EXPECT_FLOAT_EQ(f, -2.5f);
  EXPECT_FALSE(ParseFloat("two", f));
  EXPECT_EQ(f, 0);
}
