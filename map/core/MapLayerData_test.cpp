/*
 * Checks the grid conversions, LOD changes, layer view roots and the map's layer registry, from
 * C++ and from Lua, using small concrete layer classes. Each test creates its Map before any layer
 * data or view, because those reach the map through Map::currentMap. The expected numbers come
 * from small grids that can be worked out by hand, with edge cases such as grid lines, negative
 * cells and far points.
 */
#include "map/core/MapLayerData.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Errors.h"
#include "engine/scene/Scene.h"
#include "map/core/Map.h"
#include "map/core/MapLayerType.h"

namespace {

using engine::Rect;
using engine::Vector2Int;
using engine::Vector3;
using KXW::Map::MapLayerLODConfig;

// The smallest concrete layer data. The game flag selects which way MapLayerView gets its root.
class TestLayerData : public KXW::Map::MapLayerData {
 public:
  TestLayerData(const MapLayerDataHeader& h, std::shared_ptr<MapLayerLODConfig> lod, bool game = false)
      : MapLayerData(h, std::move(lod)), game(game) {}
  void OnDestroy() override {}
  void RefreshObjectsInViewport() override {}
  bool UpdateViewport(const Rect&, float zoom) override { return SetZoom(zoom); }
  bool Contains(int32_t objectID) const override { return objectID == 42; }
  bool isGameLayer() const override { return game; }
  bool game;
};

// A layer that overrides only what it must.
class TestLayer : public MapLayerBase {
 public:
  explicit TestLayer(int32_t id, std::string name = "") : mID(id), mName(std::move(name)) {}
  // Counted so that the registry test can see when the map destroys a layer.
  void OnDestroy() override { ++destroyed; }
  void Load(KXW::Map::config::MapLayerData*) override {}
  void Unload() override {}
  int32_t id() const override { return mID; }
  bool active() const override { return true; }
  engine::SceneObject* sceneObject() const override { return nullptr; }
  // Gives each layer one object of its own, such as 20 for layer 2, for the lookup from object to
  // layer.
  bool Contains(int32_t objectID) const override { return objectID == mID * 10; }
  int32_t GetCurrentLOD() const override { return 0; }
  KXW::Map::MapLayerData* GetLayerData() const override { return nullptr; }
  MapLayerView* GetLayerView() const override { return nullptr; }
  bool UpdateViewport(const Rect&, float) override { return false; }
  // An empty name falls through to the base class, so an unnamed layer shows the default.
  std::string name() const override { return mName.empty() ? MapLayerBase::name() : mName; }
  int destroyed = 0;

 private:
  int32_t mID;
  std::string mName;
};
// Adds no behaviour: only its type differs, which is what the lookups by exact type need.
class DerivedLayer : public TestLayer {
 public:
  using TestLayer::TestLayer;
};

class Listener : public MapEventListener {
 public:
  void OnAddMapObject(IMapObjectData*) override {}
  void OnAddMapLayer(MapLayerBase*) override { ++added; }
  void OnMapObjectLODChange(MapObjectView*) override {}
  int added = 0;
};

class MapLayerTest : public engine::testing::EngineTest {
 protected:
  // A scene is fully loaded before the test body runs, since the views look up and create scene
  // objects.
  MapLayerTest() { engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true); }
  // The Map of a test is a local that is gone by now, so the static pointer is reset for the next
  // test.
  ~MapLayerTest() override { Map::currentMap = nullptr; }
  static MapLayerDataHeader Rect8x6() {
    // The header takes rows before columns: this is 8 columns by 6 rows of 10x10 tiles, with ID 3
    // and its low corner at (100, 200).
    return MapLayerDataHeader(3, "grid", 6, 8, 10, 10, GridType::Rectangle, Vector3(100, 0, 200));
  }
};

