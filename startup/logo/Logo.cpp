/*
 * Runs the game's boot, from logging and services to the start of the Lua scripts. Awake and Start
 * prepare the process, then a chain of routines checks the network, requests the entrance data,
 * picks store, server, cached or local resources, initialises the assets, downloads what changed
 * and finally starts LuaMgr. Each step yields to the next, so control returns only when the later
 * step is done. Where the player must decide, the routine ends and a box's answer starts a new
 * step. The chain number in chain_ ties such answers to the run that asked, and the entrance data
 * carries the server's answers between steps.
 */
#include "startup/logo/Logo.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "boot/bundles/Assets.h"
#include "boot/bundles/Bundles.h"
#include "boot/entrance/Entrance.h"
#include "boot/identity/AnalyticsSettings.h"
#include "boot/identity/AppInfo.h"
#include "boot/identity/KXWBuildChannel.h"
#include "startup/logo/LogoLoading.h"
#include "startup/patch/ILHotFixManager.h"
#include "boot/resources/ResourceMgr.h"
#include "core/l10n/LocalizationMgr.h"
#include "core/log/D.h"
#include "core/routine/CoroutineMgr.h"
#include "core/script/LuaMgr.h"
#include "devtools/DevelopTools.h"
#include "engine/assets/BundleCache.h"
#include "engine/io/File.h"
#include "engine/io/Preferences.h"
#include "engine/math/Random.h"
#include "engine/net/Reachability.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Format.h"
#include "engine/text/Parse.h"
#include "engine/text/StringUtil.h"
#include "platform/analytics/SDKAnalytics.h"
#include "platform/device/Foundation.h"
#include "platform/device/KXOpenUDID.h"
#include "platform/host/SDKMgr.h"

namespace {

// The developer tools restart boot on the nearest Logo above them.
[[maybe_unused]] const bool gRestart = (KXW::DevelopTools::RestartBootFrom = [](KXW::DevelopTools& tools) {
  if (Logo* logo = tools.GetComponentInParent<Logo>(true)) logo->ReInit();
}, true);

using engine::Log;
using KXW::Entrance;
using Keys = KXW::Entrance::EntranceInfoKeys;
using Mode = KXW::SDKAnalytics::Mode;

bool Reachable() { return engine::Reachability::Current() != engine::NetworkReachability::NotReachable; }

// Keeps whole seconds: the milliseconds are divided by 1000 and the rest is dropped.
void StoreSuccessTime() {
  Entrance::SetEntranceInfo(Keys::lastSuccTime, std::to_string(engine::Clock::UtcEpochMs() / 1000));
}

// Hundredths of 1,048,576 bytes, cut, not rounded; whole megabytes apart so
// that no count of bytes overflows on the way.
float Megabytes(int64_t bytes) {
  constexpr int64_t kMiB = 1048576;
  // 1,572,864 bytes give 100 + 50 = 150 and so 1.50. One byte short of two megabytes gives 100 +
  // 99 and so 1.99, which keeps an unfinished download from showing as 2.00.
  return static_cast<float>(bytes / kMiB * 100 + bytes % kMiB * 100 / kMiB) / 100.0f;
}

// Reports one code through the callback: 0 for fresh data, 1 for a failed request with cached data
// to fall back on, 2 for no network and 3 for a failure with nothing cached. The callback is taken
// by value so that the routine owns it across the yield.
engine::Routine RefreshRoutine(std::function<void(int32_t)> callback) {
  if (!Reachable()) {
    callback(2);
    co_return;
  }
  co_yield Entrance::EntranceReq();
  if (Entrance::GetEntranceInfo(Keys::errorCode).empty()) {
    StoreSuccessTime();
    callback(0);
  } else {
    callback(KXW::IsCachedEntraceDataAvilable() ? 1 : 3);
  }
}

}  // namespace

// ---- engine calls ----

void Logo::Awake() {
  KXW::ILHotFixManager::InjectHotfix();
  D::Init();
  SetupXFlags();
  s_LogoRoot = engine::Ref<engine::SceneObject>(GetSceneObject());
  // The object must survive scene changes, because its frame calls keep driving D and LuaMgr after
  // the boot is over.
  engine::SceneManager::DontDestroyOnLoad(GetSceneObject());
}

