/*
 * Exercises loading, reference counting and disposal of bundles with really packed content and a
 * loopback server. Each test first calls PackBundles, which builds the files, announces them and
 * runs Bundles::Initialize; loads must come after that, because the catalogue decides whether a
 * name is served from the package or from the server. Bundles are then loaded at once with Load or
 * over frames with LoadAsync, where Await steps frames until the bundle is done. The loaded list
 * is static, so tests that go both ways in a loop release or dispose their bundles between rounds.
 */
#include "boot/bundles/Bundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "boot/bundles/BundleTesting.h"
#include "engine/assets/BundleCache.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/io/File.h"

namespace AB {
namespace {

using engine::LogType;

// One bundle of a test layout. With inPack false the package does not hold it and its load goes to
// the server.
struct Spec {
  std::string name;
  std::vector<std::string> deps;
  bool inPack = true;
};

class BundleLoadTest : public testing::BundleTest {
 protected:
  // Each bundle holds the text "<stem>/x.txt" (and the scene "<stem>/World.scene").
  void PackBundles(const std::vector<Spec>& specs) {
    std::string bundles;
    for (const Spec& s : specs) {
      std::string stem = s.name.substr(0, s.name.find('.'));
      Write(stem + "/x.txt", stem);
      Write(stem + "/World.scene", R"({"objects": []})");
      std::string deps;
      for (const auto& d : s.deps) deps += (deps.empty() ? "\"" : ", \"") + d + "\"";
      // For {"b.ab", {"c.ab"}} this appends {"name": "b.ab", "assets": ["b"], "dependencies":
      // ["c.ab"], "inPack": true}.
      bundles += std::string(bundles.empty() ? "" : ",\n") + R"({"name": ")" + s.name + R"(", "assets": [")" + stem +
                 R"("], "dependencies": [)" + deps + R"(], "inPack": )" + (s.inPack ? "true" : "false") + "}";
    }
    // Packing has to come first, since its result is the version to announce, and Initialize then
    // reads the catalogue that was built.
    Announce(Pack(R"({"version": "1.0.0", "bundles": [)" + bundles + "]}"));
    Run(Bundles::Initialize(false, false));
  }
  // The address carries the catalogue hash, so this gives the right path only after Initialize has
  // filled the catalogue.
  std::string RemotePath(const std::string& name) const {
    return "/android/" + name + "_" + Bundles::GetHash128(name).ToString();
  }
  static std::vector<std::string> Names(const std::vector<std::shared_ptr<Bundle>>& list) {
    std::vector<std::string> out;
    for (const auto& b : list) out.push_back(b->name);
    return out;
  }
  // Throws for a missing bundle, so the test stops with its name instead of following a null
  // pointer.
  static Bundle& Loaded(const std::string& name) {
    for (const auto& b : Bundles::bundles)
      if (b->name == name) return *b;
    throw std::runtime_error(name + " is not loaded");
  }
  // Frames until the bundle is done.
  void Await(const std::shared_ptr<Bundle>& b) {
    ASSERT_TRUE(testing_fixtures::ContentServer::PumpUntil([&] {
      player.Step(0);
      return b->isDone();
    }));
  }
  static std::string TextIn(Bundle& b, const std::string& stem) {
    auto t = b.LoadAsset<engine::TextAsset>("assets/" + stem + "/x.txt");
    // A bundle without a usable asset gives a marker text, so callers can compare strings even
    // after a failed load.
    return t ? t->Text() : "<none>";
  }
};

TEST_F(BundleLoadTest, ASharedDependencyReachedByASecondPathIsRecordedByBoth) {
  PackBundles({{"c.ab", {}}, {"b.ab", {"c.ab"}}, {"a.ab", {"b.ab", "c.ab"}}});
  for (bool overFrames : {false, true}) {
    SCOPED_TRACE(overFrames ? "over frames" : "at once");
    std::shared_ptr<Bundle> a = overFrames ? Bundles::LoadAsync("a.ab", true) : Bundles::Load("a.ab", true);
    Await(a);
    // A bundle enters the list only after its own initialization, which loads its dependencies, so
    // the deepest one comes first.
    EXPECT_EQ(Names(Bundles::bundles), (std::vector<std::string>{"c.ab", "b.ab", "a.ab"}));  // c loaded once, under b
    EXPECT_EQ(Names(a->dependencies), (std::vector<std::string>{"b.ab", "c.ab"}));
    // One reference comes from b and one from a.
    EXPECT_EQ(Loaded("c.ab").references, 2);
    // The trail notes each visit and not each bundle: a, down to b, down to c, then c again
    // directly from a. The repeat is no cycle, hence no warning.
    EXPECT_EQ(Bundles::CyclicDependsLoadedBundleName, (std::vector<std::string>{"a.ab", "b.ab", "c.ab", "c.ab"}));
    EXPECT_FALSE(WasLogged(LogType::Warning, "Cyclic dependence"));
    EXPECT_EQ(TextIn(*a, "a"), "a");

    // Releasing the other path leaves c loaded for a.
    Bundles::DisposeBundles("^b\\.ab$", false);
    // Update removes finished bundles with fewer than one reference; c still has the one held by
    // a.
    Bundles::Update();
    EXPECT_EQ(Names(Bundles::bundles), (std::vector<std::string>{"c.ab", "a.ab"}));
    EXPECT_EQ(TextIn(Loaded("c.ab"), "c"), "c");
    // The next round must start from an empty list, or it would get the bundles of this one back.
    Bundles::DisposeBundles(".*", true);
  }
}

