/*
 * Converts between the kit's structs and the services' JSON, without any network access or shared
 * state. Writers build an ordered JSON value and dump it on one line. Success readers go through
 * ParseObject and NeedString, which throw on the first thing they cannot use, while the readers
 * for error answers and for the log accept any text, because they run when something may already
 * have gone wrong. Region checks, timestamps and ids complete the set.
 */
#include "platform/analytics/cloud/CloudProtocol.h"

#include <openssl/rand.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/runtime/Clock.h"
#include "engine/text/Base64.h"
#include "engine/text/BoundedJson.h"
#include "engine/text/DateTime.h"

namespace KXW::Cloud {
namespace {

using json = nlohmann::ordered_json;

// Status 0 keeps a malformed answer apart from a 4xx refusal, so an analytics batch that meets one
// is queued again. Being noreturn, it lets callers use the checked iterator right after.
[[noreturn]] void Invalid(const std::string& what) { throw CloudError("InvalidResponse", what, 0); }

json ParseObject(const std::string& text) {
  // A parse failure comes back as a discarded value, which the next line tests together with the
  // type.
  json j = engine::text::ParseBoundedJson(text, 64, false);
  if (j.is_discarded() || !j.is_object()) Invalid("the answer is no JSON object");
  return j;
}

// An empty text counts as missing and a number is not converted. The error names the key but not
// its value, so no secret gets into a message.
std::string NeedString(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    std::string what = "the answer has no text ";
    what += key;
    Invalid(what);
  }
  return it->get<std::string>();
}

}  // namespace

std::optional<RegionEndpoint> RegionEndpoint::GetBySystemName(const std::string& name) {
  // The name becomes part of a host name, so dots, slashes and capitals are refused along with a
  // hyphen at either end: "us-east-1" passes, "US-east-1" and "us-" do not.
  if (name.empty() || name.size() > 32 || name.front() == '-' || name.back() == '-') return std::nullopt;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return std::nullopt;
  return RegionEndpoint{name};
}

std::string HttpStatusName(long status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "NoContent";
    case 400: return "BadRequest";
    case 403: return "Forbidden";
    case 404: return "NotFound";
    case 500: return "InternalServerError";
    case 503: return "ServiceUnavailable";
    // A status without a name here is given as its digits, so 418 becomes "418".
    default: return std::to_string(status);
  }
}

// A braced list holding one pair that starts with a string becomes a JSON object, not an array.
std::string GetIdBody(const std::string& identityPoolId) { return json{{"IdentityPoolId", identityPoolId}}.dump(); }

std::string GetCredentialsBody(const std::string& identityId) { return json{{"IdentityId", identityId}}.dump(); }

std::string PutRecordBody(const PutRecordRequest& r) {
  // JSON text cannot hold raw bytes, so the data goes as Base64: the two bytes of "Hi" become
  // "SGk=".
  return json{{"StreamName", r.StreamName}, {"PartitionKey", r.PartitionKey}, {"Data", engine::text::EncodeBase64(r.Data)}}
      .dump();
}

std::string ReadGetIdAnswer(const std::string& text) { return NeedString(ParseObject(text), "IdentityId"); }

