// The fog state over stepped frames with real listeners, colliders and
// textures: the bit layout through a script's word array, opening and
// closing, highlight, connectivity and search, taps through the map's tap
// handling over the view mesh's collider, and the refusals.
#include "map/overlays/FogMgr.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/lua/LuaEnv.h"
#include "engine/math/Quaternion.h"
#include "map/overlays/MapOverlayTesting.h"

namespace KXW::Map {
namespace {

using engine::SceneObject;
using engine::Vector3;

// The fixture shares the word array with the manager, so tests can compare the stored bits with
// what is shown. OpenAll and FogTile both save, which keeps the two in agreement.
class FogMgrTest : public testing::FogOverlayTest {
 protected:
  // Map 90 with tile 9: 10 x 10 tiles in two words.
  void Init90(int searchTile = 3) {
    words = Words(90, 9);
    // A failed ASSERT leaves this helper alone, not the test that called it.
    ASSERT_TRUE(mgr->Init(90, 9, words, searchTile));
  }
  // Counts what the renderer shows, not the stored bits, so unsaved openings are included.
  int OpenTiles() const {
    int n = 0;
    for (int z = 0; z < mgr->mSize; ++z)
      for (int x = 0; x < mgr->mSize; ++x) n += !mgr->IsInFog(x, z);
    return n;
  }
  void OpenAll() { mgr->ApplyMask(0, mgr->mSize - 1, 0, mgr->mSize - 1, true, false, true); }
  void FogTile(int x, int z) { mgr->ApplyMask(x, x, z, z, false, false, true); }