TEST_F(MapLayerTest, RectangularCells) {
  Map map(false);
  TestLayerData d(Rect8x6(), nullptr);
  // One point with its expected cell rounded down and rounded up.
  struct Case {
    Vector3 p;
    Vector2Int down, up;
  };
  // The first point lies inside a cell, at 0.5 and 1.5 tiles, so the two results differ by one on
  // both axes. The second is just left of the layer and exactly on its lower z edge. The third is
  // on a grid corner, where rounding up and down agree.
  for (const Case& c : {Case{{105, 0, 215}, {0, 1}, {1, 2}}, Case{{99.9f, 0, 200}, {-1, 0}, {0, 0}},
                        Case{{110, 0, 210}, {1, 1}, {1, 1}}}) {
    EXPECT_EQ(d.FromWorldPositionToCoordinate(c.p), c.down);
    EXPECT_EQ(d.FromWorldPositionToCoordinateUpperBounds(c.p), c.up);
  }
  EXPECT_EQ(d.FromCoordinateToWorldPosition(2, 3), Vector3(120, 0, 230));
  EXPECT_EQ(d.FromCoordinateToWorldPositionCenter(2, 3), Vector3(125, 0, 235));
  EXPECT_EQ(d.FromCoordinateToWorldPositionCenter(2, 3, 2, 2), Vector3(130, 0, 240));
  EXPECT_EQ(d.GetLayerWidthInMeter(0), 80);
  EXPECT_EQ(d.GetLayerHeightInMeter(0), 60);
  EXPECT_EQ(d.GetLayerWidthInMeter(3), 30);
  // Six rows and eight columns leave 5 as the largest y and 7 as the largest x.
  EXPECT_EQ(KXW::Map::Utils::ClampCoordinate({-3, 9}, 6, 8), Vector2Int(0, 5));
  EXPECT_EQ(KXW::Map::Utils::ClampCoordinate({9, -1}, 6, 8), Vector2Int(7, 0));
  EXPECT_EQ(map.FindObject(3), &d) << "the layer data enters the registry";
}

TEST_F(MapLayerTest, HexagonalCells) {
  Map map(false);
  // Layer offset ignored by hexagonal conversions.
  TestLayerData d(MapLayerDataHeader(4, "hex", 4, 5, 10, 12, GridType::Hexagonal, Vector3(500, 0, 500)), nullptr);
  // Half the tile height of 12. The tile width of 10 is deliberately not what a regular hexagon of
  // that height has (about 10.39), so the checks below show which of the two sets the spacing.
  const float s = 6;
  EXPECT_EQ(d.FromCoordinateToWorldPosition(0, 0), Vector3(5, 0, 6));
  const Vector3 odd = d.FromCoordinateToWorldPosition(2, 1);
  // Row 1 is odd, so column 2 sits 2.5 columns along; the 5 is half a tile width.
  EXPECT_NEAR(odd.x, 2.5f * s * 1.7320508f + 5, 1e-4f);
  EXPECT_NEAR(odd.z, s * 1.5f + 6, 1e-4f);
  EXPECT_EQ(d.FromCoordinateToWorldPositionCenter(2, 1), odd);
  // Starting at row -2 covers an even and an odd negative row, where the shift by row and its
  // inverse must round the same way.
  for (int y = -2; y < 4; ++y) {
    for (int x = -1; x < 5; ++x) {
      EXPECT_EQ(d.FromWorldPositionToCoordinate(d.FromCoordinateToWorldPosition(x, y)), Vector2Int(x, y))
          << x << "," << y;
    }
  }
  EXPECT_EQ(d.FromCoordinateToWorldPositionCenter(0, 0, 2, 2),
            (d.FromCoordinateToWorldPosition(0, 0) + d.FromCoordinateToWorldPosition(2, 2)) * 0.5f);
  // 5 columns of 10 plus the half tile for odd rows.
  EXPECT_EQ(d.GetLayerWidthInMeter(0), 55);
  EXPECT_EQ(d.GetLayerHeightInMeter(0), 12 + 3 * 9);
  EXPECT_THROW(d.FromWorldPositionToCoordinateUpperBounds({0, 0, 0}), engine::NotSupportedError);
  // Far points saturate instead of wrapping; a layer with tile height 0 converts without overflow.
  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  // Both cube coordinates saturate here, so the odd-row shift would push the column past the int
  // range without the clamp.
  EXPECT_EQ(d.FromWorldPositionToCoordinate({1e30f, 0, 1e30f}), Vector2Int(kMax, kMax));
  EXPECT_EQ(d.FromWorldPositionToCoordinate({-1e30f, 0, -1e30f}), Vector2Int(kMin, kMin));
  // A tile height of 0 makes the hexagon size 0: the first point then divides 0 by 0 and the other
  // two give infinities. Only 0 and the int limits are accepted as results.
  TestLayerData flat(MapLayerDataHeader(5, "flat", 4, 5, 10, 0, GridType::Hexagonal, Vector3()), nullptr);
  for (const Vector3& p : {Vector3(5, 0, 0), Vector3(50, 0, 50), Vector3(-50, 0, -50)}) {
    const Vector2Int c = flat.FromWorldPositionToCoordinate(p);
    EXPECT_TRUE((c.x == 0 || c.x == kMax || c.x == kMin) && (c.y == 0 || c.y == kMax || c.y == kMin)) << c.x << "," << c.y;
  }

  using namespace HexagonalUtils;
  EXPECT_EQ(cube_to_oddr(1, -4, 3), Vector2Int(2, 3));
  EXPECT_EQ(cube_to_oddr(0, 1, -1), Vector2Int(-1, -1)) << "shifts round towards minus infinity";
  // The inverse of the first check: x = 2 - (3 >> 1) = 1 and y = -1 - 3 = -4.
  EXPECT_EQ(oddr_to_cube(2, 3), Vector3(1, -4, 3));
  EXPECT_EQ(cube_distance(0, 0, 0, 2, -1, -1), 2);
  // x and y are both off by 0.5 and z is exact, so the x branch is not taken and y is rebuilt from
  // the other two.
  EXPECT_EQ(cube_round(0.5f, -0.5f, 0), Vector3(0, 0, 0)) << "halves to even, then z repaired";
  EXPECT_EQ(cube_round(1.2f, -0.6f, -0.6f), Vector3(1, -1, 0)) << "a shared largest error: the later one goes";
  // x has the largest error, 0.4, and is rebuilt as 1 - 0 = 1.
  EXPECT_EQ(cube_round(1.4f, -1.1f, -0.3f), Vector3(1, -1, 0));
  // Corner 0 lies at -30 degrees, so with size 2 its z is 2 * sin(-30) = -1.
  const Vector3 c = pointy_hex_corner_xz({0, 0, 0}, 2, 0);
  EXPECT_NEAR(c.x, 2 * std::cos(-30 * engine::Mathf::Deg2Rad), 1e-5f);
  EXPECT_NEAR(c.z, -1, 1e-5f);
  EXPECT_NEAR(flat_hex_corner_xy({0, 0, 0}, 2, 1).y, 2 * std::sin(60 * engine::Mathf::Deg2Rad), 1e-5f);
}