TEST_F(BundleLoadTest, ACycleIsCutAtTheBundleOnTheWayDown) {
  PackBundles({{"a.ab", {"b.ab"}}, {"b.ab", {"a.ab"}}});
  auto a = Bundles::LoadAsync("a.ab", true);
  Await(a);
  EXPECT_EQ(Names(Bundles::bundles), (std::vector<std::string>{"b.ab", "a.ab"}));
  EXPECT_EQ(Names(a->dependencies), std::vector<std::string>{"b.ab"});
  // On the way a, b, a the second a is not loaded again: b goes without that dependency, and a
  // keeps just the reference of the test's own load.
  EXPECT_TRUE(Loaded("b.ab").dependencies.empty());
  EXPECT_TRUE(WasLogged(LogType::Warning, "Cyclic dependence b.ab"));
  EXPECT_EQ(a->references, 1);
  EXPECT_TRUE(a->assetBundle());
}

TEST_F(BundleLoadTest, ReferenceCountsAndRelease) {
  PackBundles({{"a.ab", {}}, {"r.ab", {}, false}});
  auto first = Bundles::Load("a.ab", true);
  auto again = Bundles::Load("a.ab", true);
  EXPECT_EQ(first, again);
  EXPECT_EQ(first->references, 2);
  // Two loads made the count 2, so three releases bring it to -1: the count is not held at zero,
  // and the error is logged.
  for (int i = 0; i < 3; ++i) first->Unload();
  EXPECT_EQ(first->references, -1);
  EXPECT_TRUE(WasLogged(LogType::Error, "refCount < 0"));

  // A bundle still downloading stays, even without references.
  server.Set(RemotePath("r.ab"), testing_fixtures::ContentServer::Mode::Stall);
  auto loading = Bundles::LoadAsync("r.ab", true);
  loading->Unload();
  // An empty pattern disposes nothing, although as a regular expression it would match every name.
  Bundles::DisposeBundles("", true);
  EXPECT_EQ(Bundles::bundles.size(), 2u);
  Bundles::Update();
  // a.ab is finished and has no references left, so it goes; r.ab has none either but is still
  // loading.
  EXPECT_EQ(Names(Bundles::bundles), std::vector<std::string>{"r.ab"});
  EXPECT_TRUE(WasLogged(LogType::Log, "Unload a.ab - False"));
  // The test's pointer keeps the Bundle object alive, but its content is gone.
  EXPECT_FALSE(first->assetBundle());
  server.ReleaseAll();
  Await(loading);
  Bundles::Update();
  EXPECT_TRUE(Bundles::bundles.empty());
}

TEST_F(BundleLoadTest, RemoteBundlesComeThroughTheCacheInTheirCatalogueVersion) {
  PackBundles({{"r.ab", {}, false}, {"s.ab", {}, false}});
  auto r = Bundles::Load("r.ab", true);
  EXPECT_EQ(TextIn(*r, "r"), "r");
  EXPECT_EQ(server.Hits(RemotePath("r.ab")), 1);
  EXPECT_TRUE(engine::BundleCache::IsVersionCached("r.ab", Bundles::GetHash128("r.ab")));
  EXPECT_TRUE(WasLogged(LogType::Log, "Bundle Initialize path: " + server.Url(RemotePath("r.ab"))));

  // Disposed and loaded again over frames: the cached version, no download.
  Bundles::DisposeBundles(".*", true);
  auto again = Bundles::LoadAsync("r.ab", true);
  // Even a cached version is not ready within the call that asks for it.
  EXPECT_FALSE(again->isDone());
  Await(again);
  EXPECT_EQ(TextIn(*again, "r"), "r");
  EXPECT_EQ(server.Hits(RemotePath("r.ab")), 1);

  // A name the catalogue lacks loads as remote, with no version to check its
  // bytes against: it is not fetched, even where the server has a bundle.
  server.Override("/android/none.ab", engine::File::ReadAllBytes(root / ("cdn" + RemotePath("r.ab"))));
  auto none = Bundles::Load("none.ab", true);
  EXPECT_EQ(none->error(), "none.ab LoadFromFile failed.");
  EXPECT_TRUE(WasLogged(LogType::Error, "Initialize error: none.ab LoadFromFile failed."));
  EXPECT_TRUE(none->dependencies.empty());
  // Takes the failed bundle out of the list, so that the next call makes a new one over frames,
  // with its own error text.
  Bundles::DisposeBundles("^none", false);
  auto noneOverFrames = Bundles::LoadAsync("none.ab", true);
  // With no version to check against there is nothing to wait for, so the failure is there at
  // once.
  EXPECT_TRUE(noneOverFrames->isDone());
  EXPECT_EQ(noneOverFrames->error(), "none.ab LoadFromFileAsync falied.");
  EXPECT_FALSE(noneOverFrames->assetBundle());
  EXPECT_EQ(server.Hits("/android/none.ab"), 0);
}

