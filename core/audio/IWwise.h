/*
 * Builds the sound interface and its implementation base from one list, KXW_WWISE_OPERATIONS,
 * which holds a row for each operation. The macros passed to the list turn the rows into the pure
 * virtuals of IWwise, the forwarding overrides of IWwiseMgr and its protected Do methods. A call
 * enters through the public method, is forwarded by IWwiseMgr and ends in the implementation's Do
 * method. The registered manager is a shared static pointer that SDKWwiseMgr reads at each call,
 * so SetMgr has to run before the first call that should be heard.
 */
#pragma once
// The contract between the audio facade and the sound implementation.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace KXW {

// The values start at 1, so a kind left at zero matches neither component.
enum class AKWwiseComponent : int32_t { AkGameObj = 1, AkAudioListener = 2 };

// Flags with the sound engine's callback-type values.
enum class CustomizeAkCallbackType : uint32_t {
  // From here to AK_MusicSyncPoint each value is a single bit, so they combine with bitwise OR. A
  // scoped enum has no such operator of its own, which is why PlayEvent takes the combination as
  // uint32_t: AK_EndOfEvent and AK_Marker give 0x1 | 0x4 = 0x5.
  AK_EndOfEvent = 0x1,
  AK_EndOfDynamicSequenceItem = 0x2,
  AK_Marker = 0x4,
  AK_Duration = 0x8,
  AK_SpeakerVolumeMatrix = 0x10,
  AK_Starvation = 0x20,
  AK_MusicPlaylistSelect = 0x40,
  AK_MusicPlayStarted = 0x80,
  AK_MusicSyncBeat = 0x100,
  AK_MusicSyncBar = 0x200,
  AK_MusicSyncEntry = 0x400,
  AK_MusicSyncExit = 0x800,
  AK_MusicSyncGrid = 0x1000,
  AK_MusicSyncUserCue = 0x2000,
  AK_MusicSyncPoint = 0x4000,
  // The seven AK_MusicSync bits above taken together: 0x100 + 0x200 + 0x400 + 0x800 + 0x1000 +
  // 0x2000 + 0x4000 = 0x7F00. AK_MusicPlayStarted, 0x80, is not among them.
  AK_MusicSyncAll = 0x7F00,
  AK_MIDIEvent = 0x10000,
  // A mask of the low 20 bits, which covers every value listed above it.
  AK_CallbackBits = 0xFFFFF,
  // The three AK_Enable bits start just above the mask, so masking removes them: 0x100001 &
  // 0xFFFFF = 0x1.
  AK_EnableGetSourcePlayPosition = 0x100000,
  AK_EnableGetMusicPlayPosition = 0x200000,
  AK_EnableGetSourceStreamBuffering = 0x400000,
  AK_Monitoring = 0x20000000,
  // Contains the AK_Monitoring bit, as 0x23000000 = 0x20000000 | 0x03000000. Compare the whole
  // value, because a bit test for AK_Monitoring matches this one as well.
  AK_AudioSourceChange = 0x23000000,
  AK_Bank = 0x40000000,
  // Its bits all lie within AK_AudioSourceChange (0x23000000 & 0x22000000 = 0x22000000), so
  // telling the two apart needs equality, not a bit test.
  AK_AudioInterruption = 0x22000000,
};

// (callback type, event name, bank name, data object)
using CustomizeEventCallback =
    std::function<void(CustomizeAkCallbackType type, const std::string& eventName, const std::string& bankName,
                       const engine::Ref<engine::Object>& data)>;

using GameObj = engine::Ref<engine::SceneObject>;

