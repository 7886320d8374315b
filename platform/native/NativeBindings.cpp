/*
 * Forwards typed C++ calls to the entries of one native library, found by name. A public method
 * picks a helper by the kind of answer: Request for a truth value, Text for a string, and Call
 * directly when there is none. Request and Text themselves go through Call, which converts the
 * arguments and derives the entry's signature from them. No header of the library checks that
 * signature, so the entry name and the order and types of the arguments at each call must match
 * the library exactly.
 */
#include "platform/native/NativeBindings.h"

#include "engine/platform/NativeLibrary.h"

namespace KX {
namespace {

// The static is set up once, even if several threads arrive together. If the constructor throws,
// it stays unset and the next call tries again.
engine::NativeLibrary& ServicesLibrary() {
  // Never closed: the library's threads may still answer at exit.
  static auto* lib = new engine::NativeLibrary(Services::DllName);
  return *lib;
}

// These overloads decide which C type each argument has in the entry's signature. A text is passed
// as a pointer into the caller's string, so a NUL inside it ends the text for a reader that stops
// at the first one.
const char* Native(const std::string& s) { return s.c_str(); }
int32_t Native(int32_t i) { return i; }
NativeResultHandler Native(NativeResultHandler h) { return h; }

// The entry's answer to the arguments; texts as NUL-terminated copies alive for the call.
template <class R, class... A>
R Call(const char* entry, const A&... args) {
  // The function type is built from the converted arguments: two texts under Request give
  // int32_t(const char*, const char*). Changing a parameter's type in a public method therefore
  // silently changes the signature used here.
  auto* fn = ServicesLibrary().Entry<R(decltype(Native(args))...)>(entry);
  return fn(Native(args)...);
}

// Asks for int32_t and not bool, because the library's truth values are 32 bits wide; any non-zero
// value counts as true.
template <class... A>
bool Request(const char* entry, const A&... args) {
  return Call<int32_t>(entry, args...) != 0;
}

// A null arg selects the entry form without a text, const char*(int32_t); otherwise it is const
// char*(const char*, int32_t). The result is copied at once, and a null result becomes an empty
// string, so callers can't tell the two apart.
std::string Text(const char* entry, const std::string* arg) {
  const char* p = arg ? Call<const char*>(entry, *arg, int32_t{0}) : Call<const char*>(entry, int32_t{0});
  return p ? std::string(p) : std::string();
}

}  // namespace

// All seven parameters are strings, so the compiler won't notice two that are swapped; the order
// is part of the entry's contract.
bool Services::Init(const std::string& env, const std::string& dataCenter, const std::string& azoURL,
                    const std::string& serviceList, const std::string& scopes, const std::string& clientId,
                    const std::string& deviceId) {
  return Request("CS_KX_Services_Init", env, dataCenter, azoURL, serviceList, scopes, clientId, deviceId);
}
std::string Services::GetServiceAddress(const std::string& serviceName) {
  return Text("CS_KX_Services_GetServiceAddress", &serviceName);
}
// The entry returns nothing, so the caller gets no sign of whether the id was accepted.
void Services::SetGameServerId(const std::string& gameServerId) {
  Call<void>("CS_KX_Services_SetGameServerId", gameServerId);
}
void Services::SetLogLevel(int32_t level) { Call<void>("CS_KX_Services_SetLogLevel", level); }

// The handler crosses as a bare function pointer, with no context argument beside it.
void Auth::SetResultHandler(NativeResultHandler handler) { Call<void>("CS_KX_Auth_SetResultHandler", handler); }
std::string Auth::GetResult() { return Text("CS_KX_Auth_GetResult", nullptr); }
bool Auth::Authorize(const std::string& clientId, const std::string& user, const std::string& password,
                     const std::string& deviceId) {
  return Request("CS_KX_Auth_Authorize", clientId, user, password, deviceId);
}
bool Auth::ExternalAuthorize(const std::string& user, const std::string& password, const std::string& accountId,
                             const std::string& accessToken) {
  // The entry is spelled "Extern", unlike the method. Lookup goes by this text, so the two must
  // not be aligned on one side only.
  return Request("CS_KX_Auth_ExternAuthorize", user, password, accountId, accessToken);
}
bool Auth::VerifyThirdParty(const std::string& clientId, const std::string& user, const std::string& password,
                            const std::string& deviceId) {
  return Request("CS_KX_Auth_VerifyThirdParty", clientId, user, password, deviceId);
}
bool Auth::AuthorizeAnonymous(const std::string& clientId, const std::string& clientKey, const std::string& serial,
                              const std::string& pictureCode, const std::string& deviceId, const std::string& user,
                              const std::string& password) {
  return Request("CS_KX_Auth_AuthorizeAnonymous", clientId, clientKey, serial, pictureCode, deviceId, user, password);
}
// Without arguments the derived signature is int32_t().
bool Auth::PictureCode() { return Request("CS_KX_Auth_PictureCode"); }
bool Auth::AccountLink(const std::string& user, const std::string& password) {
  return Request("CS_KX_Auth_AccountLink", user, password);
}
bool Auth::AccountUnlink(const std::string& user, const std::string& password) {
  return Request("CS_KX_Auth_AccountUnlink", user, password);
}

// Gateway has its own handler and result entries, so installing the one for Auth does not call
// these.
void Gateway::SetResultHandler(NativeResultHandler handler) { Call<void>("CS_KX_Gateway_SetResultHandler", handler); }
std::string Gateway::GetResult() { return Text("CS_KX_Gateway_GetResult", nullptr); }
bool Gateway::GetCharacters(const std::string& accountId) { return Request("CS_KX_Gateway_GetCharacters", accountId); }
bool Gateway::GetCharactersThirdParty(const std::string& accessToken, const std::string& accountId) {
  return Request("CS_KX_Gateway_GetCharactersThirdParty", accessToken, accountId);
}
bool Gateway::CreateCharacter(const std::string& accountId, const std::string& serverId) {
  return Request("CS_KX_Gateway_CreateCharacter", accountId, serverId);
}
bool Gateway::DelCharacter(const std::string& accountId, const std::string& serverId, const std::string& characterId) {
  return Request("CS_KX_Gateway_DelCharacter", accountId, serverId, characterId);
}
bool Gateway::CharacterLogin(const std::string& serverId, const std::string& characterId) {
  return Request("CS_KX_Gateway_CharacterLogin", serverId, characterId);
}
bool Gateway::CharacterEnable(const std::string& characterId) {
  return Request("CS_KX_Gateway_CharacterEnable", characterId);
}
// The character comes before the server here and in AccountReset, but after it in CharacterLogin
// and DelCharacter. Both are strings, so a mix-up compiles.
bool Gateway::CharacterTransfer(const std::string& characterId, const std::string& serverId) {
  return Request("CS_KX_Gateway_CharacterTransfer", characterId, serverId);
}
bool Gateway::CharacterForbid(const std::string& characterId) {
  return Request("CS_KX_Gateway_CharacterForbid", characterId);
}
bool Gateway::CharacterAllow(const std::string& characterId) { return Request("CS_KX_Gateway_CharacterAllow", characterId); }
bool Gateway::AccountReset(const std::string& characterId, const std::string& serverId) {
  return Request("CS_KX_Gateway_AccountReset", characterId, serverId);
}
bool Gateway::GetGameServers() { return Request("CS_KX_Gateway_GetGameServers"); }
bool Gateway::CharacterVerify(const std::string& gameId, const std::string& characterId) {
  return Request("CS_KX_Gateway_CharacterVerify", gameId, characterId);
}
bool Gateway::MetainfoUpdate(const std::string& characterId, const std::string& metainfo) {
  return Request("CS_KX_Gateway_MetainfoUpdate", characterId, metainfo);
}

}  // namespace KX