void Logo::Start() {
  // The services' start: a failure is logged and skips the rest of it, nothing more.
  try {
    KXW::SDKMgr::Init();
    KX::Foundation::ProhibitGooglePlay(true);
    const std::string gameId = AppInfo::GameID();
    const std::string version = AppInfo::Version();
    KX::Names::Init(gameId, version, GetEnv(), gameId + ":" + version, "game:mygame",
                    engine::Application::PersistentDataPath() + "/Names/");
    KXW::SDKAnalytics::Init(Mode::Adjust, {}, AnalyticsSettings::AdjustAppToken(), "", "", false,
                            AnalyticsSettings::AdjustAppSecret());
    KXW::SDKAnalytics::Init(Mode::Facebook, {}, "", "", "", false, std::nullopt);
    KXW::SDKAnalytics::Init(Mode::Firebase, {}, "", "", "", false, std::nullopt);
    KXW::Localization::LocalizationMgr::SetDefault(KX::Foundation::LocaleLanguageCode());
    // Comes last because its events go to Adjust, which is initialised above; if an earlier call
    // throws, no boot events are scheduled.
    InitAdjustEvent();
  } catch (const std::exception& e) {
    Log::Exception(e.what());
  }
  // The identifiers are checked in every case, and a failing check stops nothing either.
  try {
    VarifyIdentifiers();
  } catch (const std::exception& e) {
    Log::Exception(e.what());
  }
  engine::Application::SetSleepTimeout(engine::Application::kNeverSleep);
  engine::Application::SetRunInBackground(true);
  engine::Application::SetTargetFrameRate(30);
  // The loading screen is shown before the chain starts, since Init updates its progress at once.
  LogoLoading::ShowLoading(0, "");
  StartStep(Init());
}

void Logo::Update() {
  D::Update();
  // Runs from the first frames on, long before OnDownloadOver calls LuaMgr::Init, so LuaMgr has to
  // accept these calls uninitialised. The same goes for the two calls below.
  LuaMgr::Update();
}

void Logo::FixedUpdate() { LuaMgr::FixedUpdate(); }
void Logo::LateUpdate() { LuaMgr::LateUpdate(); }
void Logo::OnApplicationQuit() { D::Release(); }

// ---- operations ----

void Logo::ReInit() {
  StopAllCoroutines();
  // Stopping the routines does not reach boxes that are still open. Raising the number does: a box
  // opened under chain 3 finds 4 here, and its answer is dropped.
  ++chain_;
  StartStep(Init());
}

void Logo::RefreshEntrance(std::function<void(int32_t)> callback) {
  // RefreshRoutine calls the callback without checking it, and calling an empty std::function
  // throws.
  if (!callback) {
    D::Error("Logo.RefreshEntrance needs a callback");
    return;
  }
  CoroutineMgr::StartCoroutine(RefreshRoutine(std::move(callback)));
}

engine::Routine Logo::InGameUpdateRes() {
  // Goes straight from the change list to the download, without the size box and without LoadRes.
  // If the list fails, agreeing in the network box starts the whole chain again from Init.
  co_yield AB::Bundles::InitChangedList(true, true);
  if (AB::Bundles::ChangedListFailed()) {
    ChangedListFailed();
    co_return;
  }
  co_yield DownloadRes();
}

bool Logo::IsUpdateEnabled(UpdateType type) {
  // The developer switch blocks only types numbered above 1; lower ones are still compared with
  // the server's value.
  if (static_cast<int32_t>(type) > 1 && KXW::DevelopTools::DisableUpdate) return false;
  int32_t hotfix = 0;
  // A missing or unreadable value counts as 0. Since one number is compared, at most one update
  // type is enabled at a time: "2" enables type 2 and nothing else.
  if (!engine::text::TryParseInt32(Entrance::GetEntranceInfo("hotfix"), hotfix)) hotfix = 0;
  return hotfix == static_cast<int32_t>(type);
}

bool Logo::IsCachedEntraceDataAvilable() { return KXW::IsCachedEntraceDataAvilable(); }

KX::Names::Env Logo::GetEnv() {
  switch (KXW::DevelopTools::E()) {
    case KXW::DevelopTools::Env::Dev: return KX::Names::Env::dev;
    case KXW::DevelopTools::Env::Beta: return KX::Names::Env::beta;
    default: return KX::Names::Env::gold;
  }
}

std::string Logo::Language() const { return KXW::Localization::LocalizationMgr::GetLocalizationLanguage(); }
void Logo::SetLanguage(const std::string& value) { KXW::Localization::LocalizationMgr::SetLocalizationLanguage(value); }

std::string Logo::DownloadText(int64_t done, int64_t total) {
  // 1,572,864 of 3,145,728 bytes reads "1.50m/3.00m".
  return engine::text::Format("{0:F2}", Megabytes(done)) + "m/" + engine::text::Format("{0:F2}", Megabytes(total)) + "m";
}

