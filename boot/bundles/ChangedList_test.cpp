#include <gtest/gtest.h>

#include "boot/bundles/Bundles.h"
#include "boot/bundles/UpdateTesting.h"
#include "engine/io/File.h"

namespace AB {
namespace {

using engine::File;
using engine::LogType;

class ChangedListTest : public testing::UpdateTest {
 protected:
  static std::vector<std::string> Names(const std::vector<BundleData>& list) {
    std::vector<std::string> names;
    for (const auto& d : list) names.push_back(d.bundleName);
    return names;
  }
  static std::string HashPart(const std::string& resVersion) { return resVersion.substr(resVersion.find(';') + 1); }
};

TEST_F(ChangedListTest, PackagedAndCachedVersionsAreNotChanged) {
  std::string version = Publish("1.0.1", {{"packed.ab", "p", true}, {"cached.ab", "c"}, {"new.ab", "n"}});
  Run(Bundles::Initialize(false, false));
  const BundleData cached = Bundles::s_BundleDatas.At("cached.ab");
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

TEST_F(ChangedListTest, VersionsTheNewestCatalogueDropsOrChangesExpire) {
  Publish("1.0.0", {{"a.ab", "a"}, {"b.ab", "b"}, {"c.ab", "c"}});
  Run(Bundles::InitChangedList(true, false));
  const std::vector<BundleData> first = Changed();
  KXW::Entrance::SaveResVersion();

  Publish("1.0.1", {{"a.ab", "a"}, {"b.ab", "b2"}, {"d.ab", "d"}});
  Run(Bundles::InitChangedList(true, true));
  EXPECT_EQ(Names(Bundles::s_ExpiredBundles), (std::vector<std::string>{"b.ab", "c.ab"}));
  EXPECT_EQ(Bundles::s_ExpiredBundles[0], first[1]);
  EXPECT_EQ(Names(Changed()), (std::vector<std::string>{"a.ab", "b.ab", "d.ab"})) << "nothing is cached yet";

  // The list grows with every comparison until the cache is cleared.
  Run(Bundles::InitChangedList(true, true));
  EXPECT_EQ(Bundles::s_ExpiredBundles.size(), 4u);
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

}  // namespace
}  // namespace AB