TEST_F(BundleLoadTest, ABlockingRemoteLoadGivesUpAtItsTimeOut) {
  PackBundles({{"r.ab", {}, false}});
  Bundle::SetBlockingTimeoutSeconds(5);
  server.Set(RemotePath("r.ab"), testing_fixtures::ContentServer::Mode::Stall);
  // The load blocks this thread; the clock moves on another once the server holds the request.
  std::thread clock([&] {
    // The clock may move only after the load has sent its request. Moved earlier, the 5.1 seconds
    // would pass before the time-out began to count, and the blocked load would not end.
    server.WaitForStalled(1);
    engine::Clock::AdvanceSeconds(5.1);
  });
  auto r = Bundles::Load("r.ab", true);
  // The thread uses locals of this test by reference, and destroying a thread that was not joined
  // ends the process.
  clock.join();
  // The time-out is a static setting and would otherwise carry over to later tests.
  Bundle::SetBlockingTimeoutSeconds(Bundle::kDefaultBlockingTimeoutSeconds);
  EXPECT_EQ(r->error(), "r.ab LoadFromFile failed.");
  EXPECT_TRUE(WasLogged(LogType::Error, "Initialize error: r.ab LoadFromFile failed."));
}

TEST_F(BundleLoadTest, ATamperedDownloadIsRefused) {
  PackBundles({{"r.ab", {}, false}, {"q.ab", {}, false}});
  std::vector<uint8_t> other = engine::File::ReadAllBytes(root / ("cdn" + RemotePath("q.ab")));
  // The replacement is a sound bundle, only a different one, so nothing but the comparison with
  // the catalogue hash can refuse it.
  server.Override(RemotePath("r.ab"), other);

  auto atOnce = Bundles::Load("r.ab", true);
  EXPECT_EQ(atOnce->error(), "r.ab LoadFromFile failed.");
  EXPECT_FALSE(atOnce->assetBundle());
  Bundles::DisposeBundles(".*", false);

  auto overFrames = Bundles::LoadAsync("r.ab", true);
  Await(overFrames);
  EXPECT_FALSE(overFrames->assetBundle());
  EXPECT_TRUE(WasLogged(LogType::Error, "does not match the version " + Bundles::GetHash128("r.ab").ToString() +
                                            ": " + server.Url(RemotePath("r.ab"))));
  // Refused bytes must not reach the cache, where a later load would take them for the right
  // version.
  EXPECT_FALSE(engine::BundleCache::IsVersionCached("r.ab", Bundles::GetHash128("r.ab")));
}

TEST_F(BundleLoadTest, AssetsOfALoadedBundleButNoScenes) {
  PackBundles({{"a.ab", {}}});
  auto a = Bundles::Load("a.ab", true);
  // Asset paths inside a bundle are matched without regard to letter case.
  EXPECT_TRUE(a->LoadAsset("Assets/A/X.TXT", engine::AssetType::Of<engine::TextAsset>()));
  EXPECT_FALSE(a->LoadAsset("Assets/a/World.scene", engine::AssetType::Any()));
  EXPECT_FALSE(a->LoadAssetAsync("Assets/a/World.scene", engine::AssetType::Any()));
  EXPECT_TRUE(a->LoadAsset<engine::TextAsset>("assets/a/x.txt"));
  // The path exists but holds another type, which gives null and not a wrongly typed object.
  EXPECT_FALSE(a->LoadAsset<engine::Texture2D>("assets/a/x.txt"));
}

