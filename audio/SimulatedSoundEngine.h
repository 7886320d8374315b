#pragma once
// A sound engine that plays nothing: it records every call as a line of text,
// answers deterministic bank ids (FNV-1a of the bytes or of the name), keeps
// memory banks by address and size and checks that their bytes stay aligned
// and in place until unloaded, and fails any operation on demand. Callbacks
// of posted events are delivered by RenderAudio, ending with AK_EndOfEvent.
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "audio/SoundEngine.h"

namespace KXW::Wwise {

class SimulatedSoundEngine : public ISoundEngine {
 public:
  // With echo, posts and bank loads and unloads also go to the engine log (the runner's view).
  explicit SimulatedSoundEngine(bool echo = false) : echo_(echo) {}

  uint32_t PostEvent(const std::string& eventName, const GameObj& go) override;
  uint32_t PostEvent(const std::string& eventName, const GameObj& go, uint32_t flags, AkCallback callback,
                     void* cookie) override;
  AKRESULT LoadBank(const void* data, uint32_t size, uint32_t& bankId) override;
  AKRESULT LoadBank(const std::string& bankName, int32_t memPoolId, uint32_t& bankId) override;
  AKRESULT UnloadBank(uint32_t bankId, const void* data) override;
  AKRESULT UnloadBank(const std::string& bankName, const void* data) override;
  AKRESULT StopAll() override;
  AKRESULT StopAll(const GameObj& go) override;
  AKRESULT SetState(const std::string& group, const std::string& state) override;
  AKRESULT SetSwitch(const std::string& group, const std::string& state, const GameObj& go) override;
  AKRESULT SetRTPCValue(const std::string& name, float value) override;
  AKRESULT SetRTPCValue(const std::string& name, float value, const GameObj& go) override;
  AKRESULT RegisterGameObj(const GameObj& go, const std::string& name) override;
  AKRESULT UnregisterGameObj(const GameObj& go) override;
  AKRESULT SetObjectPosition(const GameObj& go, const engine::Ref<engine::Transform>& t) override;
  AKRESULT Suspend(bool renderAnyway) override;
  AKRESULT WakeupFromSuspend() override;
  AKRESULT SetCurrentLanguage(const std::string& language) override;
  std::string GetCurrentLanguage() override;
  AKRESULT SetBasePath(const std::string& path) override;
  AKRESULT AddBasePath(const std::string& path) override;
  void BankManagerLoadBank(const std::string& bankName, bool decodeBank, bool saveDecodedBank) override;
  void BankManagerUnloadBank(const std::string& bankName) override;
  void BankManagerUnloadInitBank() override;
  void RenderAudio() override;

  static uint32_t Fnv1a(const void* data, size_t size);

  // Calls whose operation name is in the set answer AK_Fail.
  void Fail(const std::string& operation, bool fail = true);
  std::vector<std::string> Calls() const;
  std::vector<std::string> TakeCalls();
  // Memory banks loaded now, and loads or unloads that found their bytes moved or changed.
  size_t LoadedMemoryBanks() const;
  size_t Violations() const { return violations_; }
  size_t PendingCallbacks() const;

 private:
  struct MemoryBank {
    const void* data;
    uint32_t size;
    uint32_t digest;
  };
  struct Pending {
    uint32_t flags;
    AkCallback callback;
    void* cookie;
    AkCallbackInfo info;
  };
  AKRESULT Record(const std::string& operation, const std::string& line);

  void Echo(const std::string& line) const;

  const bool echo_;
  mutable std::mutex m_;
  std::vector<std::string> calls_;
  std::set<std::string> failing_;
  std::map<uint32_t, MemoryBank> banks_;
  std::vector<Pending> pending_;
  std::string language_ = "English(US)";
  uint32_t nextPlayingId_ = 1;
  std::atomic<size_t> violations_{0};
};

}  // namespace KXW::Wwise
