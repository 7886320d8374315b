#pragma once
// The audio manager behind the facade's slot: the sound-bank catalogue, bank
// loading with a timed release on a heart-beat thread, and event playback
// over the sound engine. All its state is static; one instance registers.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "audio/MemoryBankInfo.h"
#include "audio/SoundEngine.h"
#include "core/audio/IWwise.h"
#include "engine/threads/PeriodicTimer.h"

// Builds the message only when the audio log is on: plays happen on every UI click.
#define WWISE_LOG(...)                                                         \
  do {                                                                         \
    if (::KXW::Wwise::SDKWwiseMgr::EnableLog) ::KXW::Wwise::SDKWwiseMgr::WwiseLog(__VA_ARGS__); \
  } while (0)

namespace pugi {
class xml_node;
}

namespace KXW::Wwise {

class EventInfo {
 public:
  std::string bankName;
  float maxAttenuation = -1.0f;
};

// Which bank needs which: a bank depends on every bank storing a medium it
// uses without storing it.
class SoundBankUtils {
 public:
  struct BankMemoryFiles {
    std::unordered_set<std::string> includedMemoryFiles;
    std::unordered_set<std::string> excludedMemoryFiles;
  };
  using DependenceMap = std::unordered_map<std::string, std::vector<std::string>>;
  // Throws CatalogueError for a bank without Path or ShortName, a File without Id, or a repeated key.
  static DependenceMap CalculateDependenceBank(const std::vector<pugi::xml_node>& banks);
};

class SDKWwiseMgr : public IWwiseMgr {
 public:
  static constexpr int32_t invalidVolume = -1;
  static constexpr int32_t DEFAULT_VOLUME_VALUE = 100;
  static constexpr const char* MUSIC_VOLUME = "music_volume";
  static constexpr const char* SOUND_VOLUME = "sfx_volume";
  static constexpr const char* BankExtensionName = ".bnk";
  static constexpr const char* ExtensionNameAddBytes = ".bytes";
  static constexpr const char* InitBankNameWithoutExtension = "Init";
  static constexpr const char* InitBankName = "Init.bnk";
  static constexpr const char* NormalLanguage = "English(US)";
  static constexpr int32_t MinVolumeNotPlay = 1;
  static constexpr float NormalDurationValue = -1.0f;
  static const std::string WwiseGlobalAssetName;

  static inline bool normalABLoad = true;
  // Read by the heart-beat thread too.
  static inline std::atomic<bool> EnableLog = false;
  static inline bool decodeBank = false;
  static inline bool saveDecodedBank = false;
  static inline GameObj WwiseGlobal;
  static inline std::string WwiseABPath;
  static inline std::string WwiseABPlatform;
  static inline std::string WwiseABPathWithPlatform;
  static inline std::string InitBankFileFullPathFromAB;

  // Registers the manager once; the engine runs it after the first scene has loaded.
  static void CheckInstance();

  static GameObj MainAudioListenerObject() { return sMainListener; }
  static void SetMainAudioListenerObjectField(const GameObj& go) { sMainListener = go; }
  static int32_t MusicVolume();
  static void SetMusicVolumeValue(int32_t v);
  static int32_t SoundVolume();
  static void SetSoundVolumeValue(int32_t v);
  static std::string GetPlatform() { return "Android"; }
  static void WwiseLog(const std::string& message, bool error = false);

  // Catalogue.
  static void InitXmlData();
  // The tables of a catalogue text; throws std::runtime_error for one that cannot be read.
  struct Catalogue {
    size_t banks = 0;  // 0: no bank elements, nothing to replace
    std::unordered_map<std::string, EventInfo> events;
    std::unordered_map<std::string, std::string> multilingual;
    SoundBankUtils::DependenceMap dependences;
  };
  static Catalogue ReadCatalogue(const uint8_t* data, size_t size);
  // Replaces the three tables at once, under bankLock.
  static void ApplyCatalogue(Catalogue&& catalogue);
  static bool CheckMultilingual(const std::string& bankName, std::string& languageBankName);

