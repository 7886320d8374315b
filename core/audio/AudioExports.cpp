

/*
 * Publishes the audio facade to Lua scripts under the name KXW.SDKWwiseMgr. The object at the end
 * of the file hands ExportAudio to the Lua layer during static initialization, and that function
 * registers two enums and then the class whose static functions wrap the facade. A script call
 * runs through a binding here into SDKWwiseMgr, which passes it to the registered manager; event
 * callbacks travel the other way, with the callback type turned into a plain number. The exported
 * fields are bound by the address of the facade's own static variables, so no second copy of them
 * is kept here.
 */
#include "core/audio/SDKWwiseMgr.h"
#include "engine/lua/Class.h"

namespace KXW {

namespace {
// A function with one form and no default arguments is bound by its address. One that is
// overloaded or has defaults gets a lambda for each form, because the address of an overload set
// is ambiguous and a function pointer carries no default arguments.
void ExportAudio() {
  using engine::lua::Class;
  using engine::lua::Enum;
  using M = SDKWwiseMgr;
  using Go = const GameObj&;
  using Str = const std::string&;
  // The values are 1 and 2, the ones AddComponent and RemoveComponent take as their kind.
  Enum<AKWwiseComponent>("KXW.SDKWwiseMgr.AKWwiseComponent")
      .Value("AkGameObj", AKWwiseComponent::AkGameObj)
      .Value("AkAudioListener", AKWwiseComponent::AkAudioListener);
  // Scripts combine these into PlayEvent's flags.
  using CB = CustomizeAkCallbackType;
  // This list is separate from the C++ enum: a flag added in IWwise.h stays unknown to scripts
  // until it gets a pair here.
  Enum<CB> callbackTypes("KXW.SDKWwiseMgr.CustomizeAkCallbackType");
  // A misspelled enumerator fails to compile, but a misspelled text would show up only when a
  // script looks the name up.
  for (auto [name, value] : {std::pair{"AK_EndOfEvent", CB::AK_EndOfEvent},
                             std::pair{"AK_EndOfDynamicSequenceItem", CB::AK_EndOfDynamicSequenceItem},
                             std::pair{"AK_Marker", CB::AK_Marker},
                             std::pair{"AK_Duration", CB::AK_Duration},
                             std::pair{"AK_SpeakerVolumeMatrix", CB::AK_SpeakerVolumeMatrix},
                             std::pair{"AK_Starvation", CB::AK_Starvation},
                             std::pair{"AK_MusicPlaylistSelect", CB::AK_MusicPlaylistSelect},
                             std::pair{"AK_MusicPlayStarted", CB::AK_MusicPlayStarted},
                             std::pair{"AK_MusicSyncBeat", CB::AK_MusicSyncBeat},
                             std::pair{"AK_MusicSyncBar", CB::AK_MusicSyncBar},
                             std::pair{"AK_MusicSyncEntry", CB::AK_MusicSyncEntry},
                             std::pair{"AK_MusicSyncExit", CB::AK_MusicSyncExit},
                             std::pair{"AK_MusicSyncGrid", CB::AK_MusicSyncGrid},
                             std::pair{"AK_MusicSyncUserCue", CB::AK_MusicSyncUserCue},
                             std::pair{"AK_MusicSyncPoint", CB::AK_MusicSyncPoint},
                             std::pair{"AK_MusicSyncAll", CB::AK_MusicSyncAll},
                             std::pair{"AK_MIDIEvent", CB::AK_MIDIEvent},
                             std::pair{"AK_CallbackBits", CB::AK_CallbackBits},
                             std::pair{"AK_EnableGetSourcePlayPosition", CB::AK_EnableGetSourcePlayPosition},
                             std::pair{"AK_EnableGetMusicPlayPosition", CB::AK_EnableGetMusicPlayPosition},
                             std::pair{"AK_EnableGetSourceStreamBuffering", CB::AK_EnableGetSourceStreamBuffering},
                             std::pair{"AK_Monitoring", CB::AK_Monitoring},
                             std::pair{"AK_AudioSourceChange", CB::AK_AudioSourceChange},
                             std::pair{"AK_Bank", CB::AK_Bank},
                             std::pair{"AK_AudioInterruption", CB::AK_AudioInterruption}}) {
    callbackTypes.Value(name, value);
  }
  // Names that appear twice are overloads: Init takes the flag alone or with three texts,
  // PlayEvent takes two arguments or seven, and StopAll, SetRTPCValue and Suspend each have a
  // shorter and a longer form. No form in between is registered, so a script that wants a callback
  // passes the flags, mustPlay and both spare texts too. AkSoundEngineUnloadBank takes its address
  // as a signed 64-bit integer, the usual integer type of Lua, and casts it back to uintptr_t.
  Class<M>("KXW.SDKWwiseMgr")
      .StaticField("WwiseABPath", &M::WwiseABPath)
      .StaticField("PlayAudio", &M::PlayAudio)
      .StaticField("PlayFightAudio", &M::PlayFightAudio)
      .Constant("DEFAULT_VOLUME_VALUE", M::DEFAULT_VOLUME_VALUE)
      .Static("Init", [](bool debug, Str a, Str b, Str c) { M::Init(debug, a, b, c); })
      .Static("Init", [](bool debug) { M::Init(debug); })
      .Static("RegisterGameObj", &M::RegisterGameObj)
      .Static("UnregisterGameObj", &M::UnregisterGameObj)
      .Static("PlayEvent",
              [](Str ev, Go go,
                 std::function<void(uint32_t, std::string, std::string, engine::Ref<engine::Object>)> cb,
                 uint32_t flags, bool mustPlay, Str s1, Str s2) {
                // Stays empty when cb is empty, so the manager can still tell that no callback was
                // given.
                CustomizeEventCallback call;
                // Wrapping an empty cb would produce a callback that tests as set and throws
                // std::bad_function_call when run. The wrapper captures cb by value, so it stays
                // usable after this binding has returned.
                if (cb)
                  call = [cb](CustomizeAkCallbackType t, const std::string& e, const std::string& b,
                              const engine::Ref<engine::Object>& data) { cb(static_cast<uint32_t>(t), e, b, data); };
                // The flags pass through unchanged: 5, which is 0x1 | 0x4, stands for
                // AK_EndOfEvent and AK_Marker.
                M::PlayEvent(ev, go, call, flags, mustPlay, s1, s2);
              })
      .Static("PlayEvent", [](Str ev, Go go) { M::PlayEvent(ev, go); })
      .Static("StopEvent", &M::StopEvent)
      .Static("SetObjectPosition", &M::SetObjectPosition)
      .Static("AddComponent", &M::AddComponent)
      .Static("RemoveComponent", &M::RemoveComponent)
      .Static("StopAll", [](Go go) { M::StopAll(go); })
      .Static("StopAll", [] { M::StopAll(); })
      .Static("SetState", &M::SetState)
      .Static("SetRTPCValue", [](Str n, float v, Go go) { M::SetRTPCValue(n, v, go); })
      .Static("SetRTPCValue", [](Str n, float v) { M::SetRTPCValue(n, v); })
      .Static("SetSwitch", &M::SetSwitch)
      .Static("AkBankManagerLoadBank", &M::AkBankManagerLoadBank)
      .Static("AkBankManagerUnLoadBank", &M::AkBankManagerUnLoadBank)
      .Static("AkSoundEngineLoadBank", &M::AkSoundEngineLoadBank)
      .Static("AkSoundEngineUnloadBank",
              [](Str bank, int64_t address) { M::AkSoundEngineUnloadBank(bank, static_cast<std::uintptr_t>(address)); })
      .Static("AKLoadBankFromBundle", &M::AKLoadBankFromBundle)
      .Static("AKUnloadBankFromBundle", &M::AKUnloadBankFromBundle)
      .Static("ClearBanks", &M::ClearBanks)
      .Static("Suspend", [](bool renderAnyway) { M::Suspend(renderAnyway); })
      .Static("Suspend", [] { M::Suspend(); })
      .Static("WakeupFromSuspend", &M::WakeupFromSuspend)
      .Static("AddAkAudioListener", &M::AddAkAudioListener)
      .Static("RemoveAkAudioListener", &M::RemoveAkAudioListener)
      .Static("SetCurrentLanguage", &M::SetCurrentLanguage)
      .Static("SetBasePath", &M::SetBasePath)
      .Static("AddBasePath", &M::AddBasePath)
      .Static("GetWwiseGlobal", &M::GetWwiseGlobal)
      .Static("GetMainAudioListenerObject", &M::GetMainAudioListenerObject)
      .Static("SetWwiseGlobal", &M::SetWwiseGlobal)
      .Static("SetMainAudioListenerObject", &M::SetMainAudioListenerObject)
      .Static("AddWwiseGlobalListener", &M::AddWwiseGlobalListener)
      .Static("RemoveWwiseGlobalListener", &M::RemoveWwiseGlobalListener)
      .Static("StopWwiseGlobalAudio", &M::StopWwiseGlobalAudio)
      .Static("SetMusicVolume", &M::SetMusicVolume)
      .Static("GetMusicVolume", &M::GetMusicVolume)
      .Static("SetSoundVolume", &M::SetSoundVolume)
      .Static("GetSoundVolume", &M::GetSoundVolume)
      .Static("SetFreeMemoryHeartBeatIsOpenOrNot", &M::SetFreeMemoryHeartBeatIsOpenOrNot)
      .Static("SetFreeMemoryHeartBeatInterval", &M::SetFreeMemoryHeartBeatInterval)
      .Static("SetDontFreeMemoryBank", &M::SetDontFreeMemoryBank)
      .Static("GetBankByEventName", &M::GetBankByEventName);
}
// Nothing else in this file refers to ExportAudio, so the registration depends on this object
// being linked in; a linker may drop an unreferenced object file from a static library.
const engine::lua::Exports kAudioExports(&ExportAudio);
}  // namespace

}  // namespace KXW
