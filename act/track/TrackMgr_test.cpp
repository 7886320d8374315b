/*
 * Checks tracks at two levels: the TrackInfo tests build curves by hand and evaluate them, while
 * the TrackMgrTest fixture packs asset files into a bundle and loads them through the resource
 * manager. The registry and the random source are shared static state, so the fixture resets the
 * registry on both sides and the jitter test sets a seed first.
 */
#include "act/track/TrackMgr.h"

#include <gtest/gtest.h>

#include "boot/bundles/BundleTesting.h"
#include "core/common/DCapture.h"
#include "engine/math/Random.h"

namespace {

using engine::Curve;
using engine::Vector3;
using KXW::TrackMgr;

constexpr float kEps = 1e-4f;

void ExpectNear(const Vector3& a, const Vector3& b) {
  EXPECT_NEAR(a.x, b.x, kEps);
  EXPECT_NEAR(a.y, b.y, kEps);
  EXPECT_NEAR(a.z, b.z, kEps);
}

TEST(TrackInfoTest, FractionsClampAndTheDefaultTrackIsTheEasedStraightLine) {
  TrackInfo track;
  const Vector3 start(0, 0, 0), end(10, 4, -2);
  ExpectNear(track.Evaluate(1.7f, start, end), track.Evaluate(1, start, end));
  ExpectNear(track.Evaluate(-1, start, end), track.Evaluate(0, start, end));
  // The eased curve passes through 0.5 at half time, so the point lies midway.
  ExpectNear(track.Evaluate(0.5f, start, end), {5, 2, -1});
  ExpectNear(track.Evaluate(1, start, end), end);
  // With zero tangents at both ends the curve is 3t^2 - 2t^3: at 0.25 that is 0.15625, so x is
  // about 1.56 instead of 2.5.
  EXPECT_LT(track.Evaluate(0.25f, start, end).x, 2.5f) << "eased: slow at the start";
  EXPECT_EQ(track.RouteCurve->Length(), 2);
  EXPECT_EQ(track.RouteCurve->GetKey(0).outTangent, 0);
  ExpectNear(track.Evaluate(0.5f), {0, 0, 0});  // flat offsets

  // Offsets add in world axes.
  track.YMoveCurve = Curve({{0, 0, 0, 0}, {0.5f, 3, 0, 0}, {1, 0, 0, 0}});
  // The midpoint's y of 2 plus the key value 3 at route fraction 0.5 gives 5; x and z are
  // untouched.
  ExpectNear(track.Evaluate(0.5f, start, end), {5, 5, -1});

  // The copy: default route, the offset keys, the track time; not the flags or ranges.
  track.TrackTime = 2.5f;
  track.randomOffsetY = true;
  track.frameRandomOffsetY = {1};
  // A linear route, unlike the default, so that a copied route would show in the last check.
  track.RouteCurve = std::make_shared<Curve>(Curve::FromPoints({{0, 0}, {1, 1}}));
  TrackInfo copy(track);
  EXPECT_EQ(copy.YMoveCurve, track.YMoveCurve);
  EXPECT_FLOAT_EQ(copy.TrackTime, 2.5f);
  EXPECT_FALSE(copy.randomOffsetY);
  EXPECT_TRUE(copy.frameRandomOffsetY.empty());
  EXPECT_EQ(*copy.RouteCurve, TrackInfo::EaseInOut(0, 0, 1, 1));
}

TEST(TrackInfoTest, RandomOffsetsMoveKeysWithinTheirRangesAndTheListGrows) {
  engine::Random::Shared().SetSeed(11);
  Curve four({{0, 1, 0, 0}, {0.25f, 2, 0, 0}, {0.5f, 3, 0, 0}, {1, 4, 0, 0}});
  std::vector<float> ranges{0.5f};
  // A single draw could land close to 0, so movement is required only once in 20 rounds.
  bool moved = false;
  for (int i = 0; i < 20; ++i) {
    const Curve c = TrackInfo::AddRandomOffsetToKeyFrame(four, ranges);
    ASSERT_EQ(c.Length(), 4);
    EXPECT_NEAR(c.GetKey(0).value, 1, 0.5f + kEps);
    moved |= c.GetKey(0).value != 1;
    // Exact equality holds, since these keys have range 0 and get 0 added.
    for (int k = 1; k < 4; ++k) EXPECT_EQ(c.GetKey(k).value, four.GetKey(k).value);
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(ranges, (std::vector<float>{0.5f, 0, 0, 0})) << "filled up to one entry per key";
  std::vector<float> none;
  EXPECT_EQ(TrackInfo::AddRandomOffsetToKeyFrame(four, none), four);

  // With every flag off the jittered copies change but the point does not.
  TrackInfo track;
  track.XMoveCurve = four;
  track.frameRandomOffsetX = {2, 2, 2, 2};
  // Needed before the random evaluation, which refreshes only copies that exist.
  track.Awake();
  ASSERT_TRUE(track.xMoveCurveWithOffset);
  const Curve before = *track.xMoveCurveWithOffset;
  const Vector3 plain = track.Evaluate(0.3f, {}, {10, 0, 0});
  ExpectNear(track.Evaluate(0.3f, {}, {10, 0, 0}, true), plain);
  EXPECT_NE(*track.xMoveCurveWithOffset, before) << "re-randomised";
  track.randomOffsetX = true;
  EXPECT_NE(track.Evaluate(0.3f, {}, {10, 0, 0}, true).x, plain.x);

  // A random track shares the route curve and the track time, not the flags.
  track.TrackTime = 3;
  auto random = track.GetRandomTrack();
  EXPECT_EQ(random->RouteCurve, track.RouteCurve);
  EXPECT_FLOAT_EQ(random->TrackTime, 3);
  EXPECT_FALSE(random->randomOffsetX);
  EXPECT_TRUE(random->frameRandomOffsetX.empty());
  EXPECT_EQ(random->XMoveCurve.Length(), 4);
}

class TrackMgrTest : public AB::testing::BundleTest {
 protected:
  TrackMgrTest() {
    TrackMgr::ResetForTests();
    TrackMgr::RegisterTrackAssetTypes();
  }
  ~TrackMgrTest() override { TrackMgr::ResetForTests(); }
  // Taking messages empties the capture, so they are kept in dmessages and a later call can still
  // find an earlier line.
  bool DLogged(std::string_view text) {
    for (auto& m : dcapture.TakeMessages()) dmessages.push_back(std::move(m));
    for (const auto& m : dmessages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
  KXW::testing::DCapture dcapture;
  std::vector<std::string> dmessages;
};

TEST_F(TrackMgrTest, TracksAreFiledByTheirOwnNameAndTheLaterOfOneNameWins) {
  Write("Res/Track/a/Arc.asset", R"({"type": "TrackInfo", "fields": {"TrackTime": 1,
      "YMoveCurve": {"keys": [[0, 0], [0.5, 2], [1, 0]]}, "frameRandomOffsetY": [0, 1]}})");
  Write("Res/Track/b/Arc.asset", R"({"type": "TrackInfo", "fields": {"TrackTime": 2}})");
  // A number where a curve belongs makes this load fail; it is listed between the two Arc tracks
  // to show that loading goes on past it.
  Write("Res/Track/bad.asset", R"({"type": "TrackInfo", "fields": {"YMoveCurve": 3}})");
  Write("Res/Track/track_assets.asset", R"({"type": "KXW.TrackAssetList", "fields": {"directory": "Assets/Res/Track",
      "assets": ["Assets/Res/Track/a/Arc.asset", "Assets/Res/Track/bad.asset", "Assets/Res/Track/b/Arc.asset"]}})");
  Announce(Pack(R"({"version": "1.0.0", "bundles": [{"name": "track.ab", "assets": ["Res/Track"]}]})"));
  Run(AB::Bundles::Initialize(false, false));

