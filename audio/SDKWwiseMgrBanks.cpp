// Bank loading from the bundles, the never-release set and the heart-beat
// that releases banks not played for a while.
#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>

#include "audio/SDKWwiseMgr.h"
#include "boot/resources/ResourceMgr.h"
#include "engine/io/File.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Errors.h"

namespace KXW::Wwise {

// Recursive because the loaders nest: CommonLoadBank, DoAKLoadBankFromBundle and
// DoLoadBankFromBundle each take it on the same thread.
std::recursive_mutex SDKWwiseMgr::bankLock;

namespace {

std::string Ptr(const void* p) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

// The result needs 64 bits: the default 20000 ms is 20,000,000,000 ns. Fractions of a nanosecond
// are rounded.
int64_t MsToNs(double ms) { return static_cast<int64_t>(std::llround(ms * 1e6)); }

}  // namespace

// Finds or makes the in-memory record of a bank, then hands its bytes to the engine. A cached
// record is used first, whatever cache says; a pinned one serves only calls with cache off.
// Listing the bank as loaded and starting its countdown are left to the callers.
AKRESULT SDKWwiseMgr::DoLoadBankFromBundle(const std::string& bankName, bool cache) {
  std::lock_guard lock(bankLock);
  MemoryBankInfo* record = nullptr;
  std::unique_ptr<MemoryBankInfo> uncached;
  if (auto it = _bankCache.find(bankName); it != _bankCache.end()) {
    record = it->second.get();
  } else if (auto kept = _uncachedBanks.find(bankName); !cache && kept != _uncachedBanks.end()) {
    // Init again without a global object: the pinned bytes serve again, no new copy.
    record = kept->second.get();
  } else {
    try {
      // Owned locally until the bytes are in, so each early return and exception below frees the
      // record and leaves no entry in the tables.
      auto made = std::make_unique<MemoryBankInfo>();
      const std::string path = WwiseABPathWithPlatform + bankName + ExtensionNameAddBytes;
      WWISE_LOG("WwiseABPathWithPlatform + bankName + ExtensionNameAddBytes:" + path);
      if (!ResourceMgr::Exists(path)) {
        WWISE_LOG("DoLoadBankFromBundle not find:" + path);
        return AKRESULT::AK_PathNotFound;
      }
      auto bytes = ResourceMgr::LoadTextBytes(path);
      if (!bytes) throw std::runtime_error("the asset did not load: " + path);
      const uint32_t size = made->Load(*bytes);
      if (size == 0) {
        WWISE_LOG("DoLoadBankFromBundle size:" + std::to_string(size), true);
        return AKRESULT::AK_Fail;
      }
      // Taken before the move; moving the unique_ptr changes the owner, not the address, so record
      // stays valid for the engine call below.
      record = made.get();
      if (cache)
        _bankCache.emplace(bankName, std::move(made));
      else
        uncached = std::move(made);
    } catch (const std::exception& e) {
      WWISE_LOG(std::string("DoLoadBankFromBundle error:") + e.what(), true);
      return AKRESULT::AK_Fail;
    }
  }
  WWISE_LOG("DoLoadBankFromBundle:" + bankName + ",ptr:" + Ptr(record->ms_pInMemoryBankPtr) +
           ",size:" + std::to_string(record->uInMemoryBankSize));
  // The engine gets the record's own pointer, so the record must outlive the loaded bank. If the
  // call fails, the record stays stored and the next attempt offers the same bytes without reading
  // the asset again.
  const AKRESULT r =
      ISoundEngine::Current().LoadBank(record->ms_pInMemoryBankPtr, record->uInMemoryBankSize, record->ms_bankID);
  // A bank loaded without caching (the Init bank) keeps its bytes for the life of the process.
  if (uncached) _uncachedBanks[bankName] = std::move(uncached);
  return r;
}

// Only a success is listed, so a failed bank is tried again at the next request. No countdown
// starts here; CommonLoadBank does that.
void SDKWwiseMgr::DoAKLoadBankFromBundle(const std::string& bank) {
  if (bank.empty()) {
    WWISE_LOG("AKLoadBankFromBundle-IsNullOrEmpty");
    return;
  }
  std::lock_guard lock(bankLock);
  if (_loadBankList.contains(bank)) return;
  const AKRESULT r = DoLoadBankFromBundle(bank, true);
  if (r == AKRESULT::AK_Success)
    _loadBankList.insert(bank);
  else
    WWISE_LOG("AKLoadBankFromBundle:" + bank + ",result:" + ResultName(r), true);
}

void SDKWwiseMgr::DoAKUnloadBankFromBundle(const std::string& bank) { DoAKUnloadBankFromBundle(bank, true); }

// Releases a bundle bank under the name CheckMultilingual gives for it. With forceDelete off the
// name stays in _loadBankList, which would block a reload, so such a caller must clean the list
// itself, as DoClearBanks does.
void SDKWwiseMgr::DoAKUnloadBankFromBundle(const std::string& bankName, bool forceDelete) {
  std::string name;
  CheckMultilingual(bankName, name);
  std::lock_guard lock(bankLock);
  if (auto it = _bankCache.find(name); it != _bankCache.end()) {
    it->second->Unload();
    // A refused unload leaves the buffer pinned; keep it alive with the process.
    if (it->second->HoldsBuffer()) {
      static std::vector<std::unique_ptr<MemoryBankInfo>> refused;
      // Moves the record out first, so the erase below destroys only an empty pointer and not
      // memory the engine may still read.
      refused.push_back(std::move(it->second));
    }
    _bankCache.erase(it);
  }
  if (forceDelete) _loadBankList.erase(name);
}

// Loads by the route normalABLoad selects, then renews the countdown. An already loaded bank skips
// the load but is still marked, so each play pushes its release back.
void SDKWwiseMgr::CommonLoadBank(const std::string& bankName) {
  std::lock_guard lock(bankLock);
  if (normalABLoad)
    Self().DoAKLoadBankFromBundle(bankName);
  else
    Self().DoAkBankManagerLoadBank(bankName, decodeBank, saveDecodedBank);
  // A bank that failed to load is not in the list and gets no countdown.
  if (_loadBankList.contains(bankName)) MarkBank(bankName);
}

// Loads the direct dependences only, without following theirs. Going through CommonLoadBank renews
// their countdowns along with the bank that uses them, so they do not run out first while it keeps
// being played.
void SDKWwiseMgr::LoadDependenceBank(const std::string& bankName) {
  if (bankName.empty()) {
    WWISE_LOG("{PREWARNING}加载的LoadDependenceBank-IsNullOrEmpty");
    return;
  }
  std::lock_guard lock(bankLock);
  auto it = _dependenceBank.find(bankName);
  if (it == _dependenceBank.end()) return;
  // Loading changes no dependency, so the set is read in place.
  for (const std::string& d : it->second) {
    WWISE_LOG("LoadDependenceBank-add-other:有包的依赖关系，要加载其它的包:" + d);
    CommonLoadBank(d);
  }
}

// Callers hold bankLock.
void SDKWwiseMgr::MarkBank(const std::string& bankName) {
  // While the heart-beat is closed, or for a bank in the never-release set, no countdown is
  // written, and without one the timer never releases the bank.
  if (!openHeartBeat || _dontFreeMemoryBank.contains(bankName)) return;
  SetTimeForFreeMemory(bankName);
  WWISE_LOG("ADDDDDDDD----------MarkBank---------------:" + bankName + "|Count:" + std::to_string(_bankTimer.size()));
}

// Overwrites what was left, so the countdown restarts in full instead of adding up. The unit is
// milliseconds.
void SDKWwiseMgr::SetTimeForFreeMemory(const std::string& bankName) { _bankTimer[bankName] = maxLongHeartBeatInterval; }

// ---- Heart-beat

void SDKWwiseMgr::WwiseHeartBeat() {
  WWISE_LOG("WwiseHeartBeat-Init:");
  std::lock_guard lock(bankLock);
  // One timer at a time; a repeated Init keeps the running one and its phase.
  if (heartBeatTimer) return;
  // The timer runs for the rest of the process; it stops before the tables
  // and the sound engine it reads are destroyed at exit.
  static const bool stopsAtExit = [] {
    // Exit handlers and static destructors run in reverse order of registration and construction,
    // so the engine is touched before the handler is registered.
    ISoundEngine::Current();
    return std::atexit(&SDKWwiseMgr::StopHeartBeat) == 0;
  }();
  (void)stopsAtExit;
  heartBeatTimer = std::make_unique<engine::PeriodicTimer>("WwiseHeartBeat", &SDKWwiseMgr::TimerCallback);
  heartBeatTimer->Start(MsToNs(heartBeatInterval));
}

// Taking the timer out under the lock makes a second call harmless: it finds an empty pointer and
// has nothing to join.
void SDKWwiseMgr::StopHeartBeat() {
  std::unique_ptr<engine::PeriodicTimer> timer;
  {
    std::lock_guard lock(bankLock);
    timer = std::move(heartBeatTimer);
  }
  timer.reset();  // joins outside the lock, which a running tick may want
}

// Runs on the heart-beat thread. With the defaults a played bank starts at 40000; the first tick
// leaves 20000 and the second reaches 0 and releases it. As the first tick may come right after
// the play, release falls roughly 20 to 40 seconds after the last one.
void SDKWwiseMgr::TimerCallback() {
  std::lock_guard lock(bankLock);
  WWISE_LOG("Timer-sender-_bankCache.Count:" + std::to_string(_bankCache.size()) +
           ",_loadBankList.Count:" + std::to_string(_loadBankList.size()) + "|_bankTimer:" +
           std::to_string(_bankTimer.size()) + "|sender>:WwiseHeartBeat|e>:" +
           std::to_string(engine::Clock::UtcTicks()));
  // Unloading touches no countdown, so the pass may erase as it goes.
  for (auto it = _bankTimer.begin(); it != _bankTimer.end();) {
    // Subtracts the current interval, not measured time, so the value must match the timer's
    // period; DoSetFreeMemoryHeartBeatInterval changes both together.
    it->second -= heartBeatInterval;
    if (it->second > 0) {
      ++it;
      continue;
    }
    // A copy, because the erase below destroys the key that the name lives in.
    const std::string name = it->first;
    WWISE_LOG("FreeMemory:" + name);
    it = _bankTimer.erase(it);
    DoAKUnloadBankFromBundle(name, true);
  }
  // Atomic, as TickCountForTests reads it without bankLock. It counts completed passes.
  ++sTicks;
}

// Has no effect until the timer exists, so call it after Init. Closing freezes the countdowns
// where they are and opening resumes them. A bank first loaded while closed has none until it is
// played again.
void SDKWwiseMgr::DoSetFreeMemoryHeartBeatIsOpenOrNot(bool open) {
  std::lock_guard lock(bankLock);
  if (!heartBeatTimer) return;
  openHeartBeat = open;
  if (open)
    heartBeatTimer->Start(MsToNs(heartBeatInterval));
  else
    heartBeatTimer->Stop();
}

void SDKWwiseMgr::DoSetFreeMemoryHeartBeatInterval(double interval, double longestInterval) {
  std::lock_guard lock(bankLock);
  // Starts the heart-beat if Init has not, so that ChangePeriod has a timer to work on.
  if (!heartBeatTimer) WwiseHeartBeat();
  // Zero or a negative number keeps the present setting, so either value can be changed alone.
  // With 10000 and 30000, a freshly marked bank goes at the third tick.
  if (interval > 0) {
    heartBeatInterval = interval;
    heartBeatTimer->ChangePeriod(MsToNs(interval));
  }
  // Applies from the next mark on; countdowns already running keep their remaining time.
  if (longestInterval > 0) maxLongHeartBeatInterval = longestInterval;
}

// ---- Never-release set

void SDKWwiseMgr::AddOrRemoveBank(const std::string& bankName, bool addOrRemove) {
  if (bankName.empty()) return;
  std::lock_guard lock(bankLock);
  if (addOrRemove) {
    _dontFreeMemoryBank.insert(bankName);
    // Cancels a countdown already running; the timer pass looks only at _bankTimer and would still
    // release the bank.
    _bankTimer.erase(bankName);
  } else {
    _dontFreeMemoryBank.erase(bankName);
    WWISE_LOG("AddOrRemoveBank-Remove-FreeMemory:" + bankName);
    // Gives the bank a full countdown instead of releasing it at once. If it is not loaded, the
    // release finds nothing to unload.
    SetTimeForFreeMemory(bankName);
  }
  WWISE_LOG("AddOrRemoveBank:" + std::to_string(_dontFreeMemoryBank.size()) + "|item:" + bankName +
           "|addOrRemove:" + (addOrRemove ? "True" : "False"));
}

// Adds or removes one bank or a separated list. The pattern splits only if its text occurs
// literally in banks: "A,B" with "," gives A and B, while "[,;]" is not found in it and the whole
// string counts as one name.
void SDKWwiseMgr::DoSetDontFreeMemoryBank(const std::string& banks, bool add, const std::string& pattern) {
  std::lock_guard lock(bankLock);
  if (!pattern.empty() && banks.find(pattern) != std::string::npos) {
    // All pieces are collected before the first is applied, so a pattern that fails to compile
    // leaves the set unchanged.
    std::vector<std::string> pieces;
    try {
      const std::regex re(pattern, std::regex::ECMAScript | std::regex::icase);
      // Index -1 selects the text between matches. Empty pieces, as in "A,,B", are dropped by
      // AddOrRemoveBank.
      for (std::sregex_token_iterator it(banks.begin(), banks.end(), re, -1), end; it != end; ++it)
        pieces.push_back(*it);
    } catch (const std::regex_error& e) {
      WWISE_LOG("SetDontFreeMemoryBank pattern:" + pattern + "," + e.what(), true);
      // The audio log is off in release builds: the caller must hear of it.
      throw engine::ArgumentError("SetDontFreeMemoryBank: the pattern \"" + pattern +
                                  "\" is no regular expression (" + e.what() + "); nothing changed");
    }
    for (const std::string& p : pieces) AddOrRemoveBank(p, add);
  } else {
    AddOrRemoveBank(banks, add);
  }
  WWISE_LOG("_dontFreeMemoryBank:" + std::to_string(_dontFreeMemoryBank.size()) + "|bankNameList:" + banks +
           "|pattern:" + pattern);
}

// ---- All bundle banks

void SDKWwiseMgr::DoClearBanks() {
  std::lock_guard lock(bankLock);
  std::string names;
  for (const std::string& n : _loadBankList) names += (names.empty() ? "" : ",") + n;
  WWISE_LOG("ClearBanks-function-_loadBankList:" + names);
  WWISE_LOG("_loadBankList.Count:" + std::to_string(_loadBankList.size()));
  const std::vector<std::string> listed(_loadBankList.begin(), _loadBankList.end());
  for (const std::string& n : listed) {
    WWISE_LOG("UnloadBankName:" + n);
    DoAKUnloadBankFromBundle(n, false);
  }
  _loadBankList.clear();
}

// ---- Loading by name

void SDKWwiseMgr::DoAkSoundEngineLoadBank(const std::string& bank) {
  if (bank.empty()) {
    WWISE_LOG("{PREWARNING}加载的AkSoundEngineLoadBank-IsNullOrEmpty");
    return;
  }
  std::lock_guard lock(bankLock);
  if (_loadBankList.contains(bank)) return;
  uint32_t id = 0;
  if (ISoundEngine::Current().LoadBank(bank, -1, id) == AKRESULT::AK_Success) _loadBankList.insert(bank);
}

void SDKWwiseMgr::DoAkSoundEngineUnloadBank(const std::string& bank, std::uintptr_t inMemoryBank) {
  std::lock_guard lock(bankLock);
  if (!_loadBankList.contains(bank)) return;
  // A refused unload keeps the name listed, so the call can be repeated.
  if (ISoundEngine::Current().UnloadBank(bank, reinterpret_cast<const void*>(inMemoryBank)) == AKRESULT::AK_Success)
    _loadBankList.erase(bank);
}

// The route CommonLoadBank takes when normalABLoad is off, with the two static decode flags as
// arguments.
void SDKWwiseMgr::DoAkBankManagerLoadBank(const std::string& bank, bool varDecodeBank, bool varSaveDecodedBank) {
  if (bank.empty()) {
    WWISE_LOG("{PREWARNING}加载的AkBankManagerLoadBank-IsNullOrEmpty");
    return;
  }
  std::lock_guard lock(bankLock);
  if (_loadBankList.contains(bank)) return;
  ISoundEngine::Current().BankManagerLoadBank(bank, varDecodeBank, varSaveDecodedBank);
  _loadBankList.insert(bank);
}

void SDKWwiseMgr::DoAkBankManagerUnLoadBank(const std::string& bank) {
  if (bank.empty()) {
    WWISE_LOG("{PREWARNING}卸载的AkBankManagerUnLoadBank-IsNullOrEmpty");
    return;
  }
  std::lock_guard lock(bankLock);
  if (!_loadBankList.contains(bank)) return;
  ISoundEngine::Current().BankManagerUnloadBank(bank);
  _loadBankList.erase(bank);
}

// ---- The Init bank as a file

namespace {
// Reports false if OpenSSL fails. Only the first len bytes of out are set, as the buffer is sized
// for the longest digest.
bool Sha1(const std::vector<uint8_t>& bytes, unsigned char (&out)[EVP_MAX_MD_SIZE], unsigned& len) {
  return EVP_Digest(bytes.data(), bytes.size(), out, &len, EVP_sha1(), nullptr) == 1;
}
}  // namespace

// Tells whether the file at path matches the bundled Init bank. InitPath must have run, since it
// sets the asset path. An unreadable file or a missing asset counts as different, which makes the
// caller write the file again.
bool SDKWwiseMgr::CompareFile(const std::string& path) {
  auto asset = ResourceMgr::LoadTextBytes(InitBankFileFullPathFromAB);
  if (!asset) return false;
  std::vector<uint8_t> file;
  try {
    file = engine::File::ReadAllBytes(path);
  } catch (const std::exception&) {
    return false;
  }
  unsigned char a[EVP_MAX_MD_SIZE], b[EVP_MAX_MD_SIZE];
  unsigned la = 0, lb = 0;
  return Sha1(file, a, la) && Sha1(*asset, b, lb) && la == lb && std::equal(a, a + la, b);
}

void SDKWwiseMgr::WriteInitFile(const std::string& path) {
  auto asset = ResourceMgr::LoadTextBytes(InitBankFileFullPathFromAB);
  // Without the asset nothing is written, so a copy from an earlier run stays as it was.
  if (!asset) {
    WWISE_LOG("WriteInitFile not find:" + InitBankFileFullPathFromAB, true);
    return;
  }
  engine::File::WriteAllBytes(path, *asset);  // atomic: a temporary renamed over it
}

// Keeps a plain "Init.bnk" under the persistent folder in step with the bundled "Init.bytes", and
// adds that folder to the engine's search paths. A failure to add the path is only logged; the
// copy goes on.
void SDKWwiseMgr::CopyInitBankToPersistentDataPath() {
  const std::string dir = engine::Application::PersistentDataPath() + "/Wwise/";
  const std::string file = dir + InitBankName;
  WWISE_LOG("CopyInitBankToPersistentDataPath::---------------path:" + dir);
  const AKRESULT r = ISoundEngine::Current().AddBasePath(dir);
  WWISE_LOG("path::" + dir + ",AKRESULT.result(AK_Success == 1):" + ResultName(r));
  engine::Directory::Create(dir);
  // An absent file skips the comparison, and an identical one is left alone, so the usual start
  // writes nothing.
  const bool write = !engine::File::Exists(file) || !CompareFile(file);
  WWISE_LOG(std::string("write_file::") + (write ? "True" : "False"));
  if (write) WriteInitFile(file);
}

}  // namespace KXW::Wwise
