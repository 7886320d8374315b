// The railway layer on a loaded map: rail geometry, culling along the rails against brute force, loading from
// the map file's record, keep scale, colliders in editor mode and the debug mesh.
#include "map/layers/railway/RailwayLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <tuple>

#include "core/common/DCapture.h"
#include "engine/assets/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/camera/MapCameraMgr.h"
#include "map/core/Map.h"
#include "map/core/MapDataUtils.h"
#include "map/core/VarnholtData.h"
#include "map/layers/obstacles/AssetOutline.h"

namespace {

using engine::Quaternion;
using engine::Rect;
using engine::Vector2;
using engine::Vector3;
using KXW::Map::ObjectFlag;
using KXW::Map::RailObjectData;
using KXW::Map::RailwayLayerData;
namespace config = KXW::Map::config;

// A loaded 3000 by 3000 map with a camera, shared by the tests below. Layer data made with Data()
// stands on its own beside that map, while Load() and CreateRailwayLayer() go through the map
// itself. The static map pointer and the static camera heights outlive a test, so the destructor
// has to put both back.
class RailwayTest : public engine::testing::EngineTest {
 protected:
  // The flag goes straight to the map, which is how RailwayEditorTest gets colliders while the
  // plain fixture does not.
  explicit RailwayTest(bool editor = false) : map(editor) {
    engine::Screen::SetResolution(1000, 1000);
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    camObject = engine::SceneObject::Create("MapCamera");
    camera = camObject->AddComponent<MapCamera>();
    camera->SetFieldOfView(40);
    config::VarnholtData data{3000, 3000, 5, false};
    map.Load(data, camera, {0, 0, 0}, {});
    // Far from the rails, which start at the origin and reach at most 1000 units in these culling
    // tests, so objects added before the first cull start out hidden.
    map.SetViewport(Rect(-5000, -5000, 1, 1));
  }
  // LeadersAndKeepScale sets the camera heights to 90 and 80. They are static, so without this
  // reset they would carry over into the next test's keep-scale factor. The map is a member and
  // dies right after this body, so the static pointer to it must be cleared here.
  ~RailwayTest() override {
    MapCameraMgr::SetCameraHeightsForTests(0, 0);
    map.Unload();
    Map::currentMap = nullptr;
  }

  // Rail data without LOD levels or model groups, centred on the origin because RailInfo's default
  // centre is kept. A scale config is passed on only where a test needs one; with none, added
  // objects are culled and not rescaled.
  std::unique_ptr<RailwayLayerData> Data(int32_t count, float total, float asset, float width = 10,
                                         std::shared_ptr<KeepScaleConfig> scale = nullptr) {
    RailInfo info;
    info.railCount = count;
    info.railTotalLength = total;
    info.railAssetLength = asset;
    info.railWidth = width;
    const MapLayerDataHeader header(nextLayerID++, "rails", 1, 1, 3000, 3000, GridType::Rectangle, {});
    return std::make_unique<RailwayLayerData>(header, nullptr, nullptr, std::move(scale), info);
  }

  // One rail object in every slot of every rail; ids from 1000 up, rail by rail.
  std::vector<std::shared_ptr<RailObjectData>> Fill(RailwayLayerData& data) {
    std::vector<std::shared_ptr<RailObjectData>> all;
    // With 20 slots per rail, the object of rail r and slot k has id 1000 + 20 * r + k and index
    // id - 1000 in the returned vector. Rail 2, slot 3 is 1043. The expected sets further down
    // rest on this numbering.
    int32_t id = 1000;
    for (int32_t r = 0; r < data.railCount(); ++r) {
      for (size_t k = 0; k < data.GetRailObjects(r)->size(); ++k) {
        Vector3 p;
        Quaternion q;
        // The layer itself supplies the place and turn of the slot, so each object really lies
        // where its indices say.
        data.GetRotationAndPosition(r, static_cast<int32_t>(k), data.railAssetLength(), p, q);
        all.push_back(std::make_shared<RailObjectData>(id++, ObjectFlag::None, p, q, Vector3{1, 1, 1}, 0,
                                                       RailObjectType::Rail, false, 0, r, static_cast<int32_t>(k)));
        EXPECT_TRUE(data.AddObjectData(all.back()));
      }
    }
    return all;
  }

