/*
 * Tests the catalogue tables by building small asset trees or hand-made catalogues, running
 * Bundles::Initialize over them and querying the static lookups. Content lies in three places, the
 * package folder, the delivery folder that the test server serves and the data folder, and which
 * of them answers depends on the two flags of Initialize and on the versions set in the entrance
 * client. Those versions must therefore be set before the routine runs. The tables are static and
 * a new Initialize replaces their content, so one test can load several catalogues in turn and
 * compare the outcomes.
 */
#include "boot/bundles/Bundles.h"

#include <gtest/gtest.h>

#include "boot/bundles/BundleTesting.h"
#include "boot/bundles/Helper.h"
#include "engine/assets/AnimatorController.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/BundleFile.h"
#include "engine/io/File.h"
#include "tools/kxw-pack/ContentBuild.h"

namespace AB {
namespace {

using engine::File;
using engine::Hash128;
using engine::LogType;

class CatalogueTest : public testing::BundleTest {
 protected:
  static std::vector<std::string> Keys(const engine::Dictionary<std::string, BundleName>& d) {
    return {d.Keys().begin(), d.Keys().end()};
  }
  std::string PackageFile(const std::string& name) const { return root / ("package/AssetBundles/" + name); }
  // Files in the delivery folder carry their content hash in the name, so callers append "_" and
  // the hash; the same file lies in the package under its plain name.
  std::string CdnFile(const std::string& name) const { return root / ("cdn/android/" + name); }
  // One text asset in one bundle, packed into the delivery folder (and the package when asked).
  std::string PackVersion(const std::string& version, const std::string& asset, bool toPackage) {
    // The bundle takes the folder Res whole. Without clearing the former call's assets, the second
    // version would hold one.txt beside two.txt, and Knows could no longer tell the versions
    // apart.
    engine::Directory::Delete(root / "assets", true);
    Write("Res/" + asset, asset);
    return Pack(R"({"version": ")" + version + R"(", "bundles": [{"name": "res.ab", "assets": ["Res"]}]})", toPackage);
  }
  // Takes what follows the first ";": in "1.0.2;abcd" it stands at index 5, so the result starts
  // at 6 and is "abcd". Without a ";" the sum npos + 1 wraps to 0 and the whole text comes back.
  static std::string HashPart(const std::string& resVersion) { return resVersion.substr(resVersion.find(';') + 1); }
  // PackVersion gives each version a single asset with its own name, so this tells which version's
  // catalogue filled the tables.
  bool Knows(const std::string& asset) const { return Bundles::GetBundleName("Assets/Res/" + asset) != nullptr; }
};

// Follows one asset tree through the whole chain: the packed files, the catalogue read back by
// itself, the package manifest, and last the lookups after Initialize.
TEST_F(CatalogueTest, AKxwPackCatalogueRoundTripsIntoTheTables) {
  kxwpack::testing::WritePng(AssetFile("Res/Tex/Sheet.png"), 4, 4, {255, 0, 0, 255});
  Write("Res/Mat/Ground.mat", R"({"shader": "Custom/Ground", "properties": {"_MainTex": {"texture": "Res/Tex/Sheet.png"}}})");
  kxwpack::testing::WritePng(AssetFile("UI/Icons/Gold.png"), 2, 2, {255, 215, 0, 255});
  kxwpack::testing::WritePng(AssetFile("UI/Icons/Silver.png"), 2, 2, {192, 192, 192, 255});
  Write("UI/Main.spriteatlas", R"({"tag": "main", "sprites": ["UI/Icons"]})");
  // This material in ui.ab uses a texture of base.ab, which gives ui.ab its dependency. The one
  // under Res uses a texture of its own bundle and gives none.
  Write("UI/Ground.mat", R"({"shader": "Custom/UI", "properties": {"_MainTex": {"texture": "Res/Tex/Sheet.png"}}})");
  Write("LuaCode/LuaRoot.lua", "function main() end");
  Write("Res/i18n/en.tsv", "key\tvalue\nLC_OK\tOK\n");
  Write("Remote/readme.txt", "later");
  std::string version = Pack(R"({"version": "1.2.3", "bundles": [
      {"name": "base.ab", "assets": ["Res"]},
      {"name": "ui.ab", "assets": ["UI", "LuaCode"]},
      {"name": "remote.ab", "assets": ["Remote"], "inPack": false}]})");