std::string Logo::StoreAddress() {
  std::string packagePage = "market://details?id=";
  packagePage += AppInfo::BundleID();
  const std::string url = Entrance::GetEntranceInfo("download_url");
  if (url.empty()) return packagePage;
  const std::string lower = engine::text::ToLowerAscii(url);
  if (lower.starts_with("https://") || lower.starts_with("http://") || lower.starts_with("market:")) return url;
  Log::Warning("download_url is no web or store address; the package's store page opens instead");
  return packagePage;
}

// ---- creation and start steps ----

void Logo::SetupXFlags() {
  KXW::DevelopTools::ProcessStartupParms();
  const std::string& data = engine::Application::PersistentDataPath();
  // Only the file's presence counts; its content is not read.
  ResourceMgr::LoadLuaCodeFromRawFile = engine::File::Exists(data + "/load_raw_lua.txt");
  // The switch file alone decides, whatever the launch parameters said.
  D::ForceOpenLog = engine::File::Exists(data + "/force_open_log.txt");
  // The master channel lowers the log level to 0 unless the switch file exists, so a device can
  // still log there.
  if (!D::ForceOpenLog && KXWBuildChannel::Channel() == "master") D::SetLogLevel(0);
}

void Logo::InitAdjustEvent() {
  // A filled list marks that the sending routine was started, so a repeated call does not send the
  // events twice.
  if (!m_AdjustEventConfig.empty()) return;
  m_AdjustEventConfig = AnalyticsSettings::BootEventTokens();
  StartStep(CheckAdjustEvent());
}

void Logo::VarifyIdentifiers() { KX::Foundation::Init(); }

void Logo::VarifyGoogleAID() { KX::KXOpenUDID::VarifyGoogleAID(); }
std::string Logo::VarifyGUID() { return KX::KXOpenUDID::VarifyGUID(); }

std::string Logo::VarifyAndroidID() {
  // A stored identifier wins. Without one, the device list must be filled before KXOpenUDID is
  // asked; if it is empty, the error is logged and the caller gets an empty string.
  std::string id = engine::Preferences::GetString(LOGO_KEY_ANDROID_ID, "");
  if (!id.empty()) return id;
  if (KX::Foundation::OpenUUIDs().empty()) {
    D::Error("|anroidID is nil---error---|没有获取到，这种情况，平台提供的SDK做了处理，不会出现，出现则为bug");
    return id;
  }
  return KX::KXOpenUDID::VarifyAndroidID();
}

void Logo::VarifyAdvertisingID() {
  if (!engine::Preferences::GetString(LOGO_KEY_ADID, "").empty()) return;
  // The answer may come later, so the callback captures nothing and does not depend on this Logo
  // still existing.
  engine::AdvertisingId::RequestAsync([](const std::string& id, bool trackingEnabled, const std::string& error) {
    D::Log("advertisingId = {0}, trackingEnabled = {1}, error = {2}", id, trackingEnabled, error);
    // A failed request stores nothing, so the next call asks again.
    if (error.empty()) engine::Preferences::SetString(LOGO_KEY_ADID, id);
  });
}

// ---- the chain ----

std::function<void(bool)> Logo::Answer(std::function<void(Logo&, bool)> then) {
  // Wraps what a box does with its answer. The answer may come long after the routine that opened
  // the box has ended, so it holds a Ref instead of the raw pointer and compares the chain number
  // before touching the object.
  engine::Ref<Logo> self(this);
  const int chain = chain_;
  return [self, chain, then = std::move(then)](bool ok) {
    Logo* logo = self.Get();
    if (!logo || logo->chain_ != chain) return;
    then(*logo, ok);
  };
}

// Starts Init again under the same chain number. That makes no second chain, because the steps
// that open these boxes end right after doing so.
void Logo::StartAgainOrQuit(bool again) {
  if (again) {
    StartStep(Init());
  } else {
    engine::Application::Quit();
  }
}

void Logo::ChangedListFailed() {
  Log::Error("the change list could not be built");
  LogoLoading::ShowNetworkError(Answer([](Logo& l, bool ok) { l.StartAgainOrQuit(ok); }), "");
}

engine::Routine Logo::Init() {
  LogoLoading::UpdateLoading(5, "");
  if (!Reachable()) {
    LogoLoading::ShowNetworkError(Answer([](Logo& l, bool ok) { l.StartAgainOrQuit(ok); }), "");
    co_return;
  }
  co_yield PullEntranceData();
}

