/*
 * Implements the facade as a thin layer over the manager slot. Apart from Init, each public method
 * expands FORWARD, which returns the manager's result, or a fixed default when the slot is empty.
 * Init is written out because it also logs and runs the patch hook. PlayEvent and StopEvent are
 * the two that check the PlayAudio switch first. Since no call is kept, volumes, states or banks
 * set before a manager registers have to be set again afterwards.
 */
#include "core/audio/SDKWwiseMgr.h"

#include "core/log/D.h"
#include "engine/patch/PatchRegistry.h"

namespace KXW {

// Reads the slot at each call: nothing is queued for a manager that registers later.
#define FORWARD(CALL, SKIPPED)               \
  if (IWwiseMgr* mgr = IWwiseMgr::Mgr()) {   \
    return mgr->CALL;                        \
  }                                          \
  return SKIPPED;

// Nothing guards against a second call: each one logs again and initializes the manager again. The
// three texts are left unnamed because nothing reads them.
void SDKWwiseMgr::Init(bool debugMode, const std::string&, const std::string&, const std::string&) {
  // Read once, before InitData, so the manager named in the log line is the one that gets Init
  // even if a patch registers another in between.
  IWwiseMgr* mgr = IWwiseMgr::Mgr();
  // Logged with or without a manager; an empty name shows that none was registered, as in
  // "Mgr:,debugMode:False".
  D::Log("SDKWwiseMgr 模块初始化-Mgr:{0},debugMode:{1}", mgr ? mgr->ToString() : std::string(), debugMode);
  // Runs before the path is read below, so a patch body can still change WwiseABPath for this
  // start-up.
  InitData();
  // The manager takes the path first and the flag second, and it gets the path as it stands at
  // this moment.
  if (mgr) mgr->Init(WwiseABPath, debugMode);
}

// Empty in this build: it exists for a patch to give it a body.
void SDKWwiseMgr::InitData() { engine::patch::PatchRegistry::Run("KXW.SDKWwiseMgr.InitData"); }

// The empty second argument leaves a bare return for the case without a manager. The commas inside
// the call are protected by its own parentheses.
void SDKWwiseMgr::RegisterGameObj(const GameObj& go, const std::string& name) { FORWARD(RegisterGameObj(go, name), ) }
void SDKWwiseMgr::UnregisterGameObj(const GameObj& go) { FORWARD(UnregisterGameObj(go), ) }

void SDKWwiseMgr::PlayEvent(const std::string& eventName, const GameObj& go, const CustomizeEventCallback& cb,
                            uint32_t flags, bool mustPlay, const std::string& spare1, const std::string& spare2) {
  // The caller gets no sign of the skip: the callback is not passed on, and mustPlay does not
  // override the switch.
  if (!PlayAudio) return;
  FORWARD(PlayEvent(eventName, go, cb, flags, mustPlay, spare1, spare2), )
}

void SDKWwiseMgr::StopEvent(const std::string& eventName, const GameObj& go) {
  // An event already playing when the switch goes off cannot be stopped this way; StopAll has no
  // such check and still reaches the manager.
  if (!PlayAudio) return;
  FORWARD(StopEvent(eventName, go), )
}

void SDKWwiseMgr::SetObjectPosition(const GameObj& go, const engine::Ref<engine::Transform>& t) {
  FORWARD(SetObjectPosition(go, t), )
}
// Without a manager the result is an empty Ref, whose WasSet() is false.
engine::Ref<engine::Component> SDKWwiseMgr::AddComponent(const GameObj& go, AKWwiseComponent kind) {
  FORWARD(AddComponent(go, kind), engine::Ref<engine::Component>())
}
// False can mean that no manager is registered as well as being the manager's own answer.
bool SDKWwiseMgr::RemoveComponent(const GameObj& go, AKWwiseComponent kind) { FORWARD(RemoveComponent(go, kind), false) }
void SDKWwiseMgr::StopAll() { FORWARD(StopAll(), ) }
void SDKWwiseMgr::StopAll(const GameObj& go) { FORWARD(StopAll(go), ) }
void SDKWwiseMgr::SetState(const std::string& group, const std::string& state) { FORWARD(SetState(group, state), ) }
void SDKWwiseMgr::SetRTPCValue(const std::string& name, float value) { FORWARD(SetRTPCValue(name, value), ) }
void SDKWwiseMgr::SetRTPCValue(const std::string& name, float value, const GameObj& go) {
  FORWARD(SetRTPCValue(name, value, go), )
}
void SDKWwiseMgr::SetSwitch(const std::string& group, const std::string& state, const GameObj& go) {
  FORWARD(SetSwitch(group, state, go), )
}
void SDKWwiseMgr::AkBankManagerLoadBank(const std::string& bank, bool decodeBank, bool saveDecodedBank) {
  FORWARD(AkBankManagerLoadBank(bank, decodeBank, saveDecodedBank), )
}
void SDKWwiseMgr::AkBankManagerUnLoadBank(const std::string& bank) { FORWARD(AkBankManagerUnLoadBank(bank), ) }
void SDKWwiseMgr::AkSoundEngineLoadBank(const std::string& bank) { FORWARD(AkSoundEngineLoadBank(bank), ) }
void SDKWwiseMgr::AkSoundEngineUnloadBank(const std::string& bank, std::uintptr_t inMemoryBank) {
  FORWARD(AkSoundEngineUnloadBank(bank, inMemoryBank), )
}
void SDKWwiseMgr::AKLoadBankFromBundle(const std::string& bank) { FORWARD(AKLoadBankFromBundle(bank), ) }
void SDKWwiseMgr::AKUnloadBankFromBundle(const std::string& bank) { FORWARD(AKUnloadBankFromBundle(bank), ) }
void SDKWwiseMgr::ClearBanks() { FORWARD(ClearBanks(), ) }
// Kept apart from the form with a flag, so the manager decides what a missing renderAnyway means.
void SDKWwiseMgr::Suspend() { FORWARD(Suspend(), ) }
void SDKWwiseMgr::Suspend(bool renderAnyway) { FORWARD(Suspend(renderAnyway), ) }
void SDKWwiseMgr::WakeupFromSuspend() { FORWARD(WakeupFromSuspend(), ) }
void SDKWwiseMgr::AddAkAudioListener(const GameObj& go) { FORWARD(AddAkAudioListener(go), ) }
void SDKWwiseMgr::RemoveAkAudioListener(const GameObj& go) { FORWARD(RemoveAkAudioListener(go), ) }
void SDKWwiseMgr::SetCurrentLanguage(const std::string& language) { FORWARD(SetCurrentLanguage(language), ) }
void SDKWwiseMgr::SetBasePath(const std::string& path) { FORWARD(SetBasePath(path), ) }
void SDKWwiseMgr::AddBasePath(const std::string& path) { FORWARD(AddBasePath(path), ) }
// An empty result does not tell a missing manager from a manager that returns an empty object.
GameObj SDKWwiseMgr::GetWwiseGlobal() { FORWARD(GetWwiseGlobal(), GameObj()) }
GameObj SDKWwiseMgr::GetMainAudioListenerObject() { FORWARD(GetMainAudioListenerObject(), GameObj()) }
void SDKWwiseMgr::SetWwiseGlobal(const GameObj& go) { FORWARD(SetWwiseGlobal(go), ) }
void SDKWwiseMgr::SetMainAudioListenerObject(const GameObj& go) { FORWARD(SetMainAudioListenerObject(go), ) }
void SDKWwiseMgr::AddWwiseGlobalListener() { FORWARD(AddWwiseGlobalListener(), ) }
void SDKWwiseMgr::RemoveWwiseGlobalListener() { FORWARD(RemoveWwiseGlobalListener(), ) }
void SDKWwiseMgr::StopWwiseGlobalAudio() { FORWARD(StopWwiseGlobalAudio(), ) }
void SDKWwiseMgr::SetMusicVolume(int32_t volume) { FORWARD(SetMusicVolume(volume), ) }
// Nothing is remembered here: without a manager, SetMusicVolume(30) followed by this call gives
// 100.
int32_t SDKWwiseMgr::GetMusicVolume() { FORWARD(GetMusicVolume(), DEFAULT_VOLUME_VALUE) }
void SDKWwiseMgr::SetSoundVolume(int32_t volume) { FORWARD(SetSoundVolume(volume), ) }
int32_t SDKWwiseMgr::GetSoundVolume() { FORWARD(GetSoundVolume(), DEFAULT_VOLUME_VALUE) }
void SDKWwiseMgr::SetFreeMemoryHeartBeatIsOpenOrNot(bool open) { FORWARD(SetFreeMemoryHeartBeatIsOpenOrNot(open), ) }
void SDKWwiseMgr::SetFreeMemoryHeartBeatInterval(double interval, double longestInterval) {
  FORWARD(SetFreeMemoryHeartBeatInterval(interval, longestInterval), )
}
void SDKWwiseMgr::SetDontFreeMemoryBank(const std::string& banks, bool add, const std::string& pattern) {
  FORWARD(SetDontFreeMemoryBank(banks, add, pattern), )
}
// An empty string is the result without a manager, so callers should be ready for one.
std::string SDKWwiseMgr::GetBankByEventName(const std::string& eventName, const std::string& separator) {
  FORWARD(GetBankByEventName(eventName, separator), std::string())
}

#undef FORWARD

}  // namespace KXW
