/*
 * Runs Assets::UpgradeAssets and ObtainSync against a local content server whose answers can be
 * stalled, failed or released path by path. Typically a test publishes a version, lets
 * InitChangedList fill the changed list, sets the server's modes and only then starts the upgrade;
 * it then pumps frames and network until a wanted state is reached and releases the held
 * downloads. The results are read from the recorded callbacks, the server's request log, the
 * bundle cache and the static state of Assets and Bundles.
 */
#include <gtest/gtest.h>

#include <set>

#include "boot/bundles/Assets.h"
#include "boot/bundles/Bundles.h"
#include "boot/bundles/Helper.h"
#include "boot/bundles/UpdateTesting.h"
#include "engine/io/File.h"

namespace AB {
namespace {

using engine::File;
using engine::LogType;
using Mode = testing::Cdn::Mode;

class UpgradeAssetsTest : public testing::UpdateTest {
 protected:
  struct Outcome {
    int64_t done;
    int64_t total;
    bool operator==(const Outcome&) const = default;
  };
  // Each progress and end callback adds one entry, so the size of ends shows whether the upgrade
  // ended, and that it did so once.
  std::vector<Outcome> progress;
  std::vector<Outcome> ends;

  // Returns while the downloads may still be running, so a test can act in between; Finish then
  // runs the returned routine to its end.
  std::shared_ptr<engine::RoutineHandle> StartUpgrade() {
    return Start(Assets::UpgradeAssets([this](int64_t d, int64_t t) { progress.push_back({d, t}); },
                                       [this](int64_t d, int64_t t) { ends.push_back({d, t}); }));
  }
  static int64_t SizeOf(const std::vector<BundleData>& list) {
    int64_t n = 0;
    for (const auto& d : list) n += d.bundleSize;
    return n;
  }
  // Takes the half-open range from..to; a set, because requests started together may reach the
  // server in any order.
  static std::set<std::string> Paths(const std::vector<BundleData>& list, size_t from, size_t to) {
    std::set<std::string> paths;
    for (size_t i = from; i < to; ++i) paths.insert(PathOf(list[i]));
    return paths;
  }
};

TEST_F(UpgradeAssetsTest, TenChangedBundlesStartEightAtOnceAndTheNinthWhenOneEnds) {
  Publish("1.0.1", Numbered(10));
  Run(Bundles::InitChangedList(true, false));
  const std::vector<BundleData> changed = Changed();
  ASSERT_EQ(changed.size(), 10u);
  // Held back before the start, so that no download can end and free a place before the test
  // looks.
  for (const auto& d : changed) cdn.Set(PathOf(d), Mode::Stall);
  const size_t before = cdn.Asked().size();  // the catalogue's
  auto bundlesAsked = [&] { return cdn.Asked().size() - before; };

  auto upgrade = StartUpgrade();
  ASSERT_TRUE(PumpUntil([&] { return cdn.Stalled() == 8; }));
  // Twenty more rounds give a ninth request time to show up if the limit of eight did not hold.
  for (int i = 0; i < 20; ++i) player.Step(0), engine::WebRequests::Update(1);
  EXPECT_EQ(bundlesAsked(), 8u);
  auto asked = cdn.Asked();
  EXPECT_EQ(std::set<std::string>(asked.begin() + static_cast<std::ptrdiff_t>(before), asked.end()), Paths(changed, 0, 8))
      << "the first eight in list order";

  // One finished download frees one place, and the next in list order, index 8, takes it.
  cdn.Release(PathOf(changed[2]));
  ASSERT_TRUE(PumpUntil([&] { return bundlesAsked() == 9; }));
  EXPECT_EQ(cdn.Asked().back(), PathOf(changed[8]));
  EXPECT_TRUE(Cached(changed[2]));
  EXPECT_TRUE(ends.empty());

  cdn.ReleaseAll();
  Finish(upgrade);
  EXPECT_EQ(cdn.MaxInFlight(), 8);
  EXPECT_EQ(bundlesAsked(), 10u);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0], (Outcome{SizeOf(changed), SizeOf(changed)}));
  for (const auto& d : changed) EXPECT_TRUE(Cached(d)) << d.bundleName;
  EXPECT_FALSE(Assets::isNetworkError);
}

