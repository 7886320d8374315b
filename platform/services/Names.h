#pragma once
// The service locator of the platform web services. It starts from a default
// entry per service, applies the cached answer, then asks the name service in
// one batch request and keeps asking for the life of the process (retries
// after 10, 30, 60 and 180 s, a refresh every 1800 s of game time), caching
// each answer that parses. Clients name a service and a path; the locator
// builds the URL. Main thread only; the cache write runs on the shared pool.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

namespace KX {

class Names {
 public:
  enum class Env : int32_t { gold = 0, beta = 1, dev = 2 };

  struct NameResponseItem {
    std::vector<std::string> schema;  // requests use the first
    std::string host;
    int32_t https_port = 0;
    std::vector<std::string> path;  // stored, not used for URLs
    bool operator==(const NameResponseItem&) const = default;
  };
  using NameTable = std::map<std::string, NameResponseItem>;

  // Receives a request's answer body, or nullopt when the request failed.
  class ActionClass {
   public:
    virtual ~ActionClass() = default;
    virtual void actionRequest(const std::optional<std::string>& answer) = 0;
  };

  struct RequestResult {
    bool Success = false;
    bool IsOK = false;
    std::string Contents;
  };

  // The name service's batch answer as read; absent members stay nullopt.
  struct JsonStructureItem {
    std::optional<std::string> schema;  // "|"-separated
    std::optional<std::string> host;
    int32_t https_port = -1;
    std::optional<std::string> path;  // "|"-separated
  };
  struct JsonStructureData {
    std::optional<JsonStructureItem> auth2, chat, translate, gateway;
  };
  struct JsonStructureRoot {
    std::optional<JsonStructureData> servers;
  };

  static inline bool enableLog = false;
  static inline int32_t refreshTime = 1800;
  static inline Env mEnv = Env::gold;
  // The service domain per environment: a service host is its label, ".", and this.
  static inline std::array<std::string, 3> serverPrefixs = {"kxw.localhost", "beta.kxw.localhost",
                                                            "dev.kxw.localhost"};
  static inline std::map<std::string, std::string> Params;
  static constexpr std::array<int32_t, 4> ConnectDelay = {10, 30, 60, 180};
  static inline std::shared_ptr<NameTable> mNameResponses;
  static inline std::shared_mutex mLogWriteLock;
  static inline std::string mSavePath;
  static inline std::string mNamesFilePath;
  // Seconds of engine time before a locator request gives up.
  static inline double RequestTimeout = 30;

  static void Init(const std::string& gameId, const std::string& gameVersion, Env env, const std::string& clientId,
                   const std::string& user, const std::string& savePath);
  static bool PfRequest(const std::string& serverName, const std::string& path, std::shared_ptr<ActionClass> handler,
                        const std::string& query, const std::string& body, const std::string& header);
  static bool PfRequestPost(const std::string& serverName, const std::string& path,
                            std::shared_ptr<ActionClass> handler, const std::vector<std::string>& fields,
                            const std::string& query, const std::string& body, const std::string& header);
  static void SetAttribute(const std::string& name, const std::string& value);
  static std::string GetAttribute(const std::string& name);
  static void Log(const std::string& message);

  // Reads a batch answer into the table. False, and the table unchanged, when
  // the text is no JSON object with "servers"; a service whose object is
  // missing, incomplete or refused keeps its entry.
  static bool HandleJsonStructure(const std::string& text, NameTable& table);
  static JsonStructureRoot ReadJsonStructure(const std::string& text, bool& ok);

  // Waits for the cache writes queued so far.
  static void WaitForCacheWrites();
  static void ResetForTests();
};

}  // namespace KX
