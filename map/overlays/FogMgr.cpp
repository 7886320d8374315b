/*
 * Keeps the fog in two places: one bit per tile in a word array shared with the scripts, and the
 * tile state that DenseFog draws and answers from. Init loads the words into DenseFog, and the
 * square and position openings all become a tile rectangle that one ApplyMask clips and writes to
 * the picture, and to the words when asked to save. The fog, connectivity and search questions
 * read DenseFog, so an unsaved opening counts in them until Refresh copies the words back. Both
 * sides number a tile x + z * mSize, and mSize stays 0 until Init succeeds.
 */
#include "map/overlays/FogMgr.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/script/LuaHost.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "map/overlays/DenseFog.h"

namespace {

// An entry that points to itself is the root of its class. With the chain 5 to 3 to 1, a call for
// 5 repoints 5 at 1 and returns 1. The label must be below flg.size().
uint32_t Find(std::vector<uint32_t>& flg, uint32_t a) {
  while (flg[a] != a) {
    flg[a] = flg[flg[a]];  // halving keeps the chains short
    a = flg[a];
  }
  return a;
}

}  // namespace

bool FogMgr::Init(int mapSize, int tile, std::shared_ptr<engine::lua::WordArray> fogState, int searchTile) {
  DenseFog* fog = mFog.Get();
  std::string why;
  if (!fog) why = "no DenseFog (mFog)";
  else if (!fogState) why = "no word array";
  else why = fog->CheckInit(mapSize, tile);
  // Reached with an empty reason only after CheckInit has accepted the sizes, so a tile of 0 does
  // not get as far as this division.
  if (why.empty()) {
    const int64_t size = mapSize / tile;
    // Rounds up to whole words: 90 / 9 gives 10 a side, and (100 + 63) / 64 = 2. The 64-bit type
    // keeps the square from overflowing an int.
    const int64_t words = (size * size + 63) / 64;
    if (static_cast<int64_t>(fogState->Count()) < words)
      why = "a word array of " + std::to_string(fogState->Count()) + " words, the map's " + std::to_string(size * size) +
            " tiles need " + std::to_string(words);
  }
  if (!why.empty()) {
    std::string msg = "FogMgr.Init refused: ";
    msg += why;
    engine::Log::Error(msg);
    return false;
  }
  fog->Init(mapSize, tile);
  mFogState = std::move(fogState);
  mTile = tile;
  mSize = mapSize / tile;
  mSearchTile = searchTile;
  const engine::lua::WordArray& words = *mFogState;
  // Pushes just the set bits, relying on DenseFog starting out fogged. Bits past the last tile,
  // such as 100 to 127 on a 10 x 10 map, are refused by SetPixelsState.
  for (size_t w = 0; w < words.Count(); ++w) {
    const uint64_t bits = words[w];
    if (!bits) continue;
    for (int b = 0; b < 64; ++b)
      if (bits & (uint64_t{1} << b)) fog->SetPixelsState(static_cast<int>(64 * w + static_cast<size_t>(b)), true);
  }
  // Removal needs the old handler, so it comes before the assignment; otherwise a second Init
  // would leave the first registration behind.
  StopListening();
  mClickHandler = {[this](engine::SceneObject* obj, engine::PointerEventData& data) { OnClickCheck(obj, data); },
                   engine::EventKey{this, 1}};
  Listen(mScreenListener);
  Listen(mWorldListener);
  return true;
}

void FogMgr::Listen(engine::Ref<KXW::EventTriggerListener>& listener) {
  if (KXW::EventTriggerListener* l = listener.Get()) l->AddListener("onClick", mClickHandler);
}

void FogMgr::StopListening() {
  if (!mClickHandler) return;
  for (auto* ref : {&mScreenListener, &mWorldListener})
    if (KXW::EventTriggerListener* l = ref->Get()) l->RemoveListener("onClick", mClickHandler);
}

// The handler captures a bare this, so it must leave the listeners before the object goes.
void FogMgr::OnDestroy() { StopListening(); }

