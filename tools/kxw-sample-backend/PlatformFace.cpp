/*
 * Answers service lookups, sign-ins, character lists, translations and file requests from one TLS
 * server, picking the handler by path alone, whatever host name the client used. The constructor
 * makes the server, puts the limits on it and adds the routes; Start then listens. A sign-in puts
 * a fresh token into tokens_, which the character, translation and upload handlers look up first.
 * An upload is checked, decoded and kept in files_ under the key that ends its answer's URL, and
 * the download route finds it by that key. Handlers may run at the same time, so they share this
 * state under mutex_.
 */
#include "tools/kxw-sample-backend/PlatformFace.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <ctime>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "tools/loopback/LoopbackHttpsServer.h"
#include "tools/kxw-sample-backend/ConnectionGuard.h"

namespace sample_backend {
namespace {

using Json = nlohmann::ordered_json;

constexpr size_t kMaxBody = 16u << 20;
// Counts decoded content over all stored files, without names or keys. A body of kMaxBody, 16 MiB,
// carries at most 12 MiB once its Base64 is decoded, so five such files fit into the 64 MiB and a
// sixth is refused.
constexpr size_t kMaxStored = 64u << 20;
// 604800 seconds, used only to work out expire_at for the client; tokens_ keeps no time beside a
// token.
constexpr int kTokenSeconds = 7 * 24 * 3600;

// The services the name service locates here; "chat" keeps the client's default.
constexpr const char* kLocated[] = {"auth2", "gateway", "translate"};

// "auth2" gives "auth2.kxw.localhost". The certificate's names, the located hosts and the file
// URLs are all built here, so they agree.
std::string Host(const char* label) {
  std::string host = label;
  host += ".";
  host += PlatformFace::kDomain;
  return host;
}

// The path must begin with a slash. The URL names no port, so a client goes to 443 and needs the
// host mapping to reach the port really bound.
std::string FileServiceUrl(const std::string& path) {
  std::string url = "https://";
  url += Host("files");
  url += path;
  return url;
}

// Gives two digits a byte, high half first: 0x2f becomes "2f", and 24 bytes make a token of 48
// characters. It throws when the generator fails, because the buffer could then still hold its
// initial zeros and give a predictable token.
std::string RandomHex(size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) throw std::runtime_error("no random bytes");
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : raw) {
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

// Building the body through Json escapes quotes in the message, which the upload's Base64 refusal
// has. Handlers return at once after it, since a later set_content would replace the answer.
void Refuse(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(Json{{"error", message}}.dump(), "application/json");
}

// The query's own values: a form-typed POST's body is not read as fields.
httplib::Params QueryOf(const httplib::Request& req) {
  httplib::Params params;
  // The target still holds the undecoded query; parse_query_text splits and decodes it. Without a
  // '?' the result stays empty.
  const size_t mark = req.target.find('?');
  if (mark != std::string::npos) httplib::detail::parse_query_text(req.target.substr(mark + 1), params);
  return params;
}

// A missing key and an empty value come out alike, so callers need to test only for emptiness.
std::string Value(const httplib::Params& params, const char* key) {
  auto it = params.find(key);
  return it == params.end() ? std::string() : it->second;
}

// Names on the file service: letters, digits and "._-/" without empty or dot-only segments.
bool PlainFilePath(const std::string& path) {
  if (path.empty() || path.size() > 200) return false;
  size_t start = 0;
  // The bound includes the size so that a trailing slash is caught: for "a/" the second round
  // starts at 2 and finds an empty segment. For "a/b" the last segment ends at 3, start becomes 4
  // and the loop ends.
  while (start <= path.size()) {
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string segment = path.substr(start, slash - start);
    // Refuses a leading or doubled slash and segments such as "..", while "b.png" passes because
    // it has more than dots.
    if (segment.empty() || segment.find_first_not_of('.') == std::string::npos) return false;
    for (char c : segment)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') return false;
    start = slash + 1;
  }
  return true;
}

// The value goes out again as the Content-Type of the download, so the allowed characters leave
// out line breaks, which would end the header. "text/plain; charset=utf-8" passes.
bool PlainMime(const std::string& mime) {
  if (mime.empty() || mime.size() > 100 || mime.find('/') == std::string::npos) return false;
  for (char c : mime)
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::string("/+-.;= ").find(c) == std::string::npos)
      return false;
  return true;
}

bool DecodeBase64(const std::string& text, std::string& out) {
  if (text.size() % 4 != 0) return false;
  // Every four characters give at most three bytes, so "aGkh" needs room for 3.
  out.resize(text.size() / 4 * 3);
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return false;
  size_t size = static_cast<size_t>(n);
  // The block decoder counts the padding as zero bytes.
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --size;
  out.resize(size);
  return true;
}

}  // namespace