  // Collected into an ordered set, so that a comparison does not depend on the order in which
  // objects became visible.
  static std::set<int32_t> Shown(const RailwayLayerData& data) {
    std::set<int32_t> ids;
    for (const auto& [id, o] : data.visibleObjects()) ids.insert(id);
    return ids;
  }

  Map map;
  engine::SceneObject* camObject = nullptr;
  MapCamera* camera = nullptr;
  // Starts above 13, the id of the layer that Record() describes.
  int32_t nextLayerID = 40;
};

// Rail i points at 180 + 360 / count * i degrees, and an angle a becomes the direction (cos a,
// -sin a) in x and z. With four rails, rail 1 has 270 degrees: cos is 0 and -sin is 1, so it runs
// along +z.
TEST_F(RailwayTest, RailGeometry) {
  auto four = Data(4, 1000, 50);
  const Vector2 dirs[] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(four->GetRailAngle(i), 180.0f + 90.0f * static_cast<float>(i));
    EXPECT_NEAR(four->railSegments()[i].dir.x, dirs[i].x, 1e-6f) << i;
    EXPECT_NEAR(four->railSegments()[i].dir.y, dirs[i].y, 1e-6f) << i;
    // 1000 / 50 gives 20 slots exactly.
    EXPECT_EQ(four->GetRailObjects(i)->size(), 20u);
  }
  EXPECT_EQ(four->GetRailObjects(-1), nullptr);
  EXPECT_EQ(four->GetRailObjects(4), nullptr);
  // 1010 / 50 is 20.2. The count rounds up, so the last 10 units of rail still get a slot of their
  // own.
  EXPECT_EQ(Data(4, 1010, 50)->GetRailObjects(0)->size(), 21u);

  // The index is the distance from the centre divided by the asset length, rounded down: 120 / 50
  // = 2.4 gives slot 2.
  EXPECT_EQ(four->GetRailSegmentIndex({120, 0, 0}, 50), 2);
  Vector3 p;
  Quaternion q;
  four->GetRotationAndPosition(2, 3, 50, p, q);
  // Slot 3 starts 3 * 50 = 150 units out, and rail 2 runs along +x.
  EXPECT_EQ(p, Vector3(150, 0, 0));
  four->GetRotationAndPosition(1, Vector3{0, 0, 130}, 50, p, q);
  EXPECT_EQ(p, Vector3(0, 0, 100)) << "snapped back to the start of its slot";

  // Whole turns come off until the angle is at most 360, so 725 loses 720. The upper bound is
  // inclusive: 720 ends at 360, not at 0. Negative angles pass through unchanged.
  EXPECT_EQ(RailwayLayer::ClampAngle(725), 5);
  EXPECT_EQ(RailwayLayer::ClampAngle(-30), -30);
  EXPECT_EQ(RailwayLayer::ClampAngle(INFINITY), INFINITY);  // ends at all
  // At 1e30 neighbouring floats lie far more than 360 apart, so taking off one turn at a time
  // would leave the value as it is and never end.
  EXPECT_FLOAT_EQ(RailwayLayer::ClampAngle(1e30f), std::fmod(1e30f, 360.0f));
  // A whole number of turns that a float holds exactly, so the result must be exactly the
  // inclusive bound.
  EXPECT_EQ(RailwayLayer::ClampAngle(360.0f * 8192 * 1024), 360);
  EXPECT_EQ(RailwayLayer::ClampAngle(720), 360);
  const float far = RailwayLayer::ClampAngle(1e10f);
  EXPECT_TRUE(far > 0 && far <= 360) << far;
  EXPECT_EQ(RailwayLayer::ClampAngle(INFINITY), INFINITY) << "returns, as it is";

  // Rails times slots past a million are refused: no rails, nothing allocated for them.
  for (auto [count, total, asset] : {std::tuple{2'000'000, 1.0f, 1.0f}, {4, 3e38f, 1e-30f}, {1024, 1e6f, 1.0f}}) {
    // Must exist before the data is built, since the message to be caught is logged during that
    // construction.
    KXW::testing::DCapture dcapture;
    auto huge = Data(count, total, asset);
    // The three cases break the limit in different ways: by the number of rails alone, by a slot
    // count too large for a float, and by a product of 1024 * 1,000,000 whose factors are modest.
    EXPECT_EQ(huge->railCount(), 0);
    EXPECT_EQ(huge->GetRailObjects(0), nullptr);
    bool logged = false;
    for (const auto& m : dcapture.TakeMessages()) logged |= m.find("slots; it has no rails") != std::string::npos;
    EXPECT_TRUE(logged) << count;
    // Culling has to cope with a layer that has no rails, including the step that shows slot 0.
    huge->UpdateViewport(Rect(0, 0, 100, 100), 0);
  }
  EXPECT_EQ(Data(4, 1e5f, 1.0f)->GetRailObjects(3)->size(), 100000u) << "below the bound";
  // The quotient is far beyond what an int32_t can hold, and converting such a float is undefined
  // in C++, so the index has to be capped before the cast.
  EXPECT_EQ(Data(4, 1000, 50)->GetRailSegmentIndex({3e38f, 0, 3e38f}, 1e-30f), std::numeric_limits<int32_t>::max());