void FogMgr::OnClickCheck(engine::SceneObject* obj, engine::PointerEventData&) {
  KXW::EventTriggerListener* listener = obj ? obj->GetComponent<KXW::EventTriggerListener>() : nullptr;
  if (!listener) return;
  int tx = 0, tz = 0;
  // The position comes from the listener's static last click, not from the event data.
  const engine::Vector3& p = KXW::EventTriggerListener::lastClickPosition;
  WorldPos2TilePos(p.x, p.z, tx, tz);
  // Fog stops the tap; open ground passes it to what lies behind.
  listener->needPass = !IsInFog(tx, tz);
}

void FogMgr::WorldPos2TilePos(float x, float z, int& tx, int& tz) const {
  // Before Init the tile side is 0; answering tile (0, 0) avoids the division.
  if (mTile < 1) {
    tx = tz = 0;
    return;
  }
  // Floor, not truncation: with a side of 9, x = -4.5 gives tile -1, off the map, where a plain
  // cast would give 0.
  tx = static_cast<int>(std::floor(x / static_cast<float>(mTile)));
  tz = static_cast<int>(std::floor(z / static_cast<float>(mTile)));
}

void FogMgr::WorldPos2TilePosOfRange(float x, float z, float range, int& xl, int& xr, int& zb, int& zt) const {
  // The range is a full width, not a radius. Both edge tiles are included, so 45 with range 18
  // spans 36 to 54 and gives tiles 4 to 6.
  const float h = range / 2;
  WorldPos2TilePos(x + h, z + h, xr, zt);
  WorldPos2TilePos(x - h, z - h, xl, zb);
}

void FogMgr::TilePosChange(int x, int z, int radius, int& xl, int& xr, int& zb, int& zt) {
  // The radius counts the centre tile: 1 is that tile alone, 2 a 3 x 3 square. Radius 0 puts the
  // left bound above the right, which the loops treat as empty.
  xl = x - (radius - 1);
  xr = x + (radius - 1);
  zb = z - (radius - 1);
  zt = z + (radius - 1);
}

bool FogMgr::IsInFog(int x, int y) const {
  const DenseFog* fog = mFog.Get();
  return fog && fog->IsInFog(x, y, false);
}

bool FogMgr::TileFogged(int x, int z) const { return OnMap(x, z) && mFog->Fogged(x + z * mSize); }

void FogMgr::Refresh() {
  DenseFog* fog = mFog.Get();
  if (!fog || !mFogState) return;
  const engine::lua::WordArray& words = *mFogState;
  // Unlike Init, this writes clear bits too, so a tile shown open but not saved is fogged again.
  for (size_t w = 0; w < words.Count(); ++w)
    for (int b = 0; b < 64; ++b)
      fog->SetPixelsState(static_cast<int>(64 * w + static_cast<size_t>(b)), (words[w] >> b) & 1);
}

// Changes the stored bit alone, not the picture, and returns whether it flipped. On a side of 10,
// tile (7, 7) is index 77, bit 13 of word 1.
bool FogMgr::ChangeFogState(int x, int z, bool isOpen) {
  if (!mFogState || !OnMap(x, z)) return false;
  const size_t i = static_cast<size_t>(x) + static_cast<size_t>(z) * static_cast<size_t>(mSize);
  uint64_t& word = (*mFogState)[i / 64];
  const uint64_t bit = uint64_t{1} << (i % 64);
  const uint64_t before = word;
  word = isOpen ? word | bit : word & ~bit;
  return word != before;
}

void FogMgr::ApplyMask(int txl, int txr, int tzb, int tzt, bool isOpen, bool withFX, bool needSave) {
  DenseFog* fog = mFog.Get();
  if (!fog || mSize < 1) return;
  for (int x = std::max(txl, 0); x <= std::min(txr, mSize - 1); ++x) {
    for (int z = std::max(tzb, 0); z <= std::min(tzt, mSize - 1); ++z) {
      // Saved whatever the picture shows: a tile opened earlier without saving still needs its bit
      // written.
      if (needSave) ChangeFogState(x, z, isOpen);
      // The draw call stands left of the && so that it also runs when withFX is false.
      if (fog->SetPixelsState(x + z * mSize, isOpen) && withFX)
        FogOpen((static_cast<float>(x) + 0.5f) * static_cast<float>(mTile),
                (static_cast<float>(z) + 0.5f) * static_cast<float>(mTile));
    }
  }
}

void FogMgr::FogOpen(float, float) {}