// X(result, name, parameters, arguments): the 44 operations in their contract order.
#define KXW_WWISE_OPERATIONS(X)                                                                               \
  X(void, Init, (const std::string& path, bool debugMode), (path, debugMode))                                 \
  X(void, RegisterGameObj, (const GameObj& go, const std::string& name), (go, name))                          \
  X(void, UnregisterGameObj, (const GameObj& go), (go))                                                        \
  X(void, PlayEvent,                                                                                          \
    (const std::string& eventName, const GameObj& go, const CustomizeEventCallback& cb, uint32_t flags,       \
     bool mustPlay, const std::string& spare1, const std::string& spare2),                                    \
    (eventName, go, cb, flags, mustPlay, spare1, spare2))                                                     \
  X(void, StopEvent, (const std::string& eventName, const GameObj& go), (eventName, go))                      \
  X(void, SetObjectPosition, (const GameObj& go, const engine::Ref<engine::Transform>& t), (go, t))           \
  X(engine::Ref<engine::Component>, AddComponent, (const GameObj& go, AKWwiseComponent kind), (go, kind))     \
  X(bool, RemoveComponent, (const GameObj& go, AKWwiseComponent kind), (go, kind))                            \
  X(void, StopAll, (), ())                                                                                    \
  X(void, StopAll, (const GameObj& go), (go))                                                                 \
  X(void, SetState, (const std::string& group, const std::string& state), (group, state))                     \
  X(void, SetRTPCValue, (const std::string& name, float value), (name, value))                                \
  X(void, SetRTPCValue, (const std::string& name, float value, const GameObj& go), (name, value, go))         \
  X(void, SetSwitch, (const std::string& group, const std::string& state, const GameObj& go), (group, state, go)) \
  X(void, AkBankManagerLoadBank, (const std::string& bank, bool decodeBank, bool saveDecodedBank),            \
    (bank, decodeBank, saveDecodedBank))                                                                      \
  X(void, AkBankManagerUnLoadBank, (const std::string& bank), (bank))                                         \
  X(void, AkSoundEngineLoadBank, (const std::string& bank), (bank))                                           \
  X(void, AkSoundEngineUnloadBank, (const std::string& bank, std::uintptr_t inMemoryBank), (bank, inMemoryBank)) \
  X(void, AKLoadBankFromBundle, (const std::string& bank), (bank))                                            \
  X(void, AKUnloadBankFromBundle, (const std::string& bank), (bank))                                          \
  X(void, ClearBanks, (), ())                                                                                 \
  X(void, Suspend, (), ())                                                                                    \
  X(void, Suspend, (bool renderAnyway), (renderAnyway))                                                       \
  X(void, WakeupFromSuspend, (), ())                                                                          \
  X(void, AddAkAudioListener, (const GameObj& go), (go))                                                      \
  X(void, RemoveAkAudioListener, (const GameObj& go), (go))                                                   \
  X(void, SetCurrentLanguage, (const std::string& language), (language))                                      \
  X(void, SetBasePath, (const std::string& path), (path))                                                     \
  X(void, AddBasePath, (const std::string& path), (path))                                                     \
  X(GameObj, GetWwiseGlobal, (), ())                                                                          \
  X(GameObj, GetMainAudioListenerObject, (), ())                                                              \
  X(void, SetWwiseGlobal, (const GameObj& go), (go))                                                          \
  X(void, SetMainAudioListenerObject, (const GameObj& go), (go))                                              \
  X(void, AddWwiseGlobalListener, (), ())                                                                     \
  X(void, RemoveWwiseGlobalListener, (), ())                                                                  \
  X(void, StopWwiseGlobalAudio, (), ())                                                                       \
  X(void, SetMusicVolume, (int32_t volume), (volume))                                                         \
  X(int32_t, GetMusicVolume, (), ())                                                                          \
  X(void, SetSoundVolume, (int32_t volume), (volume))                                                         \
  X(int32_t, GetSoundVolume, (), ())                                                                          \
  X(void, SetFreeMemoryHeartBeatIsOpenOrNot, (bool open), (open))                                             \
  X(void, SetFreeMemoryHeartBeatInterval, (double interval, double longestInterval), (interval, longestInterval)) \
  X(void, SetDontFreeMemoryBank, (const std::string& banks, bool add, const std::string& pattern),            \
    (banks, add, pattern))                                                                                    \
  X(std::string, GetBankByEventName, (const std::string& eventName, const std::string& separator),            \
    (eventName, separator))

// The callers' side of the contract. A new operation needs a row in the list, a Do override in
// each implementation, a static method in SDKWwiseMgr and, for scripts, a binding in
// AudioExports.cpp. The compiler reports a missing override once the implementation is
// instantiated, but it does not report a missing facade method or binding.
class IWwise {
 public:
  // Virtual so that an implementation can be destroyed through a pointer to this interface.
  virtual ~IWwise() = default;
// Each row wraps its parameters and arguments in parentheses, which keeps their commas from
// splitting the macro call and lets PARAMS follow the name directly. The RemoveComponent row
// becomes: virtual bool RemoveComponent (const GameObj& go, AKWwiseComponent kind) = 0. ARGS is
// not needed here.
#define KXW_WWISE_DECLARE(R, NAME, PARAMS, ARGS) virtual R NAME PARAMS = 0;
  KXW_WWISE_OPERATIONS(KXW_WWISE_DECLARE)
#undef KXW_WWISE_DECLARE
};

// The base of a sound implementation: each interface operation reaches the
// derived class's protected operation of the same name with a "Do" prefix
// (C++ cannot give both one name), with the same arguments and result.
class IWwiseMgr : public IWwise {
 public:
  // The one registered manager; empty until an implementation registers itself.
  static IWwiseMgr* Mgr() { return sMgr; }
  // Stores the bare pointer and takes no ownership: the caller keeps the manager alive while it is
  // registered and passes nullptr before destroying it. A second call replaces the earlier manager
  // without notifying it.
  static void SetMgr(IWwiseMgr* mgr) { sMgr = mgr; }

// ARGS brings its own parentheses, so the SetState row becomes a body of return DoSetState (group,
// state). The same return also serves the void rows, since a void function may return a void
// expression. Being final, these methods cannot be overridden; an implementation changes behaviour
// in the Do methods.
#define KXW_WWISE_FORWARD(R, NAME, PARAMS, ARGS) \
  R NAME PARAMS final { return Do##NAME ARGS; }
  // Overloads stay matched by their arguments: Suspend() reaches DoSuspend() and Suspend(bool)
  // reaches DoSuspend(bool).
  KXW_WWISE_OPERATIONS(KXW_WWISE_FORWARD)
#undef KXW_WWISE_FORWARD

  // Its text form, for the facade's start-up log line.
  virtual std::string ToString() const { return "IWwiseMgr"; }

 protected:
// Protected, so code holding an IWwiseMgr pointer goes through the public methods.
#define KXW_WWISE_ABSTRACT(R, NAME, PARAMS, ARGS) virtual R Do##NAME PARAMS = 0;
  // An implementation that leaves out one of these stays abstract and cannot be instantiated.
  KXW_WWISE_OPERATIONS(KXW_WWISE_ABSTRACT)
#undef KXW_WWISE_ABSTRACT

 private:
  // Inline, so every source file that includes this header shares one slot. It is a plain pointer
  // without a lock, so registration must not overlap with audio calls on another thread.
  static inline IWwiseMgr* sMgr = nullptr;
};

}  // namespace KXW