  // The hash in the resource version is that of the catalogue's own bytes, so a version names
  // exactly one content, and the delivery folder must hold the same bytes under that hash.
  std::vector<uint8_t> catalogueBytes = File::ReadAllBytes(PackageFile("AssetBundles_size"));
  Hash128 catalogueHash = Hash128::Compute(catalogueBytes);
  EXPECT_EQ(version, "1.2.3;" + catalogueHash.ToString());
  EXPECT_EQ(File::ReadAllBytes(CdnFile("AssetBundles_size_" + catalogueHash.ToString())), catalogueBytes);

  BundleDatas catalogue = BundleDatas::Deserialize(catalogueBytes);
  ASSERT_EQ(catalogue.Datas.Count(), 3);
  // The delivery folder has to hold every bundle, matching the hash and size in its entry, while
  // the package has a file exactly when the entry says bundleInPack.
  for (const auto& [name, data] : catalogue.Datas) {
    std::vector<uint8_t> bytes = File::ReadAllBytes(CdnFile(name + "_" + data.bundleHash));
    EXPECT_EQ(Hash128::Compute(bytes), data.bundleHash128()) << name;
    EXPECT_EQ(data.bundleSize, static_cast<int64_t>(bytes.size())) << name;
    EXPECT_EQ(File::Exists(PackageFile(name)), data.bundleInPack) << name;
  }
  EXPECT_EQ(catalogue.Datas.At("ui.ab").bundleDependencies, std::vector<std::string>{"base.ab"});  // the material's texture
  // A bundle without dependencies comes back with no list at all, not with an empty one.
  EXPECT_FALSE(catalogue.Datas.At("base.ab").bundleDependencies.has_value());
  // A sprite's path leads to the atlas that packs it: the entry holds the atlas path and the
  // sprite's name without extension, Gold for Gold.png.
  EXPECT_EQ(catalogue.Names.At("Assets/UI/Icons/Gold.png"),
            (BundleName{true, "ui.ab", "Assets/UI/Main.spriteatlas", "Gold"}));
  // The packer stores .lua files as .lua.bytes and .tsv files as .tsv.txt. The lookups further
  // down ask for the bare .lua and depend on GetBundleName adding the rest.
  EXPECT_TRUE(catalogue.Names.ContainsKey("Assets/LuaCode/LuaRoot.lua.bytes"));
  EXPECT_TRUE(catalogue.Names.ContainsKey("Assets/Res/i18n/en.tsv.txt"));

  auto manifestBundle = engine::AssetBundle::LoadFromFile(PackageFile("AssetBundles"));
  ASSERT_TRUE(manifestBundle);
  auto manifest = manifestBundle->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest");
  ASSERT_TRUE(manifest);
  // The manifest covers the package alone, so remote.ab, packed with inPack false, must be absent.
  EXPECT_EQ(manifest->GetAllAssetBundles(), (std::vector<std::string>{"base.ab", "ui.ab"}));

  Run(Bundles::Initialize(false, false));
  EXPECT_TRUE(Bundles::IsInternal("ui.ab"));
  EXPECT_FALSE(Bundles::IsInternal("remote.ab"));
  EXPECT_EQ(Bundles::GetHash128("ui.ab"), catalogue.Datas.At("ui.ab").bundleHash128());
  // The extension is completed before the path is lower-cased, and only for a lower-case ".lua".
  // So "LUAROOT.lua" becomes "LUAROOT.lua.bytes" and matches after lower-casing, while
  // "LuaRoot.LUA" ends as "luaroot.lua", which is no key.
  ASSERT_TRUE(Bundles::GetBundleName("assets/luacode/luaroot.lua"));
  EXPECT_EQ(Bundles::GetBundleName("ASSETS/LUACODE/LUAROOT.lua")->bundleName, "ui.ab");
  EXPECT_FALSE(Bundles::GetBundleName("Assets/LuaCode/LuaRoot.LUA"));  // capitals are not completed
  for (const char* name : {"main", "MAIN", "Main"}) EXPECT_EQ(Bundles::GetAtlasPath(name), "assets/ui/main.spriteatlas");
  EXPECT_EQ(*Bundles::GetBundleDependencies("ui.ab"), std::vector<std::string>{"base.ab"});
  EXPECT_FALSE(Bundles::GetBundleDependencies("none.ab"));
  EXPECT_FALSE(Bundles::GetHash128("none.ab").IsValid());
}

