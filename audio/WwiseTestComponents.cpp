/*
 * Drives the audio calls by hand from components placed in a scene. One loads a bank and sets a
 * state at startup, then runs a numbered action each time its flag is raised; the other starts the
 * audio facade and makes the battle camera the listener. The registration at the end exposes their
 * types and fields by name, so that the actions can be chosen from data.
 */
#include "audio/WwiseTestComponents.h"

#include <cstdio>

#include "audio/SDKWwiseMgr.h"
#include "core/audio/SDKWwiseMgr.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/Log.h"

namespace KXW::Wwise {

using Facade = KXW::SDKWwiseMgr;

void V7WwiseSample::Awake() { bank.Load(false, false); }

void V7WwiseSample::Start() { stateRef.SetValue(); }

void V7WwiseSample::Update() {
  if (!can_update_first) return;
  // Cleared before the action runs, so raising the flag gives exactly one action, even for a
  // number that matches no case.
  can_update_first = false;
  const GameObj self(GetSceneObject());
  switch (state) {
    case 1:
      Facade::ClearBanks();
      engine::Log::Info("stateSDKWwiseMgr.ClearBank ");
      break;
    case 2: Facade::AKUnloadBankFromBundle("Init"); break;
    case 3: Facade::AKLoadBankFromBundle("Init"); break;
    case 4: ISoundEngine::Current().BankManagerUnloadInitBank(); break;
    case 5:
      Facade::PlayEvent("Play_music", self, {}, 1, false);
      Facade::SetState("State_Music", "peace");
      break;
    case 6:
      // The load is requested again before the post, so this case does not depend on what earlier
      // cases did to the bank.
      bank.Load(false, false);
      eventRef.Post(self, callbackFlags,
                    [this](void* cookie, uint32_t type, const AkCallbackInfo& info) { EventCallback(cookie, type, info); });
      break;
    case 7: stateRef.SetValue(); break;
    case 8: Facade::StopAll(); break;
    case 9: Facade::StopAll(self); break;
    default: break;
  }
}

void V7WwiseSample::EventCallback(void* cookie, uint32_t type, const AkCallbackInfo& info) {
  char c[24];
  // A 64-bit address such as 0x7ffc12345678 needs at most 18 characters plus the terminator, and
  // snprintf cuts off anything longer.
  std::snprintf(c, sizeof c, "%p", cookie);
  const std::string line = std::string("cookie:") + c + ",type:" + std::to_string(type) + ",info:" + info.eventName;
  engine::Log::Info(line);
  if (type == static_cast<uint32_t>(CustomizeAkCallbackType::AK_Marker) && !info.markerLabel.empty())
    engine::Log::Info(line);
}

void WwiseBattleTest::Start() {
  SDKWwiseMgr::CheckInstance();
  Facade::Init(true);
  GameObj camera(engine::SceneObject::Find("BattleTestRoot/Map/Main Camera"));
  // The global listener is removed before the camera gets its own and is then named as the main
  // one.
  Facade::RemoveWwiseGlobalListener();
  Facade::AddAkAudioListener(camera);
  Facade::SetMainAudioListenerObject(camera);
}

void RegisterWwiseTestComponents() {
  using engine::prefab::ComponentType;
  ComponentType<SDKWwiseGlobal>{SDKWwiseGlobal::kTypeName};
  // Names inside the nested references go through getter and setter pairs, because Field takes a
  // pointer to a direct member. The exposed names can differ from the members: "event" sets
  // eventRef.name.
  ComponentType<V7WwiseSample>(V7WwiseSample::kTypeName)
      .Property("bank", [](const V7WwiseSample& s) { return s.bank.name; },
                [](V7WwiseSample& s, std::string v) { s.bank.name = std::move(v); })
      .Property("event", [](const V7WwiseSample& s) { return s.eventRef.name; },
                [](V7WwiseSample& s, std::string v) { s.eventRef.name = std::move(v); })
      .Field("rtpc", &V7WwiseSample::rtpc)
      .Field("switchGroup", &V7WwiseSample::switchGroup)
      .Field("switchState", &V7WwiseSample::switchState)
      .Property("stateGroup", [](const V7WwiseSample& s) { return s.stateRef.group; },
                [](V7WwiseSample& s, std::string v) { s.stateRef.group = std::move(v); })
      .Property("stateValue", [](const V7WwiseSample& s) { return s.stateRef.state; },
                [](V7WwiseSample& s, std::string v) { s.stateRef.state = std::move(v); })
      .Field("callbackFlags", &V7WwiseSample::callbackFlags)
      .Field("Speed", &V7WwiseSample::Speed)
      .Field("state", &V7WwiseSample::state)
      .Field("can_update_first", &V7WwiseSample::can_update_first);
  ComponentType<WwiseBattleTest>{WwiseBattleTest::kTypeName};
  ComponentType<SDKWwiseTest>{SDKWwiseTest::kTypeName};
}

}  // namespace KXW::Wwise