TEST_F(UpgradeAssetsTest, ProgressIsTheSumOfEveryBundlesLastReport) {
  Publish("1.0.1", {{"half.ab", std::string(5000, 'h')}, {"one.ab", "one"}, {"two.ab", std::string(300, '2')}});
  Run(Bundles::InitChangedList(true, false));
  const std::vector<BundleData> changed = Changed();
  ASSERT_EQ(changed.size(), 3u);
  const BundleData& half = changed[0];
  cdn.Set(PathOf(half), Mode::StallHalfway);

  auto upgrade = StartUpgrade();
  // Half the bytes of the body arrived; the bundle counts that share of its size.
  const int64_t body = File::Size(root / ("cdn" + PathOf(half)));
  // The wait below compares for equality, so this must give the same float share and truncation as
  // the progress count: with a body and a bundleSize of 1000, half the body is 500, the share is
  // 0.5 and the bundle adds 500 to the full sizes of the other two.
  const float share = static_cast<float>(body / 2) / static_cast<float>(body);
  const int64_t partial = changed[1].bundleSize + changed[2].bundleSize +
                          static_cast<int64_t>(share * static_cast<float>(half.bundleSize));
  ASSERT_TRUE(PumpUntil([&] { return !progress.empty() && progress.back().done == partial; }));
  EXPECT_TRUE(ends.empty());

  cdn.Release(PathOf(half));
  Finish(upgrade);
  const int64_t total = SizeOf(changed);
  for (const Outcome& p : progress) {
    EXPECT_EQ(p.total, total);
    EXPECT_LE(p.done, total);
  }
  EXPECT_EQ(progress.back(), (Outcome{total, total}));
  EXPECT_EQ(ends, std::vector<Outcome>{(Outcome{total, total})});
}

TEST_F(UpgradeAssetsTest, AFailureStopsTheRestAbandonsTheRunningAndStillRemovesExpiredVersions) {
  // Version 1 arrives whole and is recorded, as the boot does.
  Publish("1.0.0", Numbered(10));
  Run(Bundles::InitChangedList(true, false));
  const std::vector<BundleData> old = Changed();
  Run(Assets::UpgradeAssets(nullptr, nullptr));
  KXW::Entrance::SaveResVersion();
  Bundles::ClearChangedList();

  // Version 2 changes every bundle; the third download fails while the others stall.
  std::vector<testing::UpdateTest::Bundle> next = Numbered(10);
  // New text gives a new hash, hence a new server path for each bundle, and the ten cached
  // versions of 1.0.0 become expired.
  for (auto& b : next) b.text += "v2";
  Publish("1.0.1", next);
  Run(Bundles::InitChangedList(true, true));
  const std::vector<BundleData> changed = Changed();
  ASSERT_EQ(changed.size(), 10u);
  ASSERT_EQ(Bundles::s_ExpiredBundles.size(), 10u);
  for (const auto& d : changed) cdn.Set(PathOf(d), Mode::Stall);
  // Set after the loop, which would otherwise overwrite it with a plain stall.
  cdn.Set(PathOf(changed[2]), Mode::StallThenFail);
  const size_t askedBefore = cdn.Asked().size();

  auto upgrade = StartUpgrade();
  // The one that will fail is among these eight, held like the others until it is released.
  ASSERT_TRUE(PumpUntil([&] { return cdn.Stalled() == 8; }));
  cdn.Release(PathOf(changed[2]));
  Finish(upgrade);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_LT(ends[0].done, ends[0].total);
  EXPECT_EQ(ends[0].total, SizeOf(changed));
  EXPECT_TRUE(Assets::isNetworkError);
  EXPECT_TRUE(WasLogged(LogType::Error, "Obtain Bundle error: " + cdn.Url(PathOf(changed[2]))));
  // Indexes 8 and 9 were still waiting for a place; after the failure they must not be asked for.
  EXPECT_EQ(cdn.Hits(PathOf(changed[8])), 0);
  EXPECT_EQ(cdn.Hits(PathOf(changed[9])), 0);
  EXPECT_EQ(cdn.Asked().size() - askedBefore, 8u);
  for (const auto& d : old) EXPECT_FALSE(Cached(d)) << d.bundleName << " expired";
  EXPECT_TRUE(Bundles::s_ExpiredBundles.empty());
  EXPECT_EQ(Bundles::GetChangedList().Count(), 10) << "a retry downloads the same list";

  // The abandoned downloads never reach the cache, even once the server answers.
  cdn.ReleaseAll();
  PumpUntil([&] { return cdn.InFlight() == 0; });
  // Rounds for a late completion to show itself, since an idle server does not mean that the
  // client has handled the answers.
  for (int i = 0; i < 10; ++i) player.Step(0), engine::WebRequests::Update(1);
  for (const auto& d : changed) EXPECT_FALSE(Cached(d)) << d.bundleName;
  EXPECT_EQ(ends.size(), 1u);
}