TEST_F(BundleLoadTest, AFailedDependencyFailsItsDependantOverFrames) {
  PackBundles({{"b.ab", {}}, {"a.ab", {"b.ab"}}});
  // Deleted after Initialize, so the catalogue still says that the package holds it.
  engine::File::Delete(root / "package/AssetBundles/b.ab");
  auto b = Bundles::Load("b.ab", true);
  EXPECT_EQ(b->error(), "b.ab LoadFromFile failed.");
  EXPECT_TRUE(WasLogged(LogType::Error, "package bundle " + (root / "package/AssetBundles/b.ab") + " does not load: "));
  auto a = Bundles::LoadAsync("a.ab", true);
  // b has already failed when a asks for it, so a fails within the call and needs no frame.
  EXPECT_TRUE(a->isDone());
  EXPECT_EQ(a->error(), "Falied to load Dependencies AB.BundleInternal : b.ab LoadFromFile failed.");
  // A failed bundle reports full progress, so code waiting for 1 comes to an end.
  EXPECT_EQ(a->progress(), 1.0f);
  EXPECT_FALSE(a->assetBundle());
}

TEST_F(BundleLoadTest, ACorruptPackageBundleSaysWhereAndWhyOnce) {
  PackBundles({{"a.ab", {}}});
  const std::string file = root / "package/AssetBundles/a.ab";
  auto bytes = engine::File::ReadAllBytes(file);
  bytes.resize(bytes.size() / 2);
  engine::File::WriteAllBytes(file, bytes);
  const std::string line = "package bundle " + file + " does not load: ";
  for (bool overFrames : {false, true}) {
    // Cleared in each round, because the count below must cover one load only.
    logged.clear();
    auto a = overFrames ? Bundles::LoadAsync("a.ab", true) : Bundles::Load("a.ab", true);
    if (overFrames) Await(a);
    EXPECT_FALSE(a->assetBundle());
    // Asking the failed bundle for an asset must not log the fault a second time.
    EXPECT_FALSE(a->LoadAsset<engine::TextAsset>("Assets/a/x.txt"));
    size_t lines = 0;
    for (const auto& m : logged) lines += m.type == LogType::Error && m.message.starts_with(line);
    EXPECT_EQ(lines, 1u) << overFrames;
    // Drops the last reference. The next round then finds a failed bundle that nothing holds,
    // which Bundles replaces by a new one.
    Bundles::Unload(*a);
  }
}

TEST_F(BundleLoadTest, APackageBundleThatIsNotItsCatalogueVersionIsRefused) {
  PackBundles({{"a.ab", {}}});
  const std::string file = root / "package/AssetBundles/a.ab";
  auto bytes = engine::File::ReadAllBytes(file);
  // One byte of the scene's text changed, still a sound bundle: only the hash tells.
  const std::string scene = R"("objects": [])";
  auto at = std::search(bytes.begin(), bytes.end(), scene.begin(), scene.end());
  ASSERT_NE(at, bytes.end());
  // Index 10 is the space after the colon. A tab there is still valid JSON and keeps the length,
  // so the bundle's structure stays intact.
  at[10] = '\t';
  engine::File::WriteAllBytes(file, bytes);
  ASSERT_TRUE(engine::AssetBundle::LoadFromMemory(bytes, "a.ab")) << "the changed file opens as a bundle";
  const std::string line = "package bundle " + file + " does not load: content hash " +
                           engine::Hash128::Compute(bytes).ToString() + " does not match the version " +
                           Bundles::GetHash128("a.ab").ToString();
  for (bool overFrames : {false, true}) {
    SCOPED_TRACE(overFrames);
    logged.clear();
    auto a = overFrames ? Bundles::LoadAsync("a.ab", true) : Bundles::Load("a.ab", true);
    if (overFrames) Await(a);
    EXPECT_FALSE(a->assetBundle());
    EXPECT_EQ(TextIn(*a, "a"), "<none>");
    EXPECT_TRUE(WasLogged(LogType::Error, line));
    Bundles::DisposeBundles(".*", false);
  }
}

TEST_F(BundleLoadTest, PackageBundlesOverFramesFinishAtALaterFrame) {
  PackBundles({{"b.ab", {}}, {"a.ab", {"b.ab"}}});
  auto a = Bundles::LoadAsync("a.ab", true);
  EXPECT_FALSE(a->isDone());
  EXPECT_FALSE(a->assetBundle());
  EXPECT_EQ(a->progress(), 0.0f);
  // The cast to a reference throws if the bundle is not something a routine can wait on.
  auto& waitable = dynamic_cast<engine::Enumerator&>(*a);
  EXPECT_TRUE(waitable.MoveNext());  // a routine waiting on it goes on waiting
  // A single frame is enough for both a and its dependency.
  player.Step(0.02);
  EXPECT_TRUE(a->isDone());
  EXPECT_FALSE(waitable.MoveNext());
  EXPECT_EQ(a->progress(), 1.0f);
  EXPECT_EQ(TextIn(*a, "a"), "a");
  EXPECT_EQ(TextIn(Loaded("b.ab"), "b"), "b");
}

}  // namespace
}  // namespace AB
