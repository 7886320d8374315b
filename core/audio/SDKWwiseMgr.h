/*
 * Declares the static facade through which C++ code and the script bindings reach the sound
 * manager. It holds no manager itself: calls go to the one registered in IWwiseMgr, and the
 * facade's own state is three static settings. Set WwiseABPath before Init, which is where it is
 * read.
 */
#pragma once
// The one entry for sound: forwards every call to the registered manager and
// skips it (with the documented default result) while none is registered.
#include <string>

#include "core/audio/IWwise.h"

namespace KXW {

// Used through its static members, so no instance is needed; the settings below are shared by the
// whole process.
class SDKWwiseMgr {
 public:
  using AKWwiseComponent = KXW::AKWwiseComponent;
  using CustomizeAkCallbackType = KXW::CustomizeAkCallbackType;
  using CustomizeEventCallback = KXW::CustomizeEventCallback;

  // The volume reported by both getters while no manager is registered.
  static constexpr int DEFAULT_VOLUME_VALUE = 100;
  // Handed to the manager by Init; a later change takes effect only at the next Init.
  static inline std::string WwiseABPath = "Assets/Res/Audio/";
  // Checked by PlayEvent and StopEvent at each call. Turning it off does not silence what is
  // already playing, and the other operations ignore it.
  static inline bool PlayAudio = true;
  // Stored only; the battle code reads it before it plays.
  static inline bool PlayFightAudio = true;

  // The three texts are accepted and unused.
  static void Init(bool debugMode, const std::string& a = {}, const std::string& b = {}, const std::string& c = {});
  static void RegisterGameObj(const GameObj& go, const std::string& name);
  static void UnregisterGameObj(const GameObj& go);
  // With the defaults, PlayEvent(eventName, go) reaches the manager with an empty callback, flags
  // 0 and mustPlay false.
  static void PlayEvent(const std::string& eventName, const GameObj& go, const CustomizeEventCallback& cb = {},
                        uint32_t flags = 0, bool mustPlay = false, const std::string& spare1 = {},
                        const std::string& spare2 = {});
  // Skipped while PlayAudio is false, unlike both forms of StopAll.
  static void StopEvent(const std::string& eventName, const GameObj& go);
  static void SetObjectPosition(const GameObj& go, const engine::Ref<engine::Transform>& t);
  // Gives an empty Ref without a manager, so check WasSet() before using the result.
  static engine::Ref<engine::Component> AddComponent(const GameObj& go, AKWwiseComponent kind);
  static bool RemoveComponent(const GameObj& go, AKWwiseComponent kind);
  static void StopAll();
  static void StopAll(const GameObj& go);
  static void SetState(const std::string& group, const std::string& state);
  static void SetRTPCValue(const std::string& name, float value);
  static void SetRTPCValue(const std::string& name, float value, const GameObj& go);
  static void SetSwitch(const std::string& group, const std::string& state, const GameObj& go);
  static void AkBankManagerLoadBank(const std::string& bank, bool decodeBank, bool saveDecodedBank);
  static void AkBankManagerUnLoadBank(const std::string& bank);
  static void AkSoundEngineLoadBank(const std::string& bank);
  // The bank's address travels as an integer and is not dereferenced by the facade.
  static void AkSoundEngineUnloadBank(const std::string& bank, std::uintptr_t inMemoryBank);
  static void AKLoadBankFromBundle(const std::string& bank);
  static void AKUnloadBankFromBundle(const std::string& bank);
  static void ClearBanks();
  static void Suspend();
  // A separate overload rather than a default argument, so the manager sees which form was called.
  static void Suspend(bool renderAnyway);
  static void WakeupFromSuspend();
  static void AddAkAudioListener(const GameObj& go);
  static void RemoveAkAudioListener(const GameObj& go);
  static void SetCurrentLanguage(const std::string& language);
  static void SetBasePath(const std::string& path);
  static void AddBasePath(const std::string& path);
  static GameObj GetWwiseGlobal();
  static GameObj GetMainAudioListenerObject();
  static void SetWwiseGlobal(const GameObj& go);
  static void SetMainAudioListenerObject(const GameObj& go);
  static void AddWwiseGlobalListener();
  static void RemoveWwiseGlobalListener();
  static void StopWwiseGlobalAudio();
  static void SetMusicVolume(int32_t volume);
  // Returns the manager's value, not one stored by SetMusicVolume here.
  static int32_t GetMusicVolume();
  static void SetSoundVolume(int32_t volume);
  static int32_t GetSoundVolume();
  static void SetFreeMemoryHeartBeatIsOpenOrNot(bool open);
  static void SetFreeMemoryHeartBeatInterval(double interval, double longestInterval);
  static void SetDontFreeMemoryBank(const std::string& banks, bool add, const std::string& pattern);
  // Gives an empty string without a manager.
  static std::string GetBankByEventName(const std::string& eventName, const std::string& separator);

 private:
  // Empty in this build: it exists so that a patch can replace it.
  static void InitData();
};

}  // namespace KXW