ImmutableCredentials ReadCredentialsAnswer(const std::string& text) {
  const json j = ParseObject(text);
  auto it = j.find("Credentials");
  if (it == j.end() || !it->is_object()) Invalid("the answer has no Credentials");
  ImmutableCredentials c;
  c.AccessKey = NeedString(*it, "AccessKeyId");
  c.SecretKey = NeedString(*it, "SecretKey");
  c.Token = NeedString(*it, "SessionToken");
  auto exp = it->find("Expiration");
  if (exp == it->end() || !exp->is_number()) Invalid("the answer has no Expiration");
  const double seconds = exp->get<double>();
  // Between 1970 and 9999.
  if (!std::isfinite(seconds) || seconds < 0 || seconds > 253'402'300'799.0) Invalid("the Expiration is out of range");
  // The range was checked first because converting a double too large for int64_t is undefined.
  // The fraction is cut, so 100.9 counts as 100 s and the expiry is never taken as later than
  // stated.
  c.ExpirationUtcTicks = engine::Clock::kUnixEpochTicks + static_cast<int64_t>(seconds) * engine::Clock::kTicksPerSecond;
  return c;
}

PutRecordResponse ReadPutRecordAnswer(const std::string& text) {
  const json j = ParseObject(text);
  PutRecordResponse r;
  r.SequenceNumber = NeedString(j, "SequenceNumber");
  // Optional, unlike the sequence number: without it ShardId stays empty and the record still
  // counts as put.
  if (auto it = j.find("ShardId"); it != j.end() && it->is_string()) r.ShardId = it->get<std::string>();
  return r;
}

// Does not insist on JSON, since an error may come with any body: plain text with status 503 gives
// "HttpError: status 503".
CloudError ReadErrorAnswer(const std::string& text, long status) {
  json j = engine::text::ParseBoundedJson(text, 64, false);
  std::string type = "HttpError";
  std::string message = "status ";
  message += std::to_string(status);
  if (j.is_object()) {
    if (auto it = j.find("__type"); it != j.end() && it->is_string()) {
      type = it->get<std::string>();
      // "prefix#ResourceNotFoundException" becomes "ResourceNotFoundException", the form Resolve
      // compares with. A text ending in "#" leaves nothing and falls back to "HttpError" below.
      if (auto mark = type.rfind('#'); mark != std::string::npos) type = type.substr(mark + 1);
    }
    for (const char* key : {"message", "Message"})
      if (auto it = j.find(key); it != j.end() && it->is_string()) message = it->get<std::string>();
  }
  if (type.empty()) type = "HttpError";
  return CloudError(type, message, status);
}

std::string RedactedIdentityAnswer(const std::string& text) {
  json j = engine::text::ParseBoundedJson(text, 64, false);
  // Text that cannot be parsed might still contain keys, so just its length is shown, as in "(512
  // bytes, not shown)".
  if (j.is_discarded() || !j.is_object()) return std::to_string(text.size()).insert(0, "(") + " bytes, not shown)";
  if (auto it = j.find("Credentials"); it != j.end() && it->is_object())
    for (const char* key : {"AccessKeyId", "SecretKey", "SessionToken"}) it->erase(key);
  return j.dump();
}

std::string IsoTime(int64_t utcMs) {
  return engine::text::FormatDateTime(engine::Clock::kUnixEpochTicks + utcMs * engine::text::kTicksPerMillisecond,
                                      "yyyy-MM-dd'T'HH:mm:ss.fff'Z'");
}

std::string EventsBody(const std::vector<RecordedEvent>& events, const AnalyticsSession& session) {
  json list = json::array();
  for (const RecordedEvent& e : events) {
    // Made an object explicitly, so an event without attributes sends {} and not null.
    json attributes = json::object();
    for (const auto& [k, v] : e.Event.Attributes) attributes[k] = v;
    list.push_back({{"eventType", e.Event.EventType},
                    {"timestamp", IsoTime(e.UtcMs)},
                    {"session", {{"id", session.Id}, {"startTimestamp", IsoTime(session.StartUtcMs)}}},
                    {"version", "v2.0"},
                    {"attributes", attributes}});
  }
  return json{{"events", list}}.dump();
}

std::string ClientContext(const std::string& clientId, const std::string& appId) {
  // This text travels as a header value, so it must stay on one line; dump without an indent adds
  // no line breaks.
  return json{{"client", {{"client_id", clientId}}},
              {"env", {{"platform", "Android"}}},
              {"services", {{"mobile_analytics", {{"app_id", appId}}}}},
              {"custom", json::object()}}
      .dump();
}

std::string NewUuid() {
  unsigned char b[16];
  if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("no random bytes");
  // The top four bits become the version, 4: 0xab turns into 0x4b, so the third group starts with
  // "4".
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  // The top two bits become the variant, 10: 0xff turns into 0xbf, so the fourth group starts with
  // 8, 9, a or b.
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36 characters
    // in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kDigits[b[i] >> 4];
    out += kDigits[b[i] & 15];
  }
  return out;
}

}  // namespace KXW::Cloud
