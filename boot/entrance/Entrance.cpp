/*
 * Keeps the entrance service's answer in the preferences and derives versions, addresses and cache
 * paths from it. OnEntranceAck parses a reply, stores its members under prefixed names, saves, and
 * then raises OnEntrance. GetVersionInfo, GetCachedAMFPath, GetAssetBundles_size and
 * IsCachedEntraceDataAvilable read those stored values back, so what they return depends on what
 * was stored before the call. SaveResVersion turns the remote version text into the local one, and
 * its hash part then picks the cached catalogue file. The free functions read the
 * configuration-service replies without storing anything.
 */
#include "boot/entrance/Entrance.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <mutex>
#include <nlohmann/json.hpp>

#include "boot/entrance/EntranceAnswer.h"
#include "boot/entrance/ResVersion.h"
#include "boot/identity/AppInfo.h"
#include "core/log/DebugFlag.h"
#include "engine/io/File.h"
#include "engine/io/Preferences.h"
#include "engine/lua/Class.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Format.h"
#include "engine/text/NumberFormat.h"
#include "engine/text/Parse.h"
#include "net/connector/NetConnector.h"

namespace KXW {
namespace {

using Json = nlohmann::ordered_json;
using Keys = Entrance::EntranceInfoKeys;
using engine::Log;

// Beside the class, so that every program that uses the entrance client also
// creates it, and the debug switches read the entrance values from the start.
const engine::StartupHook gCreateEntrance(engine::StartupPhase::AfterFirstScene, "Entrance.CheckInstance",
                                          &Entrance::CheckInstance);
// Registered for an earlier phase than the component's creation. That works because
// GetEntranceInfo is static and needs only the preferences, not an instance.
const engine::StartupHook gEntranceReader(engine::StartupPhase::BeforeFirstScene, "Entrance values for DebugFlag",
                                          [] { DebugFlag::SetEntranceReader(&Entrance::GetEntranceInfo); });
// The connector's server key is the entrance answer's.
[[maybe_unused]] const bool gConnectorKey =
    (NetConnector::KeySource = [] { return Entrance::GetEntranceInfo(Keys::rsaPK); }, true);

// Guards gUseLocalCDN, which SetUseLocalCDNReader may replace while UseLocalCDN reads it.
std::mutex gCdnMutex;
std::function<bool()> gUseLocalCDN;
std::atomic<int> gAzoMaxTries{EntranceSettings::kDefaultAzoMaxTries};

bool UseLocalCDN() {
  std::function<bool()> reader;
  {
    // The reader is copied under the lock and called after it is released, so a reader that itself
    // calls SetUseLocalCDNReader does not deadlock on this non-recursive mutex.
    std::lock_guard lock(gCdnMutex);
    reader = gUseLocalCDN;
  }
  return reader && reader();
}

// Answers are flat objects or nearly so. Writing a value out again recurses
// once per level, so a deeper answer counts as no JSON at all.
constexpr int kMaxJsonDepth = 64;

// Returns a discarded value for a syntax error as well as for too much nesting. Nothing is thrown,
// so callers need only test is_object().
Json ParseJson(const std::string& text) {
  bool tooDeep = false;
  Json doc = Json::parse(
      text,
      [&tooDeep](int depth, Json::parse_event_t, Json&) {
        // The flag stays set once tripped, and everything after it is rejected. The caller then
        // gets a discarded document instead of one with its deep parts silently dropped.
        if (depth > kMaxJsonDepth) tooDeep = true;
        return !tooDeep;
      },
      false);
  return tooDeep ? Json(Json::value_t::discarded) : doc;
}

// An answer member as an entrance value.
std::string ToText(const Json& v) {
  switch (v.type()) {
    // A string is returned without its JSON quotes, while the default case below keeps arrays and
    // objects as compact JSON text.
    case Json::value_t::string: return v.get_ref<const std::string&>();
    case Json::value_t::number_integer: return std::to_string(v.get<int64_t>());
    // Unsigned values have their own case because those above the int64 maximum, such as
    // 18446744073709551615, would turn negative through the line above.
    case Json::value_t::number_unsigned: return std::to_string(v.get<uint64_t>());
    case Json::value_t::number_float: return engine::text::FormatDouble(v.get<double>());
    case Json::value_t::boolean: return engine::text::BoolText(v.get<bool>());
    case Json::value_t::null: return {};
    // The replace handler substitutes invalid UTF-8; the default handler would throw here.
    default: return v.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

// Text that is no JSON object (cut short, or nested too deep) cannot be taken
// apart by members: each `"name": value` is cut out of the text itself.
std::string CutMembers(std::string text, std::initializer_list<std::string> names) {
  // Each name gets its own pass over the text the previous pass left. With "sign", the text
  // {"sign":"ab","x":1 becomes {"x":1 because the member goes together with its comma.
  for (const std::string& name : names) {
    const std::string quoted = "\"" + name + "\"";
    // Checks the bound itself, so the loops below can run up to the end of the text. The cast
    // matters because isspace is undefined for negative char values.
    auto space = [&text](size_t p) { return p < text.size() && std::isspace(static_cast<unsigned char>(text[p])); };
    std::string out;
    size_t kept = 0;  // text before this is in out
    for (size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at)) {
      size_t p = at + quoted.size();
      while (space(p)) ++p;
      if (p >= text.size() || text[p] != ':') {
        // Moving past the quoted name keeps the next find from hitting the same place forever.
        at = p;  // the text as a value, not a member
        continue;
      }
      ++p;
      while (space(p)) ++p;
      if (p < text.size() && text[p] == '"') {
        // A backslash skips the character after it, so an escaped quote does not end the value
        // early.
        for (++p; p < text.size() && text[p] != '"'; ++p)
          if (text[p] == '\\') ++p;
        // A text cut off inside the string can leave p beyond the end. Clamping keeps the later
        // append from throwing on a start position past the text.
        p = std::min(p + 1, text.size());
      } else {
        while (p < text.size() && text[p] != ',' && text[p] != '}') ++p;
      }
      if (p < text.size() && text[p] == ',') ++p;
      while (space(p)) ++p;
      out.append(text, kept, at - kept);
      kept = at = p;
    }
    out.append(text, kept, std::string::npos);
    text = std::move(out);
  }
  return text;
}

// Adds no separator, so names passed in must begin with a slash.
std::string DataPath(const std::string& name) { return engine::Application::PersistentDataPath() + name; }

}  // namespace

engine::Ref<Entrance> Entrance::entrance;

// Does not set the static reference itself; Awake does that when the new component wakes.
void Entrance::CheckInstance() {
  if (entrance) return;
  engine::SceneObject* go = engine::SceneObject::Create("Entrance");
  engine::SceneManager::DontDestroyOnLoad(go);
  go->AddComponent<Entrance>();
}

void Entrance::Awake() { entrance = engine::Ref<Entrance>(this); }

// The reference is cleared only if it still points here. If a second component has woken since and
// taken the slot, destroying this one leaves that reference alone.
void Entrance::OnDestroying() {
  if (entrance.Get() == this) entrance = {};
  engine::Behaviour::OnDestroying();
}

// A value stored as empty text cannot be told from an absent one.
std::string Entrance::GetEntranceInfo(const std::string& name) {
  return engine::Preferences::GetString(ToEntranceInfoKey(name), "");
}

// Saves on every call, which is why OnEntranceAck writes its members straight to the preferences
// and saves once at the end.
void Entrance::SetEntranceInfo(const std::string& name, const std::string& value) {
  engine::Preferences::SetString(ToEntranceInfoKey(name), value);
  engine::Preferences::Save();
}

std::string Entrance::ClientID() {
  return engine::text::Format("client_id={0}:{1}", AppInfo::GameID(), AppInfo::Version());
}

std::string Entrance::BundleID() { return engine::text::Format("bundle_id={0}", AppInfo::BundleID()); }

std::string Entrance::ForLog(const std::string& reply) {
  Json doc = ParseJson(reply);
  if (!doc.is_object()) {
    std::string text = CutMembers(reply, {Keys::clientIP, Keys::rsaPK});
    doc = ParseJson(text);  // the cuts may have left an object
    if (!doc.is_object()) return text;
  }
  // Reached by a reply that parsed at once and by one that parsed only after the cuts. Erasing a
  // key that is absent does nothing.
  doc.erase(Keys::clientIP);
  doc.erase(Keys::rsaPK);
  return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Both failure branches write only "error_code" before telling listeners false, so values from an
// earlier answer stay readable.
void Entrance::OnEntranceAck(const std::string& reply) {
  Log::Info("OnEntranceReq env is: " + EntranceRequestAddress());
  const std::string logged = ForLog(reply);
  Log::Info("OnEntranceAck: " + logged);
  Json doc = ParseJson(reply);
  if (!doc.is_object()) {
    Log::Error(logged);
    SetEntranceInfo(Keys::errorCode, "error:No gate_addr info. " + reply);
    OnEntrance.Invoke(false);
    return;
  }
  if (!doc.contains("gate_addr")) {
    Log::Error("No gate_addr info. " + logged);
    SetEntranceInfo(Keys::errorCode, "error:No gate_addr info. " + reply);
    OnEntrance.Invoke(false);
    return;
  }
  // Overwrites only the names present in this answer. A name it lacks keeps its older value.
  for (const auto& [name, value] : doc.items()) engine::Preferences::SetString(ToEntranceInfoKey(name), ToText(value));
  engine::Preferences::Save();
  // Raised after the save, so listeners can already read the new values through GetEntranceInfo.
  OnEntrance.Invoke(true);
}

void Entrance::GetVersionInfo(bool& bRemote, bool& bCached, std::string& appVersion, std::string& resVersion) {
  GetVersionInfo(bRemote, bCached, appVersion, resVersion, true);
}

// With application 1.2.0, a cached 1.2.3 whose catalogue exists and remote 1.2.5, both flags are
// true and resVersion is 1.2.3. If remote were also 1.2.3, bRemote would be false, since it must
// beat the cached version too.
void Entrance::GetVersionInfo(bool& bRemote, bool& bCached, std::string& appVersion, std::string& resVersion,
                              bool countCache) {
  bRemote = false;
  bCached = false;
  appVersion = resVersion = AppInfo::BundleVersion();
  const ResVersion app = ResVersion::Parse(AppInfo::BundleVersion());
  const std::string local = GetEntranceInfo("local_res_version");
  ResVersion cached;
  if (auto path = GetCachedAMFPath(false); countCache && path && engine::File::Exists(*path)) cached = ResVersion::Parse(DottedPart(local));
  const std::string remoteText = GetEntranceInfo("res_version");
  ResVersion remote;
  // A remote version without a hash part is not parsed and keeps the default version, because no
  // catalogue address could be built from it.
  if (HashPart(remoteText)) remote = ResVersion::Parse(DottedPart(remoteText));
  bRemote = remote > app && remote > cached;
  bCached = cached > app;
  if (bCached) resVersion = std::string(DottedPart(local));
  Log::Info("app: " + app.ToString());
  Log::Info("remote: " + remote.ToString() + ", bRemote: " + engine::text::BoolText(bRemote));
  Log::Info("cached: " + cached.ToString() + ", bCached: " + engine::text::BoolText(bCached));
}

// Copies the whole text including the hash part, which GetCachedAMFPath needs to name the file.
// Calling this before the catalogue is on disk makes the cached version count as missing.
void Entrance::SaveResVersion() { SetEntranceInfo("local_res_version", GetEntranceInfo("res_version")); }

std::optional<std::string> Entrance::GetCachedAMFPath(bool asAddress) {
  const std::string local = GetEntranceInfo("local_res_version");
  auto hash = HashPart(local);
  // The hash comes from outside and becomes a file name.
  if (!hash || !IsHashText(*hash)) return std::nullopt;
  std::string path = DataPath("/AssetBundles_size_" + std::string(*hash));
  return asAddress ? "file://" + path : path;
}

// The local content server takes precedence and ignores fromServer. The packaged catalogue is
// appended unconditionally as the last resort, so the list is never empty.
std::vector<std::string> Entrance::GetAssetBundles_size(bool fromServer, bool cached) {
  std::vector<std::string> list;
  std::string cdn = GetEntranceInfo("cdn_url");
  // The empty test must come first, since back() on an empty string is undefined.
  if (cdn.empty() || cdn.back() != '/') cdn += '/';
  const std::string resVersion = GetEntranceInfo("res_version");
  if (UseLocalCDN()) {
    list.push_back(cdn + resVersion + "/Android/AssetBundles/AssetBundles_size");
  } else if (auto hash = HashPart(resVersion); fromServer && hash) {
    list.push_back(cdn + "android/AssetBundles_size_" + std::string(*hash));
  }
  if (cached) {
    if (auto path = GetCachedAMFPath(true)) list.push_back(*path);
  }
  list.push_back(engine::Application::PackagePath() + "/AssetBundles/AssetBundles_size");
  return list;
}

bool Entrance::SaveAssetBundleInfo(std::span<const uint8_t> bytes) {
  // The file is named after the hash of its own bytes. GetCachedAMFPath finds it only when the
  // hash part of "local_res_version" is that same text.
  const engine::Hash128 hash = engine::Hash128::Compute(bytes);
  try {
    engine::Directory::Create(engine::Application::PersistentDataPath());
    engine::File::WriteAllBytes(DataPath("/AssetBundles_size_" + hash.ToString()), bytes);
  } catch (const std::exception& e) {
    // No hash file for a catalogue that is not there.
    Log::Error(std::string("SaveAssetBundleInfo: ") + e.what());
    return false;
  }
  return SaveAssetBundleHash(hash);
}

bool Entrance::SaveAssetBundleHash(const engine::Hash128& hash) {
  try {
    engine::File::WriteAllText(AssetBundleHashFile(), hash.ToString());
    return true;
  } catch (const std::exception& e) {
    Log::Error(std::string("SaveAssetBundleHash: ") + e.what());
    return false;
  }
}

std::optional<std::string> Entrance::GetAssetBundleHash() {
  const std::string file = AssetBundleHashFile();
  // A missing file is an ordinary result and is not logged, unlike a read that fails below.
  if (!engine::File::Exists(file)) return std::nullopt;
  try {
    return engine::File::ReadAllText(file);
  } catch (const std::exception& e) {
    Log::Error(std::string("GetAssetBundleHash: ") + e.what());
    return std::nullopt;
  }
}

std::string Entrance::AssetBundleHashFile() { return DataPath("/AssetBundles_hash.txt"); }

std::string Entrance::EntranceAzoUrl() {
  return engine::Preferences::GetString(kEntranceAzoUrlKey, AppInfo::EntranceUrl());
}

void Entrance::SetEntranceAzoUrl(const std::string& url) {
  if (url.empty()) return;
  engine::Preferences::SetString(kEntranceAzoUrlKey, url);
  engine::Preferences::Save();
}

// Built on the identity's address, not on the one EntranceAzoUrl returns.
std::string EntranceRequestAddress() {
  return AppInfo::EntranceUrl() + "?" + Entrance::ClientID() + "&" + Entrance::BundleID();
}

// An unsuitable member is skipped without rejecting the rest, so an empty queue means a readable
// answer with no usable server, while nullopt means an unreadable one.
std::optional<std::deque<std::string>> ReadAzoServers(const std::string& reply) {
  Json doc = ParseJson(reply);
  if (!doc.is_object()) return std::nullopt;
  std::deque<std::string> queue;
  for (const auto& [name, member] : doc.items()) {
    if (!member.is_object()) continue;
    auto env = member.find("env");
    auto servers = member.find("servers");
    // The type is checked before get_ref, which throws on a value that is not a string. The
    // comparison is case-sensitive.
    if (env == member.end() || !env->is_string() || env->get_ref<const std::string&>() != "gold") continue;
    if (servers == member.end() || !servers->is_object()) continue;
    auto base = servers->find("name");
    if (base == servers->end() || !base->is_string() || base->get_ref<const std::string&>().empty()) continue;
    queue.push_back(base->get<std::string>());
  }
  return queue;
}

// isObject without a url marks a readable answer that lacks a member or is not https, which
// callers can tell apart from unreadable text.
LocatedEntrance ReadLocatedEntrance(const std::string& reply) {
  Json doc = ParseJson(reply);
  LocatedEntrance located;
  located.isObject = doc.is_object();
  if (!located.isObject) return located;
  // Checked up front because operator[] below would insert a null member for a missing name.
  for (const char* member : {"schema", "host", "https_port", "path"}) {
    if (!doc.contains(member)) return located;
  }
  if (ToText(doc["schema"]).find("https") == std::string::npos) return located;
  const std::string path = ToText(doc["path"]);
  // A path of "p" gives "/p/client/config"; an empty or null path gives "/client/config" without a
  // double slash.
  const std::string pathPart = path.empty() ? std::string() : "/" + path;
  located.url = "https://" + ToText(doc["host"]) + ":" + ToText(doc["https_port"]) + pathPart + "/client/config";
  return located;
}

// Stops exceptions derived from std::exception; other thrown types still reach the caller.
void Entrance::TryPraseEntrance(const std::function<void(const EntranceDictionary&)>& callback,
                                const EntranceDictionary& dict) {
  if (!callback) return;
  try {
    callback(dict);
  } catch (const std::exception& e) {
    engine::LogCaughtException(e, "TryPraseEntrance");
  }
}

// An empty function removes the reader, and UseLocalCDN then returns false.
void Entrance::SetUseLocalCDNReader(std::function<bool()> reader) {
  std::lock_guard lock(gCdnMutex);
  gUseLocalCDN = std::move(reader);
}

void Entrance::ResetForTests() {
  entrance = {};
  OnEntrance.RemoveAll();
  SetUseLocalCDNReader({});
}

int EntranceSettings::AzoMaxTries() { return gAzoMaxTries.load(std::memory_order_relaxed); }
// Zero and negative counts are raised to 1.
void EntranceSettings::SetAzoMaxTries(int tries) { gAzoMaxTries.store(tries < 1 ? 1 : tries); }
void EntranceSettings::ResetForTests() { gAzoMaxTries.store(kDefaultAzoMaxTries); }

// With a last success at 1000 and no "data_expires", second 4600 still counts and 4601 does not.
// Second 999 gives age -1 and is refused.
bool IsCachedEntraceDataAvilable() {
  const std::string stored = Entrance::GetEntranceInfo(Keys::lastSuccTime);
  if (stored.empty()) return false;
  const std::string expiresText = Entrance::GetEntranceInfo(Keys::dataExpires);
  int64_t succ = 0;
  int64_t expires = 3600;
  if (!engine::text::TryParseInt64(stored, succ) ||
      (!expiresText.empty() && !engine::text::TryParseInt64(expiresText, expires))) {
    Log::Error("entrance last success time error: " + stored);
    return false;
  }
  int64_t age = 0;
  // The stored number may be any int64, and a plain subtraction of a hugely negative one would be
  // signed overflow.
  if (__builtin_sub_overflow(engine::Clock::UtcEpochMs() / 1000, succ, &age)) return false;
  return age >= 0 && age <= expires;
}

}  // namespace KXW
