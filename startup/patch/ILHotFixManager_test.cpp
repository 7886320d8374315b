/*
 * Checks which hot patches end up loaded from raw files, a folder bundle or the cached catalogue,
 * and what happens when one of those sources is absent or altered. The fixture packs small Lua
 * patches into a "patch.ab", puts it in the bundle cache or the patch folder, and lets
 * InjectHotfix pick the source. Most patches append a mark to a Lua global, so the string from
 * Marks() shows both which patches were loaded and in what order. PatchRegistry keeps its patches
 * between calls, so scenarios reset it, and functions registered by a patch can run only after
 * Marks() has created a script environment.
 */
#include "startup/patch/ILHotFixManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "boot/bundles/BundleTesting.h"
#include "boot/resources/ResourceMgr.h"
#include "startup/scenes/GameSceneMgr.h"
#include "core/audio/SDKWwiseMgr.h"
#include "core/common/DCapture.h"
#include "engine/assets/BundleCache.h"
#include "engine/io/File.h"
#include "engine/lua/LuaEnv.h"
#include "engine/patch/PatchRegistry.h"
#include "net/connector/NetMsgMgr.h"
#include "net/proto/IProtoMgr.h"

namespace KXW {
namespace {

using engine::File;
using engine::Hash128;
using engine::LogType;
using engine::patch::PatchRegistry;

// A patch that appends its mark to the global "marks" when it runs.
std::string Marking(const std::string& mark) { return "marks = (marks or '') .. '" + mark + "'"; }
// The open parenthesis makes this a Lua syntax error, so it is rejected while loading and never
// gets as far as running.
const char* kCorrupt = "marks = (";

class HotFixTest : public AB::testing::BundleTest {
 protected:
  // The registry is static state: it is emptied before and after each test so that no patch leaks
  // from one test into another.
  HotFixTest() { PatchRegistry::ResetForTests(); }
  ~HotFixTest() override { PatchRegistry::ResetForTests(); }

  std::string Data(const std::string& rel) const { return root / ("data/" + rel); }
  void WriteRaw(const std::string& module, std::string_view text) const {
    // The folder may be absent, since the raw file test deletes it between cases.
    engine::Directory::Create(Data("Patch"));
    File::WriteAllText(Data("Patch/" + module + ".patch.bytes"), text);
  }
  // InjectHotfix asks only whether this file exists, so its content stays empty.
  void SwitchRawOn() const { File::WriteAllText(Data("load_raw_patch.txt"), ""); }

  struct Built {
    std::vector<uint8_t> catalogue;
    Hash128 catalogueHash;
    Hash128 bundleHash;
    std::vector<uint8_t> bundle;
  };
  // A content build whose "patch.ab" holds these patches in this order.
  Built PackPatches(const std::vector<std::string>& patches, bool withData = false) {
    // Leftover files of an earlier call would otherwise be packed into this build too.
    engine::Directory::Delete(root / "assets", true);
    // Gives the bundle an asset that is not a text asset, so it can be built without holding a
    // patch.
    if (withData) Write("Patch/note.dat", "no text asset");
    // Files are numbered from 1: patches[0] becomes Patch/1.bytes, patches[1] becomes
    // Patch/2.bytes. Two builds therefore use the same paths, which the reload test relies on.
    for (size_t i = 0; i < patches.size(); ++i) Write("Patch/" + std::to_string(i + 1) + ".bytes", patches[i]);
    std::string version =
        Pack(R"({"version": "1.0.0", "bundles": [{"name": "patch.ab", "assets": ["Patch"], "inPack": false}]})", false);
    Built b;
    // The catalogue hash is the part of the version text after the first ';'. It also completes
    // the catalogue's file name, and that catalogue in turn gives the hash that completes the
    // bundle's file name.
    b.catalogueHash = Hash128::Parse(version.substr(version.find(';') + 1));
    b.catalogue = File::ReadAllBytes(root / ("cdn/android/AssetBundles_size_" + b.catalogueHash.ToString()));
    b.bundleHash = AB::BundleDatas::Deserialize(b.catalogue).Datas.At("patch.ab").bundleHash128();
    b.bundle = File::ReadAllBytes(root / ("cdn/android/patch.ab_" + b.bundleHash.ToString()));
    return b;
  }
  // As an earlier update leaves it: the catalogue and its hash file saved,
  // the patch bundle in the bundle cache.
  static void Install(const Built& b) {
    Entrance::SaveAssetBundleInfo(b.catalogue);
    engine::BundleCache::Store("patch.ab", b.bundleHash, b.bundle);
  }
  // Does not touch the bundle cache: the folder's copy is accepted only if the same version was
  // also stored there.
  void PlaceInFolder(const Built& b) const {
    engine::Directory::Create(Data("Patch"));
    File::WriteAllBytes(Data("Patch/patch.ab"), b.bundle);
  }