FogMgr::TileRect FogMgr::Square(int x, int z, int radius) {
  TileRect r;
  TilePosChange(x, z, radius, r.xl, r.xr, r.zb, r.zt);
  return r;
}

FogMgr::TileRect FogMgr::Range(float x, float z, float range) const {
  TileRect r;
  WorldPos2TilePosOfRange(x, z, range, r.xl, r.xr, r.zb, r.zt);
  return r;
}

void FogMgr::ApplyMask(const TileRect& r, bool isOpen, bool withFX, bool needSave) {
  ApplyMask(r.xl, r.xr, r.zb, r.zt, isOpen, withFX, needSave);
}

void FogMgr::Blink(const TileRect& r) {
  if (DenseFog* fog = mFog.Get()) fog->ApplyBlink(r.xl, r.xr, r.zb, r.zt);
}

void FogMgr::TurnOn(int x, int z, int radius, bool withFx, bool needSave) {
  ApplyMask(Square(x, z, radius), true, withFx, needSave);
}
void FogMgr::TurnOff(int x, int z, int radius, bool withFx, bool needSave) {
  ApplyMask(Square(x, z, radius), false, withFx, needSave);
}
void FogMgr::TurnOnByPos(float x, float z, float range, bool withFX, bool needSave) {
  ApplyMask(Range(x, z, range), true, withFX, needSave);
}
void FogMgr::TurnOffByPos(float x, float z, float range, bool withFX, bool needSave) {
  ApplyMask(Range(x, z, range), false, withFX, needSave);
}
void FogMgr::HighLight(int x, int z, int radius) { Blink(Square(x, z, radius)); }
void FogMgr::HighLightByPos(float x, float z, float range) { Blink(Range(x, z, range)); }

void FogMgr::CloseHighLight() {
  if (DenseFog* fog = mFog.Get()) fog->ApplyBlink(1, 0, 1, 0);
}

void FogMgr::ChangeFlgValue(uint32_t a, uint32_t b, std::vector<uint32_t>& flg) {
  // Union by the smaller root: the classes are those of relabelling every b-class entry with a's class.
  const uint32_t ra = Find(flg, a), rb = Find(flg, b);
  if (ra == rb) return;
  // Parents stay smaller than their children, so no cycle can form and label 0 remains its own
  // root.
  if (ra < rb) flg[rb] = ra;
  else flg[ra] = rb;
}

void FogMgr::CreateConnectedGraph(std::vector<uint32_t>& temp, std::vector<uint32_t>& flg) const {
  const size_t size = static_cast<size_t>(std::max(mSize, 0));
  temp.assign(size * size, 0);
  flg.clear();
  flg.push_back(0);
  const DenseFog* fog = mFog.Get();
  if (!fog || size == 0) return;
  for (size_t r = 0, i = 0; r < size; ++r) {
    for (size_t c = 0; c < size; ++c, ++i) {
      if (fog->Fogged(static_cast<int>(i))) continue;
      // Looks only at the two side neighbours already labelled, the one at z - 1 and the one at x
      // - 1. Diagonals are left out, so tiles touching at a corner stay apart.
      uint32_t label = r >= 1 ? temp[i - size] : 0;
      if (c >= 1) {
        const uint32_t left = temp[i - 1];
        if (left != 0) {
          // Two regions meet here. Their classes are joined in flg while the labels in temp stay
          // as written, so readers must go through Find.
          if (label == 0) label = left;
          else if (left != label) ChangeFlgValue(std::min(left, label), std::max(left, label), flg);
        }
      }
      if (label == 0) {
        // The new label equals its index in flg, which makes it its own root.
        label = static_cast<uint32_t>(flg.size());
        flg.push_back(label);
      }
      temp[i] = label;
    }
  }
}

bool FogMgr::Connected(const std::vector<uint32_t>& temp, std::vector<uint32_t>& flg, int beginX, int beginZ, int endX,
                       int endZ) const {
  if (!OnMap(beginX, beginZ) || !OnMap(endX, endZ)) return false;
  const size_t b = static_cast<size_t>(beginX) + static_cast<size_t>(beginZ) * static_cast<size_t>(mSize);
  const size_t e = static_cast<size_t>(endX) + static_cast<size_t>(endZ) * static_cast<size_t>(mSize);
  if (b >= temp.size() || e >= temp.size()) return false;
  // Fogged tiles share label 0, so two fogged tiles compare as connected.
  return Find(flg, temp[b]) == Find(flg, temp[e]);
}

