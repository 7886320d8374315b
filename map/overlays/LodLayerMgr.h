#pragma once
// Zoom switches: named thresholds that turn the map's fractional zoom into a
// whole level, announced to the scripts ("EventMgr.FireEvent") and to
// listeners on each change; and the relay of application pause and focus to
// the scripts. One scene-wide instance, made from an asset by Create. Main
// thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/lua/EventBinding.h"
#include "engine/lua/LuaRef.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

// One named switch. Its identity everywhere is the full name, the base name
// followed by "LodChange".
class LodData {
 public:
  static constexpr const char* kSuffix = "LodChange";

  std::string name;
  // Ascending thresholds: n of them give levels 0 to n.
  std::vector<float> LodInfo;
  int32_t curLod = 0;

  std::string Name() const {
    std::string full = name;
    full += kSuffix;
    return full;
  }
  // Stores the text as the base name, suffix and all.
  void SetName(std::string value) { name = std::move(value); }
  int32_t GetLod() const { return curLod; }
  void SetLod(int32_t lod) { curLod = lod; }
  // The index of the first threshold above the zoom; the threshold count when none is.
  int32_t LevelOf(float zoom) const;
};

class LodLayerMgr : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "LodLayerMgr";
  static constexpr const char* kScriptFunction = "EventMgr.FireEvent";
  using PauseHandler = engine::lua::Handler<void(bool)>;

  LodLayerMgr() = default;
  LodLayerMgr(const LodLayerMgr& other);

  std::vector<std::shared_ptr<LodData>> lodList;
  // The script function, looked up when this starts and again at a level change while missing
  // (or its environment closed).
  engine::lua::LuaFunction callFunc;
  bool isPaused = false;
  // (full name, new level) of each change.
  engine::Event<std::string, int32_t> ChangeEvent;
  // True when the application pauses or loses focus, false when it comes back.
  engine::Event<bool> AppPauseEvent;

  // The singleton; scripts read and write it.
  static inline engine::Ref<LodLayerMgr> instence;

  // The live singleton, else the one on a new instance of the asset; null
  // (logged, the instance destroyed, instence kept) when the asset gives none.
  static LodLayerMgr* Create(const std::string& assetPath);

  // The level of the switch with that full name; 0 when none has it.
  int32_t GetCurLod(const std::string& type) const;
  // The map's zoom-change listener: every switch's level for the zoom, each change announced.
  void ChangeZoom(float zoom);
  // On the singleton's AppPauseEvent, not this object's; a missing handler does nothing.
  void SetOnAppPauseLuaCall(const PauseHandler& pauseEvent);
  void ClearOnAppPauseLuaCall(const PauseHandler& pauseEvent);
  // Whether ChangeZoom listens to the loaded map's zoom.
  bool FollowsMap() const;

  void Start() override;
  // Subscribes to a map loaded since the last frame.
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override { Relay(paused); }
  void OnApplicationFocus(bool focused) override { Relay(!focused); }

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<LodLayerMgr>(); }

 private:
  void FollowMap();
  void LookUpScriptFunction();
  void Announce(const LodData& data, int32_t level);
  void Relay(bool paused);
  engine::EventKey Key() const { return {this, 0}; }
};
