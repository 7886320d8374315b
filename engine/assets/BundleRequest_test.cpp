/*
 * Runs bundle requests against a loopback server that serves one temporary folder, while the
 * bundle cache lives in another. The fixture writes a bundle under a file name that ends in its
 * own hash; the tests then request it, plant damaged copies in the cache or change what the server
 * sends. Requests advance either through Run, which steps the player and polls, or through
 * SendAndWait without frames. The server's hit count tells a download from a cache read.
 */
#include "engine/assets/BundleRequest.h"

#include <gtest/gtest.h>

#include "engine/assets/BundleCache.h"
#include "testing/ContentServer.h"
#include "engine/assets/TextAsset.h"
#include "engine/io/TempFolder.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"

namespace engine {
namespace {

// Other text gives other bytes and so another hash, which lets a test serve a well-formed bundle
// that is still not the version asked for.
std::vector<uint8_t> BundleWith(const std::string& text) {
  BundleWriter w;
  w.Add("Assets/a.txt", std::make_shared<TextAsset>("", std::string_view(text)));
  return w.ToBytes();
}

class BundleRequestTest : public testing::EngineTest {
 protected:
  // The members are built before this body runs, so the folders exist and the hash is known by the
  // time the file name is put together from it.
  BundleRequestTest() {
    Application::SetPersistentDataPath(data.Path());
    Application::SetPackagePath(cdn.Path());
    Directory::Create(cdn / "android");
    File::WriteAllBytes(cdn / ("android/ui.ab_" + uiHash.ToString()), ui);
  }
  // This body runs before the members are destroyed, so web requests are reset while the server
  // and both folders still exist.
  ~BundleRequestTest() override { WebRequests::ResetForTests(); }

  // Sends and polls once per frame until done.
  void Run(BundleRequest& r) {
    r.Send();
    // The step moves the player on one frame without passing time. A cached version waits for a
    // frame after the one it was sent in, so polling without stepping would not finish it.
    ASSERT_TRUE(testing_fixtures::ContentServer::PumpUntil([&] {
      player.Step(0);
      r.Poll();
      return r.IsDone();
    })) << r.Url();
  }
  std::string UiUrl() const { return server.Url("/android/ui.ab_" + uiHash.ToString()); }

  // The order of these members matters: the hash is computed from the bundle's bytes and the
  // server takes the folder's path, so each follows what it uses. Destruction runs in reverse, so
  // the server goes before the folder it serves.
  TempFolder data, cdn;
  std::vector<uint8_t> ui = BundleWith("hello");
  Hash128 uiHash = Hash128::Compute(ui);
  testing_fixtures::ContentServer server{cdn.Path()};
};

// The URL's last part is ui.ab_ followed by the hash. The request strips that suffix for its
// bundle name, so the cache is asked for ui.ab plus the hash and both forms of the URL lead to one
// cached copy.
TEST_F(BundleRequestTest, AVersionIsDownloadedOnceAndThenServedFromTheCacheUnderItsPlainName) {
  EXPECT_FALSE(BundleCache::IsVersionCached("ui.ab", uiHash));
  auto first = BundleRequest::Get(UiUrl(), uiHash);
  EXPECT_EQ(first->BundleName(), "ui.ab");
  Run(*first);
  ASSERT_EQ(first->Result(), WebRequestResult::Success) << first->Error();
  EXPECT_FALSE(first->FromCache());
  EXPECT_EQ(first->Data(), ui);
  EXPECT_EQ(first->GetAssetBundle()->LoadAsset<TextAsset>("assets/a.txt")->Text(), "hello");
  EXPECT_TRUE(BundleCache::IsVersionCached("ui.ab", uiHash));
  EXPECT_EQ(BundleCache::CachePath(), data / "BundleCache");

  // Asked under the plain name, the cached version answers without a download.
  auto again = BundleRequest::Get(server.Url("/android/ui.ab"), uiHash);
  // The served folder holds no file at the plain path, so a download would end in a 404; success
  // here has to come from the cache, and the hit count stays at 1.
  Run(*again);
  EXPECT_EQ(again->Result(), WebRequestResult::Success);
  EXPECT_TRUE(again->FromCache());
  EXPECT_EQ(server.TotalHits(), 1);

  EXPECT_TRUE(BundleCache::ClearCachedVersion("ui.ab", uiHash));
  EXPECT_FALSE(BundleCache::IsVersionCached("ui.ab", uiHash));
  // The second clearing reports false because nothing was left to remove, and the bundle's own
  // folder has gone with its last version.
  EXPECT_FALSE(BundleCache::ClearCachedVersion("ui.ab", uiHash));
  EXPECT_FALSE(Directory::Exists(data / "BundleCache/ui.ab"));
}

TEST_F(BundleRequestTest, ACachedVersionIsWholeOnlyWithItsOwnBytesAndGoesWhenItIsNot) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // what the cached file holds; empty with `present` false: no file
    bool present;
    bool whole;
  };
  std::vector<uint8_t> flipped = ui;
  // One changed bit in the middle keeps the length the same, so a size check would miss it and the
  // content hash has to tell.
  flipped[flipped.size() / 2] ^= 1;
  const Case cases[] = {
      {"its own bytes", ui, true, true},
      {"a byte flipped", flipped, true, false},
      {"cut short", std::vector<uint8_t>(ui.begin(), ui.begin() + 10), true, false},
      {"empty", {}, true, false},
      {"not cached", {}, false, false},
  };
  const std::string file = BundleCache::CachedFile("ui.ab", uiHash);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty slot; otherwise the whole copy of the first case could answer
    // for a later one.
    BundleCache::ClearCachedVersion("ui.ab", uiHash);
    if (c.present) BundleCache::Store("ui.ab", uiHash, c.bytes);
    std::string fault;
    // Verification comes before the cached check so that the fault text is about the copy just
    // planted.
    EXPECT_EQ(BundleCache::VerifyCachedVersion("ui.ab", uiHash, &fault), c.whole);
    EXPECT_EQ(BundleCache::IsVersionCached("ui.ab", uiHash), c.whole) << "a damaged copy is removed";
    // A version that is not cached fails verification too, but leaves the fault text empty; the
    // text is for copies that exist and are damaged. Searching backwards from position 0 makes
    // this a starts-with test, so the message must open with the file's path.
    if (c.present && !c.whole) {
      EXPECT_EQ(fault.rfind(file + ": content hash ", 0), 0u) << fault;
    } else {
      EXPECT_EQ(fault, "");
    }
  }
}