bool FogMgr::CanConnected(int beginX, int beginZ, int endX, int endZ) {
  CreateConnectedGraph(mTemp, mFlg);
  const int s = mSearchTile;
  if (s < 1) return false;
  // Snaps the end to its block: with s = 3, tile 8 gives 6 and the block covers 6 to 8.
  const int X0 = (endX / s) * s, Z0 = (endZ / s) * s;
  for (int i = 0; i < s; ++i) {
    for (int j = 0; j < s; ++j)
      if (Connected(mTemp, mFlg, beginX, beginZ, X0 + i, Z0 + j)) return true;
    // The tiles along the block's four sides count as well, not those at its corners. Connected
    // rejects the ones off the map.
    if (Connected(mTemp, mFlg, beginX, beginZ, X0 - 1, Z0 + i) || Connected(mTemp, mFlg, beginX, beginZ, X0 + s, Z0 + i) ||
        Connected(mTemp, mFlg, beginX, beginZ, X0 + i, Z0 - 1) || Connected(mTemp, mFlg, beginX, beginZ, X0 + i, Z0 + s))
      return true;
  }
  return false;
}

bool FogMgr::CanConnectedByPos(float beginX, float beginZ, float endX, float endZ) {
  int bx, bz, ex, ez;
  WorldPos2TilePos(beginX, beginZ, bx, bz);
  WorldPos2TilePos(endX, endZ, ex, ez);
  return CanConnected(bx, bz, ex, ez);
}

bool FogMgr::GetCanSearchTile(float x, float z, int& tx, int& tz) const {
  int x0, z0;
  WorldPos2TilePos(x, z, x0, z0);
  for (int i = 1; i < mSize; ++i) {
    // One step past the ring's corner, as the search always went.
    for (int j = 0; j <= i + 1; ++j) {
      const int probes[8][2] = {{x0 + j, z0 + i}, {x0 - j, z0 + i}, {x0 + j, z0 - i}, {x0 - j, z0 - i},
                                {x0 + i, z0 + j}, {x0 + i, z0 - j}, {x0 - i, z0 + j}, {x0 - i, z0 - j}};
      for (const auto& p : probes) {
        if (TileFogged(p[0], p[1])) {
          tx = p[0];
          tz = p[1];
          return true;
        }
      }
    }
  }
  // (0, 0) is also a real tile, so callers must go by the return value.
  tx = tz = 0;
  return false;
}

std::vector<std::vector<bool>> FogMgr::SearchBlock(int x, int z) const {
  const int s = mSearchTile;
  std::vector<std::vector<bool>> rows;
  if (s < 1) return rows;
  const int X0 = (x / s) * s, Z0 = (z / s) * s;
  rows.resize(static_cast<size_t>(s));
  for (int i = 0; i < s; ++i) {
    // Filled from the back so that the highest z lands in row 0.
    std::vector<bool>& row = rows[static_cast<size_t>(s - 1 - i)];
    for (int j = 0; j < s; ++j) row.push_back(!TileFogged(X0 + j, Z0 + i));
  }
  return rows;
}

engine::lua::LuaTable FogMgr::GetSearchTile(int x, int z, lua_State* L) const {
  // The calling script's state, else the script host's environment.
  engine::lua::LuaEnv* env = LuaHost::Env();
  lua_State* state = L ? L : env ? env->State() : nullptr;
  if (!state) return {};
  const std::vector<std::vector<bool>> rows = SearchBlock(x, z);
  lua_createtable(state, static_cast<int>(rows.size()), 0);
  for (size_t r = 0; r < rows.size(); ++r) {
    lua_createtable(state, static_cast<int>(rows[r].size()), 0);
    for (size_t j = 0; j < rows[r].size(); ++j) {
      lua_pushboolean(state, rows[r][j]);
      lua_rawseti(state, -2, static_cast<lua_Integer>(j + 1));
    }
    lua_rawseti(state, -2, static_cast<lua_Integer>(r + 1));
  }
  // The reference must be taken while the table is still on the stack; the pop then leaves the
  // stack as it was found.
  engine::lua::LuaTable t{engine::lua::LuaRef(state, -1)};
  lua_pop(state, 1);
  return t;
}