  // Unusable lengths give rails without slots, and culling them does nothing.
  for (auto [total, asset] : {std::pair{1000.0f, 0.0f}, {0.0f, 50.0f}, {1000.0f, NAN}, {-5.0f, 50.0f}}) {
    auto bare = Data(3, total, asset);
    // Unlike the refused sizes above, the rail exists here and its slot list is empty, so the
    // pointer is not null and slot 0 cannot be taken for granted. NaN is among the cases because
    // it compares false with every number and slips past a plain test for zero or less.
    EXPECT_TRUE(bare->GetRailObjects(0)->empty());
    bare->UpdateViewport(Rect(0, 0, 100, 100), 0);
  }
}

TEST_F(RailwayTest, CircleAgainstRail) {
  auto data = Data(4, 1000, 50, 10);
  // Starting at -1, a value no result can have, shows that the call really writes both ends.
  float s = -1;
  float e = -1;
  // Rail 2 runs along +x from the centre.
  EXPECT_TRUE(data->GetCircleLineSegmentIntersection({0, 0}, 2000, 2, s, e));
  // The circle covers [-2000, 2000] on the rail's line, and the result is cut to the rail's own
  // [0, 1000].
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 1000);
  // The centre lies on the rail, so the interval is 190 - 70 to 190 + 70.
  EXPECT_TRUE(data->GetCircleLineSegmentIntersection({190, 0}, 70, 2, s, e));
  EXPECT_NEAR(s, 120, 1e-3f);
  EXPECT_NEAR(e, 260, 1e-3f);
  // The line is cut at -400 and -200, both behind the centre point where the rail begins.
  EXPECT_FALSE(data->GetCircleLineSegmentIntersection({-300, 0}, 100, 2, s, e)) << "both before the start";
  EXPECT_FALSE(data->GetCircleLineSegmentIntersection({1300, 0}, 100, 2, s, e)) << "both beyond the end";
  // The centre is 150 away from the rail, more than the radius of 100 and the full rail width of
  // 10 together.
  EXPECT_FALSE(data->GetCircleLineSegmentIntersection({500, 150}, 100, 2, s, e)) << "beyond width and radius";
  // A miss sets both ends to 0, so a caller cannot pick up the interval of an earlier rail.
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 0);
  // At 99 units off the line the circle still cuts it, in a short chord of about 14 units to
  // either side of x = 500.
  EXPECT_TRUE(data->GetCircleLineSegmentIntersection({500, 99}, 100, 2, s, e));
}

// Slots count as covered from floor(s / 50) to ceil(e / 50), both included, and slot 0 of each
// rail is added whatever the view.
TEST_F(RailwayTest, CullingMarksTheCoveredSlotsAndSlotZero) {
  auto data = Data(4, 1000, 50, 10);
  auto all = Fill(*data);
  EXPECT_TRUE(Shown(*data).empty()) << "added out of view";
  // The circumscribed circle of this square is centred at (190, 0) with radius 70: [120, 260] on rail 2.
  const float side = 70 * std::sqrt(2.0f);
  data->UpdateViewport(Rect(190 - side / 2, -side / 2, side, side), 0);
  std::set<int32_t> expected;
  for (int32_t r = 0; r < 4; ++r) expected.insert(1000 + 20 * r);  // slot 0 of every rail
  // 120 / 50 = 2.4 rounds down to 2 and 260 / 50 = 5.2 rounds up to 6. Slot 6 starts at 300, past
  // the circle, and is shown all the same because the upper end is inclusive.
  for (int32_t k = 2; k <= 6; ++k) expected.insert(1000 + 40 + k);
  EXPECT_EQ(Shown(*data), expected);

  // Nowhere near a rail: slot 0 of every rail still shows; the rest goes.
  data->UpdateViewport(Rect(2000, 2000, 10, 10), 0);
  EXPECT_EQ(Shown(*data), (std::set<int32_t>{1000, 1020, 1040, 1060}));

  // The same viewport again does nothing; another zoom only records the zoom.
  data->SetObjectActive(all[1].get(), true, 0);
  data->UpdateViewport(Rect(2000, 2000, 10, 10), 0);
  EXPECT_TRUE(all[1]->IsObjActive());
  // Same rectangle, new zoom: the value is stored, and the marker shows that the slots were left
  // alone.
  data->UpdateViewport(Rect(2000, 2000, 10, 10), 0.7f);
  EXPECT_EQ(data->lastZoom(), 0.7f);
  EXPECT_TRUE(all[1]->IsObjActive());
  // The refresh takes its rectangle from the map and not from the last UpdateViewport call. This
  // one touches rail 0 no further than its start, so the marker in slot 1 has to go.
  map.SetViewport(Rect(0, 0, 10, 10));
  data->RefreshObjectsInViewport();
  EXPECT_EQ(data->lastZoom(), 0);
  EXPECT_FALSE(all[1]->IsObjActive()) << "the refresh culled with the map's viewport";
}