// A full disk: the bytes arrived and were right, but the cache could not keep them.
TEST_F(UpgradeAssetsTest, ABundleTheCacheCannotStoreFailsTheUpdate) {
  Publish("1.0.1", Numbered(2));
  Run(Bundles::InitChangedList(true, false));
  const std::vector<BundleData> changed = Changed();
  ASSERT_EQ(changed.size(), 2u);
  // A file where the first bundle's cache folder must go.
  engine::Directory::Create(engine::BundleCache::CachePath());
  File::WriteAllText(engine::BundleCache::CachePath() + "/" + changed[0].bundleName, "");
  Run(Assets::UpgradeAssets(nullptr, [this](int64_t d, int64_t t) { ends.push_back({d, t}); }));
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_LT(ends[0].done, ends[0].total);
  EXPECT_TRUE(Assets::isNetworkError);
  EXPECT_TRUE(WasLogged(LogType::Warning, "bundle cache: "));
  EXPECT_TRUE(WasLogged(LogType::Error, "Obtain Bundle error: " + cdn.Url(PathOf(changed[0]))));
  EXPECT_FALSE(Cached(changed[0]));
  EXPECT_EQ(Bundles::GetChangedList().Count(), 2) << "a retry downloads the same list";
}

TEST_F(UpgradeAssetsTest, NothingToDownloadEndsAtOnce) {
  // bundleSize is left at its default, so two of these entries still add up to 0 bytes.
  BundleData zero;
  zero.bundleName = "zero.ab";
  zero.SetBundleHash128(engine::Hash128::Compute(std::string_view("zero")));
  BundleData expired = zero;
  expired.bundleName = "old.ab";
  struct Case {
    const char* name;
    std::vector<BundleData> changed;
  };
  const Case cases[] = {{"empty list", {}}, {"sizes add up to 0", {zero, zero}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ends.clear();
    Bundles::s_ChangedBundles.Clear();
    // Keyed by index, because both entries carry the same name and would otherwise share one key.
    for (size_t i = 0; i < c.changed.size(); ++i) Bundles::s_ChangedBundles.Set(std::to_string(i), c.changed[i]);
    Bundles::s_ExpiredBundles = {expired};
    auto handle = StartUpgrade();
    // Done without a single frame being stepped here: with a total of 0 the end callback gets 0 of
    // 0 at once.
    EXPECT_TRUE(handle->IsDone());
    EXPECT_EQ(ends, std::vector<Outcome>{(Outcome{0, 0})});
    EXPECT_EQ(Bundles::s_ExpiredBundles.size(), 1u) << "the expired list is left alone";
  }
  EXPECT_TRUE(cdn.Asked().empty());
}

// Where each bundle comes from, and what is checked before it is kept.
TEST_F(UpgradeAssetsTest, SourcesAndChecksOfOneBundle) {
  Publish("1.0.1", {{"pack.ab", "in the package", true}, {"remote.ab", "remote"}});
  Run(Bundles::Initialize(false, false));
  const BundleData packed = Bundles::s_BundleDatas.At("pack.ab");
  const BundleData remote = Bundles::s_BundleDatas.At("remote.ab");
  const std::string remoteBytesFile = root / ("cdn" + PathOf(remote));
  // The loading screen's bundle, under its exact name.
  BundleData logo = remote;
  logo.bundleName = Helper::LogoLoadingTemplateName();
  // The same bytes under another name and path, so the hash still matches and only the name
  // differs.
  File::WriteAllBytes(root / ("cdn/android/" + logo.bundleName + "_" + logo.bundleHash), File::ReadAllBytes(remoteBytesFile));
  BundleData tampered = remote;
  tampered.bundleName = "tampered.ab";
  std::vector<uint8_t> other = File::ReadAllBytes(remoteBytesFile);
  // One extra byte, while the path still carries the hash of the original bytes.
  other.push_back('!');
  File::WriteAllBytes(root / ("cdn/android/tampered.ab_" + tampered.bundleHash), other);
  BundleData noHash = remote;
  noHash.bundleName = "nohash.ab";
  noHash.bundleHash = "not a hash";
  BundleData unsafe = remote;
  unsafe.bundleName = "../remote.ab";
  BundleData local = remote;  // the local content server's versioned layout
  engine::Directory::Create(root / "cdn/1.0.1/Android/AssetBundles");
  File::WriteAllBytes(root / "cdn/1.0.1/Android/AssetBundles/remote.ab", File::ReadAllBytes(remoteBytesFile));

  struct Case {
    const char* name;
    BundleData entry;
    bool localCdn;
    // The address expected in the "Obtain: " log line; empty where none is checked.
    std::string source;
    bool ok;
  };
  const Case cases[] = {
      {"from the package", packed, false, root / "package/AssetBundles/pack.ab", true},
      {"from the network", remote, false, cdn.Url(PathOf(remote)), true},
      {"loading screen", logo, false, cdn.Url("/android/" + logo.bundleName + "_" + logo.bundleHash), true},
      {"local content server", local, true, cdn.Url("/1.0.1/Android/AssetBundles/remote.ab"), true},
      {"bytes of another version", tampered, false, cdn.Url(PathOf(tampered)), false},
      {"no hash", noHash, false, "", false},
      {"no plain name", unsafe, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logged.clear();
    // Two cases use remote.ab with the same hash, so without an empty cache the later one would
    // count as cached before it ran.
    engine::Directory::Delete(engine::BundleCache::CachePath(), true);
    Assets::isNetworkError = false;
    ResourceMgr::UseLocalCDN = c.localCdn;
    // GetDataPath puts res_version into the local address whole, so it must equal the folder name
    // 1.0.1 made above.
    KXW::Entrance::SetEntranceInfo("res_version", c.localCdn ? "1.0.1" : "1.0.1;x");
    std::vector<std::string> reports;
    Run(Assets::ObtainSync(c.entry, [&](const std::string& name, float p, bool finished) {
      // Partial reports are skipped; a success must give one finished report, printed by to_string
      // as 1.000000.
      if (finished) reports.push_back(name + " " + std::to_string(p));
    }));
    if (!c.source.empty()) {
      EXPECT_TRUE(WasLogged(LogType::Log, "Obtain: " + c.source));
    }
    EXPECT_EQ(Assets::isNetworkError, !c.ok);
    if (c.ok) {
      EXPECT_EQ(reports, std::vector<std::string>{c.entry.bundleName + " 1.000000"});
      EXPECT_TRUE(Cached(c.entry));
    } else {
      EXPECT_TRUE(reports.empty());
      EXPECT_TRUE(WasLogged(LogType::Error, "Obtain Bundle error: "));
    }
  }
  ResourceMgr::UseLocalCDN = false;
  // The loading screen's bundle also lands as a plain file in the data folder, byte for byte as
  // served.
  const std::string copy = root / ("data/" + Helper::LogoLoadingTemplateName());
  ASSERT_TRUE(File::Exists(copy));
  EXPECT_EQ(File::ReadAllBytes(copy), File::ReadAllBytes(remoteBytesFile));
  EXPECT_FALSE(File::Exists(root / "remote.ab")) << "nothing written outside the folders";
}

}  // namespace
}  // namespace AB