// A controller source is either the full form with layers and parameters or just a list of state
// names. Both have to load as the same asset type, with defaults for what is left out.
TEST_F(CatalogueTest, KxwPackReadsBothControllerForms) {
  Write("Anim/Hero.controller", R"({
      "layers": [{"name": "Base", "states": [
                   {"name": "idle", "length": 2, "loop": true},
                   {"name": "walk", "clip": "walk_fwd", "length": 1.2, "speed": 1.5, "loop": true,
                    "events": [{"time": 0.6, "method": "OnStep", "string": "left"}, {"time": 0.1, "method": "OnLift"}]}]},
                 {"name": "Upper", "ikPass": true, "states": [{"name": "aim"}]}],
      "parameters": [{"name": "Speed", "type": "float", "default": 0.5}, {"name": "Level", "type": "int", "default": 2},
                     {"name": "IsMove", "type": "bool", "default": true}, {"name": "Fire", "type": "trigger"}]})");
  Write("Anim/Short.controller", R"({"states": ["Idle", "Run"]})");
  Pack(R"({"version": "1.0.0", "bundles": [{"name": "anim.ab", "assets": ["Anim"]}]})", true);
  // Opened straight from the package file, without the tables of Bundles, because only the packed
  // content is under test.
  auto bundle = engine::AssetBundle::LoadFromFile(PackageFile("anim.ab"));
  ASSERT_NE(bundle, nullptr);
  auto hero = bundle->LoadAsset<engine::AnimatorController>("assets/anim/hero.controller");
  ASSERT_NE(hero, nullptr);
  ASSERT_EQ(hero->Layers().size(), 2u);
  const engine::AnimatorLayer& base = hero->Layers()[0];
  EXPECT_EQ(base.weight, 1.0f);
  EXPECT_EQ(hero->Layers()[1].weight, 0.0f);  // later layers start without weight
  EXPECT_TRUE(hero->Layers()[1].ikPass);
  // The source gives this state no clip, speed or events: the clip falls back to the state's name,
  // the speed to 1 and the events to an empty list.
  EXPECT_EQ(base.states[0], (engine::AnimatorState{"idle", "idle", 2.0f, true, 1.0f, {}}));
  const engine::AnimatorState& walk = base.states[1];
  EXPECT_EQ(walk.clip, "walk_fwd");
  EXPECT_FLOAT_EQ(walk.length, 1.2f);
  EXPECT_EQ(walk.speed, 1.5f);
  ASSERT_EQ(walk.events.size(), 2u);
  EXPECT_EQ(walk.events[0], (engine::AnimationEvent{0.1f, "OnLift", ""}));  // in time order
  EXPECT_EQ(walk.events[1].stringParameter, "left");
  using T = engine::AnimatorControllerParameterType;
  ASSERT_EQ(hero->Parameters().size(), 4u);
  EXPECT_EQ(hero->Parameters()[0], (engine::AnimatorControllerParameter{"Speed", T::Float, 0.5f, 0, false}));
  EXPECT_EQ(hero->Parameters()[1].defaultInt, 2);
  EXPECT_TRUE(hero->Parameters()[2].defaultBool);
  EXPECT_EQ(hero->Parameters()[3].type, T::Trigger);
  auto shortForm = bundle->LoadAsset<engine::AnimatorController>("assets/anim/short.controller");
  ASSERT_NE(shortForm, nullptr);
  EXPECT_EQ(shortForm->States(), (std::vector<std::string>{"Idle", "Run"}));
  // A state known by name alone plays a clip of that name, with length 1, speed 1 and no loop.
  EXPECT_EQ(shortForm->Layers()[0].states[1], (engine::AnimatorState{"Run", "Run", 1.0f, false, 1.0f, {}}));
}