// Compares the culling with the same geometry worked out separately in double precision. Seven
// rails give directions that mostly lie off the axes, and one layer serves all rounds, so objects
// shown for one view must be hidden again for the next.
TEST_F(RailwayTest, RandomViewsMatchBruteForce) {
  auto data = Data(7, 1000, 50, 8);
  auto all = Fill(*data);
  // A fixed seed, so a failing view comes back on the next run.
  std::mt19937 rng(49);
  // Reaches past the rails' length of 1000, so views that miss a rail or cover just its end come
  // up too.
  std::uniform_real_distribution<float> pos(-1200, 1200);
  std::uniform_real_distribution<float> size(1, 600);
  int checked = 0;
  for (int round = 0; round < 300; ++round) {
    const Rect view(pos(rng), pos(rng), size(rng), size(rng));
    const double cx = view.x + view.width / 2.0;
    const double cz = view.y + view.height / 2.0;
    const double r = std::sqrt(view.width * view.width / 4.0 + view.height * view.height / 4.0);
    std::set<int32_t> expected;
    // Set when a result hangs on rounding: this side uses doubles and the layer uses floats, and
    // floor or ceil may then differ by a whole slot.
    bool nearTie = false;
    for (int32_t rail = 0; rail < 7; ++rail) {
      expected.insert(1000 + 20 * rail);
      const double a = (180.0 + 360.0 / 7 * rail) * M_PI / 180.0;
      const double dx = std::cos(a);
      const double dz = -std::sin(a);
      // Along the rail: the centre projects to t0 at distance h from the rail's line.
      const double t0 = cx * dx + cz * dz;
      // Pythagoras: the squared distance from the origin less the squared distance along the rail
      // leaves the squared distance from the rail's line.
      const double h2 = cx * cx + cz * cz - t0 * t0;
      if (h2 > r * r) continue;
      const double half = std::sqrt(r * r - h2);
      const double s = std::max(0.0, t0 - half);
      const double e = std::min(1000.0, t0 + half);
      // The chord lies wholly off the rail. With t0 - half = 1100, s is 1100 while e is held at
      // 1000.
      if (s > e) continue;
      // An end that was cut to 0 or 1000 is exact, so 0.5, which is not near a whole number,
      // stands in for it. The last two entries catch circles that just touch an end of the rail.
      // They also drop some harmless views, which costs a few rounds and nothing else.
      for (double edge : {s > 0 ? s / 50 : 0.5, e < 1000 ? e / 50 : 0.5, t0 - half, t0 + half - 1000}) {
        if (std::abs(edge - std::round(edge)) < 1e-3) nearTie = true;
      }
      const int first = static_cast<int>(std::floor(s / 50));
      // At the far end ceil(1000 / 50) is 20, one past the last slot, so it is held to 19.
      const int last = std::min(19, static_cast<int>(std::ceil(e / 50)));
      for (int k = first; k <= last; ++k) expected.insert(1000 + 20 * rail + k);
    }
    // Runs for near ties as well; just the comparison is left out for them.
    data->UpdateViewport(view, 0);
    if (nearTie) continue;
    ++checked;
    ASSERT_EQ(Shown(*data), expected) << view.x << ", " << view.y << ", " << view.width << ", " << view.height;
  }
  // Guards the test itself: if the tie rule threw out too many rounds, the loop would pass while
  // checking little.
  EXPECT_GT(checked, 250);
}