TEST_F(MapLayerTest, UnknownGridTypeHasNoConverter) {
  Map map(false);
  // The value 7 matches no case of the converter factory. The checks after it also show that the
  // failed assertion does not end the test.
  TestLayerData d(MapLayerDataHeader(5, "odd", 1, 1, 1, 1, static_cast<GridType>(7), {}), nullptr);
  EXPECT_EQ(d.converter(), nullptr);
  // A rectangular converter would answer (5, 5) for this point and 1 for the width below, so the
  // zeros come from its absence.
  EXPECT_EQ(d.FromWorldPositionToCoordinate({5, 0, 5}), Vector2Int());
  EXPECT_EQ(d.GetLayerWidthInMeter(0), 0);
}

TEST_F(MapLayerTest, LODChangesRaiseTheMapsEvent) {
  Map map(false);
  std::vector<std::pair<std::string, int>> events;
  // Collects each change as layer name and new level, in order of arrival.
  map.MapLayerLODChangeEvent.Add([&](std::string n, int32_t lod) { events.emplace_back(n, lod); });
  TestLayerData none(MapLayerDataHeader(6, "none", 1, 1, 1, 1, GridType::Rectangle, {}), nullptr);
  // Without a table no zoom changes the level, and nothing from this layer may appear in the event
  // list at the end.
  for (float z : {0.0f, 1.0f, 2.5f}) EXPECT_FALSE(none.SetZoom(z));
  EXPECT_EQ(none.currentLOD(), 0);
  EXPECT_EQ(none.currentZoom(), 0) << "without a table the zoom is not recorded";

  auto table = std::make_shared<MapLayerLODConfig>(
      std::vector<MapLayerLODConfig::LOD>{{0, 0.1f, false}, {1, 0.1f, false}, {2, 0.1f, false}});
  TestLayerData d(Rect8x6(), table);
  // Goes from level 0 straight to 2, which must raise one event and not one per level passed.
  EXPECT_TRUE(d.SetZoom(2.5f));
  EXPECT_FALSE(d.SetZoom(2.05f)) << "inside the band";
  // The zoom is recorded even though the level stayed at 2.
  EXPECT_EQ(d.currentZoom(), 2.05f);
  // A call that keeps the level leaves lastLOD alone, so it still names the level before the jump.
  EXPECT_EQ(d.lastLOD(), 0);
  EXPECT_TRUE(d.SetZoom(1.5f));
  EXPECT_EQ(d.currentLOD(), 1);
  EXPECT_EQ(d.lastLOD(), 2);
  // Three calls with the table, two events: the zoom inside the band raised none.
  EXPECT_EQ(events, (std::vector<std::pair<std::string, int>>{{"grid", 2}, {"grid", 1}}));
}