// Each location gets its own version: 1.0.0 with one.txt in the package, 1.0.1 with two.txt in the
// data folder, 1.0.2 with three.txt on the server. The asset that is known afterwards shows which
// location answered.
TEST_F(CatalogueTest, TheFirstLocationThatAnswersIsUsedAndOnlyARemoteOneIsSaved) {
  std::string packaged = PackVersion("1.0.0", "one.txt", true);
  std::string cached = PackVersion("1.0.1", "two.txt", false);
  std::string remote = PackVersion("1.0.2", "three.txt", false);
  // The cached copy of 1.0.1, as an earlier start saved it.
  File::WriteAllBytes(root / ("data/AssetBundles_size_" + HashPart(cached)),
                      File::ReadAllBytes(CdnFile("AssetBundles_size_" + HashPart(cached))));
  // The recorded version leads to the cached catalogue, so its hash has to match the name of the
  // file written above.
  KXW::Entrance::SetEntranceInfo("local_res_version", cached);
  Announce(remote);
  std::string saved = root / ("data/AssetBundles_size_" + HashPart(remote));
  std::string hashFile = KXW::Entrance::AssetBundleHashFile();

  // The server answers: its catalogue is used and cached.
  Run(Bundles::Initialize(true, true));
  EXPECT_TRUE(Knows("three.txt"));
  EXPECT_FALSE(Knows("one.txt"));
  EXPECT_TRUE(File::Exists(saved));
  EXPECT_EQ(File::ReadAllText(hashFile), HashPart(remote));
  // Both files are removed so that their absence after the stalled run proves that it saved
  // nothing.
  File::Delete(saved);
  File::Delete(hashFile);

  // The server stalls: after 15 s the cached copy is used, and nothing is saved.
  server.Set("/android/AssetBundles_size_" + HashPart(remote), testing_fixtures::ContentServer::Mode::Stall);
  auto stalled = Start(Bundles::Initialize(true, true));
  // Waits until the request hangs at the server, so the time advanced below falls on a download in
  // progress.
  server.PumpUntilStalled(1);
  player.Step(0);
  EXPECT_FALSE(stalled->IsDone());
  // 14.9 s is still under kCatalogueTimeoutSeconds, so the routine must keep waiting; another 0.2
  // s makes 15.1 s, and the next location gets its turn.
  engine::Clock::AdvanceSeconds(14.9);
  player.Step(0);
  EXPECT_FALSE(stalled->IsDone());
  engine::Clock::AdvanceSeconds(0.2);
  Finish(stalled);
  EXPECT_TRUE(Knows("two.txt"));
  EXPECT_FALSE(Knows("three.txt"));
  EXPECT_FALSE(File::Exists(saved));
  EXPECT_FALSE(File::Exists(hashFile));
  EXPECT_EQ(CountLogged(LogType::Error), 0u);  // a location that fails is not logged
  server.ReleaseAll();

  // Without the server's and the cache's locations, the package answers.
  Run(Bundles::Initialize(false, false));
  EXPECT_TRUE(Knows("one.txt"));
  EXPECT_FALSE(Knows("two.txt"));
  EXPECT_TRUE(Bundles::IsInternal("res.ab"));
}

// An answer that cannot be read as a catalogue is logged as an error, unlike a location that
// stalls, but the next location is tried just the same.
TEST_F(CatalogueTest, BodiesThatAreNoCatalogueAndMissingLocationsFallThrough) {
  std::string packaged = PackVersion("1.0.0", "one.txt", true);
  std::string remote = PackVersion("1.0.2", "three.txt", false);
  Announce(remote);
  server.Override("/android/AssetBundles_size_" + HashPart(remote), {1, 2, 3, 4});
  Run(Bundles::Initialize(true, false));
  EXPECT_TRUE(Knows("one.txt"));
  EXPECT_TRUE(WasLogged(LogType::Error, "catalogue"));
  EXPECT_FALSE(File::Exists(root / ("data/AssetBundles_size_" + HashPart(remote))));

  // Nothing answers: the tables stay empty and the manifest step still runs.
  File::Delete(PackageFile("AssetBundles_size"));
  // Without this, a manifest line logged by the first run would satisfy the last check.
  logged.clear();
  Run(Bundles::Initialize(true, false));
  EXPECT_EQ(Bundles::s_BundleDatas.Count(), 0);
  EXPECT_FALSE(Knows("one.txt"));
  EXPECT_TRUE(WasLogged(LogType::Log, "try init AssetBundleManifest from: " + PackageFile("AssetBundles")));
}