  auto first = ResourceMgr::LoadResource<TrackInfo>("Assets/Res/Track/a/Arc.asset");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Name(), "Arc");
  ASSERT_TRUE(first->yMoveCurveWithOffset) << "woken on load";
  // Two ranges were given for three keys, and the jitter on waking added a 0.
  EXPECT_EQ(first->frameRandomOffsetY.size(), 3u);

  TrackMgr::Init("Assets/Res/Track/track_assets.asset");
  EXPECT_TRUE(DLogged("Assert Failed: [TrackMgr] Failed to load track : Assets/Res/Track/bad.asset"));
  auto arc = TrackMgr::GetTrack("Arc");
  ASSERT_TRUE(arc);
  EXPECT_FLOAT_EQ(arc->TrackTime, 2) << "the later of one name";
  EXPECT_FALSE(TrackMgr::GetTrack("bad"));

  TrackMgr::Init("Assets/Res/Track/none.asset");
  EXPECT_TRUE(DLogged("Assert Failed: [TrackMgr] Failed to load track asset list: Assets/Res/Track/none.asset"));
  // The failed list also empties the registry, so the Arc of the first Init is gone.
  EXPECT_FALSE(TrackMgr::GetTrack("Arc"));
  TrackMgr::Reload();
  TrackMgr::ReloadTrackResource();
  // With no list held, reloading leaves the registry empty.
  EXPECT_FALSE(TrackMgr::GetTrack("Arc"));
}

}  // namespace
