#pragma once
// The fog of war over square map tiles: a bit set kept in the word array the
// scripts hand in (a set bit is open ground) and changed in place when a change
// is saved, tile and range opening and closing, a highlight, the tap filter
// that stops taps on fog, and the scripts' questions: is a tile fogged, can one
// tile reach another through open ground, which fogged tile lies first in
// rings round a point, what does a block of tiles look like. Draws through
// DenseFog. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/lua/LuaRef.h"
#include "engine/lua/WordArray.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "ui/framework/EventTriggerListener.h"

class DenseFog;
namespace engine {
class PointerEventData;
}

class FogMgr : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "FogMgr";

  engine::Ref<DenseFog> mFog;
  int mTile = 0;
  int mSize = 0;
  int mSearchTile = 0;
  std::shared_ptr<engine::lua::WordArray> mFogState;
  engine::Ref<KXW::EventTriggerListener> mScreenListener;
  engine::Ref<KXW::EventTriggerListener> mWorldListener;

  // Refused (logged, nothing initialised) without a renderer or word array, for
  // a tile below 1, a map smaller than a tile, a word array shorter than the
  // map's tiles need, or a mask past the engine's texture limit.
  bool Init(int mapSize, int tile, std::shared_ptr<engine::lua::WordArray> fogState, int searchTile);
  void OnClickCheck(engine::SceneObject* obj, engine::PointerEventData& eventData);

  void WorldPos2TilePos(float x, float z, int& tx, int& tz) const;
  void WorldPos2TilePosOfRange(float x, float z, float range, int& xl, int& xr, int& zb, int& zt) const;
  static void TilePosChange(int x, int z, int radius, int& xl, int& xr, int& zb, int& zt);

  bool IsInFog(int x, int y) const;
  void Refresh();
  bool ChangeFogState(int x, int z, bool isOpen);
  void ApplyMask(int txl, int txr, int tzb, int tzt, bool isOpen, bool withFX, bool needSave);
  // A hook for an opening effect at a world point; nothing in this build.
  void FogOpen(float x, float z);
  void TurnOn(int x, int z, int radius, bool withFx, bool needSave);
  void TurnOff(int x, int z, int radius, bool withFx, bool needSave);
  void TurnOnByPos(float x, float z, float range, bool withFX, bool needSave);
  void TurnOffByPos(float x, float z, float range, bool withFX, bool needSave);
  void HighLight(int x, int z, int radius);
  void HighLightByPos(float x, float z, float range);
  void CloseHighLight();

  // Labels per tile (0 fogged) and each label's class, rebuilt on each call.
  void CreateConnectedGraph(std::vector<uint32_t>& temp, std::vector<uint32_t>& flg) const;
  static void ChangeFlgValue(uint32_t a, uint32_t b, std::vector<uint32_t>& flg);
  bool Connected(const std::vector<uint32_t>& temp, std::vector<uint32_t>& flg, int beginX, int beginZ, int endX,
                 int endZ) const;
  bool CanConnected(int beginX, int beginZ, int endX, int endZ);
  bool CanConnectedByPos(float beginX, float beginZ, float endX, float endZ);
  bool GetCanSearchTile(float x, float z, int& tx, int& tz) const;
  // Rows of the search block holding tile (x, z), the top row (highest z) first;
  // made in the script host's environment (or in `L`'s when given).
  engine::lua::LuaTable GetSearchTile(int x, int z, lua_State* L = nullptr) const;
  // The same block as rows of open flags, top row first.
  std::vector<std::vector<bool>> SearchBlock(int x, int z) const;

  void OnDestroy() override;
  // Copies (templates) keep the references, never a state or listening.
  FogMgr() = default;
  FogMgr(const FogMgr& o)
      : engine::Behaviour(o), mFog(o.mFog), mScreenListener(o.mScreenListener), mWorldListener(o.mWorldListener) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<FogMgr>(); }
  void RemapReferences(const engine::CloneMap& map) override {
    mFog = map.Map(mFog);
    mScreenListener = map.Map(mScreenListener);
    mWorldListener = map.Map(mWorldListener);
  }

 private:
  struct TileRect {
    int xl = 0, xr = -1, zb = 0, zt = -1;
  };
  static TileRect Square(int x, int z, int radius);
  TileRect Range(float x, float z, float range) const;
  void ApplyMask(const TileRect& r, bool isOpen, bool withFX, bool needSave);
  void Blink(const TileRect& r);
  bool OnMap(int x, int z) const { return x >= 0 && z >= 0 && x < mSize && z < mSize; }
  // Off the map reads open.
  bool TileFogged(int x, int z) const;
  void Listen(engine::Ref<KXW::EventTriggerListener>& listener);
  void StopListening();

  KXW::UIEventHandler mClickHandler;
  // The labelling's buffers, kept between calls so a call allocates nothing after the first.
  std::vector<uint32_t> mTemp;
  std::vector<uint32_t> mFlg;
};