  // The marks of the loaded patches, as a new script environment sees them.
  std::string Marks() {
    // A new environment starts without "marks", so the result covers just the patches held now,
    // not those applied by an earlier call.
    env = std::make_unique<engine::lua::LuaEnv>();
    PatchRegistry::ApplyTo(*env);
    engine::lua::LuaValue v = env->GetPath("marks");
    return v.Type() == engine::lua::LuaType::String ? v.AsString() : "";
  }

  // Outlives Marks() because tests afterwards call functions that patches registered in it and
  // read the globals they set.
  std::unique_ptr<engine::lua::LuaEnv> env;
};

// With "framework corrupt", kxw loads first and leaves "G", then Framework throws and InjectHotfix
// logs one error. With "game corrupt" the throw comes first, so the good Framework patch is never
// reached and the marks stay empty.
TEST_F(HotFixTest, RawPatchFilesLoadInModuleOrderAndTheFirstBadOneStopsTheRest) {
  struct Case {
    const char* name;
    std::optional<std::string> game;
    std::optional<std::string> framework;
    std::string marks;
    size_t errors;
  };
  const Case cases[] = {
      {"both", Marking("G"), Marking("F"), "GF", 0},
      {"framework only", std::nullopt, Marking("F"), "F", 0},
      {"game corrupt", std::string(kCorrupt), Marking("F"), "", 1},
      {"framework corrupt", Marking("G"), std::string(kCorrupt), "G", 1},
      {"none", std::nullopt, std::nullopt, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatchRegistry::ResetForTests();
    // Removes the module files of the previous case; a case that leaves a module out needs its
    // file to be absent.
    engine::Directory::Delete(Data("Patch"), true);
    logged.clear();
    SwitchRawOn();
    if (c.game) WriteRaw("kxw", *c.game);
    if (c.framework) WriteRaw("Framework", *c.framework);
    ILHotFixManager::InjectHotfix();
    EXPECT_EQ(Marks(), c.marks);
    EXPECT_EQ(CountLogged(LogType::Error), c.errors);
  }
}

TEST_F(HotFixTest, SourcesAreTriedInOrderRawThenFolderThenCatalogue) {
  Built folder = PackPatches({Marking("P")});
  Install(folder);  // an earlier update's patch bundle
  Built catalogued = PackPatches({Marking("C")});
  // The second install makes the catalogue name the "C" bundle, while the "P" version stays in the
  // cache. That is why the "P" bundle passes the folder's version check below.
  Install(catalogued);

  ILHotFixManager::InjectHotfix();
  EXPECT_EQ(Marks(), "C");

  PatchRegistry::ResetForTests();
  PlaceInFolder(folder);
  ILHotFixManager::InjectHotfix();
  EXPECT_EQ(Marks(), "P") << "the folder's bundle wins over the catalogue's";
  EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty()) << "the patch bundle is unloaded";

  PatchRegistry::ResetForTests();
  // The folder bundle and the catalogue are both still in place, so a result of "R" alone shows
  // that the switch file shuts them out.
  SwitchRawOn();
  WriteRaw("Framework", Marking("R"));
  ILHotFixManager::InjectHotfix();
  EXPECT_EQ(Marks(), "R") << "raw files, and nothing else, while the switch file exists";
  EXPECT_EQ(CountLogged(LogType::Error), 0u);
}

TEST_F(HotFixTest, TheCataloguePatchIsUsedOnlyInTheVersionItsCheckedCatalogueNames) {
  Built b = PackPatches({Marking("C")});
  const std::string catalogueFile = Data("AssetBundles_size_" + b.catalogueHash.ToString());
  const std::string cachedBundle = engine::BundleCache::CachedFile("patch.ab", b.bundleHash);
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::string marks;
    bool errorLogged;
  };
  // Absent files count as having no patch and log nothing, while content that fails its check
  // loads nothing and logs an error. The path in the hash file is refused by the hash parser
  // before it can become part of a file name.
  const Case cases[] = {
      {"installed", [] {}, "C", false},
      {"no hash file", [&] { File::Delete(Entrance::AssetBundleHashFile()); }, "", false},
      {"catalogue file missing", [&] { File::Delete(catalogueFile); }, "", false},
      {"bundle not cached", [&] { File::Delete(cachedBundle); }, "", false},
      {"hash file names a path", [&] { File::WriteAllText(Entrance::AssetBundleHashFile(), "../../etc/passwd"); }, "",
       true},
      {"catalogue file altered", [&] { File::WriteAllBytes(catalogueFile, std::vector<uint8_t>{1, 2, 3}); }, "", true},
      {"cached bundle altered",
       [&] {
         // One extra byte keeps the cached file's name but changes its content, so it no longer
         // matches the version the catalogue asks for.
         std::vector<uint8_t> other = b.bundle;
         other.push_back(0);
         File::WriteAllBytes(cachedBundle, other);
       },
       "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatchRegistry::ResetForTests();
    logged.clear();
    // Installing again puts back what the previous case deleted or altered, so each case differs
    // from a good install in one point.
    Install(b);
    c.spoil();
    ILHotFixManager::InjectHotfix();
    EXPECT_EQ(Marks(), c.marks);
    EXPECT_EQ(CountLogged(LogType::Error) > 0, c.errorLogged);
  }
}

TEST_F(HotFixTest, ABadPatchInABundleEndsTheLoadAfterThoseBeforeIt) {
  // LoadPatch first collects the text assets and then registers them in order: "1" is held, the
  // second throws, and "3" is never registered.
  Built b = PackPatches({Marking("1"), kCorrupt, Marking("3")});
  Install(b);
  ILHotFixManager::InjectHotfix();
  EXPECT_EQ(Marks(), "1");
  EXPECT_EQ(CountLogged(LogType::Error), 1u);

  PatchRegistry::ResetForTests();
  logged.clear();
  Built empty = PackPatches({}, true);
  // The folder bundle must be a cached version to be opened at all. The catalogue still names the
  // earlier build, but the folder is looked at first.
  engine::BundleCache::Store("patch.ab", empty.bundleHash, empty.bundle);
  PlaceInFolder(empty);
  testing::DCapture d;
  // A bundle without text assets loads nothing and says nothing.
  ILHotFixManager::InjectHotfix();
  EXPECT_EQ(PatchRegistry::HeldCount(), 0u);
  EXPECT_TRUE(d.TakeMessages().empty());

  // An unloaded bundle yields no list at all.
  auto bundle = engine::AssetBundle::LoadFromMemory(empty.bundle, "patch.ab");
  ASSERT_TRUE(bundle);
  // LoadPatch is called directly here, because the normal path unloads the bundle only after
  // LoadPatch has returned.
  bundle->Unload(false);
  ILHotFixManager::LoadPatch(bundle);
  EXPECT_EQ(PatchRegistry::HeldCount(), 0u);
  EXPECT_EQ(d.TakeMessages(), std::vector<std::string>{"no patch file found."});
}

TEST_F(HotFixTest, AFolderBundleIsUsedOnlyInAVersionThatWasDownloadedAndChecked) {
  Built downloaded = PackPatches({Marking("D")});
  Install(downloaded);
  // Packing alone writes the build output; without Install the cache does not know this version.
  Built placed = PackPatches({Marking("X")});  // never downloaded
  Built changed = downloaded;
  const std::string mark = "'D'";
  // Finds the quoted mark inside the packed bytes. This needs the patch text to be stored readably
  // in the bundle, and the assertion stops the test if it is not.
  auto at = std::search(changed.bundle.begin(), changed.bundle.end(), mark.begin(), mark.end());
  ASSERT_NE(at, changed.bundle.end());
  // at[0] is the opening quote, so at[1] is the letter: 'D' becomes 'E'. The length stays the
  // same, but the content hash changes to one the cache does not hold.
  at[1] = 'E';  // one byte of patch code
  struct Case {
    const char* name;
    const Built* inFolder;
    std::string marks;
  };
  const Case cases[] = {{"a downloaded version", &downloaded, "D"},
                        {"a version never downloaded", &placed, ""},
                        {"a downloaded version with a byte changed", &changed, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatchRegistry::ResetForTests();
    logged.clear();
    PlaceInFolder(*c.inFolder);
    ILHotFixManager::InjectHotfix();
    // The catalogue could still supply "D" in the refused cases. Empty marks show that a refused
    // folder bundle ends the search instead of falling back to the catalogue.
    EXPECT_EQ(Marks(), c.marks);
    EXPECT_EQ(CountLogged(LogType::Error), c.marks.empty() ? 1u : 0u);
    if (c.marks.empty()) {
      EXPECT_TRUE(WasLogged(LogType::Error, "is no version of patch.ab downloaded here; not loaded"));
    }
  }
}

TEST_F(HotFixTest, APatchReplacesAnEmptyOperationAndAReloadReplacesTheOlderPatch) {
  // An unfinished Lua call: the builds below append the value and the closing "' end)", so the two
  // patches differ only in what they assign to "destroyed".
  const std::string body = "hotfix.Register('KXW.GameSceneMgr.DestroyAll', function() destroyed = '";
  Install(PackPatches({body + "old' end)", Marking("x")}));
  ILHotFixManager::InjectHotfix();
  // Marks() has to come before DestroyAll, as it applies the patches and thereby registers the
  // function that DestroyAll runs.
  EXPECT_EQ(Marks(), "x");
  GameSceneMgr::DestroyAll();
  EXPECT_EQ(env->GetPath("destroyed").AsString(), "old");

  // An update brings a new patch bundle: loading again replaces the patches.
  Install(PackPatches({body + "new' end)", Marking("y")}));
  ILHotFixManager::InjectHotfix();
  // Two patches, not four: both builds use the same two asset paths, and the registry replaces by
  // path. For the same reason the marks below are "y" and not "xy".
  EXPECT_EQ(PatchRegistry::HeldCount(), 2u);
  EXPECT_EQ(Marks(), "y");
  GameSceneMgr::DestroyAll();
  EXPECT_EQ(env->GetPath("destroyed").AsString(), "new");
}

TEST_F(HotFixTest, EveryOperationLeftEmptyRunsItsPatch) {
  struct Case {
    const char* id;
    std::function<void()> call;
  };
  // Each id must equal, character for character, the one the operation passes to the registry.
  const std::vector<Case> cases = {
      {"KXW.SDKWwiseMgr.InitData", [] { SDKWwiseMgr::Init(false, "", "", ""); }},  // through Init
      {"KXW.NetMsgMgr.Init", [] { NetMsgMgr::Init(); }},
      {"ResourceMgr.UnloadAssetBundle", [] { ResourceMgr::UnloadAssetBundle("Assets/UI/a.png", true); }},
      {"KXW.GameSceneMgr.DestroyAll", [] { GameSceneMgr::DestroyAll(); }},
      {"KXW.ProtoMgr.DecodeToLua", [] { ProtoMgr::DecodeToLua(nullptr); }},
      {"KXW.ProtoMgr.EncodeFromLua", [] { ProtoMgr::EncodeFromLua(nullptr); }},
      {"KXW.ProtoMgr.EncodeFromLuaRaw", [] { ProtoMgr::EncodeFromLuaRaw(nullptr); }},
  };
  std::string patch;
  // All registrations go into one patch. Each function appends its own id in brackets, so a wrong
  // function or a second run would show up in "ran".
  for (const Case& c : cases)
    patch += std::string("hotfix.Register('") + c.id + "', function() ran = (ran or '') .. '[" + c.id + "]' end)\n";
  SwitchRawOn();
  WriteRaw("kxw", patch);
  ILHotFixManager::InjectHotfix();
  Marks();  // the script host starts and runs the held patch
  for (const Case& c : cases) {
    // Setting nil clears the previous case's id, so the comparison sees this call alone.
    env->SetPath("ran", engine::lua::LuaValue());
    c.call();
    engine::lua::LuaValue ran = env->GetPath("ran");
    EXPECT_EQ(ran.Type() == engine::lua::LuaType::String ? ran.AsString() : "", std::string("[") + c.id + "]") << c.id;
  }
}

}  // namespace
}  // namespace KXW
