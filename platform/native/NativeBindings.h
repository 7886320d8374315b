/*
 * Declares three groups of static calls into one native library: setup and service lookup,
 * sign-in, and character management. The classes hold no state of their own beyond constant texts,
 * so no object is needed. For the last two groups, a caller installs a handler, sends a request,
 * and later tells the answers apart by the request id passed to the handler. The bool from a
 * request is only the immediate reply, not the outcome.
 */
#pragma once
// Typed access to the platform-services library kxpay, loaded by name at its
// first call (a missing library or entry is an error to that call). Texts
// cross as UTF-8 copies alive for the call; result texts stay the library's
// and are copied; truth values are 32-bit. Request answers come later through
// the binding's result callback, on the library's threads. Main thread.
#include <cstdint>
#include <string>

namespace KX {

// The native form of a binding's result callback: request id and result.
using NativeResultHandler = void (*)(const char* requestId, const char* result);

// Has no result handler, unlike the other two classes: whatever these calls answer comes back as
// the return value.
class Services {
 public:
  // The loader reads this name when the library is first needed, and the one library object then
  // serves all three classes.
  static inline const char* const DllName = "kxpay";

  static bool Init(const std::string& env, const std::string& dataCenter, const std::string& azoURL,
                   const std::string& serviceList, const std::string& scopes, const std::string& clientId,
                   const std::string& deviceId);
  // Returns an empty string when the library answers null, so check for that before using the
  // address.
  static std::string GetServiceAddress(const std::string& serviceName);
  static void SetGameServerId(const std::string& gameServerId);
  static void SetLogLevel(int32_t level);
};

// Sign-in and account linking. One handler serves every request of this class, so it has to branch
// on the request id. ExternalAuthorize has no id constant of its own here.
class Auth {
 public:
  // These are C strings, and the id given to a handler is another pointer. Compare the characters,
  // for instance with strcmp, because == would compare addresses.
  static inline const char* const RequestIdAuthrize = "AUTH2_AUTHORIZE";
  static inline const char* const RequestIdVerifyThirdParty = "AUTH2_VERIFY_3RD_PARTY";
  static inline const char* const RequestIdAuthorizeAnonymous = "AUTH2_AUTHORIZE_ANONYMOUS";
  static inline const char* const RequestIdPictureCode = "AUTH2_PICTURE_CODE";
  static inline const char* const RequestIdAccountLink = "AUTH2_ACCOUNT_LINK";
  static inline const char* const RequestIdAccountUnlink = "AUTH2_ACCOUNT_UNLINK";

  // Takes a plain function pointer, so a lambda that captures anything won't convert. Since the
  // handler runs on the library's threads, it should hand results over to the main thread before
  // touching state that belongs there.
  static void SetResultHandler(NativeResultHandler handler);
  // The returned string is the caller's own copy; it is empty if the library has no text to give.
  static std::string GetResult();
  // True means the entry returned non-zero, not that the user is signed in.
  static bool Authorize(const std::string& clientId, const std::string& user, const std::string& password,
                        const std::string& deviceId);
  static bool ExternalAuthorize(const std::string& user, const std::string& password, const std::string& accountId,
                                const std::string& accessToken);
  static bool VerifyThirdParty(const std::string& clientId, const std::string& user, const std::string& password,
                               const std::string& deviceId);
  static bool AuthorizeAnonymous(const std::string& clientId, const std::string& clientKey, const std::string& serial,
                                 const std::string& pictureCode, const std::string& deviceId,
                                 const std::string& user, const std::string& password);
  static bool PictureCode();
  static bool AccountLink(const std::string& user, const std::string& password);
  static bool AccountUnlink(const std::string& user, const std::string& password);
};

// Character and server requests, built like Auth but with a separate handler. Here every request
// has its own id constant.
class Gateway {
 public:
  static inline const char* const RequestIdGetCharacters = "GATEWAY_GET_CHARACTERS";
  static inline const char* const RequestIdGetCharactersThirdParty = "GATEWAY_GET_CHARACTERS_3RD_PARTY";
  static inline const char* const RequestIdCreateCharacter = "GATEWAY_CREATE_CHARACTER";
  // The id says DELETE while the method and its entry say Del, so an id can't be derived from a
  // method's name.
  static inline const char* const RequestIdDelCharacter = "GATEWAY_DELETE_CHARACTER";
  static inline const char* const RequestIdCharacterLogin = "GATEWAY_CHARACTER_LOGIN";
  static inline const char* const RequestIdCharacterEnable = "GATEWAY_CHARACTER_ENABLE";
  static inline const char* const RequestIdCharacterTransfer = "GATEWAY_CHARACTER_TRANSFER";
  static inline const char* const RequestIdCharacterForbid = "GATEWAY_CHARACTER_FORBID";
  static inline const char* const RequestIdCharacterAllow = "GATEWAY_CHARACTER_ALLOW";
  static inline const char* const RequestIdAccountReset = "GATEWAY_ACCOUNT_RESET";
  static inline const char* const RequestIdGetGameServers = "GATEWAY_GET_GAME_SERVERS";
  static inline const char* const RequestIdCharacterVerify = "GATEWAY_CHARACTER_VERIFY";
  static inline const char* const RequestIdMetainfoUpdate = "GATEWAY_METAINFO_UPDATE";

  static void SetResultHandler(NativeResultHandler handler);
  static std::string GetResult();
  static bool GetCharacters(const std::string& accountId);
  static bool GetCharactersThirdParty(const std::string& accessToken, const std::string& accountId);
  static bool CreateCharacter(const std::string& accountId, const std::string& serverId);
  static bool DelCharacter(const std::string& accountId, const std::string& serverId, const std::string& characterId);
  // Server first, then character; CharacterTransfer below takes them the other way round.
  static bool CharacterLogin(const std::string& serverId, const std::string& characterId);
  static bool CharacterEnable(const std::string& characterId);
  static bool CharacterTransfer(const std::string& characterId, const std::string& serverId);
  static bool CharacterForbid(const std::string& characterId);
  static bool CharacterAllow(const std::string& characterId);
  static bool AccountReset(const std::string& characterId, const std::string& serverId);
  static bool GetGameServers();
  static bool CharacterVerify(const std::string& gameId, const std::string& characterId);
  // The metainfo text is passed on unchanged, without any check or parsing on this side.
  static bool MetainfoUpdate(const std::string& characterId, const std::string& metainfo);
};

}  // namespace KX