TEST_F(BundleRequestTest, TheCacheRemovesTemporariesOfKilledDownloadsWhenItOpens) {
  // As a download killed mid-write leaves them (999999999: no such process).
  const std::string folder = BundleCache::CachePath() + "/ui.ab";
  Directory::Create(folder);
  const std::string stale = folder + "/" + uiHash.ToString() + ".tmp-999999999-0";
  File::WriteAllText(stale, "half");
  // A file without the temporary's name pattern must survive, which shows that the clean-up does
  // not simply empty the folder.
  File::WriteAllText(folder + "/keep", "other");
  // This query opens the cache and so sets off the clean-up; both files have to be in place before
  // it.
  EXPECT_FALSE(BundleCache::IsVersionCached("ui.ab", uiHash));
  EXPECT_EQ(Directory::GetFiles(folder), std::vector<std::string>{folder + "/keep"});
}

TEST_F(BundleRequestTest, ATamperedDownloadIsRefusedAndNeverCached) {
  // The substitute is a well-formed bundle, so it is the hash comparison that refuses it and not
  // the bundle reader.
  server.Override("/android/ui.ab_" + uiHash.ToString(), BundleWith("evil"));
  auto r = BundleRequest::Get(UiUrl(), uiHash);
  Run(*r);
  EXPECT_TRUE(r->IsNetworkError());
  EXPECT_FALSE(r->GetAssetBundle());
  EXPECT_NE(r->Error().find("does not match the version " + uiHash.ToString()), std::string::npos) << r->Error();
  EXPECT_FALSE(BundleCache::IsVersionCached("ui.ab", uiHash));
  EXPECT_TRUE(WasLogged(LogType::Error, "discarded"));
}

TEST_F(BundleRequestTest, FailuresAndUnversionedRequests) {
  File::WriteAllBytes(cdn / "junk.ab", std::vector<uint8_t>{1, 2, 3});
  File::WriteAllBytes(cdn / "plain.ab", ui);
  struct Case {
    std::string url;
    Hash128 hash;
    WebRequestResult result;
  };
  // A 404 is a protocol error, while bytes that form no bundle and a connection that cannot be
  // made both count as connection errors. The missing file is asked for with a hash, so the last
  // check of this test also covers a failed versioned download.
  const Case cases[] = {
      {server.Url("/missing.ab"), uiHash, WebRequestResult::ProtocolError},
      {server.Url("/junk.ab"), Hash128(), WebRequestResult::ConnectionError},  // no bundle
      {"http://127.0.0.1:1/none.ab", Hash128(), WebRequestResult::ConnectionError},
      {server.Url("/plain.ab"), Hash128(), WebRequestResult::Success},
      {cdn / "plain.ab", Hash128(), WebRequestResult::Success},               // a package file
  };
  for (const Case& c : cases) {
    auto r = BundleRequest::Get(c.url, c.hash);
    Run(*r);
    EXPECT_EQ(r->Result(), c.result) << c.url << ": " << r->Error();
    EXPECT_EQ(static_cast<bool>(r->GetAssetBundle()), c.result == WebRequestResult::Success) << c.url;
  }
  // Nothing unversioned is cached.
  EXPECT_FALSE(Directory::Exists(BundleCache::CachePath()));
}

TEST_F(BundleRequestTest, ABlockingRequestFinishesByItselfWithoutAFrame) {
  auto r = BundleRequest::Get(UiUrl(), uiHash);
  EXPECT_TRUE(r->SendAndWait(5));
  EXPECT_TRUE(r->IsDone());
  auto cached = BundleRequest::Get(UiUrl(), uiHash);
  // No frame is stepped in this test, so the blocking call must read the cached copy at once and
  // not wait for a later frame as a polled request does.
  EXPECT_TRUE(cached->SendAndWait(5));
  EXPECT_TRUE(cached->FromCache());
  EXPECT_EQ(server.TotalHits(), 1);
}

}  // namespace
}  // namespace engine
