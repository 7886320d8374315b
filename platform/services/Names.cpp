/*
 * Keeps a table that maps service names to hosts and sends requests to the services by name. Init
 * fills the table with defaults, lays the cached answer over them and starts a lookup chain that
 * refreshes both table and cache. PfRequest and PfRequestPost build a URL from the table and run
 * one coroutine per request, whose outcome goes to the handler. Names and this file's globals hold
 * the state; the table is used without a lock, while the pending cache text is handed to the
 * thread pool under a mutex.
 */
#include "platform/services/Names.h"

#include <cctype>
#include <exception>
#include <mutex>
#include <utility>

#include "core/routine/CoroutineMgr.h"
#include "engine/io/File.h"
#include "engine/net/WebRequest.h"
#include "engine/platform/DeviceFacts.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Routine.h"
#include "engine/text/BoundedJson.h"
#include "engine/threads/ThreadPool.h"
#include "platform/device/Foundation.h"
#include "platform/services/PlatformWeb.h"
#include "platform/services/ShownAnswer.h"

namespace KX {
namespace {

using Json = nlohmann::ordered_json;

// These four names recur in the defaults, in ReadJsonStructure and in HandleJsonStructure; a new
// service has to be added in all of these places.
constexpr const char* kServiceList = "auth2,chat,translate,gateway";
constexpr int kMaxAnswerDepth = 16;

// A lookup chain belongs to one Init; a later Init ends the earlier chain.
int gGeneration = 0;

// The newest answer not yet written; each write task takes whatever is newest,
// so a slow task never puts an older answer over a newer one.
std::mutex gPendingMutex;
// Empty when there is nothing to write, so of two queued tasks the first may take the newest text
// and the second finds nothing and returns.
std::optional<std::string> gPendingCache;

// The line with the request URL, which is shown without its query: it can carry tokens.
std::string Shown(std::string line, const std::string& url) {
  // Without a '?' find returns npos, and the whole URL is appended.
  line.append(url, 0, url.find('?'));
  return line;
}

// Yields at least one part, so front() on the result is valid: "https|http" gives two parts and an
// empty text gives one empty part.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t bar = text.find('|', start);
    parts.push_back(text.substr(start, bar - start));
    if (bar == std::string::npos) return parts;
    start = bar + 1;
  }
}

// Checks the host label by label: 1 to 63 letters, digits or hyphens, with no hyphen at either
// end. "a-b.c" passes; "a..b", "a." and "-a.b" fail. A port, a user part or a slash fails as well,
// since ':', '@' and '/' are not allowed characters.
bool IsPlainHostName(const std::string& host) {
  if (host.empty() || host.size() > 253) return false;
  size_t start = 0;
  // The bound is <= so that a trailing dot leads to one more, empty label, which is refused: for
  // "a." start becomes 2, equal to the size.
  while (start <= host.size()) {
    size_t dot = std::min(host.find('.', start), host.size());
    const size_t len = dot - start;
    if (len == 0 || len > 63 || host[start] == '-' || host[dot - 1] == '-') return false;
    for (size_t i = start; i < dot; ++i) {
      const unsigned char c = static_cast<unsigned char>(host[i]);
      if (!std::isalnum(c) && c != '-') return false;
    }
    start = dot + 1;
  }
  return true;
}