// The package's manifest decides which catalogue entries the package holds.
TEST_F(CatalogueTest, PackageManifestMarking) {
  const Hash128 h1 = Hash128::Parse("11111111111111111111111111111111");
  const Hash128 h2 = Hash128::Parse("22222222222222222222222222222222");
  struct Row {
    const char* name;
    bool stored;
    std::optional<Hash128> inManifest;
    bool expected;
  };
  const Row rows[] = {
      {"same.ab", false, h1, true},        // the package holds this version
      {"kept.ab", true, h1, true},
      {"stale.ab", true, h2, false},       // an outdated package bundle is never used
      {"gone.ab", true, std::nullopt, false},
      {"other.ab", false, h2, false},
  };
  BundleDatas catalogue;
  auto manifest = std::make_shared<engine::AssetBundleManifest>();
  for (const Row& r : rows) {
    BundleData d;
    d.bundleName = r.name;
    // Every entry asks for version h1, so the manifest's hash decides alone: h1 sets the mark even
    // where it was stored as false, while h2 or no manifest entry clears it even where it was
    // stored as true.
    d.SetBundleHash128(h1);
    d.bundleInPack = r.stored;
    catalogue.Datas.Add(r.name, d);
    if (r.inManifest) manifest->Add({r.name, *r.inManifest, {}});
  }
  // Nothing is packed in this test, so the folder must be made before the two files are written
  // into it.
  engine::Directory::Create(root / "package/AssetBundles");
  File::WriteAllBytes(PackageFile("AssetBundles_size"), BundleDatas::Serialize(catalogue));
  engine::BundleWriter manifestBundle;
  manifestBundle.Add("AssetBundleManifest", manifest);
  manifestBundle.WriteFile(PackageFile("AssetBundles"));

  Run(Bundles::Initialize(false, false));
  for (const Row& r : rows) EXPECT_EQ(Bundles::IsInternal(r.name), r.expected) << r.name;
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());  // the manifest bundle is released

  // Without a readable manifest the stored flags stand.
  File::Delete(PackageFile("AssetBundles"));
  // The catalogue is read anew, so the marks of the first run are gone: stale.ab is true again and
  // same.ab false, as stored.
  Run(Bundles::Initialize(false, false));
  for (const Row& r : rows) EXPECT_EQ(Bundles::IsInternal(r.name), r.stored) << r.name;
  EXPECT_TRUE(WasLogged(LogType::Warning, "Bundles AssetBundleManifest error: "));
}

TEST_F(CatalogueTest, AssetAndAtlasNamesAreCaseInsensitiveAndTheFirstWins) {
  // Fills the name table only, since the lookups tested here need no bundle entries.
  auto write = [&](const std::vector<std::pair<std::string, std::string>>& names) {
    BundleDatas catalogue;
    for (const auto& [path, bundle] : names) catalogue.Names.Add(path, BundleName{false, bundle, "", ""});
    engine::Directory::Create(root / "package/AssetBundles");
    File::WriteAllBytes(PackageFile("AssetBundles_size"), BundleDatas::Serialize(catalogue));
  };
  // The order matters, as the first entry wins. The first two paths differ in the catalogue and
  // clash only once lower-cased, so a.ab stays. The third is an asset of its own, but its atlas is
  // also called "main", so the atlas table keeps the first path.
  write({{"Assets/UI/Main.spriteatlas", "a.ab"},
         {"Assets/ui/main.spriteatlas", "b.ab"},
         {"Assets/Other/MAIN.spriteatlas", "c.ab"},
         {"Assets/UI/.spriteatlas", "d.ab"}});
  Run(Bundles::Initialize(false, false));
  EXPECT_EQ(Bundles::GetBundleName("ASSETS/UI/MAIN.SPRITEATLAS")->bundleName, "a.ab");
  EXPECT_TRUE(WasLogged(LogType::Error, "assets/ui/main.spriteatlas AB.BundleName AB.BundleName"));
  EXPECT_EQ(Bundles::GetAtlasPath("Main"), "assets/ui/main.spriteatlas");
  EXPECT_TRUE(WasLogged(LogType::Error, "main - assets/other/main.spriteatlas : assets/ui/main.spriteatlas"));
  EXPECT_EQ(Bundles::s_AtlasNames.Count(), 1);  // a name directly after "/" is none

  // A catalogue loaded again brings its own atlases only.
  write({{"Assets/Other/Side.spriteatlas", "c.ab"}});
  Run(Bundles::Initialize(false, false));
  EXPECT_EQ(Bundles::GetAtlasPath("main"), "");
  EXPECT_EQ(Bundles::GetAtlasPath("side"), "assets/other/side.spriteatlas");
}

}  // namespace
}  // namespace AB