  // Banks.
  static AKRESULT DoLoadBankFromBundle(const std::string& bankName, bool cache);
  static void CommonLoadBank(const std::string& bankName);
  static void LoadDependenceBank(const std::string& bankName);
  static void WwiseHeartBeat();
  static void TimerCallback();
  // Stops and joins the heart-beat; it starts again with the next Init.
  static void StopHeartBeat();
  static void CopyInitBankToPersistentDataPath();
  static bool CompareFile(const std::string& path);
  static void WriteInitFile(const std::string& path);
  static std::recursive_mutex bankLock;

  // Listeners.
  static void DoRemoveAkAudioListener(const GameObj& go, bool deleteAkGameObj);

  // Every piece of static state back to its start; the timer is stopped. Tests only.
  static void ResetForTests();
  // Views of the tables, taken under bankLock. Tests only.
  struct TablesView {
    size_t bankCache = 0;
    size_t uncachedBanks = 0;
    std::vector<std::string> loaded;
    std::unordered_map<std::string, double> timers;
    std::unordered_set<std::string> dontFree;
    std::unordered_map<std::string, EventInfo> events;
    std::unordered_map<std::string, std::string> multilingual;
    SoundBankUtils::DependenceMap dependences;
    bool timerRunning = false;
    double interval = 0, longInterval = 0;
    bool openHeartBeat = false;
  };
  static TablesView ViewForTests();
  static uint64_t TickCountForTests() { return sTicks.load(); }

  std::string ToString() const override { return "KXW.Wwise.SDKWwiseMgr"; }

 protected:
#define KXW_WWISE_OVERRIDE(R, NAME, PARAMS, ARGS) R Do##NAME PARAMS override;
  KXW_WWISE_OPERATIONS(KXW_WWISE_OVERRIDE)
#undef KXW_WWISE_OVERRIDE

 private:
  // The one instance, through which static steps reach the overrides.
  static SDKWwiseMgr& Self();
  static void InitPath(const std::string& path);
  static void InitWwiseGlobal();
  static void SetNormalListener();
  static void SetMusicAndSoundVolume();
  static void ParseSingleModelNode(const pugi::xml_node& bank, std::unordered_map<std::string, EventInfo>& events,
                                   std::unordered_map<std::string, std::string>& multilingual);
  static void DoAKUnloadBankFromBundle(const std::string& bankName, bool forceDelete);
  static void MarkBank(const std::string& bankName);
  static void SetTimeForFreeMemory(const std::string& bankName);
  static void AddOrRemoveBank(const std::string& bankName, bool addOrRemove);
  static bool WithinTheScope(float maxAttenuation, const GameObj& go);
  static GameObj GetNormalObject(const GameObj& go);

  static inline GameObj sMainListener;
  static inline std::atomic<uint64_t> sTicks{0};
  static inline int32_t musicVolume = invalidVolume;
  static inline int32_t soundVolume = invalidVolume;
  static inline std::unique_ptr<engine::PeriodicTimer> heartBeatTimer;
  static inline bool openHeartBeat = true;
  static inline double heartBeatInterval = 20000;
  static inline double maxLongHeartBeatInterval = 40000;
  static inline std::unordered_map<std::string, EventInfo> _soundBankEvents;
  static inline std::unordered_map<std::string, std::string> _multilingualSoundBankDics;
  static inline std::unordered_set<std::string> _multilingualShortNames;  // its values
  static inline SoundBankUtils::DependenceMap _dependenceBank;
  static inline std::unordered_map<std::string, std::unique_ptr<MemoryBankInfo>> _bankCache;
  // Banks loaded without caching (the Init bank), by name: pinned for good, one record each.
  static inline std::unordered_map<std::string, std::unique_ptr<MemoryBankInfo>> _uncachedBanks;
  static inline std::unordered_set<std::string> _loadBankList;
  static inline std::unordered_map<std::string, double> _bankTimer;
  static inline std::unordered_set<std::string> _dontFreeMemoryBank;
};

// Adds and removes the integration's components by type name.
class WwiseDeployment {
 public:
  static engine::Ref<engine::Component> AddComponent(const GameObj& go, const std::string& typeName, bool debugMode);
  static bool RemoveComponent(const GameObj& go, const std::string& typeName, bool debugMode);
};

}  // namespace KXW::Wwise