PlatformFace::PlatformFace() {
  std::vector<std::string> names = HostNames();
  server_ = std::make_unique<loopback::LoopbackHttpsServer>(names);
  // The guard must be set up before the server listens. It gets a function for the port because
  // none is bound until Start; the function and the routes hold this, so the object must stay
  // where it is.
  guard_ = std::make_unique<ConnectionGuard>(server_->Server(), [this] { return server_->Port(); });
  Route();
}

// Listening has to end before the members go: guard_ and the maps the handlers use are declared
// after server_ and so are destroyed before it.
PlatformFace::~PlatformFace() { Stop(); }

int PlatformFace::Start() {
  server_->Start();
  if (server_->Port() <= 0) throw std::runtime_error("cannot bind a loopback port for the HTTPS face");
  return server_->Port();
}

void PlatformFace::Stop() { server_->Stop(); }

int PlatformFace::Port() const { return server_->Port(); }
const std::string& PlatformFace::CaFile() const { return server_->CaFile(); }

// The certificate and the mappings both use this list, so a label added to kLocated has to be
// added here too, or its host would fail the certificate check.
std::vector<std::string> PlatformFace::HostNames() {
  std::vector<std::string> names;
  for (const char* label : {"name", "auth2", "gateway", "translate", "files"}) names.push_back(Host(label));
  return names;
}

// Carries the bound port, so it is of use only after Start.
std::vector<std::string> PlatformFace::HostMappings() const {
  std::vector<std::string> mappings;
  for (const std::string& host : HostNames()) mappings.push_back(host + ":443=127.0.0.1:" + std::to_string(Port()));
  return mappings;
}

std::string PlatformFace::UploadAddress() { return FileServiceUrl("/upload"); }

std::string PlatformFace::Translate(const std::string& text, const std::string& target) {
  static const std::map<std::string, std::string> kAnd = {
      {"en", "and"}, {"zh-CN", "和"}, {"de", "und"}, {"fr", "et"}, {"pt", "e"},
      {"vi", "và"},  {"ru", "и"},     {"es", "y"},   {"it", "e"}};
  auto it = kAnd.find(target);
  if (it == kAnd.end()) return "[" + target + "] " + text;
  std::string out;
  // Going byte by byte keeps UTF-8 text whole, as '&' never occurs inside a multi-byte character.
  // "a & b" for "de" becomes "a und b".
  for (char c : text) {
    if (c == '&') out += it->second;
    else out += c;
  }
  return out;
}

// Takes mutex_ itself, so a caller must not hold it already: the mutex is not recursive.
bool PlatformFace::ValidToken(const std::string& token) {
  std::lock_guard lock(mutex_);
  return !token.empty() && tokens_.count(token) > 0;
}

