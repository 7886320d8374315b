/*
 * Tests how an update is worked out and how a downloaded version is checked. A version is
 * published to a test server, InitChangedList compares the newest readable catalogue with the
 * package and the bundle cache, UpgradeAssets downloads what the list names, and SaveResVersion
 * records the result; later steps need the earlier ones in that order. The first fixture looks at
 * the changed and expired lists and the failure flag, the second starts from downloaded versions
 * and damages their files. The lists and flags are static in Bundles, so they carry over between
 * the runs within a test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "boot/bundles/Bundles.h"
#include "boot/bundles/UpdateTesting.h"
#include "engine/io/File.h"

namespace AB {
namespace {

using engine::File;
using engine::LogType;

class ChangedListTest : public testing::UpdateTest {
 protected:
  // Keeps the order of the list, so the comparisons check the order as well as the names.
  static std::vector<std::string> Names(const std::vector<BundleData>& list) {
    std::vector<std::string> names;
    for (const auto& d : list) names.push_back(d.bundleName);
    return names;
  }
  // Returns everything after the first ";", a second ";" and its tail included, so it is applied
  // to versions as Publish returns them.
  static std::string HashPart(const std::string& resVersion) { return resVersion.substr(resVersion.find(';') + 1); }
};

TEST_F(ChangedListTest, PackagedAndCachedVersionsAreNotChanged) {
  std::string version = Publish("1.0.1", {{"packed.ab", "p", true}, {"cached.ab", "c"}, {"new.ab", "n"}});
  // Loads the package's catalogue just to learn the hash of cached.ab, because the cache keeps a
  // bundle under its name and version.
  Run(Bundles::Initialize(false, false));
  const BundleData cached = Bundles::s_BundleDatas.At("cached.ab");
  // The stored bytes are those the server would deliver. Other bytes would not count as whole, and
  // cached.ab would be on the list again.
  engine::BundleCache::Store("cached.ab", cached.bundleHash128(),
                             File::ReadAllBytes(root / ("cdn" + PathOf(cached))));

  Run(Bundles::InitChangedList(true, false));
  EXPECT_EQ(Names(Changed()), std::vector<std::string>{"new.ab"});
  EXPECT_FALSE(Bundles::ChangedListFailed());
  EXPECT_TRUE(WasLogged(LogType::Log, "InitChangedList URIList: " + cdn.Url("/android/AssetBundles_size_") +
                                          HashPart(version) + ", "));
  // Only a server's catalogue is saved, and with nothing cached before, nothing expires.
  EXPECT_EQ(KXW::Entrance::GetAssetBundleHash(), HashPart(version));
  EXPECT_TRUE(Bundles::s_ExpiredBundles.empty());

  Bundles::ClearChangedList();
  EXPECT_EQ(Bundles::GetChangedList().Count(), 0);
}

// From 1.0.0 to 1.0.1 a.ab keeps its content and so its version, b.ab gets new content, c.ab is
// dropped and d.ab is added. Only the old versions of b.ab and c.ab may expire.
TEST_F(ChangedListTest, VersionsTheNewestCatalogueDropsOrChangesExpire) {
  Publish("1.0.0", {{"a.ab", "a"}, {"b.ab", "b"}, {"c.ab", "c"}});
  Run(Bundles::InitChangedList(true, false));
  const std::vector<BundleData> first = Changed();
  // Records 1.0.0 as the local version. The next run finds the old catalogue through it, and
  // without that catalogue there would be nothing to compare and nothing to expire.
  KXW::Entrance::SaveResVersion();

  Publish("1.0.1", {{"a.ab", "a"}, {"b.ab", "b2"}, {"d.ab", "d"}});
  Run(Bundles::InitChangedList(true, true));
  EXPECT_EQ(Names(Bundles::s_ExpiredBundles), (std::vector<std::string>{"b.ab", "c.ab"}));
  // The expired entry must be the old b.ab with its old hash, since that version is the one to
  // leave the cache; the names alone would not show a mix-up with the new one.
  EXPECT_EQ(Bundles::s_ExpiredBundles[0], first[1]);
  EXPECT_EQ(Names(Changed()), (std::vector<std::string>{"a.ab", "b.ab", "d.ab"})) << "nothing is cached yet";

  // The list grows with every comparison until the cache is cleared.
  Run(Bundles::InitChangedList(true, true));
  // The recorded version is still 1.0.0, so the same two entries are found and appended again: 2 +
  // 2 = 4, duplicates included.
  EXPECT_EQ(Bundles::s_ExpiredBundles.size(), 4u);
  // Caches all three bundles of 1.0.0, read from the delivery folder, where the old versions still
  // lie beside the new. Clearing must then remove two of them and leave a.ab.
  for (const auto& d : first) engine::BundleCache::Store(d.bundleName, d.bundleHash128(), File::ReadAllBytes(root / ("cdn" + PathOf(d))));
  Bundles::ClearExpiredBundles();
  EXPECT_TRUE(Bundles::s_ExpiredBundles.empty());
  EXPECT_TRUE(Cached(first[0]));
  EXPECT_FALSE(Cached(first[1]));
  EXPECT_FALSE(Cached(first[2]));
}

// An empty list must never stand for "everything current" when it could not be worked out.
TEST_F(ChangedListTest, NoReadableCatalogueOrManifestIsAFailureNotAnEmptyList) {
  std::string version = Publish("1.0.1", {{"a.ab", "a"}, {"b.ab", "b"}});
  const std::string serverCatalogue = "/android/AssetBundles_size_" + HashPart(version);
  const std::string packageCatalogue = root / "package/AssetBundles/AssetBundles_size";
  const std::string manifest = root / "package/AssetBundles/AssetBundles";
  const engine::Bytes catalogueBytes = File::ReadAllBytes(packageCatalogue);
  const engine::Bytes manifestBytes = File::ReadAllBytes(manifest);
  struct Case {
    const char* name;
    bool serverFails;
    bool packageCatalogue;
    bool manifest;
    bool failed;
    size_t changed;
  };
  // Neither bundle is in the package or the cache, so both are changed whichever catalogue
  // answers. A missing manifest fails the list even when the server's catalogue was read, because
  // what the package holds is then unknown.
  const Case cases[] = {
      {"all there", false, true, true, false, 2},
      {"server fails, the package answers", true, true, true, false, 2},
      {"every location fails", true, false, true, true, 0},
      {"no manifest", false, true, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logged.clear();
    cdn.Set(serverCatalogue, c.serverFails ? testing::Cdn::Mode::Fail : testing::Cdn::Mode::Serve);
    // Both files are removed and only those the case needs are put back, so no case depends on the
    // one before.
    File::Delete(packageCatalogue);
    File::Delete(manifest);
    if (c.packageCatalogue) File::WriteAllBytes(packageCatalogue, catalogueBytes);
    if (c.manifest) File::WriteAllBytes(manifest, manifestBytes);
    Run(Bundles::InitChangedList(true, false));
    EXPECT_EQ(Bundles::ChangedListFailed(), c.failed);
    EXPECT_EQ(Changed().size(), c.changed);
    EXPECT_EQ(WasLogged(LogType::Warning, "Bundles AssetBundleManifest error: "), !c.manifest);
  }
}

TEST_F(ChangedListTest, AServerCatalogueThatIsNotTheAnnouncedOneIsNotUsed) {
  std::string announced = Publish("1.0.1", {{"a.ab", "a"}});
  std::string other = Publish("1.0.2", {{"z.ab", "z"}});
  // The server answers the announced name with another catalogue.
  File::WriteAllBytes(root / ("cdn/android/AssetBundles_size_" + HashPart(announced)),
                      File::ReadAllBytes(root / ("cdn/android/AssetBundles_size_" + HashPart(other))));
  // The package's catalogue would otherwise answer in place of the discarded one, and the list
  // would not fail.
  File::Delete(root / "package/AssetBundles/AssetBundles_size");
  // A text after a second ";" is no part of the hash that names the address.
  for (const std::string& resVersion : {announced, announced + ";tail"}) {
    SCOPED_TRACE(resVersion);
    logged.clear();
    KXW::Entrance::SetEntranceInfo("res_version", resVersion);
    Run(Bundles::InitChangedList(true, false));
    EXPECT_TRUE(WasLogged(LogType::Error, "discarded: its content hash is " + HashPart(other)));
    EXPECT_TRUE(Bundles::ChangedListFailed());
    EXPECT_EQ(Changed().size(), 0u);
    EXPECT_FALSE(KXW::Entrance::GetAssetBundleHash().has_value()) << "nothing saved";
  }
}

// The bundles of a version reach the cache through the update download, as on a device.
class CachedVersionTest : public ChangedListTest {
 protected:
  // Publishes, downloads and records a version of two bundles; its resource version.
  std::string Downloaded() {
    const std::string version = Publish("1.0.1", {{"a.ab", "a"}, {"b.ab", "b"}});
    // This run saves the catalogue and the hash file and fills the list that UpgradeAssets then
    // brings into the cache. The version is recorded only after the download, when its content is
    // there.
    Run(Bundles::InitChangedList(true, false));
    Run(Assets::UpgradeAssets(nullptr, nullptr));
    KXW::Entrance::SaveResVersion();
    Bundles::ClearChangedList();
    return version;
  }
  std::string CatalogueFile(const std::string& version) { return root / ("data/AssetBundles_size_" + HashPart(version)); }
  bool Whole() {
    // Starts as false, so a check that ended without setting it would not pass for whole. The
    // routine writes through a reference to this local, so it has to finish before the function
    // returns.
    bool whole = false;
    Run(Bundles::CheckCachedVersion(whole));
    return whole;
  }
};

TEST_F(CachedVersionTest, ACachedCopyThatIsNotWholeIsChangedAgainAndRemoved) {
  Downloaded();
  Run(Bundles::InitChangedList(true, false));
  EXPECT_TRUE(Changed().empty());
  EXPECT_TRUE(Bundles::NewestFromCache()) << "the server's version, every bundle of it from the cache";

  // Loads the server's catalogue into the tables, because the path of the cached file is made from
  // the entry's name and hash.
  Run(Bundles::Initialize(true, false));
  const BundleData entry = Bundles::s_BundleDatas.At("a.ab");
  const std::string file = engine::BundleCache::CachedFile(entry.bundleName, entry.bundleHash128());
  engine::Bytes bytes = File::ReadAllBytes(file);
  // Flips a single bit and keeps the file size, so only a check of the content can find the
  // damage.
  bytes[bytes.size() / 2] ^= 1;
  File::WriteAllBytes(file, bytes);
  Run(Bundles::InitChangedList(true, false));
  EXPECT_EQ(Names(Changed()), std::vector<std::string>{"a.ab"});
  EXPECT_TRUE(WasLogged(LogType::Error, "cached bundle a.ab is not whole, downloaded again: " + file));
  EXPECT_FALSE(Cached(entry)) << "the damaged copy is gone";
  EXPECT_TRUE(Bundles::NewestFromCache()) << "b.ab still is";
}

TEST_F(CachedVersionTest, NewestFromCacheOnlyForTheServersCatalogueWithCachedVersions) {
  const std::string version = Publish("1.0.1", {{"a.ab", "a"}, {"b.ab", "b"}});
  Run(Bundles::InitChangedList(true, false));
  EXPECT_FALSE(Bundles::NewestFromCache()) << "nothing cached";
  // Downloads without SaveResVersion, like a start that stopped before recording the version,
  // which is the case the flag has to reveal.
  Run(Assets::UpgradeAssets(nullptr, nullptr));
  Run(Bundles::InitChangedList(true, false));
  EXPECT_TRUE(Bundles::NewestFromCache());
  // The server fails and the package's catalogue answers: no version of the server's is known whole.
  cdn.Set("/android/AssetBundles_size_" + HashPart(version), testing::Cdn::Mode::Fail);
  // The bundles are still in the cache, yet the flag must drop, as it speaks for the server's
  // catalogue only.
  Run(Bundles::InitChangedList(true, false));
  EXPECT_FALSE(Bundles::ChangedListFailed());
  EXPECT_FALSE(Bundles::NewestFromCache());
}

TEST_F(CachedVersionTest, ACatalogueThatCannotBeKeptFailsTheList) {
  const std::string version = Publish("1.0.1", {{"a.ab", "a"}});
  // A folder where the catalogue file must go.
  engine::Directory::Create(CatalogueFile(version));
  Run(Bundles::InitChangedList(true, false));
  // The failure stands although Publish also put a catalogue in the package: falling back to it
  // would list a.ab.
  EXPECT_TRUE(Bundles::ChangedListFailed());
  EXPECT_TRUE(Changed().empty());
  EXPECT_TRUE(WasLogged(LogType::Error, "SaveAssetBundleInfo"));
}

TEST_F(CachedVersionTest, TheRecordedVersionIsWholeOnlyWithItsCatalogueHashFileAndBundles) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string& version)> damage;  // what the error names; empty: none
  };
  // Gives the path of b.ab in the cache. It reads the cached catalogue of the recorded version to
  // get the hash, so it must run before that catalogue is damaged.
  auto bundleFile = [this](const std::string&) {
    Run(Bundles::Initialize(false, true));
    const BundleData d = Bundles::s_BundleDatas.At("b.ab");
    return engine::BundleCache::CachedFile(d.bundleName, d.bundleHash128());
  };
  const Case cases[] = {
      {"whole", [](const std::string&) { return std::string(); }},
      {"whole, the package without its manifest",
       [this](const std::string&) {
         // Neither bundle was published into the package, so losing the manifest takes nothing
         // away: the cache still gives both.
         File::Delete(root / "package/AssetBundles/AssetBundles");
         return std::string();
       }},
      {"a bundle flipped",
       [&](const std::string& v) {
         const std::string file = bundleFile(v);
         engine::Bytes bytes = File::ReadAllBytes(file);
         bytes[0] ^= 1;
         File::WriteAllBytes(file, bytes);
         return file;
       }},
      {"a bundle missing",
       [&](const std::string& v) {
         File::Delete(bundleFile(v));
         return std::string("cached bundle b.ab of " + v + " is not whole: not in the bundle cache");
       }},
      {"the catalogue cut short",
       [this](const std::string& v) {
         std::filesystem::resize_file(CatalogueFile(v), File::Size(CatalogueFile(v)) / 2);
         return CatalogueFile(v);
       }},
      {"garbage catalogue",
       [this](const std::string& v) {
         File::WriteAllText(CatalogueFile(v), "garbage");
         return CatalogueFile(v);
       }},
      {"the catalogue missing",
       [this](const std::string& v) {
         File::Delete(CatalogueFile(v));
         return CatalogueFile(v);
       }},
      {"garbage hash file",
       [](const std::string&) {
         File::WriteAllText(KXW::Entrance::AssetBundleHashFile(), "garbage");
         return KXW::Entrance::AssetBundleHashFile();
       }},
      {"no hash file",
       [](const std::string&) {
         File::Delete(KXW::Entrance::AssetBundleHashFile());
         return KXW::Entrance::AssetBundleHashFile();
       }},
      {"no version recorded",
       [](const std::string&) {
         KXW::Entrance::SetEntranceInfo("local_res_version", "");
         return std::string("the recorded resource version \"\" names no catalogue");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new data folder and a full download for each case keep the damage of one from reaching the
    // next. Publishing again also restores the manifest that the second case deletes.
    engine::Directory::Delete(root / "data", true);
    engine::Directory::Create(root / "data");
    const std::string version = Downloaded();
    const std::string named = c.damage(version);
    // Emptied after the damage step, which may run Initialize itself, so that the count below
    // covers the check alone.
    logged.clear();
    EXPECT_EQ(Whole(), named.empty());
    // One fault must give exactly one error: a missing catalogue, for instance, must not bring
    // further errors about its bundles.
    EXPECT_EQ(CountLogged(LogType::Error), named.empty() ? 0u : 1u);
    if (!named.empty()) {
      EXPECT_TRUE(WasLogged(LogType::Error, named));
    }
  }
}

}  // namespace
}  // namespace AB