// A group leader reports the whole map square as its bounds instead of its own place. An object
// added to a layer with a scale config is rescaled on the way in.
TEST_F(RailwayTest, LeadersAndKeepScale) {
  RailObjectData leader(5, ObjectFlag::None, {2000, 0, 2000}, Quaternion::Identity(), {1, 1, 1}, 0,
                        RailObjectType::Rail, true, 7, 0, 0);
  EXPECT_EQ(leader.GetBounds(), Rect(0, 0, 10000, 10000));
  EXPECT_EQ(leader.GetModelLODGroupID(), 7);

  auto config = std::make_shared<KeepScaleConfig>();
  config->minimumCameraHeight = 10;
  config->maximumCameraHeight = 40;
  // Inside the band of 10 to 40, so the updater has a factor to give.
  camObject->GetTransform()->SetPosition({0, 27, 0});
  auto scaled = Data(2, 100, 50, 10, config);
  auto added = std::make_shared<RailObjectData>(6, ObjectFlag::None, Vector3{-10, 0, 0}, Quaternion::Identity(),
                                                Vector3{2, 2, 2}, 0, RailObjectType::Rail, false, 0, 0, 0);
  scaled->AddObjectData(added);
  // The factor goes into z alone, while x and y become 1. The loaded scale of 2 is replaced, not
  // multiplied.
  EXPECT_EQ(added->GetScale(), Vector3(1, 1, 1.5f));

  // Above every band the factor is 0: the scale stays as loaded.
  camObject->GetTransform()->SetPosition({0, 90, 0});
  // The last height has to be above the band too. If it were still below 40, the updater would
  // treat this as the camera leaving the band and return the factor for height 40 instead of 0.
  MapCameraMgr::SetCameraHeightsForTests(90, 80);
  auto high = Data(2, 100, 50, 10, config);
  auto kept = std::make_shared<RailObjectData>(8, ObjectFlag::None, Vector3{-10, 0, 0}, Quaternion::Identity(),
                                               Vector3{2, 2, 2}, 0, RailObjectType::Rail, false, 0, 0, 0);
  high->AddObjectData(kept);
  EXPECT_EQ(kept->GetScale(), Vector3(2, 2, 2));
}

// A map-file record: rails with and without their slot, a tunnel, a rail of no rail.
std::unique_ptr<config::RailwayLayerData> Record(int32_t count) {
  std::vector<std::unique_ptr<config::MapObjectData>> objects;
  auto add = [&](int32_t id, RailObjectType type, int32_t rail, int32_t segment, Vector3 position) {
    auto r = std::make_unique<config::RailObjectData>();
    r->SetID(id);
    r->type = type;
    r->railIndex = rail;
    r->segmentIndex = segment;
    r->position = position;
    objects.push_back(std::move(r));
  };
  // Comes with its slot, which is used as it stands.
  add(301, RailObjectType::Rail, 2, 1, {50, 0, 0});
  add(302, RailObjectType::Rail, 2, -1, {99.5f, 0, 0});  // one unit on: 100.5 → slot 2
  add(303, RailObjectType::Tunnel, 2, -1, {400, 0, 0});
  // The record has four rails at most in these tests, so index 9 matches none of them.
  add(304, RailObjectType::Rail, 9, 0, {0, 0, 0});
  // 1000 units of rail at 50 per asset give 20 slots per rail. The layer gets id 13, by which the
  // map is asked for it later.
  return std::make_unique<config::RailwayLayerData>(13, "LayerRailway", Vector3{}, config::MapLayerLODConfig{},
                                                    std::make_unique<config::ModelLODGroupManager>(), 3000, 3000,
                                                    std::move(objects), count, 10.0f, 1000.0f, Vector3{0, 0, 0},
                                                    50.0f);
}

