/*
 * Turns a platform login into an access token from the auth2 service, and links accounts. Login
 * and RefreshAccessToken wait for the plug-in's answer; Authorize then stores user, password and
 * client key as attributes of Names and posts them, and ActionAuth keeps the answer per platform,
 * fires an event and calls back. The accessors read that store. BindAcoount chains initialisation,
 * refresh or login, characters lookup and link request, each started from an earlier callback.
 * Initalize comes first, since it sets the client key and udid that the authorisation sends.
 */
#include "platform/services/SDKAuth.h"

#include "platform/services/ShownAnswer.h"

#include "engine/net/WebRequest.h"
#include "engine/text/BoundedJson.h"
#include "engine/text/Format.h"
#include "platform/device/Foundation.h"
#include "platform/host/SDKEventManager.h"

namespace KXW {
namespace {

using Json = nlohmann::ordered_json;
using KX::Names;
using Login::ResultCode;

// The readers and the log output share this nesting limit, so both judge an answer by the same
// bound.
constexpr int kMaxAnswerDepth = 16;

void Log(const std::string& line) { Login::Proxy::DebugProxy(line); }

// An answer as logs, events and callbacks show it.
std::string Shown(const std::string& answer) { return KX::ShownAnswer(answer, kMaxAnswerDepth); }

std::string Concat(const char* prefix, const std::string& text) {
  std::string s = prefix;
  s += text;
  return s;
}

// A record's member: absent or null keeps the default; another type is an error.
template <class T>
bool ReadMember(const Json& obj, const char* key, T& out, std::string& error) {
  // Leaves out untouched for an absent or null member, so a record's defaults survive. On a wrong
  // type it sets error to the key, as in "expire_at: unexpected type", and returns false.
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  bool ok = false;
  if constexpr (std::is_same_v<T, std::string>) {
    ok = it->is_string();
    if (ok) out = it->template get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    ok = it->is_boolean();
    if (ok) out = it->template get<bool>();
  } else if constexpr (std::is_same_v<T, int32_t>) {
    // The range is tested before the conversion, which would otherwise cut the number down:
    // 2147483648 is refused, not wrapped to a negative value.
    ok = it->is_number_integer() && *it >= INT32_MIN && *it <= INT32_MAX;
    if (ok) out = it->template get<int32_t>();
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    // A value that is no array is swapped for an empty one, so the loop does not run over it.
    // Strings before a bad element are already in out when this fails, so the caller must drop the
    // record.
    ok = it->is_array();
    for (const Json& e : ok ? *it : Json::array()) {
      if (!e.is_string()) ok = false;
      else out.push_back(e.get<std::string>());
    }
  }
  if (!ok) error = std::string(key) + ": unexpected type";
  return ok;
}

// The result may be something other than an object when the text cannot be used, so callers test
// is_object before they look up members.
Json ReadObject(const std::string& text, std::string& error) {
  const Json doc = engine::text::ParseBoundedJson(text, kMaxAnswerDepth, false);
  if (!doc.is_object()) error = "not a JSON object";
  return doc;
}

// Callers may pass an empty callback; calling an empty std::function would throw
// std::bad_function_call.
void Call(const SDKLogin::LoginCallBack& cb, ResultCode code, const std::string& msg, const std::any& data) {
  if (cb) cb(code, msg, data);
}

std::string AuthErrorText(const std::string& answer) {
  return engine::text::Format("token is empty or json Serialization error\n json = {0}", answer);
}

void FireFailed(const std::string& text) {
  SDKEventManager::FireEvent(SDKEventType::AuthLoginFailed, {std::any(text)});
}

// The stored answer of the platform, or null with the accessor's log line.
const SDKAuth::JsonAuthResponseBase* Stored(Login::Platform platform, const char* missing) {
  // The pointer belongs to the map's entry. It is good until that platform's answer is replaced or
  // the map is cleared, so the accessors copy the member out at once and do not keep the pointer.
  auto it = SDKAuth::mJsonAuthResponses.find(platform);
  if (it != SDKAuth::mJsonAuthResponses.end() && it->second) return it->second.get();
  Log(missing);
  return nullptr;
}

constexpr const char* kNoToken = "not get AccessToken, auth is not success";
constexpr const char* kNoId = "not get account_id, auth is not success";
constexpr const char* kNoName = "not get account_name, auth is not success";
constexpr const char* kNoIdStr = "not get account_id_str, auth is not success";
constexpr const char* kNoExpiry = "not get expire_at, auth is not success";

}  // namespace

std::shared_ptr<SDKAuth::JsonAuthResponseBase> SDKAuth::ReadAuthResponse(const std::string& text, bool anonymous,
                                                                        std::string& error) {
  const Json doc = ReadObject(text, error);
  if (!doc.is_object()) return nullptr;
  std::shared_ptr<JsonAuthResponseBase> r;
  bool ok = true;
  // The anonymous record has a password and the other one a list of scopes; the members after that
  // are common and are filled through the base pointer.
  if (anonymous) {
    auto a = std::make_shared<JsonAuthResponseAnonymous>();
    ok = ReadMember(doc, "account_password", a->account_password, error);
    r = a;
  } else {
    auto a = std::make_shared<JsonAuthResponse>();
    ok = ReadMember(doc, "allowed_scopes", a->allowed_scopes, error);
    r = a;
  }
  // The && chain stops at the first member of a wrong type, so error names that one. A missing
  // token is no error here: {} gives a record with the defaults, and ActionAuth checks for the
  // empty token.
  ok = ok && ReadMember(doc, "access_token", r->access_token, error) &&
       ReadMember(doc, "account_id_str", r->account_id_str, error) &&
       ReadMember(doc, "account_id", r->account_id, error) &&
       ReadMember(doc, "account_name", r->account_name, error) &&
       ReadMember(doc, "expire_at", r->expire_at, error);
  return ok ? r : nullptr;
}

std::optional<SDKAuth::AccountsItem> SDKAuth::ReadAccountsItem(const std::string& text) {
  std::string error;
  const Json doc = ReadObject(text, error);
  if (!doc.is_object()) return std::nullopt;
  AccountsItem item;
  auto it = doc.find("characters");
  // Absent or null characters mean an account without any, so hasAccount becomes false. A value
  // that is no array, or one bad element, rejects the whole answer instead of giving a shortened
  // list.
  if (it != doc.end() && !it->is_null()) {
    if (!it->is_array()) return std::nullopt;
    for (const Json& c : *it) {
      if (!c.is_object()) return std::nullopt;
      AccountItem a;
      if (!ReadMember(c, "account_id", a.account_id, error) || !ReadMember(c, "forbidden", a.forbidden, error) ||
          !ReadMember(c, "last_login", a.last_login, error) || !ReadMember(c, "meta_info", a.meta_info, error) ||
          !ReadMember(c, "server_id", a.server_id, error))
        return std::nullopt;
      item.characters.push_back(std::move(a));
    }
  }
  item.hasAccount = !item.characters.empty();
  return item;
}

std::optional<SDKAuth::AccountLinkResItem> SDKAuth::ReadAccountLinkResItem(const std::string& text, bool& isObject) {
  std::string error;
  const Json doc = engine::text::ParseBoundedJson(text, kMaxAnswerDepth, false);
  // There are three outcomes to tell apart. Unreadable text gives nullopt; readable JSON that is
  // no object, such as [], gives a default item with isObject false; an object gives its success
  // member, or nullopt if that has the wrong type. The caller therefore tests isObject as well as
  // success.
  isObject = doc.is_object();
  if (doc.is_discarded()) return std::nullopt;
  AccountLinkResItem item;
  if (isObject && !ReadMember(doc, "success", item.success, error)) return std::nullopt;
  return item;
}

void SDKAuth::ActionAuth::actionRequest(const std::optional<std::string>& answer) {
  if (!answer) {
    // The caller hears of the failed request too, so it does not wait for ever.
    const std::string text = "auth: error in translating ";
    Log(text);
    FireFailed(text);
    Call(mCB, ResultCode::Error, text, std::any(std::string()));
    return;
  }
  std::string error;
  // The platform decides which record is read, so it must be the one the request was sent for.
  auto read = ReadAuthResponse(*answer, mPlatform == Platform::Anonymous, error);
  // Listeners and the caller see the answer as the log does: an anonymous
  // account's answer carries its password even when it has no token.
  const std::string shown = Shown(*answer);
  if (!read) {
    FireFailed(Concat("MSG Auth exception", error));
    Call(mCB, ResultCode::Error, AuthErrorText(shown), std::any(std::string()));
    return;
  }
  // Stored before the token is checked, so an answer without a token also replaces the platform's
  // earlier one, and AccessToken for that platform is then empty.
  mJsonAuthResponses[mPlatform] = read;
  if (read->access_token.empty()) {
    const std::string failure = Concat("HandleAuthJsonStructure: error = ", shown);
    FireFailed(failure);
    Call(mCB, ResultCode::Error, AuthErrorText(shown), std::any(std::string()));
    Log(failure);
    return;
  }
  // Moves only on success, so the accessors without a platform stay with the last one that got a
  // token. It is set before the event and the callback, so both can already use those accessors.
  mLastPlatform = mPlatform;
  SDKEventManager::FireEvent(SDKEventType::AuthLoginSuccess, {});
  // The caller gets the token itself as a std::string inside the std::any; no log line is written
  // with it.
  Call(mCB, ResultCode::OK, "success", std::any(read->access_token));
}

void SDKAuth::ActionFindAccount::actionRequest(const std::optional<std::string>& answer) {
  Log("ActionFindAccount FindAccount: actionRequest: ");
  if (!answer) {
    Call(mAction, ResultCode::Error, "Msg: has no Charactor in this Account", std::any());
    return;
  }
  // OK in the callback below says that an answer came, and the bool says whether it lists a
  // character. An unreadable answer also gives false.
  mAccountItem.hasAccount = HandleJsonStructure(*answer, mAccountItem);
  Log(Concat("FindAccount: receive: ", Shown(*answer)));
  Call(mAction, ResultCode::OK, "MSG: Find Account Success!!! ", std::any(mAccountItem.hasAccount));
}

void SDKAuth::ActionAccountLink::actionRequest(const std::optional<std::string>& answer) {
  if (!answer) {
    Log("AccountLink: error in account link ");
    return;
  }
  bool isObject = false;
  auto read = ReadAccountLinkResItem(*answer, isObject);
  Log(Concat("HandleAccountJsonStructure:  json = ", Shown(*answer)));
  if (!read) {
    Call(cb, ResultCode::Error, "MSG: ActionAccountLink Error", std::any());
  } else if (isObject && read->success) {
    Call(cb, ResultCode::OK, "MSG: ActionAccountLink success", std::any());
  } else {
    Call(cb, ResultCode::Error, "MSG: ActionAccountLink Error", std::any());
    Log(Concat("HandleAuthJsonStructure: error = ", Shown(*answer)));
  }
  Log(Concat("AccountLink: receive: ", Shown(*answer)));
}

void SDKAuth::Initalize(Platform platform, const LoginCallBack& cb, const std::string& udid,
                        const std::string& clientKey, bool isDebug) {
  // Kept for later, because ThenAuthorize passes it to Authorize when the plug-in answers.
  mClientKey = clientKey;
  // Authorize appends this to an anonymous user's name. Names::Init starts the attributes over, so
  // it has to run before this call, not after it.
  Names::SetAttribute("udid", udid);
  SDKLogin::Init(
      platform, [cb](ResultCode code, const std::string& msg, const std::any& data) { Call(cb, code, msg, data); },
      "", "", isDebug);
}

namespace {

// The plug-in's answer to a login or a refresh: passed on, then authorised.
SDKLogin::LoginCallBack ThenAuthorize(Login::Platform platform, SDKLogin::LoginCallBack cb,
                                      SDKLogin::LoginCallBack authCB, bool refresh) {
  // Captures by value, since the plug-in may answer after the caller has returned. cb hears the
  // plug-in's result whatever it is; authCB hears of the authorisation, which starts only on OK.
  // User, password and client key are read when the answer arrives, not when the login was
  // requested.
  return [=](ResultCode code, const std::string& msg, const std::any& data) {
    Call(cb, code, msg, data);
    if (code == ResultCode::OK) {
      Log(refresh ? "SDKAuth.RefreshAccessToken Success!" : "SDKAuth.Login Success!");
      SDKAuth::Authorize(platform, SDKLogin::GetUser(platform), SDKLogin::GetPassword(platform), SDKAuth::mClientKey,
                         authCB);
    } else if (refresh) {
      Login::Proxy::DebugProxy("SDKAuth.RefreshAccessToken Faild! err = {0}", msg);
    } else {
      Log(Concat("SDKAuth.Login Faild! err =", msg));
    }
  };
}

}  // namespace

void SDKAuth::Login(Platform platform, const LoginCallBack& cb, const LoginCallBack& authCB, bool) {
  SDKLogin::Login(platform, ThenAuthorize(platform, cb, authCB, false), false, "");
}

void SDKAuth::RefreshAccessToken(Platform platform, const LoginCallBack& cb, const LoginCallBack& authCB, bool) {
  SDKLogin::RefreshAccessToken(platform, ThenAuthorize(platform, cb, authCB, true), false);
}

// The outcome arrives through cb, not through the return value. An anonymous user is made distinct
// per device: user u with udid d1 is sent as u:d1.
bool SDKAuth::Authorize(Platform platform, std::string user, const std::string& password,
                        const std::string& clientKey, const LoginCallBack& cb) {
  if (platform == Platform::Anonymous) {
    user += ":";
    user += Names::GetAttribute("udid");
  }
  // The attributes must be set before the post, which is given field names and takes the values
  // from them.
  Names::SetAttribute("user", user);
  Names::SetAttribute("password", password);
  Names::SetAttribute("client_key", clientKey);
  WebRequstOnceByFoundation(platform, cb, "");
  return true;
}

void SDKAuth::WebRequstOnceByFoundation(Platform platform, const LoginCallBack& cb, const std::string&) {
  // Built on first use and kept until ResetForTests. It holds names only; client_id, scope and
  // device_id get their values from Names::Init, udid from Initalize and the other three from
  // Authorize.
  if (!mParams) mParams = {"client_id", "user", "password", "scope", "device_id", "udid", "client_key"};
  Names::PfRequestPost("auth2", platform == Platform::Anonymous ? "/authorize_anonymous" : "/authorize",
                       std::make_shared<ActionAuth>(platform, cb), *mParams, "", "", "");
}

void SDKAuth::BindAcoount(Platform platform, const LoginCallBack& cb) {
  const std::vector<std::string> ids = KX::Foundation::OpenUUIDs();
  const std::string udid = ids.empty() ? std::string() : ids.front();
  // Whatever the authorisation answers, the characters lookup follows.
  LoginCallBack bound = [platform, cb](ResultCode, const std::string&, const std::any&) {
    BindAcoountAction(platform, cb);
  };
  // Initialisation leads to a token refresh, and a refresh that fails leads to a login. Either way
  // bound is passed as the authorisation callback, so the characters lookup starts from whichever
  // of them gets as far as authorising.
  Initalize(
      platform,
      [platform, bound](ResultCode code, const std::string&, const std::any&) {
        if (code != ResultCode::OK) {
          Log("登录初始化 失败");
          return;
        }
        Log(" 登录初始化成功, token 刷新开始");
        RefreshAccessToken(
            platform,
            [platform, bound](ResultCode refreshCode, const std::string&, const std::any&) {
              // Nothing more is started here after a successful refresh: ThenAuthorize goes on to
              // authorise by itself and then calls bound. After Error it does not, so the login
              // below has to.
              if (refreshCode != ResultCode::Error) {
                Log("token 刷新成功");
                return;
              }
              Log("token 刷新失败,登录开始.");
              Login(
                  platform,
                  [](ResultCode loginCode, const std::string&, const std::any&) {
                    Log(loginCode == ResultCode::Error ? "登录失败." : "登录成功.");
                  },
                  bound, false);
            },
            bound, false);
      },
      udid, mClientKey, true);
}

void SDKAuth::BindAcoountAction(Platform platform, const LoginCallBack& cb) {
  Log("SDKAuth.Find account  init!");
  LoginCallBack found = [platform, cb](ResultCode code, const std::string&, const std::any& data) {
    if (code != ResultCode::OK) {
      Log("SDKAuth.Find account  failed!");
      Call(cb, ResultCode::Error, "Msg Account has charactor", std::any());
      return;
    }
    Log("SDKAuth.Find account success!");
    // The pointer form of any_cast gives null instead of throwing when data holds no bool, and
    // that counts as no character.
    const bool* has = std::any_cast<bool>(&data);
    if (!has || !*has) {
      AcoountLink(platform, cb);
      return;
    }
    Log("SDKAuth.Find account  failed!");
    // An account that already has characters is not linked; cb gets OK with false and no link
    // request is sent.
    Call(cb, ResultCode::OK, "NOChatactor", std::any(false));
  };
  // Values are escaped because an & in an account name would otherwise begin a new parameter. The
  // accessors give empty strings when nothing is stored for the platform, and the request then
  // goes out with empty values.
  std::string query = "access_token=";
  query += engine::WebRequest::EscapeFormText(AccessToken(platform));
  query += "&account_id=";
  query += engine::WebRequest::EscapeFormText(AccountID(platform));
  query += "&account_name=";
  query += engine::WebRequest::EscapeFormText(AccountName(platform));
  Names::PfRequest("gateway", "/characters", std::make_shared<ActionFindAccount>(AccountsItem{}, std::move(found)),
                   query, "", "");
}

void SDKAuth::AcoountLink(Platform, const LoginCallBack& cb) {
  Log("SDKAuth.AcoountLink init!");
  // The link joins two identities: the token is that of the anonymous account, while user and
  // password come from the Facebook login, whatever platform was passed in.
  Names::SetAttribute("access_token", AccessToken(Platform::Anonymous));
  Names::SetAttribute("for_user", "me");
  // These overwrite the user and password that Authorize left in the shared attributes; Authorize
  // sets both again before its own post.
  Names::SetAttribute("user", SDKLogin::GetUser(Platform::Facebook));
  Names::SetAttribute("password", SDKLogin::Token());
  LoginCallBack linked = [cb](ResultCode code, const std::string& msg, const std::any& data) {
    Log(code == ResultCode::OK ? "SDKAuth.AcoountLink Success!" : "SDKAuth.AcoountLink failed!");
    Call(cb, code, msg, data);
  };
  Names::PfRequestPost("auth2", "/account_link", std::make_shared<ActionAccountLink>(std::move(linked)),
                       {"access_token", "for_user", "user", "password"}, "", "", "");
}

bool SDKAuth::HandleJsonStructure(const std::string& answer, const AccountsItem&) {
  Log(Concat("HandleJsonStructure AccountsItem: actionRequest: ", Shown(answer)));
  // True needs an answer that can be read and lists at least one character.
  auto item = ReadAccountsItem(answer);
  return item && item->hasAccount;
}

std::string SDKAuth::AccessToken(Platform platform) {
  const auto* r = Stored(platform, kNoToken);
  return r ? r->access_token : std::string();
}
std::string SDKAuth::AccountID(Platform platform) {
  const auto* r = Stored(platform, kNoId);
  return r ? r->account_id : std::string();
}
std::string SDKAuth::AccountName(Platform platform) {
  const auto* r = Stored(platform, kNoName);
  return r ? r->account_name : std::string();
}
std::string SDKAuth::AccountIDStr(Platform platform) {
  const auto* r = Stored(platform, kNoIdStr);
  return r ? r->account_id_str : std::string();
}
// Gives -1 when no answer is stored for the platform; a stored answer without expire_at gives the
// record's default instead.
int32_t SDKAuth::ExpireAt(Platform platform) {
  const auto* r = Stored(platform, kNoExpiry);
  return r ? r->expire_at : -1;
}

std::optional<std::string> SDKAuth::AccessToken() {
  const auto* r = Stored(mLastPlatform, kNoToken);
  // The fallback applies only when no answer is stored for the last platform. A stored answer with
  // an empty token gives an empty string, not the fallback.
  return r ? std::optional<std::string>(r->access_token) : sTmpAccessToken;
}
std::string SDKAuth::AccountID() { return AccountID(mLastPlatform); }
std::string SDKAuth::AccountName() { return AccountName(mLastPlatform); }
std::string SDKAuth::AccountIDStr() { return AccountIDStr(mLastPlatform); }
int32_t SDKAuth::ExpireAt() { return ExpireAt(mLastPlatform); }

std::string SDKAuth::GetSDKLoginType(Platform platform) {
  if (platform == Platform::Facebook) return "facebook";
  if (platform == Platform::Anonymous) return "anonymous";
  return "Unkown";
}

bool SDKAuth::AccountLink(const std::string&, const std::string&) {
  Log("SDKAuth.AccountLink is not supported");
  return false;
}
bool SDKAuth::AccountUnlink(const std::string&, const std::string&) {
  Log("SDKAuth.AccountUnlink is not supported");
  return false;
}
bool SDKAuth::PictureCode() {
  Log("SDKAuth.PictureCode is not supported");
  return false;
}

// These statics outlive a test, so one that logs in would otherwise leave its tokens and client
// key to the next. Clearing mParams makes the next authorisation build its field list again.
void SDKAuth::ResetForTests() {
  mClientKey.clear();
  mJsonAuthResponses.clear();
  mLastPlatform = static_cast<Platform>(0);
  mParams.reset();
  sTmpAccessToken.reset();
}

}  // namespace KXW