std::optional<std::string> StringMember(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<Names::JsonStructureItem> ReadItem(const Json& servers, const char* key) {
  auto it = servers.find(key);
  if (it == servers.end() || !it->is_object()) return std::nullopt;
  Names::JsonStructureItem item;
  item.schema = StringMember(*it, "schema");
  item.host = StringMember(*it, "host");
  item.path = StringMember(*it, "path");
  auto port = it->find("https_port");
  if (port != it->end() && port->is_number_integer()) {
    // Read as 64 bits first so that the range can be tested before narrowing: 3000000000 does not
    // fit int32_t and leaves the item's default port.
    const auto value = port->get<int64_t>();
    if (value >= INT32_MIN && value <= INT32_MAX) item.https_port = static_cast<int32_t>(value);
  }
  return item;
}

// The entry an answer object gives, or nullopt (logged) when it must not
// replace the service's entry: it lacks a scheme or a host, its first scheme
// is not https (http only while plain http is allowed), or its host is not a
// plain host name. A tampered answer or cache must not move "auth2", where
// passwords are posted, to another kind of address.
std::optional<Names::NameResponseItem> reloveJson(const char* service, const std::optional<Names::JsonStructureItem>& item) {
  if (!item) return std::nullopt;
  if (!item->schema || !item->host) {
    std::string msg = "Names: the answer for ";
    msg += service;
    msg += " lacks schema or host; its entry is kept";
    engine::Log::Error(msg);
    return std::nullopt;
  }
  Names::NameResponseItem entry;
  entry.schema = Split(*item->schema);
  entry.host = *item->host;
  entry.https_port = item->https_port;
  entry.path = item->path ? Split(*item->path) : std::vector<std::string>{};
  // The first scheme is the one BaseUrl puts into requests, so it is the one that has to pass;
  // later parts of the list are not checked.
  const std::string& scheme = entry.schema.front();
  const bool schemeOk = scheme == "https" || (scheme == "http" && PlatformWeb::AllowPlainHttp);
  if (!schemeOk || !IsPlainHostName(entry.host)) {
    std::string msg = "Names: refused the located entry for ";
    msg += service;
    msg += " (scheme \"" + scheme + "\", host \"" + entry.host + "\"); its entry is kept";
    engine::Log::Error(msg);
    return std::nullopt;
  }
  return entry;
}

// Fills a gap and leaves an existing entry alone. For "chat" and a domain d the entry is https,
// host "chat." followed by d, port 443.
void AddDefault(const std::string& name, const std::string& domain) {
  auto& table = *Names::mNameResponses;
  if (table.count(name)) return;
  Names::NameResponseItem item;
  item.schema = {"https"};
  item.host = name + "." + domain;
  item.https_port = 443;
  item.path = {""};
  table[name] = std::move(item);
}

void DefalutAuth(const std::string& domain) { AddDefault("auth2", domain); }
void DefalutChat(const std::string& domain) { AddDefault("chat", domain); }
void DefalutTranslate(const std::string& domain) { AddDefault("translate", domain); }
void DefalutGateWay2(const std::string& domain) { AddDefault("gateway", domain); }

// Lays the cached answer over the defaults, with the same checks as a fresh answer. An exception,
// such as from a failed read, is logged and does not stop Init, so the defaults still serve.
void ReadLocalNames() {
  try {
    if (!engine::Directory::Exists(Names::mSavePath)) engine::Directory::Create(Names::mSavePath);
    const std::string text = engine::File::ReadAllText(Names::mNamesFilePath);
    Names::HandleJsonStructure(text, *Names::mNameResponses);
  } catch (const std::exception& e) {
    engine::Log::Error(e.what());
  }
}

void InitLocal() { ReadLocalNames(); }

// Replaces the cache file whole (temporary file, then rename), on the pool.
void SyncListToFile(const std::string& answer) {
  {
    std::lock_guard lock(gPendingMutex);
    gPendingCache = answer;
  }
  // The paths are copied into the task because a later Init may change the static members while it
  // waits or runs on the pool.
  const std::string dir = Names::mSavePath;
  const std::string file = Names::mNamesFilePath;
  engine::ThreadPool::Shared().QueueUserWorkItem([dir, file] {
    // Taken before the pending text is fetched and held until the file is written. Were it taken
    // after the fetch, a task holding an older text could write last and undo a newer one.
    std::unique_lock write(Names::mLogWriteLock);
    std::optional<std::string> text;
    {
      std::lock_guard lock(gPendingMutex);
      text = std::exchange(gPendingCache, std::nullopt);
    }
    if (!text) return;
    try {
      if (!engine::Directory::Exists(dir)) engine::Directory::Create(dir);
      engine::File::WriteAllText(file, *text + "\n");
    } catch (const std::exception& e) {
      engine::Log::Error(e.what());
    }
  });
}

// The located services' requests carry the account's credentials (the login's
// password and client key in a form, an access token in a query); the name
// lookup carries none.
std::shared_ptr<engine::WebRequest> Sent(std::shared_ptr<engine::WebRequest> request, bool carriesCredentials) {
  PlatformWeb::Guard(request, Names::RequestTimeout, carriesCredentials)->Send();
  return request;
}

// One round of the lookup: send, handle the answer, wait, start the next round. n counts the
// failures in a row so far. The URL is taken by value because the coroutine outlives its caller.
engine::Routine WebRequstOnce(std::string url, int generation, int n) {
  ++n;
  FoundationLogger::Log(Shown("Get Name Compoent: send: ", url));
  auto request = Sent(engine::WebRequest::Get(url), false);
  co_yield request;
  // An Init or a reset may have happened during the yield. Leaving here keeps an old answer out of
  // the new table, and keeps the code below from using the table pointer after ResetForTests has
  // cleared it.
  if (generation != gGeneration) co_return;
  float wait = static_cast<float>(Names::refreshTime);
  int next = 0;
  if (request->Result() == engine::WebRequestResult::Success) {
    const std::string body = request->Text();
    FoundationLogger::Log("Get Name: receive: " + ShownAnswer(body, kMaxAnswerDepth));
    // Only an answer that parses replaces the cache: a useless one would cost
    // the next start its located entries.
    if (Names::HandleJsonStructure(body, *Names::mNameResponses)) SyncListToFile(body);
  } else {
    FoundationLogger::Log("Get Name Compoent: send: error in translating ");
    // Failure number n waits ConnectDelay[n - 1] and passes the count on. With three delays,
    // failures 1 to 3 use them in turn; the fourth waits refreshTime and starts again from zero,
    // as a success does.
    if (n <= static_cast<int>(Names::ConnectDelay.size())) {
      wait = static_cast<float>(Names::ConnectDelay[n - 1]);
      next = n;
    } else {
      FoundationLogger::Log("can not connect Name server");
    }
  }
  co_yield engine::Seconds(wait);
  // The wait can be long, so the generation is tested again before another round starts.
  if (generation != gGeneration) co_return;
  CoroutineMgr::StartCoroutine(WebRequstOnce(std::move(url), generation, next));
}

// The URL is built once and handed from round to round, so the client and user stay those of this
// Init. "scope" is set here, after Init has cleared Params.
void RequestName(const std::string& nameHost, const std::string& clientId, const std::string& user) {
  Names::Params["scope"] = "auth,pay,message";
  std::string url = "https://" + nameHost;
  url += "/batchlocate?client_id=" + clientId;
  url += "&services=";
  url += kServiceList;
  url += "&user=" + user;
  Names::Log(Shown("URL is ", url));
  CoroutineMgr::StartCoroutine(WebRequstOnce(std::move(url), gGeneration, 0));
}

// The answer of one service request to its handler.
void Answer(const engine::WebRequest& request, const std::shared_ptr<Names::ActionClass>& handler, const char* error) {
  std::optional<std::string> answer;
  if (request.Result() == engine::WebRequestResult::Success) {
    answer = request.Text();
  } else {
    std::string msg = error;
    msg += request.Error();
    FoundationLogger::Log(msg);
  }
  if (handler) handler->actionRequest(answer);
}

// There is no generation test here, so a request sent before a later Init still reports to its
// handler.
engine::Routine WebRequstPF(std::string url, std::shared_ptr<Names::ActionClass> handler) {
  FoundationLogger::Log(Shown("Get Name Compoent: send: ", url));
  auto request = Sent(engine::WebRequest::Get(url), true);
  co_yield request;
  Answer(*request, handler, "Get Name Compoent: Error ");
}

// The form is taken by value and lives in the coroutine frame. Its values can be credentials, so
// just the URL is logged.
engine::Routine WebRequstPostPF(std::string url, engine::WebRequest::Fields form,
                                std::shared_ptr<Names::ActionClass> handler) {
  FoundationLogger::Log(Shown("WebRequstPostPF Post url: send: ", url));
  auto request = Sent(engine::WebRequest::PostForm(url, form), true);
  co_yield request;
  Answer(*request, handler, "WebRequstPostPF Get Name Compoent: Error ");
}

// Gives null, with a log line, for an unknown name or when there is no table. The pointer leads
// into the table, which a later Init replaces, so callers use it at once and do not keep it.
const Names::NameResponseItem* Find(const std::string& serverName) {
  if (Names::mNameResponses) {
    auto it = Names::mNameResponses->find(serverName);
    if (it != Names::mNameResponses->end()) return &it->second;
  }
  FoundationLogger::Log("PfRequest error:  unkown server" + serverName);
  return nullptr;
}

// Joins the first scheme, host, port and path. The '/' is added here, so path should come without
// a leading one: "login" on port 443 ends in ":443/login".
std::string BaseUrl(const Names::NameResponseItem& entry, const std::string& path) {
  std::string url = entry.schema.empty() ? std::string() : entry.schema.front();
  url += "://" + entry.host;
  url += ":" + std::to_string(entry.https_port);
  url += "/" + path;
  return url;
}

}  // namespace