// Follows a record from loading through the first cull to removal. Objects 301 and 302 land in
// slots, the tunnel goes into its own list, and 304 is held by the layer without belonging to a
// rail.
TEST_F(RailwayTest, LoadFromTheMapFile) {
  auto record = Record(4);
  auto layer = std::make_shared<RailwayLayer>();
  layer->Load(record.get());
  ASSERT_TRUE(layer->railLayerData());
  // Load() also enters the layer in the current map, under the id from the record.
  EXPECT_EQ(map.GetMapLayerByID(13), layer.get());
  const auto& rail2 = *layer->GetRailObjects(2);
  ASSERT_TRUE(rail2[1] && rail2[2]);
  EXPECT_EQ(rail2[1]->GetEntityID(), 301);
  EXPECT_EQ(rail2[2]->GetEntityID(), 302);
  EXPECT_EQ(rail2[2]->segmentIndex(), 2);
  ASSERT_EQ(layer->railLayerData()->tunnels().size(), 1u);
  EXPECT_EQ(layer->railLayerData()->tunnels()[0]->segmentIndex(), -1) << "a tunnel keeps -1";
  EXPECT_EQ(layer->objectCount(), 4u) << "the rail of no rail stays in the table";
  for (int32_t r = 0; r < 4; ++r) {
    for (RailObjectData* o : *layer->GetRailObjects(r)) EXPECT_TRUE(!o || o->GetEntityID() != 304);
  }
  EXPECT_EQ(layer->GetObjectsOfType(RailObjectType::Tunnel).size(), 1u);
  EXPECT_EQ(layer->FindObjectAtPosition({400, 0, 0}), layer->railLayerData()->tunnels()[0]);

  // The first update shows the tunnel wherever the view is, and slot 0 of each rail (none filled here).
  layer->UpdateViewport(Rect(40, -10, 20, 20), 0);
  const auto shown = Shown(*layer->railLayerData());
  EXPECT_EQ(shown, (std::set<int32_t>{301, 302, 303}));
  EXPECT_TRUE(layer->layerView()->GetObjectView(301)) << "shown objects have views";
  EXPECT_TRUE(layer->GetColliderOutlines().empty()) << "no colliders outside the editor";
  EXPECT_TRUE(layer->GetColliderPolygons().empty());
  EXPECT_FALSE(layer->showColliders());

  layer->RemoveObjectsOfType(RailObjectType::Rail);
  // The removal goes by type and not by slot, so 304 leaves with the other rails and the tunnel is
  // what remains.
  EXPECT_EQ(layer->objectCount(), 1u);
  // The slot must be cleared along with the object, as it holds a bare pointer.
  EXPECT_EQ((*layer->GetRailObjects(2))[1], nullptr);
  layer->OnDestroy();
}

// The factory sets up the rails and their empty slots, 1000 / 50 = 20 on each, but creates no rail
// objects.
TEST_F(RailwayTest, TheFactoryMakesSevenRails) {
  auto* made = dynamic_cast<RailwayLayer*>(map.CreateRailwayLayer("rails", 3000, 3000, 7, 1000, 50, 10, {}, 0));
  ASSERT_TRUE(made);
  EXPECT_EQ(made->railLayerData()->railSegments().size(), 7u);
  EXPECT_EQ(made->GetRailObjects(6)->size(), 20u);
  EXPECT_EQ(made->objectCount(), 0u);
}

TEST_F(RailwayTest, BigMeshViewerCutsSubMeshesOfAtMost30000Indices) {
  // 70000 indices split into 30000, 30000 and 10000. An exact 30000 must not leave an empty second
  // part, and no indices at all still make one sub-mesh.
  for (auto [count, parts] : {std::pair{size_t{70000}, 3}, {size_t{30000}, 1}, {size_t{0}, 1}}) {
    std::vector<int32_t> indices(count);
    // The mesh has three vertices, so the indices wrap around to stay in range.
    for (size_t i = 0; i < count; ++i) indices[i] = static_cast<int32_t>(i % 3);
    BigMeshViewer viewer;
    viewer.Create(nullptr, "mesh", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, indices, true, engine::Color32(255, 127, 39, 150));
    ASSERT_TRUE(viewer.mesh());
    EXPECT_EQ(viewer.mesh()->SubMeshCount(), parts) << count;
    EXPECT_EQ(viewer.mesh()->GetIndices(parts - 1).size(), count == 70000 ? 10000u : count);
    auto* renderer = viewer.sceneObject()->GetComponent<engine::MeshRenderer>();
    // One material entry for each sub-mesh.
    ASSERT_EQ(renderer->SharedMaterials().size(), static_cast<size_t>(parts));
    EXPECT_EQ(renderer->SharedMaterials()[0]->ShaderName(), "Varnholt/ColorTransparent");
    EXPECT_EQ(viewer.sceneObject()->GetTransform()->Position(), Vector3(0, 0.6f, 0));
    // The mesh was created with hide set to true and is active nevertheless, so that flag does not
    // switch the object off.
    EXPECT_TRUE(viewer.active());
    viewer.SetActive(false);
    EXPECT_FALSE(viewer.active());
    // The viewer's destructor calls OnDestroy() again at the end of the loop body, so a second
    // call has to be harmless, and the getters must cope with the object being gone.
    viewer.OnDestroy();
    EXPECT_FALSE(viewer.active());
    EXPECT_EQ(viewer.mesh(), nullptr);
  }
}