engine::Routine Logo::PullEntranceData() {
  co_yield Entrance::EntranceReq();
  // An empty error code means success, and only then is the success time renewed. After a failure,
  // cached data lets the boot go on; with neither, the box offers to repeat just this request, not
  // the network check in Init.
  if (Entrance::GetEntranceInfo(Keys::errorCode).empty()) {
    StoreSuccessTime();
    co_yield CheckResUpdate();
  } else if (IsCachedEntraceDataAvilable()) {
    co_yield CheckResUpdate();
  } else {
    Log::Info("ShowNetworkError begin");
    LogoLoading::ShowNetworkError(Answer([](Logo& l, bool ok) {
                                    if (!ok) {
                                      engine::Application::Quit();
                                      return;
                                    }
                                    Log::Info("PullEntranceData again");
                                    l.StartStep(l.PullEntranceData());
                                  }),
                                  LogoLoading::_L("LC_SYSTEM_obtain_server_failure"));
  }
}

engine::Routine Logo::CheckResUpdate() {
  if (IsUpdateEnabled(UpdateType::UpdateInStore)) {
    LogoLoading::ShowNewRelease(StoreAddress());
    // The chain ends here on purpose: no assets are initialised and no script starts while a store
    // release is demanded.
    co_return;
  }
  Log::Info("InitVerRes begin");
  co_yield InitVerRes();
}

engine::Routine Logo::InitVerRes() {
  std::string line = "DefaultCache path: ";
  line += engine::BundleCache::CachePath();
  Log::Info(line);
  LogoLoading::ShowVersionInfo();
  if (IsUpdateEnabled(UpdateType::UpdateInLogo)) {
    co_yield LoadServerRes();
  } else {
    co_yield LoadLocalRes();
  }
}

engine::Routine Logo::LoadServerRes() {
  bool bRemote = false, bCached = false;
  std::string app, res;
  Entrance::GetVersionInfo(bRemote, bCached, app, res);
  if (bCached) {
    // A recorded version whose content the cache cannot give whole is no
    // cache: the server's version is fetched, and what is missing downloaded.
    bool whole = false;
    co_yield AB::Bundles::CheckCachedVersion(whole);
    if (!whole) Entrance::GetVersionInfo(bRemote, bCached, app, res, false);
  }
  // Nothing to fetch from the server: a whole cached version is preferred, and the local resources
  // are the fallback.
  if (!bRemote) {
    if (bCached) {
      co_yield LoadRes(false, true);
    } else {
      co_yield LoadLocalRes();
    }
    co_return;
  }
  co_yield AB::Bundles::InitChangedList(true, bCached);
  // An empty list that could not be built is no "everything is current".
  if (AB::Bundles::ChangedListFailed()) {
    ChangedListFailed();
    co_return;
  }
  // A 64-bit sum, so that bundles adding up to more than 2 GB do not overflow it.
  int64_t total = 0;
  for (const auto& [name, entry] : AB::Bundles::GetChangedList()) total += entry.bundleSize;
  if (total < 1) {
    Log::Info("all in cached");
    // Every bundle of the announced version is in the cache: an earlier start
    // downloaded it and stopped before recording it. It is recorded now, as a
    // download's success would, so the catalogue loaded next is the one those
    // bundles belong to.
    if (AB::Bundles::NewestFromCache()) RecordDownloadedVersion();
    co_yield LoadRes(false, true);
  } else if (engine::Reachability::Current() != engine::NetworkReachability::ReachableViaLocalAreaNetwork) {
    // Asked on every connection that is not a local network. Refusing still starts the game, with
    // the cached version if there is one and the local resources otherwise. bCached is copied
    // because this routine's frame may be gone when the answer comes.
    LogoLoading::ShowUpdateBox(total, Answer([bCached](Logo& l, bool ok) {
                                 if (ok) {
                                   l.StartStep(l.LoadRes(true, bCached));
                                 } else if (bCached) {
                                   l.StartStep(l.LoadRes(false, true));
                                 } else {
                                   l.StartStep(l.LoadLocalRes());
                                 }
                               }));
  } else {
    Log::Info("network wifi");
    co_yield LoadRes(true, bCached);
  }
}

engine::Routine Logo::LoadLocalRes() { co_yield LoadRes(false, false); }

engine::Routine Logo::LoadRes(bool fromServer, bool isCached) {
  // The condition groups as (fromServer || UseLocalCDN), so a local CDN is used even when nothing
  // is to be downloaded. The path is set before Assets::Initialize is called.
  AB::Assets::AssetPath = fromServer || ResourceMgr::UseLocalCDN ? Entrance::GetEntranceInfo("cdn_url") : "/";
  std::string line = "LoadRes fromServer: ";
  line += engine::text::BoolText(fromServer);
  line += ", isCached: ";
  line += engine::text::BoolText(isCached);
  line += ", AssetPath: " + AB::Assets::AssetPath;
  Log::Info(line);
  co_yield AB::Assets::Initialize(fromServer, isCached);
  if (fromServer) {
    co_yield DownloadRes();
  } else {
    co_yield OnDownloadOver();
  }
}

