/*
 * Plays the Facebook kit on a desktop: login and refresh hand out tokens set beforehand, while API
 * sends real GET requests and turns their answers into GraphResult. current_ ties the calls
 * together: a login or refresh sets it, LogOut clears it, and API adds its token to the request.
 * Init has to come first, as login, refresh and API throw FacebookException without it. Login and
 * refresh call their handler before they return; a sent Graph request calls it on completion.
 */
#include "platform/login/FacebookKit.h"

#include <nlohmann/json.hpp>

#include "engine/net/WebRequest.h"
#include "engine/text/BoundedJson.h"
#include "platform/host/KitSlot.h"

namespace KXW::FacebookKit {
namespace {

using nlohmann::json;

// Finished requests are dropped at the next one, never inside their own completion.
std::vector<std::shared_ptr<engine::WebRequest>>& InFlight() {
  // Allocated once and never deleted, so static destruction at exit does not touch requests that
  // are still held.
  static auto* v = new std::vector<std::shared_ptr<engine::WebRequest>>();
  return *v;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? ";" : "") + parts[i];
  return out;
}

}  // namespace

GraphResult ReadGraphAnswer(const std::string& text, long status) {
  GraphResult r;
  r.RawResult = text;
  const auto j = engine::text::ParseBoundedJson(text, 64, false);
  // The error text starts as the status, such as "HTTP 500", and gives way to the message in the
  // body's error object if there is one. A body that is no JSON object fails even with status 200.
  if (status >= 400 || !j.is_object()) {
    r.Error = "HTTP ";
    r.Error += std::to_string(status);
    if (j.is_object())
      if (auto e = j.find("error"); e != j.end() && e->is_object())
        if (auto m = e->find("message"); m != e->end() && m->is_string()) r.Error = m->get<std::string>();
    if (status < 400 && !j.is_object()) r.Error = "The Graph API answered no JSON object";
    return r;
  }
  // Integers are tested before other numbers because is_number() is true for both: 5 is kept as
  // int64_t, 5.5 as double. Objects, arrays and null become their JSON text.
  for (const auto& [k, v] : j.items()) {
    if (v.is_string())
      r.ResultDictionary[k] = v.get<std::string>();
    else if (v.is_boolean())
      r.ResultDictionary[k] = v.get<bool>();
    else if (v.is_number_integer())
      r.ResultDictionary[k] = v.get<int64_t>();
    else if (v.is_number())
      r.ResultDictionary[k] = v.get<double>();
    else
      r.ResultDictionary[k] = v.dump();
  }
  return r;
}

void DesktopFacebookKit::NeedInit(const char* what) const {
  if (!initialized_) throw FacebookException(std::string("Facebook object is not yet loaded.  Did you call FB.Init()? (") + what + ")");
}

void DesktopFacebookKit::Init(std::function<void()> onInitComplete, std::function<void(bool)>) {
  calls_.push_back("init");
  initialized_ = true;
  if (onInitComplete) onInitComplete();
}

void DesktopFacebookKit::LogInWithReadPermissions(const std::optional<std::vector<std::string>>& permissions,
                                                  std::function<void(const LoginResult&)> handler) {
  // Comes before the recording, so a refused login leaves no line in Calls().
  NeedInit("login");
  std::string line = "login ";
  line += permissions ? Joined(*permissions) : std::string("default");
  calls_.push_back(line);
  LoginResult r;
  if (loginToken_) {
    // Set before the handler runs, since the login proxy's handler asks IsLoggedIn() to tell
    // success from failure.
    current_ = loginToken_;
    r.RawResult = json{{"user_id", loginToken_->UserId}, {"granted_permissions", permissions ? Joined(*permissions) : ""}}.dump();
  } else {
    r.Error = loginError_;
    r.RawResult = json{{"error", loginError_}}.dump();
  }
  if (handler) handler(r);
}

void DesktopFacebookKit::RefreshCurrentAccessToken(std::function<void(const AccessTokenRefreshResult&)> handler) {
  NeedInit("refresh");
  calls_.push_back("refresh");
  AccessTokenRefreshResult r;
  // There are three outcomes: logged in with an answer set gives the new token, not logged in
  // gives the error text, and logged in without an answer gives neither.
  if (current_ && refreshToken_) {
    current_ = refreshToken_;
    r.Token = refreshToken_;
  } else if (!current_) {
    r.Error = refreshError_;
  }
  if (handler) handler(r);
}

void DesktopFacebookKit::LogOut() {
  calls_.push_back("logout");
  current_.reset();
}

void DesktopFacebookKit::API(const std::string& query, HttpMethod method, std::function<void(const GraphResult&)> handler,
                             const std::map<std::string, std::string>&) {
  NeedInit("api");
  calls_.push_back("api " + query);
  auto& inFlight = InFlight();
  std::erase_if(inFlight, [](const auto& r) { return r->IsDone(); });
  if (method != HttpMethod::GET) {
    GraphResult r;
    r.Error = "Only GET requests are made on this desktop";
    if (handler) handler(r);
    return;
  }
  std::string url = kGraphBase;
  url += graphVersion_;
  // Accepts the query with or without its leading slash: "me" and "/me" both end up as v17.0/me.
  if (query.empty() || query[0] != '/') url += "/";
  url += query;
  if (current_) {
    // "/me?fields=email" already has a question mark, so the token is joined with an ampersand; a
    // plain "/me" gets the question mark here.
    url += query.find('?') == std::string::npos ? "?" : "&";
    url += "access_token=";
    url += engine::WebRequest::EscapeFormText(current_->TokenString);
  }
  auto request = engine::WebRequest::Get(url);
  request->SetAllowedSchemes("https");
  request->SetTimeout(60);
  // Held before Send, so the request stays alive after this method returns.
  inFlight.push_back(request);
  request->OnCompleted([handler](engine::AsyncOperation& op) {
    auto& r = static_cast<engine::WebRequest&>(op);
    GraphResult result;
    // Without an HTTP answer there is no body to read; statuses such as 400 are left to
    // ReadGraphAnswer.
    if (r.IsNetworkError())
      result.Error = r.Error().empty() ? std::string("Network error") : r.Error();
    else
      result = ReadGraphAnswer(r.Text(), r.ResponseCode());
    if (handler) handler(result);
  });
  request->Send();
}

void DesktopFacebookKit::GetAppLink(std::function<void(const AppLinkResult&)> handler) {
  calls_.push_back("appLink");
  if (handler) handler(appLink_);
}

void DesktopFacebookKit::SetLoginAnswer(std::optional<AccessToken> token, std::string error) {
  // Applies to later logins; a token already in current_ stays.
  loginToken_ = std::move(token);
  loginError_ = std::move(error);
}

void DesktopFacebookKit::SetRefreshAnswer(std::optional<AccessToken> token, std::string error) {
  refreshToken_ = std::move(token);
  refreshError_ = std::move(error);
}

Kit& Current() { return KitSlot<Kit, DesktopFacebookKit>::Current(); }
void SetCurrent(std::shared_ptr<Kit> kit) { KitSlot<Kit, DesktopFacebookKit>::Set(std::move(kit)); }

}  // namespace KXW::FacebookKit