TEST_F(MapLayerTest, LayerRootsForGameAndOtherLayers) {
  Map map(false);
  auto view = std::make_unique<MapView>(Vector3(), nullptr);
  // The raw pointer is taken before ownership moves to the map, for the parent check further down.
  MapView* v = view.get();
  map.AdoptView(std::move(view));
  // Must exist before the game view is built, since the view searches by name in its constructor.
  engine::SceneObject* node = engine::SceneObject::Create("grid");

  TestLayerData game(Rect8x6(), nullptr, true);
  DummyLayerView gameView(&game, false);
  EXPECT_EQ(gameView.root(), node) << "a game layer reuses its scene node";
  EXPECT_EQ(node->GetTransform()->Parent(), nullptr) << "without reparenting";

  // Same name as the existing node, but not a game layer, so it gets a root of its own under the
  // map view's root.
  TestLayerData other(MapLayerDataHeader(9, "grid", 1, 1, 1, 1, GridType::Rectangle, {}), nullptr, false);
  DummyLayerView otherView(&other, false);
  EXPECT_NE(otherView.root(), node);
  EXPECT_EQ(otherView.root()->GetTransform()->Parent(), v->root()->GetTransform());
  EXPECT_EQ(otherView.name(), "grid");

  // A game layer whose name matches no scene object: the view creates the root and logs a warning,
  // as the map is not in editor mode.
  TestLayerData missing(MapLayerDataHeader(10, "nowhere", 1, 1, 1, 1, GridType::Rectangle, {}), nullptr, true);
  DummyLayerView missingView(&missing, false);
  EXPECT_TRUE(WasLogged(engine::LogType::Warning, "Can't find map layer game object nowhere, create a new one"));
  otherView.SetActive(false);
  EXPECT_FALSE(otherView.active());
  otherView.OnDestroy();
  EXPECT_TRUE(otherView.root()) << "in the game the root stays";
}

TEST_F(MapLayerTest, LayerRegistry) {
  Listener listener;
  Map map(false, &listener);
  // The layers are held by shared pointers, which the map requires and which keep them readable
  // after removal.
  auto a = std::make_shared<TestLayer>(1, "alpha");
  auto b = std::make_shared<DerivedLayer>(2, "beta");
  EXPECT_TRUE(map.AddMapLayer(a.get()));
  EXPECT_FALSE(map.AddMapLayer(a.get())) << "once only";
  EXPECT_TRUE(map.AddMapLayer(b.get()));
  // The refused second add of the same layer must not reach the listener.
  EXPECT_EQ(listener.added, 2);
  // A layer on the stack has no shared owner, so the map turns it down.
  TestLayer unshared(3);
  EXPECT_FALSE(map.AddMapLayer(&unshared));

  EXPECT_EQ(map.GetMapLayerCount(), 2);
  EXPECT_EQ(map.GetMapLayer(1), b.get());
  // An index past the end answers null instead of failing.
  EXPECT_EQ(map.GetMapLayer(2), nullptr);
  EXPECT_EQ(map.GetMapLayer("alpha"), a.get());
  EXPECT_EQ(map.GetMapLayerByID(2), b.get());
  EXPECT_EQ(map.GetMapLayerOfType<TestLayer>(), a.get()) << "the exact class only";
  EXPECT_EQ(map.GetMapLayerOfType<DerivedLayer>(), b.get());
  EXPECT_EQ(map.GetMapLayerOfType<MapLayerBase>(), nullptr);
  EXPECT_EQ(map.GetObjectLayerID(20), 2);
  // 0 stands for an object that no layer contains.
  EXPECT_EQ(map.GetObjectLayerID(99), 0);
  EXPECT_EQ(map.GetMapLayerIndex(b.get()), 1);

  // Indexes outside the list are refused and destroy nothing.
  EXPECT_FALSE(map.RemoveMapLayer(-1));
  EXPECT_FALSE(map.RemoveMapLayer(2));
  EXPECT_EQ(a->destroyed + b->destroyed, 0);
  map.RemoveMapLayerByID(1);
  // The map has destroyed and dropped the layer, yet the counter can still be read because the
  // test keeps its own reference.
  EXPECT_EQ(a->destroyed, 1);
  EXPECT_EQ(map.GetMapLayerCount(), 1);

  // The defaults: one tile of nothing.
  EXPECT_EQ(a->name(), "alpha");
  // No name given and no geometry overridden, so the values checked here are the base class
  // defaults.
  TestLayer plain(4);
  EXPECT_EQ(plain.name(), "");
  EXPECT_EQ(plain.gridType(), GridType::Rectangle);
  EXPECT_EQ(plain.horizontalTileCount(), 1);
  EXPECT_EQ(plain.verticalTileCount(), 1);
  EXPECT_EQ(plain.tileWidth(), 0);
  EXPECT_EQ(plain.tileHeight(), 0);
  EXPECT_EQ(plain.layerOffset(), Vector3(0, 0, 0));

  // Unloading destroys the layers still registered; alpha was removed before, so only beta is
  // left.
  map.Unload();
  EXPECT_EQ(b->destroyed, 1);
  EXPECT_EQ(map.GetMapLayerCount(), 0);
  EXPECT_FALSE(map.AddMapLayer(a.get())) << "an unloaded map takes no layers";
}