engine::Routine Logo::DownloadRes() {
  if (skipDownload) {
    StartStep(OnDownloadOver());
    co_return;
  }
  auto progress = [](int64_t done, int64_t total) {
    // Guards the division below, as the total may be 0. With a total, 50 of 200 bytes shows as 25
    // percent.
    if (total <= 0) return;
    LogoLoading::UpdateLoading(static_cast<float>(done) / static_cast<float>(total) * 100.0f, DownloadText(done, total));
  };
  // Made before the yield: GCC destroys some temporaries of a co_yield expression twice.
  engine::Ref<Logo> self(this);
  engine::Routine upgrade = AB::Assets::UpgradeAssets(progress, [self, progress](int64_t done, int64_t total) {
    progress(done, total);
    // The download may outlast this object, so the Ref is resolved only now; a Logo that is gone
    // is skipped.
    if (Logo* logo = self.Get()) logo->OnDownloadEnd(done, total);
  });
  co_yield std::move(upgrade);
}

void Logo::RecordDownloadedVersion() {
  KXW::ILHotFixManager::InjectHotfix();
  // Saved before the version display is refreshed, so the display can pick up the version just
  // recorded.
  Entrance::SaveResVersion();
  LogoLoading::ShowVersionInfo();
}

void Logo::OnDownloadEnd(int64_t done, int64_t total) {
  // Only a complete download, 0 of 0 included, records the version. With 80 of 100 bytes the old
  // record stays, and agreeing in the box begins again at Init. The next step is started with
  // StartStep because this is a plain callback that cannot yield.
  if (done >= total) {
    RecordDownloadedVersion();
    StartStep(OnDownloadOver());
    return;
  }
  std::string line = "DownloadRes allsize: ";
  line += std::to_string(total);
  line += ", cursize: ";
  line += std::to_string(done);
  Log::Info(line);
  LogoLoading::ShowNetworkError(Answer([](Logo& l, bool ok) { l.StartAgainOrQuit(ok); }), "");
}

engine::Routine Logo::OnDownloadOver() {
  const float ceiling = static_cast<float>(LogoLoading::DlcMaxProgress());
  float p = 5;
  // Rounds up, so 12.3 reads "13%". Capturing p by reference is valid across the yields because
  // both live in the routine's frame.
  auto percent = [&p] { return engine::text::Format("{0}%", static_cast<int32_t>(std::ceil(p))); };
  while (p < ceiling) {
    // Adds 5 to 10 per frame and stops exactly at the ceiling. From 5 to a ceiling of 100 that
    // takes between 10 and 19 frames.
    p = std::min(p + engine::Random::Shared().Range(5.0f, 10.0f), ceiling);
    LogoLoading::UpdateLoading(p, percent());
    co_yield nullptr;
  }
  LogoLoading::UpdateLoading(ceiling, percent());
  // Gives the full bar one frame to appear before LuaMgr::Init holds up the main loop.
  co_yield nullptr;
  AB::Bundles::ClearChangedList();
  // A step of a routine, never a call from a script: the environment a
  // script runs in is not replaced under it.
  try {
    LuaMgr::Init();
  } catch (const std::exception& e) {
    Log::Exception(std::string("the root script failed: ") + e.what());
    // The failure is announced instead of rethrown, so listeners can react and the routine still
    // ends normally.
    RootScriptFailed().Invoke(e.what());
  }
}

engine::Event<const std::string&>& Logo::RootScriptFailed() {
  // Created on first use, so code that subscribes during static initialisation finds it ready
  // whatever the order.
  static engine::Event<const std::string&> failed;
  return failed;
}

engine::Routine Logo::CheckAdjustEvent() {
  // Iterates over a copy, because the loop pauses between tokens and a change to the member
  // meanwhile would invalidate its iterators.
  const std::vector<std::string> tokens = m_AdjustEventConfig;
  for (const std::string& token : tokens) {
    // The wait comes before each event, so three tokens go out after about 5, 10 and 15 seconds.
    co_yield engine::Seconds(5);
    Log::Info("SendAdjustEvent " + token);
    KXW::SDKAnalytics::TraceEvent(Mode::Adjust, token);
  }
  co_yield nullptr;
}

void Logo::ResetForTests() { s_LogoRoot = {}; }
