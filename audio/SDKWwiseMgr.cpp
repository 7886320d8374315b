/*
 * Static manager for the game's sound: start-up resolves bundle paths, creates or finds the global
 * sound object, loads the Init bank, sends the stored volumes and starts the heart-beat, and
 * playback then relies on what those steps left behind. A play request is looked up in the event
 * catalogue, filtered by distance and volume, has its banks loaded under bankLock, and only then
 * reaches the sound engine. Static steps reach the virtual Do... operations through the single
 * instance that CheckInstance puts in the facade's slot. The global object doubles as default
 * listener and as the emitter for events posted without an object. Bank bookkeeping is shared with
 * the heart-beat thread, so bankLock must be held to touch it.
 */
#include "audio/SDKWwiseMgr.h"

#include <algorithm>
#include <cmath>

#include "audio/WwiseTestComponents.h"
#include "boot/resources/ResourceMgr.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/io/Preferences.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Player.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/scene/Scene.h"
#include "engine/text/Format.h"

namespace KXW::Wwise {

namespace {

std::string Bool(bool b) { return b ? "True" : "False"; }

// Log text for an object handle; a handle without a target gives an empty string, so callers need
// no null test.
std::string ObjText(const GameObj& go) {
  auto o = go.Target();
  return o ? o->Name() + " (SceneObject)" : std::string();
}

const engine::StartupHook gRegister(engine::StartupPhase::AfterFirstScene, "KXW.Wwise.SDKWwiseMgr.CheckInstance",
                                    &SDKWwiseMgr::CheckInstance);
// Runs before the first scene, so both sets of types are registered by the time that scene loads.
const engine::StartupHook gTypes(engine::StartupPhase::BeforeFirstScene, "Sound engine types", [] {
  RegisterSoundEngineTypes();
  RegisterWwiseTestComponents();
});

}  // namespace

const std::string SDKWwiseMgr::WwiseGlobalAssetName = std::string("WwiseGlobal") + std::string(engine::kTemplateFileExtension);

// Built on first use and never replaced; ResetForTests empties the static state around it but
// keeps this object.
SDKWwiseMgr& SDKWwiseMgr::Self() {
  static SDKWwiseMgr manager;
  return manager;
}

void SDKWwiseMgr::CheckInstance() {
  // A manager already in the slot wins, whoever put it there, and nothing below runs a second
  // time.
  if (IWwiseMgr::Mgr()) return;
  IWwiseMgr::SetMgr(&Self());
  RegisterSoundEngineTypes();
  // The sound engine delivers event callbacks once per frame, on this thread.
  static int render = 0;
  // The hook id outlives the call, so registering again after ResetForTests has emptied the slot
  // swaps the old hook for a new one. Without the removal, RenderAudio would run twice per frame.
  engine::Player::RemoveHook(render);
  render = engine::Player::AddHook(engine::Player::Hook::Input, [] { ISoundEngine::Current().RenderAudio(); });
}

void SDKWwiseMgr::WwiseLog(const std::string& message, bool error) {
  // WWISE_LOG tests the flag as well; this test covers callers that come here directly.
  if (!EnableLog) return;
  if (error)
    engine::Log::Error(message);
  else
    engine::Log::Info(message);
}

// ---- Start-up

void SDKWwiseMgr::DoInit(const std::string& path, bool debugMode) {
  // Set before anything else so that the log lines of every later step follow the new mode.
  EnableLog = debugMode;
  WWISE_LOG("{PREWARNING}SDKWwise Init:" + path + ",debugMode:" + Bool(debugMode));
  InitPath(path);
  InitXmlData();
  // Needs WwiseABPath from InitPath. The next two steps need its results in turn: the listener is
  // a copy of WwiseGlobal, and the volumes are sent once the Init bank has been handed to the
  // engine.
  InitWwiseGlobal();
  SetNormalListener();
  SetMusicAndSoundVolume();
  WwiseHeartBeat();
}

void SDKWwiseMgr::InitPath(const std::string& path) {
  if (path.empty()) {
    WWISE_LOG("SDKWwise-Init Error:初始化路径不合法-IsNullOrEmpty,请输入正确的路径:" + path, true);
    return;
  }
  // The parts are joined without adding a separator after path, so path must end in one. With
  // "audio/" the platform folder becomes "audio/Android/" and the Init bank
  // "audio/Android/Init.bytes".
  WwiseABPath = path;
  WwiseABPlatform = GetPlatform() + "/";
  WwiseABPathWithPlatform = WwiseABPath + WwiseABPlatform;
  InitBankFileFullPathFromAB = WwiseABPathWithPlatform + InitBankNameWithoutExtension + ExtensionNameAddBytes;
}

void SDKWwiseMgr::InitWwiseGlobal() {
  // With a global object in place, a repeated Init skips the Init bank too. If the asset was not
  // found the handle stays empty, and the next Init tries both again.
  if (WwiseGlobal) return;
  const std::string asset = WwiseABPath + WwiseGlobalAssetName;
  if (ResourceMgr::Exists(asset)) {
    if (auto o = ResourceMgr::LoadResource<engine::SceneObject>(asset)) WwiseGlobal = GameObj(o);
  }
  WWISE_LOG("WwiseABPath:" + asset);
  if (engine::SceneObject* g = WwiseGlobal.Get()) {
    std::string name = g->Name();
    // Seven is the length of "(Clone)": "WwiseGlobal(Clone)" becomes "WwiseGlobalSet". A name
    // without that suffix is kept.
    if (auto at = name.find("(Clone)"); at != std::string::npos) name.replace(at, 7, "Set");
    g->SetName(name);
    g->GetTransform()->SetLocalPosition({0, 0, 0});
    Self().DoAddWwiseGlobalListener();
    // Keeps the object across scene changes; it carries the default listener and the sounds that
    // have no object of their own.
    engine::SceneManager::DontDestroyOnLoad(g);
    WWISE_LOG("WwiseGlobal != null-----000");
  }
  // Loaded with cache off, so the bank enters neither _bankCache nor _loadBankList, and neither
  // the heart-beat nor DoClearBanks can release it.
  if (normalABLoad) DoLoadBankFromBundle(InitBankNameWithoutExtension, false);
  WWISE_LOG("Get-InitWwiseGlobal-----" + ObjText(WwiseGlobal));
}

// Copies the handle as it is now. Changing WwiseGlobal later does not move the listener that
// WithinTheScope measures from.
void SDKWwiseMgr::SetNormalListener() { sMainListener = WwiseGlobal; }

void SDKWwiseMgr::SetMusicAndSoundVolume() {
  Self().DoSetRTPCValue(MUSIC_VOLUME, static_cast<float>(MusicVolume()));
  Self().DoSetRTPCValue(SOUND_VOLUME, static_cast<float>(SoundVolume()));
}

// ---- Volumes

namespace {
// The cache starts at invalidVolume (-1), which stands for "not read yet", so preferences are
// normally read once per key. A key that was never saved yields 100.
int32_t ReadVolume(int32_t& cache, const char* key) {
  if (cache == SDKWwiseMgr::invalidVolume) cache = engine::Preferences::GetInt(key, SDKWwiseMgr::DEFAULT_VOLUME_VALUE);
  return cache;
}
void WriteVolume(int32_t& cache, const char* key, int32_t v) {
  // Compares with the cached value, so setting the same volume again costs no save to storage.
  if (v == cache) return;
  cache = v;
  engine::Preferences::SetInt(key, v);
  engine::Preferences::Save();
}
}  // namespace

// The same string is the preference key and the name of the engine parameter, so renaming the
// constant would change both and lose the saved volume.
int32_t SDKWwiseMgr::MusicVolume() { return ReadVolume(musicVolume, MUSIC_VOLUME); }
void SDKWwiseMgr::SetMusicVolumeValue(int32_t v) { WriteVolume(musicVolume, MUSIC_VOLUME, v); }
int32_t SDKWwiseMgr::SoundVolume() { return ReadVolume(soundVolume, SOUND_VOLUME); }
void SDKWwiseMgr::SetSoundVolumeValue(int32_t v) { WriteVolume(soundVolume, SOUND_VOLUME, v); }

// Saves first, then sends the value read back through the cache. The parameter goes to the engine
// even when the volume did not change.
void SDKWwiseMgr::DoSetMusicVolume(int32_t volume) {
  SetMusicVolumeValue(volume);
  DoSetRTPCValue(MUSIC_VOLUME, static_cast<float>(MusicVolume()));
}
int32_t SDKWwiseMgr::DoGetMusicVolume() { return MusicVolume(); }
void SDKWwiseMgr::DoSetSoundVolume(int32_t volume) {
  SetSoundVolumeValue(volume);
  DoSetRTPCValue(SOUND_VOLUME, static_cast<float>(SoundVolume()));
}
int32_t SDKWwiseMgr::DoGetSoundVolume() { return SoundVolume(); }

// ---- Listeners and the global object

void SDKWwiseMgr::DoAddAkAudioListener(const GameObj& go) { DoAddComponent(go, AKWwiseComponent::AkAudioListener); }
void SDKWwiseMgr::DoRemoveAkAudioListener(const GameObj& go) { DoRemoveAkAudioListener(go, true); }
// Removes the listener and, on request, the AkGameObj beside it. The one-argument overload asks
// for both, while DoRemoveWwiseGlobalListener leaves the AkGameObj in place.
void SDKWwiseMgr::DoRemoveAkAudioListener(const GameObj& go, bool deleteAkGameObj) {
  Self().DoRemoveComponent(go, AKWwiseComponent::AkAudioListener);
  if (deleteAkGameObj) Self().DoRemoveComponent(go, AKWwiseComponent::AkGameObj);
}
void SDKWwiseMgr::DoAddWwiseGlobalListener() { DoAddAkAudioListener(WwiseGlobal); }
void SDKWwiseMgr::DoRemoveWwiseGlobalListener() { DoRemoveComponent(WwiseGlobal, AKWwiseComponent::AkAudioListener); }
void SDKWwiseMgr::DoStopWwiseGlobalAudio() { DoStopAll(WwiseGlobal); }
GameObj SDKWwiseMgr::DoGetWwiseGlobal() { return WwiseGlobal; }
GameObj SDKWwiseMgr::DoGetMainAudioListenerObject() { return sMainListener; }
// Leaves sMainListener alone, and a valid object set here before Init makes InitWwiseGlobal return
// early.
void SDKWwiseMgr::DoSetWwiseGlobal(const GameObj& go) { WwiseGlobal = go; }
void SDKWwiseMgr::DoSetMainAudioListenerObject(const GameObj& go) { sMainListener = go; }

// ---- Pass-throughs

void SDKWwiseMgr::DoSuspend() { ISoundEngine::Current().Suspend(false); }
void SDKWwiseMgr::DoSuspend(bool renderAnyway) { ISoundEngine::Current().Suspend(renderAnyway); }
void SDKWwiseMgr::DoWakeupFromSuspend() { ISoundEngine::Current().WakeupFromSuspend(); }
void SDKWwiseMgr::DoSetCurrentLanguage(const std::string& language) {
  ISoundEngine::Current().SetCurrentLanguage(language);
}
void SDKWwiseMgr::DoSetBasePath(const std::string& path) { ISoundEngine::Current().SetBasePath(path); }
void SDKWwiseMgr::DoAddBasePath(const std::string& path) { ISoundEngine::Current().AddBasePath(path); }
void SDKWwiseMgr::DoRegisterGameObj(const GameObj& go, const std::string& name) {
  ISoundEngine::Current().RegisterGameObj(go, name);
}
void SDKWwiseMgr::DoUnregisterGameObj(const GameObj& go) { ISoundEngine::Current().UnregisterGameObj(go); }
void SDKWwiseMgr::DoSetObjectPosition(const GameObj& go, const engine::Ref<engine::Transform>& t) {
  ISoundEngine::Current().SetObjectPosition(go, t);
}
void SDKWwiseMgr::DoStopAll() { ISoundEngine::Current().StopAll(); }
void SDKWwiseMgr::DoStopAll(const GameObj& go) { ISoundEngine::Current().StopAll(go); }
void SDKWwiseMgr::DoSetState(const std::string& group, const std::string& state) {
  ISoundEngine::Current().SetState(group, state);
}
void SDKWwiseMgr::DoSetRTPCValue(const std::string& name, float value) {
  ISoundEngine::Current().SetRTPCValue(name, value);
}
void SDKWwiseMgr::DoSetRTPCValue(const std::string& name, float value, const GameObj& go) {
  ISoundEngine::Current().SetRTPCValue(name, value, go);
}
void SDKWwiseMgr::DoSetSwitch(const std::string& group, const std::string& state, const GameObj& go) {
  ISoundEngine::Current().SetSwitch(group, state, go);
}

// ---- Playback

bool SDKWwiseMgr::WithinTheScope(float maxAttenuation, const GameObj& go) {
  // Negative means no limit, the value EventInfo starts with and the one used for events missing
  // from the catalogue.
  if (maxAttenuation < 0) return true;
  WWISE_LOG(engine::text::Format("maxAttenuation:{0}", maxAttenuation));
  engine::SceneObject* o = go.Get();
  engine::SceneObject* listener = sMainListener.Get();
  if (o && listener) {
    const double d = engine::Vector3::Distance(o->GetTransform()->Position(), listener->GetTransform()->Position());
    const bool within = d < maxAttenuation;
    WWISE_LOG(engine::text::Format("distance:{0},within:{1}", static_cast<float>(d), within));
    return within;
  }
  WWISE_LOG("gameObject:" + ObjText(go) + ",MainAudioListenerObject:" + ObjText(sMainListener));
  // Without both objects no distance can be measured, so the event is let through and the later
  // checks decide.
  return true;
}

// A reference test: an object destroyed since it was handed in is passed on.
GameObj SDKWwiseMgr::GetNormalObject(const GameObj& go) { return go.WasSet() ? go : WwiseGlobal; }

// The cheap refusals (name, distance, missing object, volume) come before any bank work, so a
// dropped event loads nothing and renews no countdown. The two unnamed strings are ignored, and
// flags matter only together with a callback.
void SDKWwiseMgr::DoPlayEvent(const std::string& eventName, const GameObj& go, const CustomizeEventCallback& cb,
                              uint32_t flags, bool mustPlay, const std::string&, const std::string&) {
  if (eventName.empty()) {
    WWISE_LOG("{PREWARNING}PlayEvent-ERROR-1-传入的音效事件不合法直接返回，不走下一步[IsNullOrEmpty]", true);
    return;
  }
  // Case-sensitive prefix test: "Stop_Rain" is posted at once, with no bank, distance or volume
  // check, so a stop still works while the sound is turned down.
  if (eventName.starts_with("Stop")) {
    WWISE_LOG("is_stop_event:" + eventName);
    DoStopEvent(eventName, go);
    return;
  }
  std::string bank;
  float attenuation = NormalDurationValue;
  if (auto it = _soundBankEvents.find(eventName); it == _soundBankEvents.end()) {
    // Not fatal: the event goes on with an empty bank name and no distance limit, and is still
    // posted in case its bank is already loaded.
    WWISE_LOG("Wwise-loading-bank_is_null-------------------------:" + eventName, true);
  } else {
    bank = it->second.bankName;
    attenuation = it->second.maxAttenuation;
  }
  WWISE_LOG(engine::text::Format("maxAttenuation->:{0},maxAttenuation:{1}", eventName, attenuation));
  if (!WithinTheScope(attenuation, go)) return;
  // Only an attenuation of -1, within 0.001, counts as 2D. A limit of 30 differs by 31 and is 3D.
  const bool is3D = std::fabs(attenuation - NormalDurationValue) > 0.001f;
  // A 3D sound needs a place; going on would let an unset handle fall back to the global object
  // and play there.
  if (is3D && !go) return;
  if (mustPlay)
    WWISE_LOG("MustPlay--------------------");
  else if (SoundVolume() <= MinVolumeNotPlay)
    return;
  // The one string is input and output, so CheckMultilingual must cope with its input changing as
  // it writes. From here on, bank is the name it leaves, for loading and for the callback alike.
  CheckMultilingual(bank, bank);
  WWISE_LOG("CheckMultilingual_bank_is_null_or_no-------------------------:" + bank + ",eventName:" + eventName);
  {
    // Held across both loads so that a heart-beat tick cannot release a dependence before the bank
    // that needs it is in. The calls inside lock again, which the recursive mutex allows.
    std::lock_guard lock(bankLock);
    LoadDependenceBank(bank);
    CommonLoadBank(bank);
  }
  const GameObj target = GetNormalObject(go);
  WWISE_LOG("Play_eventName:" + eventName + ",gameObject:" + ObjText(target) + ",------------is3DSound:" + Bool(is3D));
  if (cb) {
    // The callback arrives in a later frame, through RenderAudio, so the lambda owns copies of cb
    // and both names instead of references to this call's locals.
    ISoundEngine::Current().PostEvent(
        eventName, target, flags,
        [cb, eventName, bank](void*, uint32_t type, const AkCallbackInfo& info) {
          cb(static_cast<CustomizeAkCallbackType>(type), eventName, bank, engine::Ref<engine::Object>(info.gameObj));
        },
        nullptr);
  } else {
    ISoundEngine::Current().PostEvent(eventName, target);
  }
}

// Stopping is an ordinary event post. Its target falls back to the global object just as in
// DoPlayEvent, so a sound started without an object is stopped on the same one.
void SDKWwiseMgr::DoStopEvent(const std::string& eventName, const GameObj& go) {
  ISoundEngine::Current().PostEvent(eventName, GetNormalObject(go));
}

// ---- Components

namespace {
// Every kind other than AkGameObj maps to the listener type, so a new enumerator needs its own
// case here.
const char* KindName(AKWwiseComponent kind) {
  return kind == AKWwiseComponent::AkGameObj ? AkGameObj::kTypeName : AkAudioListener::kTypeName;
}
}  // namespace

engine::Ref<engine::Component> SDKWwiseMgr::DoAddComponent(const GameObj& go, AKWwiseComponent kind) {
  return WwiseDeployment::AddComponent(go, KindName(kind), EnableLog);
}
bool SDKWwiseMgr::DoRemoveComponent(const GameObj& go, AKWwiseComponent kind) {
  return WwiseDeployment::RemoveComponent(go, KindName(kind), EnableLog);
}

// ---- Tests

void SDKWwiseMgr::ResetForTests() {
  // Must come before the lock: stopping joins the timer thread, and a tick waiting for bankLock
  // would never finish.
  StopHeartBeat();
  std::lock_guard lock(bankLock);
  // Empties the slot, so the next CheckInstance registers again.
  IWwiseMgr::SetMgr(nullptr);
  normalABLoad = true;
  EnableLog = decodeBank = saveDecodedBank = false;
  WwiseGlobal.Reset();
  sMainListener.Reset();
  WwiseABPath.clear();
  WwiseABPlatform.clear();
  WwiseABPathWithPlatform.clear();
  InitBankFileFullPathFromAB.clear();
  musicVolume = soundVolume = invalidVolume;
  openHeartBeat = true;
  heartBeatInterval = 20000;
  maxLongHeartBeatInterval = 40000;
  _soundBankEvents.clear();
  _multilingualSoundBankDics.clear();
  _multilingualShortNames.clear();
  _dependenceBank.clear();
  _bankCache.clear();
  _uncachedBanks.clear();
  _loadBankList.clear();
  _bankTimer.clear();
  _dontFreeMemoryBank.clear();
}

// Copies everything under one lock, so the parts of the view belong to the same moment and stay
// valid after a later tick.
SDKWwiseMgr::TablesView SDKWwiseMgr::ViewForTests() {
  std::lock_guard lock(bankLock);
  TablesView v;
  v.bankCache = _bankCache.size();
  v.uncachedBanks = _uncachedBanks.size();
  v.loaded.assign(_loadBankList.begin(), _loadBankList.end());
  // The set has no defined order; sorting lets tests compare the list directly.
  std::sort(v.loaded.begin(), v.loaded.end());
  v.timers = _bankTimer;
  v.dontFree = _dontFreeMemoryBank;
  v.events = _soundBankEvents;
  v.multilingual = _multilingualSoundBankDics;
  v.dependences = _dependenceBank;
  v.timerRunning = heartBeatTimer && heartBeatTimer->IsRunning();
  v.interval = heartBeatInterval;
  v.longInterval = maxLongHeartBeatInterval;
  v.openHeartBeat = openHeartBeat;
  return v;
}

}  // namespace KXW::Wwise
