/*
 * Turns one text into several translations by sending one request per destination language and
 * gathering the answers into a shared list. The static facade keeps the language settings and
 * passes each call to a single shared manager, which checks the input and sends the requests. The
 * handlers of one call share the result list and a countdown, and the handler that brings the
 * countdown to zero calls the caller back. Init has to run before the facade's Request, since the
 * destination list starts empty and an empty list is refused.
 */
#include "platform/services/TranslationMgr.h"

#include <algorithm>

#include "core/l10n/LocalizationMgr.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Errors.h"
#include "engine/text/BoundedJson.h"
#include "engine/text/Format.h"
#include "platform/services/PlatformWeb.h"
#include "platform/services/SDKAuth.h"
#include "platform/services/ServiceLog.h"

namespace KXW {
namespace {

using Json = nlohmann::ordered_json;

// A member that is absent, null or of another type gives nullopt, so a number is not turned into
// text.
std::optional<std::string> TextMember(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

void TranslateLog(const std::string& msg) { ServiceLog("TranslationManager", msg); }

// Unparsable text fails the first object check like any other non-object. One element that is not
// an object rejects the whole answer, while an element lacking either text is kept with that field
// unset. An empty translations array gives an empty vector, not nullopt.
std::optional<std::vector<TranslateJsonItem>> ReadTranslations(const std::string& text) {
  const Json doc = engine::text::ParseBoundedJson(text, 16, false);
  if (!doc.is_object()) return std::nullopt;
  auto data = doc.find("data");
  if (data == doc.end() || !data->is_object()) return std::nullopt;
  auto list = data->find("translations");
  if (list == data->end() || !list->is_array()) return std::nullopt;
  std::vector<TranslateJsonItem> out;
  for (const Json& e : *list) {
    if (!e.is_object()) return std::nullopt;
    out.push_back({TextMember(e, "translatedText"), TextMember(e, "detectedSourceLanguage")});
  }
  return out;
}

const std::shared_ptr<TranslationManager>& TranslationManager::sharedManager() {
  static const std::shared_ptr<TranslationManager> manager = std::make_shared<TranslationManager>();
  return manager;
}

// This reads only the temporary token, whereas Request asks SDKAuth::AccessToken(), so the two
// need not agree.
std::optional<std::string> TranslationManager::accessToken() const { return SDKAuth::TmpAccessToken(); }
void TranslationManager::setAccessToken(std::optional<std::string> token) {
  SDKAuth::SetTmpAccessToken(std::move(token));
}

void TranslationManager::Request(const std::shared_ptr<TranslationRequest>& request,
                                 const TranslationResponse& callback) {
  // Checked first because every later refusal reports through the callback.
  if (!callback) {
    TranslateLog("translation: response delegate is null");
    return;
  }
  auto refuse = [&](const char* why) {
    TranslateLog(why);
    callback(false, std::nullopt);
  };
  const std::optional<std::string> token = SDKAuth::AccessToken();
  if (!token || token->empty()) return refuse("translation: access token is empty");
  if (!request) return refuse("translation: reqeust is null");
  if (request->sourceText.empty()) return refuse("translation: not specify source text");
  if (request->destinationLanguages.empty()) return refuse("translation: not specify destination languages");

  auto list = std::make_shared<TranslationResults>();
  // The full count is set before the first send, so an early answer cannot bring it to zero while
  // other languages are still unsent. Three destinations count 3, 2, 1, 0.
  auto waiting = std::make_shared<int32_t>(static_cast<int32_t>(request->destinationLanguages.size()));
  // A copy: the facade passes its own list, which an Init may extend meanwhile.
  const std::vector<std::string> destinations = request->destinationLanguages;
  for (const std::string& language : destinations) {
    using engine::WebRequest;
    // Each value is form-escaped, or an ampersand in the text would end q early: "a & b" travels
    // as "a+%26+b".
    const std::string query =
        engine::text::Format("access_token={0}&q={1}&target={2}", WebRequest::EscapeFormText(*token),
                             WebRequest::EscapeFormText(request->sourceText), WebRequest::EscapeFormText(language));
    // Each language gets its own item, labelled before sending, so a failed one still tells which
    // language and text it stood for.
    auto item = std::make_shared<TranslationResponseItem>();
    item->soureceText = request->sourceText;
    item->destinationLanguage = language;
    WebRequstOnceByFoundation(query, callback, list, item, waiting);
  }
}

void TranslationManager::WebRequstOnceByFoundation(const std::string& query, const TranslationResponse& callback,
                                                   const std::shared_ptr<TranslationResults>& list,
                                                   const std::shared_ptr<TranslationResponseItem>& item,
                                                   const std::shared_ptr<int32_t>& waitingCount) {
  KX::Names::PfRequest("translate", "google/translate",
                       std::make_shared<ActionTranslate>(item, list, callback, waitingCount), query, "", "");
}

// The parameters are taken by value because the routine outlives the call that created it;
// references could dangle after the yield.
engine::Routine TranslationManager::WebRequstOnce(std::string url, TranslationResponse callback,
                                                  std::shared_ptr<TranslationResults> list,
                                                  std::shared_ptr<TranslationResponseItem> item,
                                                  std::shared_ptr<int32_t> waitingCount) {
  // Without the query: it carries the access token.
  TranslateLog("translation: send: " + url.substr(0, url.find('?')));
  auto request = KX::PlatformWeb::Guard(engine::WebRequest::Get(url), KX::Names::RequestTimeout, true);
  request->Send();
  co_yield request;
  // Stays unset unless the request succeeded, which the handler counts as a failed item.
  std::optional<std::string> answer;
  if (request->Result() == engine::WebRequestResult::Success) answer = request->Text();
  ActionTranslate(std::move(item), std::move(list), std::move(callback), std::move(waitingCount)).actionRequest(answer);
}

// Only the first translation is used. On false the item's texts stay as they were; on true they
// may still be unset if the entry lacked them.
bool TranslationManager::HandleJsonStructure(const std::string& answer, TranslationResponseItem& item) {
  auto translations = ReadTranslations(answer);
  if (!translations || translations->empty()) return false;
  item.destinationText = translations->front().translatedText;
  item.sourceLanguage = translations->front().detectedSourceLanguage;
  return true;
}

void ActionTranslate::actionRequest(const std::optional<std::string>& answer) {
  if (!answer) {
    std::string line = "translation: error in translating ";
    line += item->destinationLanguage.value_or("");
    TranslateLog(line);
    item->suceeded = false;
  } else {
    item->suceeded = TranslationManager::HandleJsonStructure(*answer, *item);
    TranslateLog("translation: receive: " + *answer);
  }
  // Failed items are listed and counted too, otherwise the callback would never come. The item
  // goes in before the countdown, so the last handler passes on a complete list. The callback gets
  // true even if every item failed; success is told per item.
  list->push_back(item);
  if (--*waitingCount <= 0) response(true, *list);
}

void TranslationMgr::Init(const std::optional<std::map<std::string, std::string>>& languages) {
  if (!languages) return;
  for (const auto& [game, service] : *languages) {
    // emplace never overwrites. When a key is already present, the entries before it in key order
    // stay added and the destinations below are left untouched.
    if (!languageMap.emplace(game, service).second) {
      std::string error = "An item with the same key has already been added. Key: ";
      error += game;
      throw engine::ArgumentError(error);
    }
  }
  // Each destination once, so a later Init does not send every request twice.
  for (const std::string& code : Localization::LocalizationMgr::Languages) {
    // Looks in this call's map, not in the accumulated languageMap. With en, cn, de and cn mapped
    // to zh-CN, the destinations become en, zh-CN, de.
    auto it = languages->find(code);
    const std::string& destination = it == languages->end() ? code : it->second;
    if (std::find(destinationLanguages.begin(), destinationLanguages.end(), destination) == destinationLanguages.end())
      destinationLanguages.push_back(destination);
  }
}

void TranslationMgr::InitServerAddress(const std::string& address) {
  TranslationManager::sharedManager()->serverAddress = address;
}

void TranslationMgr::UpdateAccessToken(const std::string& token) {
  TranslationManager::sharedManager()->setAccessToken(token);
}

// The request takes a copy of the destinations as they stand at this moment.
void TranslationMgr::Request(const std::string& source, const TranslationResponse& callback) {
  TranslationManager::sharedManager()->Request(
      std::make_shared<TranslationRequest>(TranslationRequest{source, destinationLanguages}), callback);
}

// The lookup uses the lower-cased code, so only lower-case keys can match. A language without an
// entry gives the default, not its own code as in Init.
std::string TranslationMgr::currentLanguage() {
  std::string language = Localization::LocalizationMgr::GetLocalizationLanguage();
  std::transform(language.begin(), language.end(), language.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto it = languageMap.find(language);
  return it == languageMap.end() ? defaultTranslateLang : it->second;
}

// The access token is not cleared here, since SDKAuth holds it.
void TranslationMgr::ResetForTests() {
  languageMap.clear();
  destinationLanguages.clear();
  defaultTranslateLang = "en";
  TranslationManager::sharedManager()->serverAddress.clear();
}

}  // namespace KXW