TEST_F(MapLayerTest, FactoriesWithoutALayerClassLogAndAnswerNull) {
  // A program may link the layer classes: their makers go for this test.
  Map::SetLayerMaker(MapLayerType::kModelLayer, nullptr);
  Map::SetLayerMaker(MapLayerType::kGridModelLayer, nullptr);
  Map map(false);
  // With no maker registered, creating a layer must log an error naming the kind and answer null.
  EXPECT_EQ(map.CreateModelLayer("m", 10, 10, 0), nullptr);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "no layer of kind ModelLayer"));
  EXPECT_EQ(map.CreateGridModelLayer("g", 10, 10, 3, 3, GridType::Rectangle, 5), nullptr);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "no layer of kind GridModelLayer"));
}

}  // namespace

#include "engine/lua/Class.h"
#include "engine/lua/LuaEnv.h"

namespace {

TEST_F(MapLayerTest, ScriptsFindALayerByItsExactType) {
  // The classes are exported before the Lua environment is built below, so that scripts in it can
  // name them.
  engine::lua::AddExports([] {
    engine::lua::Class<TestLayer>("MapTest.TestLayer").Base<MapLayerBase>();
    engine::lua::Class<DerivedLayer>("MapTest.DerivedLayer").Base<TestLayer>();
  });
  Map map(false);
  auto a = std::make_shared<TestLayer>(1, "alpha");
  auto b = std::make_shared<DerivedLayer>(2, "beta");
  // Only the derived layer goes in at first: a lookup that accepted subclasses would return it for
  // TestLayer.
  map.AddMapLayer(b.get());
  engine::lua::LuaEnv env;
  auto before = env.DoString("return Map.currentMap:GetMapLayerOfType(MapTest.TestLayer) == nil");
  ASSERT_EQ(before.size(), 1u);
  EXPECT_TRUE(before[0].ToBool()) << "a subclass is not its base";
  map.AddMapLayer(a.get());
  // The two IDs show that each lookup finds its own class, although beta was added first. The
  // pcall stands last because Lua expands only the final call of a return list to all its results:
  // the status and then the error message.
  auto r = env.DoString(R"(
    local m = Map.currentMap
    return m:GetMapLayerOfType(MapTest.TestLayer).id, m:GetMapLayerOfType(MapTest.DerivedLayer).id,
           m:GetMapLayerOfType(MapLayerBase) == nil, pcall(m.GetMapLayerOfType, m, {})
  )");
  // Stops the test here if the script returned too little, before the results are indexed.
  ASSERT_GE(r.size(), 4u);
  EXPECT_EQ(r[0].AsInteger(), 1);
  EXPECT_EQ(r[1].AsInteger(), 2);
  EXPECT_TRUE(r[2].ToBool());
  EXPECT_FALSE(r[3].ToBool()) << "a plain table is no type";
}

}  // namespace