void PlatformFace::Route() {
  httplib::SSLServer& s = server_->Server();
  s.set_payload_max_length(kMaxBody);

  s.Get("/batchlocate", [](const httplib::Request& req, httplib::Response& res) {
    if (req.get_param_value("client_id").empty()) return Refuse(res, 400, "client_id is missing");
    // Commas on both sides make the search match whole names only: "auth2,chat" becomes
    // ",auth2,chat,", where ",auth2," is found but ",auth," would not be.
    std::string wanted = ",";
    wanted += req.get_param_value("services");
    wanted += ',';
    Json servers = Json::object();
    for (const char* service : kLocated) {
      if (wanted.find(std::string(",") + service + ",") == std::string::npos) continue;
      servers[service] = {{"schema", "https"}, {"host", Host(service)}, {"https_port", 443}, {"path", ""}};
    }
    res.set_content(Json{{"servers", servers}}.dump(), "application/json");
  });

  // The client's paths start with the locator's "/" and its own.
  s.Post("/+authorize_anonymous", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string user = req.get_param_value("user");
    const std::string prefix = "anonymous:";
    if (req.get_param_value("client_id").empty()) return Refuse(res, 400, "client_id is missing");
    // The size check also refuses the bare prefix, so at least one character of udid must follow
    // it.
    if (user.size() <= prefix.size() || user.compare(0, prefix.size(), prefix) != 0)
      return Refuse(res, 400, "user is not anonymous:<udid>");
    if (req.get_param_value("password").empty()) return Refuse(res, 400, "password is missing");
    const std::string token = RandomHex(24);
    int id = 0;
    {
      std::lock_guard lock(mutex_);
      // emplace leaves a known user's entry alone, so that user keeps the id. Entries are never
      // removed, so the count gives new ids without repeats: 10001 for the first user, 10002 for
      // the second.
      auto [it, added] = accounts_.emplace(user, 10001 + static_cast<int>(accounts_.size()));
      id = it->second;
      tokens_.insert(token);
    }
    const std::string idText = std::to_string(id);
    Json answer = {{"access_token", token},
                   {"account_id", idText},
                   {"account_id_str", idText},
                   {"account_name", "guest" + idText},
                   {"account_password", RandomHex(8)},
                   {"expire_at", static_cast<int32_t>(std::time(nullptr) + kTokenSeconds)}};
    res.set_content(answer.dump(), "application/json");
  });

  // A new account has no characters yet.
  s.Get("/+characters", [this](const httplib::Request& req, httplib::Response& res) {
    if (!ValidToken(req.get_param_value("access_token"))) return Refuse(res, 401, "bad access_token");
    res.set_content(Json{{"characters", Json::array()}}.dump(), "application/json");
  });

  s.Get("/+google/translate", [this](const httplib::Request& req, httplib::Response& res) {
    if (!ValidToken(req.get_param_value("access_token"))) return Refuse(res, 401, "bad access_token");
    const std::string q = req.get_param_value("q");
    const std::string target = req.get_param_value("target");
    if (q.empty() || target.empty()) return Refuse(res, 400, "q and target are needed");
    Json item = {{"translatedText", Translate(q, target)}, {"detectedSourceLanguage", "en"}};
    res.set_content(Json{{"data", {{"translations", Json::array({item})}}}}.dump(), "application/json");
  });

  s.Post("/upload", [this](const httplib::Request& req, httplib::Response& res) {
    const httplib::Params query = QueryOf(req);
    if (!ValidToken(Value(query, "access_token"))) return Refuse(res, 401, "bad access_token");
    const std::string env = Value(query, "env");
    // The three parts are checked as one path: an empty env gives "/d/f", refused for its empty
    // first segment, while file_name may itself hold slashes.
    std::string key = env + "/" + Value(query, "dir_prefix") + "/" + Value(query, "file_name");
    StoredFile file{Value(query, "data_mime"), Value(query, "file_name"), {}};
    if (!PlainFilePath(key)) return Refuse(res, 400, "env, dir_prefix and file_name must be plain names");
    if (!PlainMime(file.mime)) return Refuse(res, 400, "data_mime is no content type");
    // With exceptions off, a bad body gives a discarded value, which is_object turns away below.
    const Json body = Json::parse(req.body, nullptr, false);
    auto content = body.is_object() ? body.find("content") : body.end();
    if (!body.is_object() || content == body.end() || !content->is_string() ||
        !DecodeBase64(content->get<std::string>(), file.content))
      return Refuse(res, 400, "the body is no {\"content\": Base64}");
    // Keeps the last segment for the download's header: "a/b.png" gives "b.png". Without a slash,
    // npos + 1 wraps to 0 and the whole name stays.
    file.name = file.name.substr(file.name.rfind('/') + 1);
    {
      std::lock_guard lock(mutex_);
      auto old = files_.find(key);
      // A file under the same key is replaced, so its size is taken off first: with 100 bytes
      // stored, putting 4 bytes over 10 leaves 94. The old size is already part of storedBytes_,
      // so the subtraction cannot go below zero.
      const size_t replaced = old == files_.end() ? 0 : old->second.content.size();
      if (storedBytes_ - replaced + file.content.size() > kMaxStored) return Refuse(res, 507, "the store is full");
      storedBytes_ = storedBytes_ - replaced + file.content.size();
      files_[key] = std::move(file);
    }
    const std::string url = FileServiceUrl("/files/" + key);
    const Json site = {{"code", 0}, {"visit_url", url}};
    res.set_content(Json{{"message", "ok"}, {"code", 0}, {"result", {{"cn", site}, {"en", site}}}}.dump(),
                    "application/json");
  });

  s.Get("/files/(.+)", [this](const httplib::Request& req, httplib::Response& res) {
    // Held until the content is in the response, because an upload to the same key may replace the
    // entry meanwhile.
    std::lock_guard lock(mutex_);
    auto it = files_.find(req.matches[1].str());
    if (it == files_.end()) return Refuse(res, 404, "no such file");
    res.set_header("Content-Disposition", "attachment; filename=\"" + it->second.name + "\"");
    res.set_content(it->second.content, it->second.mime);
  });
}

}  // namespace sample_backend