// The same fixture with the map in editor mode, the mode in which the layer builds its colliders.
class RailwayEditorTest : public RailwayTest {
 protected:
  RailwayEditorTest() : RailwayTest(true) {}
};

TEST_F(RailwayEditorTest, OneHiddenColliderPerRail) {
  auto record = Record(4);
  auto layer = std::make_shared<RailwayLayer>();
  layer->Load(record.get());
  ASSERT_EQ(layer->colliderObjects().size(), 4u);
  EXPECT_EQ(layer->colliderObjects()[0]->Name(), "Rail 0");
  EXPECT_EQ(layer->colliderObjects()[3]->Name(), "Rail 3");
  const auto outlines = layer->GetColliderOutlines();
  ASSERT_EQ(outlines.size(), 4u);
  ASSERT_TRUE(outlines[0]->mOutlineData[0]);
  // Outlines are kept in the collider's own space, where the rail runs along +x: its length of
  // 1000, and half its width of 10 to the side.
  EXPECT_EQ(outlines[0]->mOutlineData[0]->outline[2], Vector3(1000, 0, 5));
  // Rail 0 runs along -x: its polygon's far corners lie at x = -1000, its local -z side turned to +z.
  const auto polygons = layer->GetColliderPolygons();
  ASSERT_EQ(polygons.size(), 4u);
  ASSERT_EQ(polygons[0].size(), 4u);
  // Rail 0 is turned by 180 degrees, which takes local (x, z) to (-x, -z). The tolerance allows
  // for a sine of 180 degrees that is not exactly 0 in floats.
  EXPECT_NEAR(polygons[0][1].x, -1000, 1e-3f);
  EXPECT_NEAR(polygons[0][0].z, 5, 1e-3f);
  EXPECT_FALSE(layer->showColliders()) << "this build makes no navigation mesh";
  layer->OnDestroy();
  EXPECT_TRUE(layer->colliderObjects().empty());
}

// The obstacles are looked up by the layer name LayerRailway, so a railway layer with another name
// adds none.
TEST_F(RailwayEditorTest, TheRailwayLayersCollidersAreTheMapsRailObstacles) {
  EXPECT_TRUE(KXW::Map::Utils::GetRailwayLayerObstacles().empty()) << "no layer named LayerRailway yet";
  map.CreateRailwayLayer("Other", 3000, 3000, 3, 1000, 50, 10, {}, 0);
  EXPECT_TRUE(KXW::Map::Utils::GetRailwayLayerObstacles().empty());
  auto* rails = dynamic_cast<RailwayLayer*>(map.CreateRailwayLayer("LayerRailway", 3000, 3000, 5, 1000, 50, 10, {}, 0));
  ASSERT_TRUE(rails);
  const auto outlines = rails->GetColliderOutlines();
  const auto obstacles = KXW::Map::Utils::GetRailwayLayerObstacles();
  // Five from the layer with the right name; the three rails of the other one are not counted in.
  ASSERT_EQ(obstacles.size(), 5u);
  ASSERT_EQ(outlines.size(), 5u);
  for (size_t i = 0; i < obstacles.size(); ++i) {
    // The same scene objects in the same order, not copies with equal outlines.
    EXPECT_EQ(obstacles[i]->sceneObject(), outlines[i]->sceneObject());
    EXPECT_EQ(obstacles[i]->GetWorldSpaceOutlineVertices(AssetOutlineType::NavMeshObstacle),
              outlines[i]->GetWorldSpaceOutlineVertices(AssetOutlineType::NavMeshObstacle));
  }
  // A model layer's objects bring no obstacles: templates have no outlines here.
  EXPECT_TRUE(KXW::Map::Utils::GetModelLayerObstacles("LayerRailway").empty());
  EXPECT_TRUE(KXW::Map::Utils::GetModelLayerObstacles("LayerNone").empty());
}

}  // namespace
