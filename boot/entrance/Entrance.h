#pragma once
// The client of the entrance service: where the game server, the content
// and the current versions are. Every value of the answer is kept in the
// preferences as an entrance value ("Entrance_Info_" + name), so the rest of
// the system, the scripts and the next start read it from there. The class
// also compares the versions, lists where the bundle catalogue may be loaded
// from and keeps the downloaded catalogue's cache files. Main thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Hash128.h"
#include "engine/collections/Dictionary.h"
#include "engine/collections/Event.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

namespace KXW {

class Entrance : public engine::Behaviour {
 public:
  // The entrance values the code names.
  struct EntranceInfoKeys {
    static inline const std::string serverOpenTime = "open_ts";
    static inline const std::string rsaPK = "sign";
    static inline const std::string clientIP = "client_ip";
    static inline const std::string dataExpires = "data_expires";
    static inline const std::string errorCode = "error_code";
    static inline const std::string useLocalCacheData = "entrance.local.use_cache_data";
    static inline const std::string lastSuccTime = "entrance.local.last_success_time";
  };

  static constexpr const char* kEntranceAzoUrlKey = "Entrance_EntranceAzoURL";
  static constexpr double kEntranceTimeoutSeconds = 5;
  static constexpr double kAzoTimeoutSeconds = 3;
  static constexpr float kAzoRetryDelaySeconds = 1;

  // The one component, set when it wakes.
  static engine::Ref<Entrance> entrance;
  // Told whether an entrance answer was usable. Emptied after every
  // EntranceReq, so a listener hears one request at most.
  static inline engine::Event<bool> OnEntrance;

  // Start-up hook after the first scene has loaded: a kept-alive "Entrance"
  // object with the component, unless one exists.
  static void CheckInstance();
  void Awake() override;

  static std::string ToEntranceInfoKey(const std::string& name) { return "Entrance_Info_" + name; }
  // The empty text when absent.
  static std::string GetEntranceInfo(const std::string& name);
  // Stores and saves the preferences.
  static void SetEntranceInfo(const std::string& name, const std::string& value);

  static std::string ClientID();
  static std::string BundleID();

  // GET the entrance service (5 s); the answer goes to OnEntranceAck, a
  // failure to "error_code" and the listeners.
  static engine::Routine EntranceReq();
  // Stores every member of a JSON object answer that has "gate_addr".
  static void OnEntranceAck(const std::string& reply);

  // Remote newer: the remote version beats the application's and the cached
  // one. Cached newer: the cached version (only with its catalogue file
  // present) beats the application's; resVersion then is its dotted part.
  static void GetVersionInfo(bool& bRemote, bool& bCached, std::string& appVersion, std::string& resVersion);
  // The same with `countCache` false: the cached version reads as 0.0.0, as
  // when its catalogue file is missing (its content was found not whole).
  static void GetVersionInfo(bool& bRemote, bool& bCached, std::string& appVersion, std::string& resVersion,
                             bool countCache);
  // "local_res_version" = "res_version".
  static void SaveResVersion();

  // The cached catalogue of the downloaded content; nothing when
  // "local_res_version" has no hash part or its hash is not hexadecimal.
  static std::optional<std::string> GetCachedAMFPath(bool asAddress);
  // Where the catalogue may come from, in the order to try.
  static std::vector<std::string> GetAssetBundles_size(bool fromServer, bool cached);
  // The catalogue file first, then the hash file, each replaced atomically, so
  // the hash file never names a missing or partial catalogue. False (logged)
  // when either could not be written.
  static bool SaveAssetBundleInfo(std::span<const uint8_t> bytes);
  static bool SaveAssetBundleHash(const engine::Hash128& hash);
  // Nothing when the hash file does not exist.
  static std::optional<std::string> GetAssetBundleHash();
  // The data folder's "/AssetBundles_hash.txt".
  static std::string AssetBundleHashFile();

  // The entrance address found through the configuration service; the
  // identity's entrance address until one was found.
  static std::string EntranceAzoUrl();
  // An empty text keeps the previous address.
  static void SetEntranceAzoUrl(const std::string& url);

  // The configuration-service path: configuration, locate, entrance. Nothing
  // in the system starts it. `attempt` counts the rounds of the whole path,
  // which repeats after a failed entrance request until AzoMaxTries rounds ran.
  static engine::Routine AzoReq(int attempt = 1);
  static engine::Routine OnAzoAck(std::string reply, int attempt = 1);
  static engine::Routine NameReq(std::deque<std::string> queue, int attempt = 1);
  static engine::Routine OnNameAck(std::string reply, int attempt = 1);
  static engine::Routine AzoEntranceReq(int attempt = 1);

  using EntranceDictionary = engine::Dictionary<std::string, std::string>;
  // Calls the callback, when given, with the dictionary; its failure is logged.
  static void TryPraseEntrance(const std::function<void(const EntranceDictionary&)>& callback,
                               const EntranceDictionary& dict);

  // The resource manager's local content-server switch, read through this.
  static void SetUseLocalCDNReader(std::function<bool()> reader);

  // An answer text as it may be logged: a JSON object loses "client_ip" and "sign".
  static std::string ForLog(const std::string& reply);

  static void ResetForTests();

 protected:
  void OnDestroying() override;
};

// Settings of the entrance client.
class EntranceSettings {
 public:
  static constexpr int kDefaultAzoMaxTries = 5;
  // Rounds of the configuration-service path before it gives up; at least 1.
  static int AzoMaxTries();
  static void SetAzoMaxTries(int tries);
  static void ResetForTests();
};

// Whether the stored entrance values may stand in for a failed request: the
// last success is at most "data_expires" seconds (3600 when empty) old, and
// not in the future.
bool IsCachedEntraceDataAvilable();

}  // namespace KXW