  std::shared_ptr<engine::lua::WordArray> words;
};

TEST_F(FogMgrTest, TheStateIsTheScriptsWordArrayChangedInPlace) {
  engine::lua::ExportWordArray();
  engine::lua::LuaEnv env;
  // Script indexes start at 1, so a[1] is word 0. Tile (3, 2) is 3 + 2 * 10 = 23, and tile (4, 6)
  // is 64, the first bit of the next word.
  env.DoString("a = engine.WordArray.New(2); a[1] = 1 << 23; a[2] = 1");
  words = env.GetPath("a").As<std::shared_ptr<engine::lua::WordArray>>();
  ASSERT_TRUE(words);
  ASSERT_TRUE(mgr->Init(90, 9, words, 3));
  EXPECT_EQ(mgr->mSize, 10);
  EXPECT_FALSE(mgr->IsInFog(3, 2)) << "tile (3, 2) is bit 23 of word 0";
  EXPECT_FALSE(mgr->IsInFog(4, 6)) << "tile (4, 6) is bit 0 of word 1";
  EXPECT_EQ(OpenTiles(), 2);
  mgr->TurnOn(5, 5, 1, false, true);  // index 55
  auto r = env.DoString("return (a[1] >> 55) & 1, (a[1] >> 23) & 1, #a");
  EXPECT_EQ(r.at(0).AsInteger(), 1) << "the script reads the saved change without a copy";
  EXPECT_EQ(r.at(1).AsInteger(), 1);
  EXPECT_EQ(r.at(2).AsInteger(), 2);
  // The script changes the words; Refresh shows them.
  env.DoString("a[1] = 0; a[2] = -1");
  // The value -1 sets all 64 bits of word 1, but the map ends at tile 99. Tiles 64 to 99 make the
  // 36 open ones, and the remaining bits must be ignored.
  mgr->Refresh();
  EXPECT_TRUE(mgr->IsInFog(3, 2));
  EXPECT_TRUE(mgr->IsInFog(5, 5));
  EXPECT_FALSE(mgr->IsInFog(4, 6));
  EXPECT_EQ(OpenTiles(), 36) << "word 1 covers tiles 64 to 99";
}

TEST_F(FogMgrTest, OpeningSquaresAndRanges) {
  // The bounds are the inclusive rectangle expected to be open; a left bound above the right one
  // means no tile at all.
  struct Case {
    const char* name;
    std::function<void(FogMgr&)> open;
    int xl, xr, zb, zt;
  };
  // The edge case asks for x -1 to 1 and z 8 to 10, which clips to 0 to 1 and 8 to 9. The position
  // case spans 36 to 54 on both axes, which is tiles 4 to 6.
  const Case cases[] = {
      {"radius 2: the 3 x 3 square", [](FogMgr& m) { m.TurnOn(5, 5, 2, false, true); }, 4, 6, 4, 6},
      {"radius 1: the tile alone", [](FogMgr& m) { m.TurnOn(5, 5, 1, false, true); }, 5, 5, 5, 5},
      {"across the edge: only tiles on the map", [](FogMgr& m) { m.TurnOn(0, 9, 2, false, true); }, 0, 1, 8, 9},
      {"by position (45, 45) with range 18", [](FogMgr& m) { m.TurnOnByPos(45, 45, 18, true, true); }, 4, 6, 4, 6},
      {"radius 0: nothing", [](FogMgr& m) { m.TurnOn(5, 5, 0, false, true); }, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new word array and a new Init give each case a fully fogged map.
    Init90();
    c.open(*mgr);
    // Walks the whole map rather than the rectangle, so a tile opened by mistake outside it fails
    // too, in the picture or in the words.
    for (int z = 0; z < 10; ++z)
      for (int x = 0; x < 10; ++x) {
        const bool inside = x >= c.xl && x <= c.xr && z >= c.zb && z <= c.zt;
        EXPECT_EQ(mgr->IsInFog(x, z), !inside) << x << ", " << z;
        const size_t i = static_cast<size_t>(x + z * 10);
        EXPECT_EQ(((*words)[i / 64] >> (i % 64)) & 1, inside ? 1u : 0u) << "saved";
      }
  }
  // Closing is the same walk.
  mgr->TurnOff(5, 5, 2, false, true);
  EXPECT_EQ(OpenTiles(), 0);
  EXPECT_EQ((*words)[0] | (*words)[1], 0u);
}

TEST_F(FogMgrTest, SavedUnsavedAndHighlight) {
  Init90();
  mgr->TurnOn(2, 2, 1, false, true);
  EXPECT_FALSE(mgr->ChangeFogState(2, 2, true)) << "already open: no change";
  EXPECT_TRUE(mgr->ChangeFogState(2, 2, false));
  // Puts back the bit cleared just above, which the Refresh further down needs to show (2, 2) as
  // open.
  EXPECT_TRUE(mgr->ChangeFogState(2, 2, true));
  EXPECT_FALSE(mgr->ChangeFogState(-1, 2, true)) << "off the map";
  // Shown but not saved: Refresh shows the stored state again.
  mgr->TurnOn(7, 7, 1, false, false);
  EXPECT_FALSE(mgr->IsInFog(7, 7));
  // Tile (7, 7) has index 77, so its bit is the 13th from the bottom of word 1, counting from 0.
  EXPECT_EQ(((*words)[1] >> (77 - 64)) & 1, 0u);
  mgr->Refresh();
  EXPECT_TRUE(mgr->IsInFog(7, 7));
  EXPECT_FALSE(mgr->IsInFog(2, 2));

  mgr->HighLight(5, 5, 2);
  EXPECT_EQ(std::make_tuple(fog->m_BlinkTXL, fog->m_BlinkTXR, fog->m_BlinkTZB, fog->m_BlinkTZT),
            std::make_tuple(4, 6, 4, 6));
  mgr->CloseHighLight();
  // Closing leaves a rectangle whose left bound is above its right one, so it covers no tile.
  EXPECT_EQ(std::make_tuple(fog->m_BlinkTXL, fog->m_BlinkTXR, fog->m_BlinkTZB, fog->m_BlinkTZT),
            std::make_tuple(1, 0, 1, 0));
  mgr->HighLightByPos(45, 45, 18);
  EXPECT_EQ(std::make_tuple(fog->m_BlinkTXL, fog->m_BlinkTXR, fog->m_BlinkTZB, fog->m_BlinkTZT),
            std::make_tuple(4, 6, 4, 6));
}

TEST_F(FogMgrTest, ConnectivityAndSearch) {
  // The setup runs after Init90 has fogged the map, so a case lists just the tiles it changes.
  struct Case {
    const char* name;
    std::function<void()> setup;
    int searchTile, bx, bz, ex, ez;
    bool connected;
  };
  // With side 3 the end (8, 8) stands for the block 6 to 8 plus the tiles beside it at 5 and 9. A
  // wholly fogged column 5 therefore adds nothing reachable, and opening (5, 3) joins the halves.
  // With side 1 the end (3, 3) also tests (2, 3), which is why that tile alone is enough. A fogged
  // start has label 0, so it matches just when the block or its border holds fog, as (7, 7) does.
  const Case cases[] = {
      {"a fogged column parts two open regions",
       [this] {
         OpenAll();
         for (int z = 0; z < 10; ++z) FogTile(5, z);
       },
       3, 0, 0, 8, 8, false},
      {"one tile of the column opened joins them",
       [this] {
         OpenAll();
         for (int z = 0; z < 10; ++z)
           if (z != 3) FogTile(5, z);
       },
       3, 0, 0, 8, 8, true},
      {"tiles touching at a corner do not connect",
       [this] {
         mgr->TurnOn(2, 2, 1, false, true);
         mgr->TurnOn(3, 3, 1, false, true);
       },
       1, 2, 2, 3, 3, false},
      {"the end block's border tiles count",
       [this] {
         mgr->TurnOn(2, 2, 1, false, true);
         mgr->TurnOn(2, 3, 1, false, true);
       },
       1, 2, 2, 3, 3, true},
      {"a fogged start connects with a fogged end block (kept as it was)", [this] { OpenAll(), FogTile(0, 0), FogTile(7, 7); },
       3, 0, 0, 8, 8, true},
      {"a fogged start and an open end block", [this] { OpenAll(), FogTile(0, 0); }, 3, 0, 0, 8, 8,
       false},
      {"search side 0", [this] { OpenAll(); }, 0, 0, 0, 8, 8, false},
      {"a start off the map", [this] { OpenAll(); }, 3, -1, 0, 8, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Init90(c.searchTile);
    c.setup();
    EXPECT_EQ(mgr->CanConnected(c.bx, c.bz, c.ex, c.ez), c.connected);
    // The positions are tile centres. For the start off the map this gives -4.5, which must floor
    // to tile -1; rounding towards zero would land on the open tile 0 and answer true.
    EXPECT_EQ(mgr->CanConnectedByPos(c.bx * 9 + 4.5f, c.bz * 9 + 4.5f, c.ex * 9 + 4.5f, c.ez * 9 + 4.5f), c.connected);
  }

  int tx = -1, tz = -1;
  Init90();
  OpenAll();
  // Position 45 is tile 5, so the rings are drawn round (5, 5). With no fog anywhere the outputs
  // must change from -1 to 0.
  EXPECT_FALSE(mgr->GetCanSearchTile(45, 45, tx, tz));
  EXPECT_EQ(std::make_pair(tx, tz), std::make_pair(0, 0));
  FogTile(5, 5);
  EXPECT_FALSE(mgr->GetCanSearchTile(45, 45, tx, tz)) << "the start tile itself is never tested";
  // Ring 1 tests (x0 + j, z0 + 1) first; j runs one step past the corner, before ring 2.
  FogTile(4, 4);
  FogTile(6, 6);
  // In ring 1 at j = 1 the probes run (6, 6), (4, 6), (6, 4), (4, 4). Both fogged corners are
  // equally near, and the probe order decides for (6, 6).
  EXPECT_TRUE(mgr->GetCanSearchTile(45, 45, tx, tz));
  EXPECT_EQ(std::make_pair(tx, tz), std::make_pair(6, 6));
  Init90();
  OpenAll();
  FogTile(5, 3);  // ring 2, j 0
  FogTile(7, 6);  // ring 1, j 2: past the corner
  EXPECT_TRUE(mgr->GetCanSearchTile(45, 45, tx, tz));
  EXPECT_EQ(std::make_pair(tx, tz), std::make_pair(7, 6));

  // The block of side 3 holding tile (7, 4): x 6 to 8, z 3 to 5, the row z = 5 first; off the map reads open.
  FogTile(6, 5);
  FogTile(8, 3);
  const auto rows = mgr->SearchBlock(7, 4);
  // False marks fog: (6, 5) is the first entry of the top row, and (8, 3) the last entry of the
  // bottom row.
  EXPECT_EQ(rows, (std::vector<std::vector<bool>>{{false, true, true}, {true, true, true}, {true, true, false}}));
  // The last row is the lowest one, z = 9. Tile 9 is open there, while 10 and 11 lie off the map.
  EXPECT_EQ(mgr->SearchBlock(9, 9)[2], (std::vector<bool>{true, true, true})) << "x 9 to 11";
  engine::lua::LuaEnv env;
  // The table has to be made in the state that reads it below, so that state is passed in rather
  // than leaving the choice to the script host.
  const engine::lua::LuaTable t = mgr->GetSearchTile(7, 4, env.State());
  env.SetPath("t", engine::lua::LuaValue(t));
  auto r = env.DoString("return #t, #t[1], t[1][1], t[1][2], t[3][3]");
  EXPECT_EQ(r.at(0).AsInteger(), 3);
  EXPECT_EQ(r.at(1).AsInteger(), 3);
  EXPECT_FALSE(r.at(2).ToBool());
  EXPECT_TRUE(r.at(3).ToBool());
  EXPECT_FALSE(r.at(4).ToBool());
  // The side is read on each call, so setting the field takes effect without another Init.
  mgr->mSearchTile = 0;
  env.SetPath("e", engine::lua::LuaValue(mgr->GetSearchTile(7, 4, env.State())));
  EXPECT_EQ(env.DoString("return #e").at(0).AsInteger(), 0) << "a side below 1: an empty table";
}

TEST_F(FogMgrTest, ACheckerboardOfSize800NeedsMoreThan65535Labels) {
  words = Words(7200, 9);
  fog->SetMaskTextureScale(1);
  ASSERT_TRUE(mgr->Init(7200, 9, words, 1));
  for (size_t i = 0; i < 800 * 800; ++i) {
    const size_t x = i % 800, z = i / 800;
    // Opens the tiles where x + z is even. No two of them share a side, so none can take over a
    // neighbour's label and 640000 / 2 labels are needed. The bits are written straight into the
    // words, hence the Refresh.
    if ((x + z) % 2 == 0) (*words)[i / 64] |= uint64_t{1} << (i % 64);
  }
  mgr->Refresh();
  std::vector<uint32_t> temp, flg;
  mgr->CreateConnectedGraph(temp, flg);
  EXPECT_EQ(flg.size(), 320000u + 1) << "one label per open tile, and label 0";
  // The tiles beside (2, 0) are fogged, and with side 1 there is nothing else to reach it by.
  EXPECT_FALSE(mgr->CanConnected(0, 0, 2, 0));
  EXPECT_FALSE(mgr->CanConnected(0, 0, 799, 799)) << "label 65537 is not label 1";
  // Opening (1, 0) bridges its two neighbours, so the labels of (0, 0) and (2, 0) fall into one
  // class.
  mgr->TurnOn(1, 0, 1, false, true);
  EXPECT_TRUE(mgr->CanConnected(0, 0, 2, 0));
  // Open the bottom row and the right column: the far corner joins the start.
  mgr->ApplyMask(0, 799, 0, 0, true, false, true);
  mgr->ApplyMask(799, 799, 0, 799, true, false, true);
  EXPECT_TRUE(mgr->CanConnected(0, 0, 799, 799));
  // Tile (400, 400) is open, but its four side neighbours are still fogged; the opened row and
  // column do not touch it.
  EXPECT_FALSE(mgr->CanConnected(0, 0, 400, 400));
}

TEST_F(FogMgrTest, InitRefusesWhatWouldReadOrWritePastTheArrays) {
  struct Case {
    const char* name;
    int mapSize, tile, scale;
    size_t wordCount;
    const char* why;
  };
  // Each case breaks one condition. 90 / 9 makes 100 tiles, one word too many for the array of 1.
  // The last map has 2100 tiles a side, 4410000 in all, which need exactly 68907 words, so the
  // word count cannot be the reason for that refusal.
  const Case cases[] = {
      {"tile 0", 90, 0, 1, 2, "a tile side of 0"},
      {"a map smaller than a tile", 8, 9, 1, 2, "below the tile side"},
      {"too few words", 90, 9, 1, 1, "need 2"},
      {"a mask past the texture limit", 18900, 9, 8, 68907, "past the limit of 16384"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fog->SetMaskTextureScale(c.scale);
    // Without this, a message left by an earlier case could satisfy the check.
    logged.clear();
    EXPECT_FALSE(mgr->Init(c.mapSize, c.tile, std::make_shared<engine::lua::WordArray>(c.wordCount), 3));
    EXPECT_TRUE(WasLogged(engine::LogType::Error, c.why));
    EXPECT_FALSE(fog->isInit);
    // Still the default values, since no Init has succeeded on this manager yet; the successful
    // Init90 therefore has to come after the loop.
    EXPECT_EQ(mgr->mSize, 0);
    EXPECT_FALSE(mgr->mFogState);
  }
  EXPECT_FALSE(mgr->Init(90, 9, nullptr, 3));
  Init90();
  // Init and Refresh rely on this refusal, because they pass on the bits past the last tile too.
  EXPECT_FALSE(fog->SetPixelsState(-1, true)) << "negative indexes are refused";
  EXPECT_FALSE(fog->SetPixelsState(100, true));
  EXPECT_FALSE(fog->IsInFog(-1, 3)) << "off the map: not fogged";
  EXPECT_FALSE(fog->IsInFog(10, 0));
  EXPECT_TRUE(fog->IsInFog(9, 9));
  EXPECT_TRUE(fog->IsInFog(-1, true)) << "the index form answers its out state";
  // The third argument is the answer for a tile off the map. FogMgr passes false, so such tiles
  // read as open.
  EXPECT_FALSE(fog->IsInFog(10, 3, false));
}

TEST_F(FogMgrTest, ScriptsReachFogMgrAndAPlainTableIsRefused) {
  Init90();
  engine::lua::LuaEnv env;
  env.SetPath("fog", mgr);
  // The script's own Init replaces the fixture's array with a. TurnOn opens x 6 to 8 and z 3 to 5,
  // whose indexes 36 to 58 all lie in a[1], and which is exactly the search block of (7, 4), so
  // t[2][2] is that tile. Position 20 is tile 2. The two reference outputs come back as extra
  // results after the return value.
  auto r = env.DoString(R"(
    local a = engine.WordArray.FromTable({0, 0})
    fog:Init(90, 9, a, 3)
    fog:TurnOn(7, 4, 2, false, true)
    local ok, tx, tz = fog:GetCanSearchTile(20, 20)
    local t = fog:GetSearchTile(7, 4)
    return a[1] ~= 0, ok, tx, tz, t[2][2], fog:IsInFog(7, 4), fog:CanConnected(6, 3, 8, 5), a:ToTable()[1]
  )");
  EXPECT_TRUE(r.at(0).ToBool());
  EXPECT_TRUE(r.at(1).ToBool());
  EXPECT_EQ(r.at(2).AsInteger(), 2) << "ring 1 from tile (2, 2): (2, 3)";
  EXPECT_EQ(r.at(3).AsInteger(), 3);
  EXPECT_TRUE(r.at(4).ToBool());
  EXPECT_FALSE(r.at(5).ToBool());
  EXPECT_TRUE(r.at(6).ToBool());
  EXPECT_NE(r.at(7).AsInteger(), 0);
  EXPECT_THROW(env.DoString("fog:Init(90, 9, {0, 0}, 3)"), std::exception) << "a copy could not be saved in place";
  // Valid indexes for an array of 2 are 1 and 2; reading past the end and writing at 0 both raise
  // an error.
  EXPECT_THROW(env.DoString("local a = engine.WordArray.New(2); return a[3]"), std::exception);
  EXPECT_THROW(env.DoString("local a = engine.WordArray.New(2); a[0] = 1"), std::exception);
  EXPECT_THROW(env.DoString("engine.WordArray.FromTable({1, 'x'})"), std::exception);
}

// Taps through the map's tap handling, over the view mesh's real collider.
class FogTapTest : public FogMgrTest {
 protected:
  FogTapTest() {
    // The camera straight above tile (100, 100) of a 1800 map with tiles of 9.
    camera->GetTransform()->SetPosition({904.5f, 100, 904.5f});
    camera->GetTransform()->SetRotation(engine::Quaternion::Euler(90, 0, 0));
    words = Words(1800, 9);
    // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(mgr->Init(1800, 9, words, 3));
    behind = SceneObject::Create("Behind");
    behind->AddComponent<engine::BoxCollider>()->SetSize(Vector3(0.3f, 0.3f, 0.3f));
    KXW::EventTriggerListener* l = behind->AddComponent<KXW::EventTriggerListener>();
    l->AddListener("onClick", {[this](SceneObject*, engine::PointerEventData&) { ++behindClicks; }, {}});
  }
  // A tap on the ground at (x, z) with the object behind the fog just there.
  engine::Transform* Tap(float x, float z) {
    // Object and camera move together to the tapped point, so the view runs straight down through
    // the fog to the object.
    behind->GetTransform()->SetPosition({x, 0.2f, z});
    camera->GetTransform()->SetPosition({x, 100, z});
    return MapMgr::MapOnTap({x, 0, z});
  }

  SceneObject* behind = nullptr;
  int behindClicks = 0;
};

TEST_F(FogTapTest, ATapOnFogStopsThereAndOneOnOpenGroundReachesTheObjectBehind) {
  Frame();
  ASSERT_TRUE(collider->SharedMesh());
  ASSERT_FALSE(collider->SharedMesh()->vertices.empty()) << "the view mesh is the collider's shape";
  EXPECT_EQ(Tap(904.5f, 904.5f), screen->GetTransform()) << "the fog catches the tap";
  // The click handler found a fogged tile under the tap and cleared the flag, so the object behind
  // gets no click.
  EXPECT_FALSE(screenListener->needPass);
  EXPECT_EQ(behindClicks, 0);

  // Tile (100, 100) opened: a tap one unit inside it meets the fogged neighbour's overlap first.
  mgr->TurnOn(100, 100, 1, false, true);
  Frame();
  // 901 / 9 floors to 100, the opened tile. The decision rests on the tapped position and not on
  // whose fog the ray met first, so the tap goes on.
  EXPECT_EQ(Tap(901, 904.5f), behind->GetTransform());
  EXPECT_TRUE(screenListener->needPass) << "the tapped tile is open";
  EXPECT_EQ(behindClicks, 1);
  // The world listener filters too.
  SceneObject* o = world;
  engine::PointerEventData data(nullptr);
  // Sets the static click position by hand and calls the handler directly, without a real tap.
  // 904.5 is in the open tile (100, 100) and 10 in the fogged tile (1, 1), so the flag must change
  // in both directions on the listener of the object passed in.
  KXW::EventTriggerListener::lastClickPosition = {904.5f, 0, 904.5f};
  mgr->OnClickCheck(o, data);
  EXPECT_TRUE(worldListener->needPass);
  KXW::EventTriggerListener::lastClickPosition = {10, 0, 10};
  mgr->OnClickCheck(o, data);
  EXPECT_FALSE(worldListener->needPass);
}

}  // namespace
}  // namespace KXW::Map
