/*
 * Holds the slot for the engine in use and implements the simulated engine that fills it by
 * default, which turns calls into text lines instead of sound. A recorded operation appends its
 * line to calls_ under m_ and looks its name up in failing_, so Fail can make it report failure
 * while the attempt still shows in the log. Banks loaded from memory stay in banks_ with a digest,
 * which lets the unload notice bytes that moved or changed. Events posted with a callback wait in
 * pending_ until RenderAudio delivers them.
 */
#include "audio/SoundEngine.h"

#include <cstdint>
#include <exception>

#include "audio/SimulatedSoundEngine.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"

namespace KXW::Wwise {

std::string ResultName(AKRESULT r) {
  switch (r) {
    case AKRESULT::AK_Success: return "AK_Success";
    case AKRESULT::AK_Fail: return "AK_Fail";
    case AKRESULT::AK_PathNotFound: return "AK_PathNotFound";
  }
  // The enum has a fixed int32_t base, so it can hold codes without an enumerator: a value of 5
  // comes back as "5".
  return std::to_string(static_cast<int32_t>(r));
}

namespace {
std::mutex gCurrentMutex;
// Built on first use, so it is ready even for a caller that runs during static initialization.
// Callers hold gCurrentMutex while they touch the slot.
std::shared_ptr<ISoundEngine>& CurrentSlot() {
  static std::shared_ptr<ISoundEngine> engine = std::make_shared<SimulatedSoundEngine>(true);
  return engine;
}
std::string ObjId(const GameObj& go) { return go.WasSet() ? "#" + std::to_string(go.InstanceID()) : "none"; }
// Shortens the six decimals of to_string: "1.500000" becomes "1.5" and "2.000000" becomes "2". The
// decimal point stops the erase, so 100 keeps its own zeros.
std::string F(float v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}
}  // namespace

ISoundEngine& ISoundEngine::Current() {
  std::lock_guard lock(gCurrentMutex);
  return *CurrentSlot();
}
void ISoundEngine::SetCurrent(std::shared_ptr<ISoundEngine> engine) {
  std::lock_guard lock(gCurrentMutex);
  // Null puts a fresh simulated engine in the slot, so Current always has something to
  // dereference.
  CurrentSlot() = engine ? std::move(engine) : std::make_shared<SimulatedSoundEngine>(true);
}

void RegisterSoundEngineTypes() {
  engine::prefab::ComponentType<AkGameObj>{AkGameObj::kTypeName};
  engine::prefab::ComponentType<AkAudioListener>{AkAudioListener::kTypeName};
}

// ---- The simulated engine

uint32_t SimulatedSoundEngine::Fnv1a(const void* data, size_t size) {
  // 32-bit FNV-1a; unsigned overflow wraps, as the hash requires. No bytes give the start value
  // 2166136261, and the single byte "a" gives 3826002220.
  uint32_t h = 2166136261u;
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

void SimulatedSoundEngine::Echo(const std::string& line) const {
  if (echo_) engine::Log::Info("[sound engine] " + line);
}

// The line is stored before the failure check, so failed calls are logged too. The check uses the
// operation name alone, so overloads that pass the same name, such as both StopAll calls, fail
// together.
AKRESULT SimulatedSoundEngine::Record(const std::string& operation, const std::string& line) {
  std::lock_guard lock(m_);
  calls_.push_back(line);
  return failing_.contains(operation) ? AKRESULT::AK_Fail : AKRESULT::AK_Success;
}

uint32_t SimulatedSoundEngine::PostEvent(const std::string& eventName, const GameObj& go) {
  std::lock_guard lock(m_);
  calls_.push_back("PostEvent " + eventName + " " + ObjId(go));
  Echo(calls_.back());
  // 0 means failure, and a failed post uses up no playing id.
  return failing_.contains("PostEvent") ? 0 : nextPlayingId_++;
}

uint32_t SimulatedSoundEngine::PostEvent(const std::string& eventName, const GameObj& go, uint32_t flags,
                                         AkCallback callback, void* cookie) {
  std::lock_guard lock(m_);
  calls_.push_back("PostEvent " + eventName + " " + ObjId(go) + " flags " + std::to_string(flags));
  Echo(calls_.back());
  if (failing_.contains("PostEvent")) return 0;
  const uint32_t id = nextPlayingId_++;
  // Only events with a callback are queued. The entry keeps its own copy of the object reference
  // and name, since delivery happens after this call has returned.
  if (callback) pending_.push_back({flags, std::move(callback), cookie, {go, id, eventName, {}}});
  return id;
}

AKRESULT SimulatedSoundEngine::LoadBank(const void* data, uint32_t size, uint32_t& bankId) {
  std::lock_guard lock(m_);
  // The id is the digest of the contents, so equal bytes get the same id and share one entry in
  // banks_; a single unload then removes it.
  const uint32_t digest = data ? Fnv1a(data, size) : 0;
  calls_.push_back("LoadBank memory " + std::to_string(size) + " id " + std::to_string(digest));
  Echo(calls_.back());
  if (failing_.contains("LoadBank") || !data || size == 0) return AKRESULT::AK_Fail;
  // The address must be a multiple of 16: one ending in hex 8 leaves remainder 8, which counts as
  // a violation and fails the load. On failure bankId keeps the caller's value.
  if (reinterpret_cast<std::uintptr_t>(data) % 16 != 0) {
    ++violations_;
    return AKRESULT::AK_Fail;
  }
  bankId = digest;
  banks_[digest] = {data, size, digest};
  return AKRESULT::AK_Success;
}

AKRESULT SimulatedSoundEngine::LoadBank(const std::string& bankName, int32_t memPoolId, uint32_t& bankId) {
  // The id is the hash of the name and is set even if the call then fails. Banks loaded by name
  // never enter banks_, so they are unloaded by name, not by id.
  bankId = Fnv1a(bankName.data(), bankName.size());
  return Record("LoadBank", "LoadBank " + bankName + " pool " + std::to_string(memPoolId));
}

AKRESULT SimulatedSoundEngine::UnloadBank(uint32_t bankId, const void* data) {
  std::lock_guard lock(m_);
  calls_.push_back("UnloadBank id " + std::to_string(bankId));
  Echo(calls_.back());
  if (failing_.contains("UnloadBank")) return AKRESULT::AK_Fail;
  auto it = banks_.find(bankId);
  if (it == banks_.end()) return AKRESULT::AK_Fail;
  // Checks that the bytes stayed in place and unchanged. The pointer is compared first, so hashing
  // reads only the buffer that was loaded, for which the stored size holds. A mismatch is counted,
  // yet the bank is still removed and the unload succeeds.
  if (it->second.data != data || Fnv1a(data, it->second.size) != it->second.digest) ++violations_;
  banks_.erase(it);
  return AKRESULT::AK_Success;
}

AKRESULT SimulatedSoundEngine::UnloadBank(const std::string& bankName, const void*) {
  return Record("UnloadBank", "UnloadBank " + bankName);
}
AKRESULT SimulatedSoundEngine::StopAll() { return Record("StopAll", "StopAll"); }
AKRESULT SimulatedSoundEngine::StopAll(const GameObj& go) { return Record("StopAll", "StopAll " + ObjId(go)); }
AKRESULT SimulatedSoundEngine::SetState(const std::string& group, const std::string& state) {
  return Record("SetState", "SetState " + group + " " + state);
}
AKRESULT SimulatedSoundEngine::SetSwitch(const std::string& group, const std::string& state, const GameObj& go) {
  return Record("SetSwitch", "SetSwitch " + group + " " + state + " " + ObjId(go));
}
AKRESULT SimulatedSoundEngine::SetRTPCValue(const std::string& name, float value) {
  return Record("SetRTPCValue", "SetRTPCValue " + name + " " + F(value));
}
AKRESULT SimulatedSoundEngine::SetRTPCValue(const std::string& name, float value, const GameObj& go) {
  return Record("SetRTPCValue", "SetRTPCValue " + name + " " + F(value) + " " + ObjId(go));
}
AKRESULT SimulatedSoundEngine::RegisterGameObj(const GameObj& go, const std::string& name) {
  return Record("RegisterGameObj", "RegisterGameObj " + ObjId(go) + " " + name);
}
AKRESULT SimulatedSoundEngine::UnregisterGameObj(const GameObj& go) {
  return Record("UnregisterGameObj", "UnregisterGameObj " + ObjId(go));
}
AKRESULT SimulatedSoundEngine::SetObjectPosition(const GameObj& go, const engine::Ref<engine::Transform>& t) {
  // Stays "none" if the reference yields no transform; otherwise it becomes the coordinates, such
  // as "1,0.5,-2".
  std::string where = "none";
  if (engine::Transform* tr = t.Get()) {
    const auto p = tr->Position();
    where = F(p.x) + "," + F(p.y) + "," + F(p.z);
  }
  return Record("SetObjectPosition", "SetObjectPosition " + ObjId(go) + " " + where);
}
AKRESULT SimulatedSoundEngine::Suspend(bool renderAnyway) {
  return Record("Suspend", std::string("Suspend ") + (renderAnyway ? "render" : "silent"));
}
AKRESULT SimulatedSoundEngine::WakeupFromSuspend() { return Record("WakeupFromSuspend", "WakeupFromSuspend"); }
AKRESULT SimulatedSoundEngine::SetCurrentLanguage(const std::string& language) {
  const AKRESULT r = Record("SetCurrentLanguage", "SetCurrentLanguage " + language);
  if (r == AKRESULT::AK_Success) {
    // Record has already released m_, so it can be locked again here. After a failure the previous
    // language stays in force.
    std::lock_guard lock(m_);
    language_ = language;
  }
  return r;
}
std::string SimulatedSoundEngine::GetCurrentLanguage() {
  std::lock_guard lock(m_);
  return language_;
}
AKRESULT SimulatedSoundEngine::SetBasePath(const std::string& path) {
  return Record("SetBasePath", "SetBasePath " + path);
}
AKRESULT SimulatedSoundEngine::AddBasePath(const std::string& path) {
  return Record("AddBasePath", "AddBasePath " + path);
}
void SimulatedSoundEngine::BankManagerLoadBank(const std::string& bankName, bool decodeBank, bool saveDecodedBank) {
  // The flags are written as 1 or 0. The method returns nothing, so a failure set for this
  // operation shows only in Record's dropped result.
  Record("BankManagerLoadBank", "BankManagerLoadBank " + bankName + " " + std::to_string(decodeBank) + " " +
                                    std::to_string(saveDecodedBank));
}
void SimulatedSoundEngine::BankManagerUnloadBank(const std::string& bankName) {
  Record("BankManagerUnloadBank", "BankManagerUnloadBank " + bankName);
}
void SimulatedSoundEngine::BankManagerUnloadInitBank() { Record("BankManagerUnloadInitBank", "BankManagerUnloadInitBank"); }

void SimulatedSoundEngine::RenderAudio() {
  std::vector<Pending> due;
  {
    std::lock_guard lock(m_);
    // Taking the whole queue and unlocking before delivery lets a callback post events or make
    // other calls on this engine without deadlock. Events it posts wait for the next RenderAudio.
    due.swap(pending_);
  }
  constexpr uint32_t kEnd = 0x1, kMarker = 0x4, kDuration = 0x8;
  for (Pending& p : due) {
    for (uint32_t type : {kDuration, kMarker, kEnd}) {
      // Duration comes first, then marker, then end. The end callback ignores the flags: flags 0x4
      // deliver marker and end, flags 0 deliver end alone.
      if (type != kEnd && !(p.flags & type)) continue;
      // A fresh copy for each callback keeps the marker label out of the end callback that
      // follows.
      AkCallbackInfo info = p.info;
      if (type == kMarker) info.markerLabel = "marker";
      // A throwing callback is logged and skipped, so the remaining types and events are still
      // delivered.
      try {
        p.callback(p.cookie, type, info);
      } catch (const std::exception& e) {
        engine::LogCaughtException(e, "the callback of " + p.info.eventName);
      } catch (...) {
        engine::LogUnknownException("the callback of " + p.info.eventName);
      }
    }
  }  // the callbacks and what they hold are released here
}

// The setting lasts until it is cleared with false. The name must match the one the operation
// checks, such as "PostEvent".
void SimulatedSoundEngine::Fail(const std::string& operation, bool fail) {
  std::lock_guard lock(m_);
  if (fail)
    failing_.insert(operation);
  else
    failing_.erase(operation);
}
std::vector<std::string> SimulatedSoundEngine::Calls() const {
  std::lock_guard lock(m_);
  return calls_;
}
std::vector<std::string> SimulatedSoundEngine::TakeCalls() {
  std::lock_guard lock(m_);
  // Copying out and emptying happen under one lock, so no line recorded by another thread is lost
  // in between.
  return std::exchange(calls_, {});
}
size_t SimulatedSoundEngine::LoadedMemoryBanks() const {
  std::lock_guard lock(m_);
  return banks_.size();
}
size_t SimulatedSoundEngine::PendingCallbacks() const {
  std::lock_guard lock(m_);
  // Counts queued events, not deliveries: an event that will get duration, marker and end counts
  // once.
  return pending_.size();
}

}  // namespace KXW::Wwise