// The order matters. The new generation ends the old chain, and the table and paths must be set
// before the defaults and the cache are read. The defaults and the cache are in place before the
// lookup starts, so requests can be made as soon as Init returns, without waiting for the name
// server.
void Names::Init(const std::string& gameId, const std::string&, Env env, const std::string& clientId,
                 const std::string& user, const std::string& savePath) {
  ++gGeneration;
  Params.clear();
  mEnv = env;
  const auto index = static_cast<size_t>(env);
  // An env beyond the list falls back to the first domain, so serverPrefixs must hold at least one
  // entry.
  const std::string& domain = index < serverPrefixs.size() ? serverPrefixs[index] : serverPrefixs[0];
  const std::string nameHost = "name." + domain;
  mNameResponses = std::make_shared<NameTable>();
  mSavePath = savePath;
  mNamesFilePath = savePath + "/pfName.txt";
  DefalutAuth(domain);
  DefalutChat(domain);
  DefalutTranslate(domain);
  DefalutGateWay2(domain);
  InitLocal();
  RequestName(nameHost, clientId, user);
  Params["client_id"] = clientId;
  Params["user"] = user;
  Params["device_id"] = engine::Device::Facts().deviceUniqueIdentifier;
  Params["game_id"] = gameId;
}

// True means that the service was found and the request started; its outcome comes later through
// the handler. On false the handler is not called. The query is appended as given, so the caller
// must have escaped it.
bool Names::PfRequest(const std::string& serverName, const std::string& path, std::shared_ptr<ActionClass> handler,
                      const std::string& query, const std::string&, const std::string&) {
  const NameResponseItem* entry = Find(serverName);
  if (!entry) return false;
  std::string url = BaseUrl(*entry, path);
  url += "?" + query;
  FoundationLogger::Log(Shown("PfRequest url ", url));
  CoroutineMgr::StartCoroutine(WebRequstPF(std::move(url), std::move(handler)));
  return true;
}

