/*
 * Checks how the entrance client compares catalogue versions, lists the places to load a catalogue
 * from, and saves a downloaded one. A version text has the form "1.3.0;hash": the dotted part is
 * compared, the hash part becomes part of a file name. The tests talk to Entrance through its
 * named info entries, so each sets the entries it depends on before calling. Those entries and the
 * data folder last for a whole test, so the table-driven tests put them back in a known state for
 * every row.
 */
#include <gtest/gtest.h>

#include "boot/entrance/Entrance.h"
#include "boot/entrance/EntranceTesting.h"
#include "boot/entrance/ResVersion.h"
#include "engine/io/File.h"
#include "engine/io/Path.h"

namespace KXW::testing {
namespace {

// Two different texts of 32 hex digits, the length of a 128-bit hash, so a result shows whether
// the cached or the remote hash was used.
const std::string kHashA = "0123456789abcdef0123456789abcdef";
const std::string kHashB = "fedcba9876543210fedcba9876543210";

class CatalogueTest : public EntranceTest {
 protected:
  // The hash is part of the file name, so a cached catalogue can only be found by way of the hash
  // in the local version text.
  std::string CachedFile(const std::string& hash) { return data.Path() + "/AssetBundles_size_" + hash; }
  std::string PackageCatalogue() { return data.Path() + "/package/AssetBundles/AssetBundles_size"; }
};

// Fewer than two fields is no version, so "7" gives 0.0.0 while "1.4" gives 1.4.0. A part that
// can't be read becomes 0 without spoiling its neighbours: "1.x.3" gives 1.0.3, and the
// eleven-digit part in the last row gives 0 but keeps the 1 after it. Blanks around a part are
// ignored and a fourth field is dropped.
TEST(ResVersionTest, DottedPartsReadAsUpToThreeNumbers) {
  struct Case {
    const char* text;
    ResVersion v;
  } cases[] = {
      {"1.2.3", {1, 2, 3}},    {"1.4", {1, 4, 0}},     {"7", {0, 0, 0}},     {"", {0, 0, 0}},
      {"1.x.3", {1, 0, 3}},    {"1.2.3.4", {1, 2, 3}}, {" 2 . 5 ", {2, 5, 0}}, {"1..3", {1, 0, 3}},
      {"99999999999.1", {0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ResVersion::Parse(c.text), c.v);
  }
  // The first differing part decides: 1.9.9 is below 2.0.0 although its later parts are larger.
  EXPECT_LT((ResVersion{1, 9, 9}), (ResVersion{2, 0, 0}));
  EXPECT_LT((ResVersion{1, 2, 9}), (ResVersion{1, 3, 0}));
  EXPECT_EQ((ResVersion{1, 4, 0}).ToString(), "1.4.0");
  EXPECT_EQ(HashPart("1.2.3;ab;cd"), "ab");
  // An empty hash after the semicolon differs from no semicolon at all, which gives nullopt.
  EXPECT_EQ(HashPart("1.2.3;"), "");
  EXPECT_EQ(HashPart("1.2.3"), std::nullopt);
  EXPECT_EQ(DottedPart("1.2.3;ab"), "1.2.3");
  // Hash texts end up in file names, so separators, dots, blanks and the empty text must be
  // refused; "0g" fails on a letter that is not hexadecimal.
  for (const char* bad : {"", "../x", "ab/cd", "0g", "abc ", "..", "a\\b"}) EXPECT_FALSE(IsHashText(bad)) << bad;
  EXPECT_TRUE(IsHashText(kHashA));
  // Length is not part of the check: eight digits in mixed case pass.
  EXPECT_TRUE(IsHashText("ABCdef09"));
}

TEST_F(CatalogueTest, VersionComparisonAgainstTheApplicationAndTheCachedCatalogue) {
  struct Case {
    const char* name;
    std::string local, remote;
    bool cachedFile;
    bool bRemote, bCached;
    // The version in use now, so it stays at the cached or application version even when a newer
    // remote one is found.
    std::string resText;
    std::string remoteLine, cachedLine;
  } cases[] = {
      {"cached equals remote", "1.3.0;" + kHashA, "1.3.0;" + kHashB, true, false, true, "1.3.0",
       "remote: 1.3.0, bRemote: False", "cached: 1.3.0, bCached: True"},
      {"cached file missing", "1.3.0;" + kHashA, "1.3.0;" + kHashB, false, true, false, "1.2.0",
       "remote: 1.3.0, bRemote: True", "cached: 0.0.0, bCached: False"},
      {"two remote fields", "", "1.4;" + kHashB, false, true, false, "1.2.0", "remote: 1.4.0, bRemote: True",
       "cached: 0.0.0, bCached: False"},
      {"one remote field", "", "7;" + kHashB, false, false, false, "1.2.0", "remote: 0.0.0, bRemote: False",
       "cached: 0.0.0, bCached: False"},
      {"remote without hash", "", "1.5.0", false, false, false, "1.2.0", "remote: 0.0.0, bRemote: False",
       "cached: 0.0.0, bCached: False"},
      {"remote beats cached", "1.3.0;" + kHashA, "1.3.1;" + kHashB, true, true, true, "1.3.0",
       "remote: 1.3.1, bRemote: True", "cached: 1.3.0, bCached: True"},
      {"cached older than the app", "1.1.9;" + kHashA, "", true, false, false, "1.2.0",
       "remote: 0.0.0, bRemote: False", "cached: 1.1.9, bCached: False"},
      {"cached hash that is no file name", "9.9.9;../" + kHashA, "", true, false, false, "1.2.0",
       "remote: 0.0.0, bRemote: False", "cached: 0.0.0, bCached: False"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The data folder is shared by all rows, so a file left by an earlier row would make a missing
    // catalogue look present.
    engine::File::Delete(CachedFile(kHashA));
    if (c.cachedFile) engine::File::WriteAllText(CachedFile(kHashA), "catalogue");
    Entrance::SetEntranceInfo("local_res_version", c.local);
    Entrance::SetEntranceInfo("res_version", c.remote);
    logged.clear();
    // Both start as true, so the rows that expect false prove that the call writes them.
    bool bRemote = true, bCached = true;
    std::string appText, resText;
    Entrance::GetVersionInfo(bRemote, bCached, appText, resText);
    EXPECT_EQ(bRemote, c.bRemote);
    EXPECT_EQ(bCached, c.bCached);
    EXPECT_EQ(appText, "1.2.0");
    EXPECT_EQ(resText, c.resText);
    // Stops here if a line is missing, since the checks below index the log.
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_EQ(logged[0].message, "app: 1.2.0");
    EXPECT_EQ(logged[1].message, c.remoteLine);
    EXPECT_EQ(logged[2].message, c.cachedLine);
  }
}

// The whole text is copied, hash included, because the cached file's name is later built from the
// hash in local_res_version.
TEST_F(CatalogueTest, SaveResVersionRecordsTheRemoteVersion) {
  Entrance::SetEntranceInfo("res_version", "2.0.0;" + kHashB);
  Entrance::SaveResVersion();
  EXPECT_EQ(Info("local_res_version"), "2.0.0;" + kHashB);
}

// The order is server, cached file, package, and the package is in every list as the last resort.
// The server name uses the remote hash and the cached name the local one, hence the two different
// hashes. A cached entry without a usable hash is left out rather than listed with a broken path.
TEST_F(CatalogueTest, CatalogueLocationsInTheOrderToTry) {
  Entrance::SetEntranceInfo("res_version", "1.3.0;" + kHashB);
  Entrance::SetEntranceInfo("local_res_version", "1.2.5;" + kHashA);
  const std::string server = "https://cdn.example/res/android/AssetBundles_size_" + kHashB;
  const std::string cached = "file://" + CachedFile(kHashA);
  struct Case {
    const char* name;
    std::string cdn, local;
    // With localCdn set, the content server's address is listed even though fromServer is false,
    // and its path holds the full version text instead of a hashed file name.
    bool localCdn, fromServer, isCached;
    std::vector<std::string> list;
  } cases[] = {
      {"package only", "https://cdn.example/res", "1.2.5;" + kHashA, false, false, false, {PackageCatalogue()}},
      {"all three", "https://cdn.example/res", "1.2.5;" + kHashA, false, true, true,
       {server, cached, PackageCatalogue()}},
      {"trailing slash", "https://cdn.example/res/", "1.2.5;" + kHashA, false, true, true,
       {server, cached, PackageCatalogue()}},
      {"no cached version", "https://cdn.example/res", "1.2.5", false, true, true, {server, PackageCatalogue()}},
      {"cached hash that is no file name", "https://cdn.example/res", "1.2.5;a/../b", false, false, true,
       {PackageCatalogue()}},
      {"local content server", "http://127.0.0.1:8000", "1.2.5;" + kHashA, true, false, false,
       {"http://127.0.0.1:8000/1.3.0;" + kHashB + "/Android/AssetBundles/AssetBundles_size", PackageCatalogue()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Entrance::SetEntranceInfo("cdn_url", c.cdn);
    Entrance::SetEntranceInfo("local_res_version", c.local);
    // The reader captures a copy, so it stays valid after this iteration ends.
    bool localCdn = c.localCdn;
    Entrance::SetUseLocalCDNReader([localCdn] { return localCdn; });
    EXPECT_EQ(Entrance::GetAssetBundles_size(c.fromServer, c.isCached), c.list);
  }
  Entrance::SetEntranceInfo("local_res_version", "1.2.5;" + kHashA);
  EXPECT_EQ(Entrance::GetCachedAMFPath(false), CachedFile(kHashA));
  EXPECT_EQ(Entrance::GetCachedAMFPath(true), cached);
  Entrance::SetEntranceInfo("local_res_version", "1.2.5");
  EXPECT_EQ(Entrance::GetCachedAMFPath(true), std::nullopt);
}

// Saving writes the catalogue under the hash of its own bytes and records that hash. A version
// text carrying the same hash must then lead back to the same bytes.
TEST_F(CatalogueTest, TheSavedCatalogueIsFoundAgainThroughItsHash) {
  const std::string bytes = "catalogue bytes as downloaded";
  const auto hash = engine::Hash128::Compute(bytes);
  EXPECT_EQ(Entrance::GetAssetBundleHash(), std::nullopt);

  // The span only views the string's memory, so the string has to outlive the call.
  Entrance::SaveAssetBundleInfo(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));

  EXPECT_EQ(engine::File::ReadAllText(CachedFile(hash.ToString())), bytes);
  EXPECT_EQ(Entrance::GetAssetBundleHash(), hash.ToString());
  EXPECT_EQ(Entrance::AssetBundleHashFile(), data.Path() + "/AssetBundles_hash.txt");
  // The content build names the version by the same hash text.
  Entrance::SetEntranceInfo("local_res_version", "1.3.0;" + hash.ToString());
  auto request = engine::WebRequest::Get(*Entrance::GetCachedAMFPath(true));
  ASSERT_TRUE(request->SendAndWait(1));
  EXPECT_EQ(request->Text(), bytes);

  // Saving a hash alone replaces the recorded one; no catalogue is needed for it.
  Entrance::SaveAssetBundleHash(*engine::Hash128::TryParse(kHashB));
  EXPECT_EQ(Entrance::GetAssetBundleHash(), kHashB);
}

// The recorded hash may change only after the catalogue is on disk. Otherwise the next start would
// look for a file that does not exist.
TEST_F(CatalogueTest, AHashFileNeverNamesACatalogueThatWasNotWritten) {
  // Gives the hash file an earlier value, so that keeping it can be told apart from never having
  // written one.
  Entrance::SaveAssetBundleHash(*engine::Hash128::TryParse(kHashA));
  const std::string bytes = "new catalogue";
  const auto hash = engine::Hash128::Compute(bytes);
  // A folder where the catalogue file should go: its write fails.
  engine::Directory::Create(CachedFile(hash.ToString()));
  Entrance::SaveAssetBundleInfo(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_EQ(Entrance::GetAssetBundleHash(), kHashA);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "SaveAssetBundleInfo"));
  // A failed write must also clean up after itself, or each failure would leave another file in
  // the data folder.
  for (const auto& f : engine::Directory::GetFiles(data.Path()))
    EXPECT_EQ(engine::Path::FileName(f).find(".tmp"), std::string::npos) << "no temporary file left: " << f;
}

}  // namespace
}  // namespace KXW::testing
