/*
 * Checks the camera height table on small JSON tables built in memory and on two tables read from
 * the sample bundles. Entry and Table build the text and push it through LoadBytes; the tests then
 * compare lookups, interpolation and the distance-fov solve with values worked out by hand or by a
 * closed formula. Log output is captured around the in-memory loads, so a refusal can be matched
 * to its one error and an odd but accepted table to its one warning. One test installs a table in
 * MapCameraMgr, global state that the fixture's destructor resets.
 */
#include "map/camera/facade/MapCameraSetting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "boot/bundles/BundleTesting.h"
#include "core/common/DCapture.h"
#include "map/camera/camera/MapCameraMgr.h"

namespace {

using KXW::Map::CameraHeightSetting;
using KXW::Map::MapCameraSetting;
using Type = KXW::Debugger::KDBLogType;

// Table loads at a pitch of 45 degrees by default, so a height of 10 has a view distance of 10 /
// 0.7071, about 14.14.
constexpr float kSin45 = 0.70710677f;

// The span borrows the characters. A temporary such as text + "]" works inside one call because it
// lives to the end of the full expression, but the result must not be kept beyond that.
std::span<const uint8_t> Bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Height and fov go in as quoted JSON strings, the form the loader accepts, which also lets a case
// pass text like 20m. Nothing is escaped, so a quote or backslash in an argument would change the
// JSON itself.
std::string Entry(const char* name, const char* height, const char* fov) {
  return std::string(R"({"name": ")") + name + R"(", "height": ")" + height + R"(", "fov": ")" + fov + R"("})";
}

class MapCameraSettingTest : public ::testing::Test {
 protected:
  // Drops the active table a test may have set: GetCameraDXFFromHeight reads it, and a leftover
  // would change results in later tests.
  ~MapCameraSettingTest() override { MapCameraMgr::ResetForTests(); }

  MapCameraSetting Table(const std::vector<std::string>& entries, float pitch = 45) {
    std::string text = "[";
    for (size_t i = 0; i < entries.size(); ++i) text += (i ? "," : "") + entries[i];
    MapCameraSetting s;
    // EXPECT rather than ASSERT, which returns without a value and so does not compile in a
    // function that returns a table.
    EXPECT_TRUE(s.LoadBytes(Bytes(text + "]"), pitch, "test.bytes")) << text;
    // Returning by value keeps the min, max and world_min entries valid, because the table stores
    // them as indices and not as pointers.
    return s;
  }
  // 10 (fov 30) to 20 (fov 50), "world_min" beside "min".
  MapCameraSetting TenToTwenty() {
    return Table({Entry("min", "10", "30"), Entry("world_min", "10", "30"), Entry("max", "20", "50")});
  }

  KXW::testing::DCapture log;
};

TEST_F(MapCameraSettingTest, EntriesDeriveViewDistanceAndProductFromThePitch) {
  MapCameraSetting s = Table({Entry("min", "10", "30"), Entry("world_min", "20.5", "40"), Entry("max", "80", "50")});
  ASSERT_EQ(s.Settings().size(), 3u);
  // The pointer checks below test identity, not just equal values: the getters point into the
  // table's own vector.
  const CameraHeightSetting& w = s.Settings()[1];
  EXPECT_EQ(w.name, "world_min");
  EXPECT_FLOAT_EQ(w.cameraHeight, 20.5f);
  EXPECT_FLOAT_EQ(w.fov, 40);
  // 20.5 / 0.7071 is about 28.99, and times the fov of 40 that gives a dxf of about 1159.7.
  EXPECT_FLOAT_EQ(w.viewDistance, 20.5f / kSin45);
  EXPECT_FLOAT_EQ(w.dxf, 40 * 20.5f / kSin45);
  EXPECT_EQ(s.WorldMinSetting(), &w);
  EXPECT_EQ(s.MinSetting(), &s.Settings()[0]);
  EXPECT_EQ(s.MaxSetting(), &s.Settings()[2]);
  EXPECT_FLOAT_EQ(s.GetOutofCityCameraHeight(), 20.5f);
  EXPECT_FLOAT_EQ(s.GetCameraDXF("max"), 50 * 80 / kSin45);
  EXPECT_EQ(s.GetCameraDXF("none"), 0);
  EXPECT_EQ(s.GetCameraHeightSetting("none"), nullptr);
  EXPECT_TRUE(log.Take().empty());
}

TEST_F(MapCameraSettingTest, FovInterpolatesBetweenNeighboursAndHoldsAtTheEnds) {
  MapCameraSetting s = TenToTwenty();
  // Height 15 lies halfway from 10 to 20, so its fov is halfway from 30 to 50. Heights 5 and 25
  // are outside the table and take the end fovs, not an extrapolated 20 or 60.
  for (auto [h, fov] : {std::pair{15.0f, 40.0f}, {5.0f, 30.0f}, {25.0f, 50.0f}, {10.0f, 30.0f}, {20.0f, 50.0f}})
    EXPECT_FLOAT_EQ(s.GetFOVAtHeight(h), fov) << h;

  // Equal neighbouring heights: the later one's fov.
  MapCameraSetting eq = Table({Entry("min", "10", "30"), Entry("world_min", "10", "30"), Entry("a", "20", "40"),
                               Entry("b", "20", "45"), Entry("max", "30", "50")});
  EXPECT_FLOAT_EQ(eq.GetFOVAtHeight(20), 45);
  // Halfway from b (20, 45) to max (30, 50). Interpolating from a (20, 40) instead would give 45.
  EXPECT_FLOAT_EQ(eq.GetFOVAtHeight(25), 47.5f);

  EXPECT_EQ(MapCameraSetting().GetFOVAtHeight(10), 0);  // an empty table
}

TEST_F(MapCameraSettingTest, NamesFindTheFirstEntryAndHeightsFindByViewDistance) {
  MapCameraSetting s = Table({Entry("min", "10", "30"), Entry("stop", "15", "33"), Entry("world_min", "20", "40"),
                              Entry("stop", "25", "44"), Entry("max", "40", "50")});
  ASSERT_TRUE(s.GetCameraHeightSetting("stop"));
  EXPECT_FLOAT_EQ(s.GetCameraHeightSetting("stop")->cameraHeight, 15);
  EXPECT_FLOAT_EQ(s.GetCameraDXF("stop"), 33 * 15 / kSin45);

  // Finds the second entry named stop, which a name lookup cannot reach. The match is on view
  // distance, so the same height at a pitch of 60 gives about 28.87 instead of 35.36 and finds
  // nothing.
  EXPECT_EQ(s.GetCameraSettingFromHeight(25), &s.Settings()[3]);
  EXPECT_EQ(s.GetCameraSettingFromHeight(26), nullptr);
  EXPECT_FLOAT_EQ(s.GetCameraDXFFromHeight(25), s.Settings()[3].dxf);
  // No entry: the view distance times the fov at that height.
  EXPECT_FLOAT_EQ(s.GetCameraDXFFromHeight(30), 30 / kSin45 * (44 + 6 * 5 / 15.0f));
  // At another pitch the same height has another view distance.
  EXPECT_EQ(s.GetCameraSettingFromHeight(25, 60), nullptr);

  // The fallback reads the active table's fov.
  auto active = std::make_shared<MapCameraSetting>(TenToTwenty());
  MapCameraMgr::SetCameraSettingsForTests(active, nullptr, false);
  // The active table ends at height 20, so its held fov of 50 applies here instead of the 46 that
  // s itself gives at height 30.
  EXPECT_FLOAT_EQ(s.GetCameraDXFFromHeight(30), 30 / kSin45 * 50);
}

TEST_F(MapCameraSettingTest, ProductsGiveDistanceAndFovBetweenNeighbours) {
  MapCameraSetting s = TenToTwenty();
  const CameraHeightSetting& min = *s.MinSetting();
  const CameraHeightSetting& max = *s.MaxSetting();
  float d = -1, f = -1;
  ASSERT_TRUE(s.GetDistFovByDxf(max.dxf * 3, d, f));  // above "max": "max"
  // Compared exactly: at and beyond the ends the stored floats must come back unchanged, without
  // rounding from a solve.
  EXPECT_EQ(d, max.viewDistance);
  EXPECT_EQ(f, max.fov);
  ASSERT_TRUE(s.GetDistFovByDxf(min.dxf / 2, d, f));
  EXPECT_EQ(d, min.viewDistance);
  EXPECT_EQ(f, min.fov);
  ASSERT_TRUE(s.GetDistFovByDxf(max.dxf, d, f));
  EXPECT_EQ(d, max.viewDistance);
  // The products run from about 424.3 to 1414.2, so mid is near 919.2, well inside the segment.
  const float mid = (min.dxf + max.dxf) / 2;
  ASSERT_TRUE(s.GetDistFovByDxf(mid, d, f));
  EXPECT_NEAR(d * f, mid, mid * 1e-5f);
  EXPECT_GT(d, min.viewDistance);
  EXPECT_LT(d, max.viewDistance);
  EXPECT_FALSE(MapCameraSetting().GetDistFovByDxf(mid, d, f));
  EXPECT_EQ(d, 0);
  EXPECT_EQ(f, 0);
}

TEST_F(MapCameraSettingTest, TheTwoPointSolveCoversItsShortcutsAndFailures) {
  struct Case {
    double d0, f0, d1, f1, x;
    bool ok;
    double d, f;
  };
  // The points must come in order of rising product: in the reversed case 500 does lie between
  // 1000 and 300, yet it is refused. The zero cases have x equal to both products and fail on the
  // zero distance or fov alone.
  const Case cases[] = {
      {10, 30, 10, 50, 400, true, 10, 40},    // equal distances: fov = x / d
      {10, 30, 20, 30, 450, true, 15, 30},    // equal fovs: d = x / fov
      {10, 30, 20, 50, 300, true, 10, 30},    // at P0
      {10, 30, 20, 50, 1000, true, 20, 50},   // at P1
      {10, 30, 20, 50, 299, false, 0, 0},     // below P0
      {10, 30, 20, 50, 1001, false, 0, 0},    // above P1
      {20, 50, 10, 30, 500, false, 0, 0},     // P1 below P0
      {0, 30, 0, 50, 0, false, 0, 0},         // zero distance
      {10, 0, 20, 0, 0, false, 0, 0},         // zero fov
      {10, 30, 20, NAN, 500, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d0 << "," << c.f0 << " " << c.d1 << "," << c.f1 << " x " << c.x);
    // Starting from -1 shows that a failed solve writes zeros and does not merely leave its
    // outputs alone.
    double d = -1, f = -1;
    EXPECT_EQ(MapCameraSetting::GetDistFovWithTwoCameraInfo(c.d0, c.f0, c.d1, c.f1, c.x, d, f), c.ok);
    EXPECT_DOUBLE_EQ(d, c.d);
    EXPECT_DOUBLE_EQ(f, c.f);
  }
}

TEST_F(MapCameraSettingTest, TheTwoPointSolveMeetsTheClosedFormRootWithinTwentyFourHalvings) {
  // The fixed seed repeats the same generator sequence on each run, so a failing index can be
  // reproduced.
  std::mt19937 rng(20261227);
  // The steps are positive, so dd and df cannot vanish and the division by 2 * a is defined. u
  // stays off 0 and 1 to keep x between the two products.
  std::uniform_real_distribution<double> base(5, 100), step(0.5, 80), u(0.001, 0.999);
  for (int i = 0; i < 2000; ++i) {
    const double d0 = base(rng), f0 = base(rng) / 2, d1 = d0 + step(rng), f1 = f0 + step(rng) / 3;
    const double p0 = d0 * f0, p1 = d1 * f1, x = p0 + (p1 - p0) * u(rng);
    double d = 0, f = 0;
    ASSERT_TRUE(MapCameraSetting::GetDistFovWithTwoCameraInfo(d0, f0, d1, f1, x, d, f));
    const double dd = d1 - d0, df = f1 - f0;
    // With d = d0 + t * dd and f = f0 + t * df, d * f = x becomes a * t^2 + b * t + c = 0. From
    // (10, 30) to (20, 50) with x = 600, a = 200, b = 500 and c = -300, so t = (-500 + 700) / 400
    // = 0.5, which is d = 15 and f = 40.
    const double a = dd * df, b = d0 * df + f0 * dd, c = p0 - x;
    // a and b are positive and c is negative, so the root with the plus sign is the one between 0
    // and 1.
    const double root = (-b + std::sqrt(b * b - 4 * a * c)) / (2 * a);
    const double t = (d - d0) / dd;
    // Halving the range 0 to 1 twenty-four times leaves a width of 2^-24; the tolerance is twice
    // that.
    EXPECT_NEAR(t, root, std::ldexp(1.0, -23)) << i;
    EXPECT_NEAR((f - f0) / df, t, 1e-9) << i;  // on the segment
  }
}

TEST_F(MapCameraSettingTest, UnusableTablesAreRefusedWholeWithOneError) {
  const std::string min = Entry("min", "10", "30"), max = Entry("max", "20", "50"), wmin = Entry("world_min", "12", "35");
  struct Case {
    const char* what;
    std::string text;
    float pitch = 45;
  };
  // The last two cases carry a complete table and fail on the pitch alone: its sine divides the
  // camera height, and it vanishes at 0 and 180 degrees.
  const Case cases[] = {
      {"not JSON", "[{\"name\": "},
      {"not an array", R"({"name": "min", "height": "10", "fov": "30"})"},
      {"an element that is no object", "[" + min + ", 7, " + max + "," + wmin + "]"},
      {"no fov", "[" + min + R"(, {"name": "max", "height": "20"}, )" + wmin + "]"},
      {"no height", "[" + min + R"(, {"name": "max", "fov": "20"}, )" + wmin + "]"},
      {"a JSON number", "[" + min + R"(, {"name": "max", "height": 20, "fov": "50"}, )" + wmin + "]"},
      {"a height that does not parse", "[" + min + "," + Entry("max", "20m", "50") + "," + wmin + "]"},
      {"a fov that is not finite", "[" + min + "," + Entry("max", "20", "Infinity") + "," + wmin + "]"},
      {"a height that is not a number", "[" + min + "," + Entry("max", "NaN", "50") + "," + wmin + "]"},
      {"a decimal comma", "[" + min + "," + Entry("max", "20,5", "50") + "," + wmin + "]"},
      {"no min", "[" + max + "," + wmin + "]"},
      {"no max", "[" + min + "," + wmin + "]"},
      {"no world_min", "[" + min + "," + max + "]"},
      {"empty", "[]"},
      {"a level pitch", "[" + min + "," + wmin + "," + max + "]", 0},
      {"a pitch of 180", "[" + min + "," + wmin + "," + max + "]", 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapCameraSetting s = TenToTwenty();
    // Empties the capture so that the single error counted below belongs to the refused load.
    log.Take();
    EXPECT_FALSE(s.LoadBytes(Bytes(c.text), c.pitch, "Assets/Res/config/bad.bytes"));
    auto records = log.Take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, Type::Error);
    EXPECT_NE(records[0].message.find("Assets/Res/config/bad.bytes"), std::string::npos) << records[0].message;
    EXPECT_EQ(s.Settings().size(), 3u);  // what it had stays
    EXPECT_FLOAT_EQ(s.GetFOVAtHeight(15), 40);
  }
  // With no earlier table to keep, a refusal leaves the empty state, whose out-of-city height is
  // 0.
  MapCameraSetting fresh;
  EXPECT_FALSE(fresh.LoadBytes(Bytes("[]"), 45, "x"));
  EXPECT_TRUE(fresh.Settings().empty());
  EXPECT_EQ(fresh.GetOutofCityCameraHeight(), 0);
}

TEST_F(MapCameraSettingTest, TextIsAsciiAndOddEntriesLoadAsThePartAllows) {
  // Bytes above 127 read as question marks; a non-string name leaves the
  // entry unnamed; other members are ignored; heights out of order warn.
  const std::string text = "[" + Entry("min", "10", "30") + R"(, {"name": "caf\u00e9", "height": "14", "fov": "31"},)" +
                           R"({"name": "ca)" "\xC3\xA9" R"(", "height": "12", "fov": "32", "extra": 1},)" +
                           R"({"name": 5, "height": " 16 ", "fov": "+33.5e0"},)" + Entry("world_min", "18", "34") + "," +
                           Entry("max", "30", "40") + "]";
  MapCameraSetting s;
  ASSERT_TRUE(s.LoadBytes(Bytes(text), 45, "odd.bytes"));
  ASSERT_EQ(s.Settings().size(), 6u);
  EXPECT_EQ(s.Settings()[1].name, "caf\xC3\xA9");  // a JSON escape is text, not a byte
  // The two raw bytes C3 A9 are replaced one by one, hence two question marks for one character.
  EXPECT_EQ(s.Settings()[2].name, "ca??");
  EXPECT_EQ(s.Settings()[3].name, "");
  // Number strings may have spaces around them, a leading plus sign and an exponent.
  EXPECT_FLOAT_EQ(s.Settings()[3].cameraHeight, 16);
  EXPECT_FLOAT_EQ(s.Settings()[3].fov, 33.5f);
  auto records = log.Take();
  // The heights run 10, 14, 12, 16, 18, 30. The step down from 14 to 12 brings the warning, and
  // the table loads all the same.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].type, Type::Warning);
}

// The sample package's tables, read through the resource manager from the
// bundles the build packed.
class SampleCameraTablesTest : public AB::testing::BundleTest {
 protected:
  // Set in the constructor so that the path is in place before the test body runs
  // Bundles::Initialize.
  SampleCameraTablesTest() { engine::Application::SetPackagePath(KXW_SAMPLE_DIR); }
  ~SampleCameraTablesTest() override { ResourceMgr::ResetForTests(); }
};

TEST_F(SampleCameraTablesTest, BothTablesLoadFromTheSampleBundles) {
  Run(AB::Bundles::Initialize(false, false));
  MapCameraSetting normal, fte;
  ASSERT_TRUE(normal.Load("Assets/Res/config/camera_setting.bytes", 45));
  ASSERT_TRUE(fte.Load("Assets/Res/config/camera_setting_fte.bytes", 45));
  // The expected numbers from here on are the content of the packed sample tables, so an edit to
  // those assets has to be matched here.
  EXPECT_FLOAT_EQ(normal.GetFOVAtHeight(10), 30);
  EXPECT_FLOAT_EQ(normal.GetFOVAtHeight(60), 47.5f);
  EXPECT_FLOAT_EQ(normal.GetFOVAtHeight(200), 50);
  EXPECT_FLOAT_EQ(normal.GetOutofCityCameraHeight(), 20);
  EXPECT_FLOAT_EQ(normal.GetCameraDXF("troop"), 45 * 40 / kSin45);
  EXPECT_FLOAT_EQ(fte.GetFOVAtHeight(30), 40);
  EXPECT_FLOAT_EQ(fte.GetOutofCityCameraHeight(), 24);
  EXPECT_FLOAT_EQ(fte.GetCameraDXF("max"), 48 * 60 / kSin45);

  MapCameraSetting missing;
  EXPECT_FALSE(missing.Load("Assets/Res/config/none.bytes", 45));
}

}  // namespace