// fields holds names, not values: each value is looked up in Params during this call, so a later
// SetAttribute does not change a form already built. A name that is not set is sent with an empty
// value.
bool Names::PfRequestPost(const std::string& serverName, const std::string& path,
                          std::shared_ptr<ActionClass> handler, const std::vector<std::string>& fields,
                          const std::string&, const std::string&, const std::string&) {
  const NameResponseItem* entry = Find(serverName);
  if (!entry) return false;
  std::string url = BaseUrl(*entry, path);
  engine::WebRequest::Fields form;
  for (const std::string& name : fields) {
    form.emplace_back(name, GetAttribute(name));
    // Logs the name alone, since the value may be a password or key.
    FoundationLogger::Log("PfRequestPost field " + name);
  }
  CoroutineMgr::StartCoroutine(WebRequstPostPF(std::move(url), std::move(form), std::move(handler)));
  return true;
}

void Names::SetAttribute(const std::string& name, const std::string& value) { Params[name] = value; }

// Uses find rather than operator[], so asking for an unknown name does not add it to Params.
std::string Names::GetAttribute(const std::string& name) {
  auto it = Params.find(name);
  return it == Params.end() ? std::string() : it->second;
}

void Names::Log(const std::string& message) {
  if (enableLog) engine::Log::Error(message);
}

// ok tells whether the text was a JSON object. It stays true when "servers" is absent, so callers
// must test root.servers as well.
Names::JsonStructureRoot Names::ReadJsonStructure(const std::string& text, bool& ok) {
  JsonStructureRoot root;
  const Json doc = engine::text::ParseBoundedJson(text, kMaxAnswerDepth, false);
  ok = doc.is_object();
  if (!ok) return root;
  auto servers = doc.find("servers");
  if (servers == doc.end() || !servers->is_object()) return root;
  JsonStructureData data;
  data.auth2 = ReadItem(*servers, "auth2");
  data.chat = ReadItem(*servers, "chat");
  data.translate = ReadItem(*servers, "translate");
  data.gateway = ReadItem(*servers, "gateway");
  root.servers = std::move(data);
  return root;
}

// Replaces the entries that are present and pass the checks; the others keep what the table had.
// An answer with just a valid "chat" changes that one row. True means that a "servers" object was
// read, not that a row changed.
bool Names::HandleJsonStructure(const std::string& text, NameTable& table) {
  bool ok = false;
  const JsonStructureRoot root = ReadJsonStructure(text, ok);
  if (!ok || !root.servers) return false;
  const JsonStructureData& d = *root.servers;
  const std::pair<const char*, const std::optional<JsonStructureItem>*> services[] = {
      {"auth2", &d.auth2}, {"chat", &d.chat}, {"translate", &d.translate}, {"gateway", &d.gateway}};
  for (const auto& [name, item] : services) {
    if (auto entry = reloveJson(name, *item)) table[name] = std::move(*entry);
  }
  return true;
}

// Waits for the whole shared pool to become idle, not just for this file's tasks.
void Names::WaitForCacheWrites() { engine::ThreadPool::Shared().WaitIdle(); }

// Pending cache writes are finished first, so none lands in a test's folder later. The raised
// generation makes a lookup chain that is still waiting stop at its next test instead of using the
// cleared table.
void Names::ResetForTests() {
  WaitForCacheWrites();
  ++gGeneration;
  enableLog = false;
  refreshTime = 1800;
  mEnv = Env::gold;
  serverPrefixs = {"kxw.localhost", "beta.kxw.localhost", "dev.kxw.localhost"};
  Params.clear();
  mNameResponses.reset();
  mSavePath.clear();
  mNamesFilePath.clear();
  RequestTimeout = 30;
  PlatformWeb::AllowPlainHttp = false;
}

}  // namespace KX
