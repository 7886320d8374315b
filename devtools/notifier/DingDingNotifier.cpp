/*
 * Builds the JSON body of a link or text message and posts it to the configured address without
 * waiting for the end. Both Notify paths meet in PostNotify, which holds unfinished requests in a
 * shared list.
 */
#include "devtools/notifier/DingDingNotifier.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/net/WebRequest.h"

namespace KXW {

namespace {

// Returns the text as a JSON string with its quotes; invalid UTF-8 is replaced, where the default
// handler would throw.
std::string Quoted(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void DingDingNotifier::Initialize(const std::string& url, const std::string& pic) {
  if (!url.empty()) DingDingUrl = url;
  if (!pic.empty()) DingDingPic = pic;
}

std::string DingDingNotifier::LinkBody(const std::string& title, const std::string& msg, const std::string& url) {
  // Joined by hand to fix the key order; a nlohmann::json object would sort its keys.
  std::string body = R"({"msgtype":"link","link":{"text":)";
  body += Quoted(msg);
  body += R"(,"title":)";
  body += Quoted(title);
  body += R"(,"picUrl":)";
  body += Quoted(DingDingPic);
  body += R"(,"messageUrl":)";
  body += Quoted(url);
  body += "}}";
  return body;
}

std::string DingDingNotifier::TextBody(const std::string& msg) {
  std::string body = R"({"msgtype": "text", "text": {"content": )";
  body += Quoted(msg);
  body += "}}";
  return body;
}

void DingDingNotifier::Notify(const std::string& title, const std::string& msg, const std::string& url) {
  PostNotify(LinkBody(title, msg, url));
}

void DingDingNotifier::Notify(const std::string& msg) { PostNotify(TextBody(msg)); }

void DingDingNotifier::PostNotify(const std::string& json) {
  auto& pending = Pending();
  // Finished requests are released here, at the next post, not when they end.
  std::erase_if(pending, [](const auto& r) { return r->IsDone(); });
  auto request = engine::WebRequest::Post(DingDingUrl, json, "application/json");
  request->SetAllowedSchemes(AllowPlainHttp ? "http,https" : "https");
  request->Send();
  // A request that has already ended needs no owner to keep it alive.
  if (!request->IsDone()) pending.push_back(std::move(request));
}

std::vector<std::shared_ptr<engine::WebRequest>>& DingDingNotifier::Pending() {
  static std::vector<std::shared_ptr<engine::WebRequest>> pending;
  return pending;
}

void DingDingNotifier::ResetForTests() {
  Pending().clear();
  DingDingUrl = kDefaultUrl;
  DingDingPic = kDefaultPic;
  AllowPlainHttp = false;
}

}  // namespace KXW
