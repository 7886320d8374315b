#pragma once
// Texts translated on demand by the platform's "translate" service: one GET
// per destination language, one callback with every result once all have
// answered (in the order they arrived). Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/Routine.h"
#include "platform/services/Names.h"

namespace KXW {

struct TranslationRequest {
  std::string sourceText;
  std::vector<std::string> destinationLanguages;
};

struct TranslationResponseItem {
  bool suceeded = false;
  std::optional<std::string> sourceLanguage;
  std::optional<std::string> soureceText;
  std::optional<std::string> destinationLanguage;
  std::optional<std::string> destinationText;
};

using TranslationResults = std::vector<std::shared_ptr<TranslationResponseItem>>;
// requested false: refused before anything was sent (no results).
using TranslationResponse = std::function<void(bool requested, const std::optional<TranslationResults>& results)>;

// The service's answer as read (the shape of Google's translation API v2).
struct TranslateJsonItem {
  std::optional<std::string> translatedText;
  std::optional<std::string> detectedSourceLanguage;
};
// The translations of an answer; nullopt when it is no object with data.translations.
std::optional<std::vector<TranslateJsonItem>> ReadTranslations(const std::string& text);

class TranslationManager {
 public:
  static const std::shared_ptr<TranslationManager>& sharedManager();

  // Stored only: requests go where the locator says.
  std::string serverAddress;
  // The authorisation client's fallback token.
  std::optional<std::string> accessToken() const;
  void setAccessToken(std::optional<std::string> token);

  void Request(const std::shared_ptr<TranslationRequest>& request, const TranslationResponse& callback);
  static bool HandleJsonStructure(const std::string& answer, TranslationResponseItem& item);
  void WebRequstOnceByFoundation(const std::string& query, const TranslationResponse& callback,
                                 const std::shared_ptr<TranslationResults>& list,
                                 const std::shared_ptr<TranslationResponseItem>& item,
                                 const std::shared_ptr<int32_t>& waitingCount);
  // One destination's GET against a complete URL, answered as a located
  // request is. Request does not use it.
  static engine::Routine WebRequstOnce(std::string url, TranslationResponse callback,
                                       std::shared_ptr<TranslationResults> list,
                                       std::shared_ptr<TranslationResponseItem> item,
                                       std::shared_ptr<int32_t> waitingCount);
};

class ActionTranslate : public KX::Names::ActionClass {
 public:
  ActionTranslate(std::shared_ptr<TranslationResponseItem> i, std::shared_ptr<TranslationResults> l,
                  TranslationResponse r, std::shared_ptr<int32_t> w)
      : item(std::move(i)), list(std::move(l)), response(std::move(r)), waitingCount(std::move(w)) {}
  void actionRequest(const std::optional<std::string>& answer) override;

  std::shared_ptr<TranslationResponseItem> item;
  std::shared_ptr<TranslationResults> list;
  TranslationResponse response;
  std::shared_ptr<int32_t> waitingCount;  // shared by one request's handlers
};

class TranslationMgr {
 public:
  static inline std::map<std::string, std::string> languageMap;
  static inline std::vector<std::string> destinationLanguages;
  static inline std::string defaultTranslateLang = "en";

  // A key already in the map is an error (ArgumentError) at that key.
  static void Init(const std::optional<std::map<std::string, std::string>>& languages);
  static void InitServerAddress(const std::string& address);
  static void UpdateAccessToken(const std::string& token);
  static void Request(const std::string& source, const TranslationResponse& callback);
  static std::string currentLanguage();

  static void ResetForTests();
};

void TranslateLog(const std::string& msg);

}  // namespace KXW
