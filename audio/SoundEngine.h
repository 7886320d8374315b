#pragma once
// The boundary to the closed sound engine and its engine integration: the
// calls the audio manager makes, under the engine's names, and the one
// implementation in use. Every call may come from any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/audio/IWwise.h"
#include "engine/scene/Behaviour.h"

namespace KXW::Wwise {

enum class AKRESULT : int32_t { AK_Success = 1, AK_Fail = 2, AK_PathNotFound = 36 };
// "AK_Success", ...; a code without a name gives its number.
std::string ResultName(AKRESULT r);

// What a callback of a posted event carries.
struct AkCallbackInfo {
  GameObj gameObj;
  uint32_t playingId = 0;
  std::string eventName;
  std::string markerLabel;  // marker callbacks only
};
// (cookie, callback type, data)
using AkCallback = std::function<void(void* cookie, uint32_t type, const AkCallbackInfo& info)>;

class ISoundEngine {
 public:
  virtual ~ISoundEngine() = default;

  virtual uint32_t PostEvent(const std::string& eventName, const GameObj& go) = 0;
  virtual uint32_t PostEvent(const std::string& eventName, const GameObj& go, uint32_t flags, AkCallback callback,
                             void* cookie) = 0;
  // The bytes must stay where they are, unchanged, until a successful unload.
  virtual AKRESULT LoadBank(const void* data, uint32_t size, uint32_t& bankId) = 0;
  virtual AKRESULT LoadBank(const std::string& bankName, int32_t memPoolId, uint32_t& bankId) = 0;
  virtual AKRESULT UnloadBank(uint32_t bankId, const void* data) = 0;
  virtual AKRESULT UnloadBank(const std::string& bankName, const void* data) = 0;
  virtual AKRESULT StopAll() = 0;
  virtual AKRESULT StopAll(const GameObj& go) = 0;
  virtual AKRESULT SetState(const std::string& group, const std::string& state) = 0;
  virtual AKRESULT SetSwitch(const std::string& group, const std::string& state, const GameObj& go) = 0;
  virtual AKRESULT SetRTPCValue(const std::string& name, float value) = 0;
  virtual AKRESULT SetRTPCValue(const std::string& name, float value, const GameObj& go) = 0;
  virtual AKRESULT RegisterGameObj(const GameObj& go, const std::string& name) = 0;
  virtual AKRESULT UnregisterGameObj(const GameObj& go) = 0;
  virtual AKRESULT SetObjectPosition(const GameObj& go, const engine::Ref<engine::Transform>& t) = 0;
  virtual AKRESULT Suspend(bool renderAnyway) = 0;
  virtual AKRESULT WakeupFromSuspend() = 0;
  virtual AKRESULT SetCurrentLanguage(const std::string& language) = 0;
  virtual std::string GetCurrentLanguage() = 0;
  virtual AKRESULT SetBasePath(const std::string& path) = 0;
  virtual AKRESULT AddBasePath(const std::string& path) = 0;
  // The integration's bank manager.
  virtual void BankManagerLoadBank(const std::string& bankName, bool decodeBank, bool saveDecodedBank) = 0;
  virtual void BankManagerUnloadBank(const std::string& bankName) = 0;
  virtual void BankManagerUnloadInitBank() = 0;
  // Once per frame on the main thread; event callbacks are delivered here.
  virtual void RenderAudio() = 0;

  // The engine in use; the simulated one until another is set.
  static ISoundEngine& Current();
  static void SetCurrent(std::shared_ptr<ISoundEngine> engine);
};

// The integration's sound-object and listener components, found by the type
// names "AkGameObj" and "AkAudioListener".
class AkGameObj : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "AkGameObj";
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<AkGameObj>(); }
};
class AkAudioListener : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "AkAudioListener";
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<AkAudioListener>(); }
};

void RegisterSoundEngineTypes();

}  // namespace KXW::Wwise
