/*
 * Checks Helper mostly through tables: each row gives an input and the exact string or flag
 * expected, and a failing row prints its input. The address tests first set the package path,
 * asset path or entrance preferences that Helper reads as shared state, and the fixture resets the
 * asset path, the CDN switch and the preferences after each test.
 */
#include "boot/bundles/Helper.h"

#include <gtest/gtest.h>

#include "boot/bundles/Assets.h"
#include "boot/resources/ResourceMgr.h"
#include "engine/io/Preferences.h"
#include "engine/runtime/EngineTesting.h"

namespace AB {
namespace {

class HelperTest : public engine::testing::EngineTest {
 protected:
  // Runs after each test even when an assertion ended it early, so a switched-on UseLocalCDN can't
  // redirect the next test's addresses.
  ~HelperTest() override {
    Assets::AssetPath.clear();
    ResourceMgr::UseLocalCDN = false;
    engine::Preferences::ResetForTests();
  }
};

TEST_F(HelperTest, TextAssetExtensionRuleAndItsInverse) {
  struct Case {
    const char* path;
    const char* fixed;    // FixTextAssetExt(path)
    const char* trimmed;  // TrimTextAssetExt(fixed)
  };
  // The trimmed column equals the path except for "a.lua.bytes", which needs no completion and
  // still loses ".bytes".
  const Case cases[] = {
      {"Assets/LuaCode/a/b.lua", "Assets/LuaCode/a/b.lua.bytes", "Assets/LuaCode/a/b.lua"},
      {"Assets/Proto/msg.proto", "Assets/Proto/msg.proto.txt", "Assets/Proto/msg.proto"},
      {"x.def", "x.def.txt", "x.def"},
      {"Res/i18n/en.tsv", "Res/i18n/en.tsv.txt", "Res/i18n/en.tsv"},
      {"map.tmx", "map.tmx.txt", "map.tmx"},
      {"a.lua.bytes", "a.lua.bytes", "a.lua"},  // already completed
      {"A.LUA", "A.LUA", "A.LUA"},              // the suffix test is case-sensitive
      {"a.png", "a.png", "a.png"},
      {"notes.txt", "notes.txt", "notes.txt"},
      {"lua", "lua", "lua"},
  };
  for (const Case& c : cases) {
    // A const char* can't bind to the std::string& overload, so this picks the one that returns a
    // copy.
    EXPECT_EQ(Helper::FixTextAssetExt(c.path), c.fixed) << c.path;
    std::string trimmed = c.fixed;
    Helper::TrimTextAssetExt(trimmed);
    EXPECT_EQ(trimmed, c.trimmed) << c.fixed;
  }
}

TEST_F(HelperTest, BundleNamesFromAssetPaths) {
  // Only the row starting with "/proj/Assets" contains this folder; the relative paths pass
  // through the removal unchanged.
  engine::Application::SetDataPath("/proj/Assets");
  struct Case {
    const char* path;
    bool merge;
    const char* name;
  };
  // In the last row "assets.a.png.ab" splits into four parts, and the merge keeps just the first:
  // "assets." plus "merge.ab".
  const Case cases[] = {
      {"Assets/UI/Main Menu/Icon.png", false, "assets.ui.main_menu.icon.png.ab"},
      {"Assets\\UI\\icon.png", false, "assets.ui.icon.png.ab"},
      {"/proj/Assets/UI/a.prefab", false, ".ui.a.prefab.ab"},  // the separator after the project folder stays
      {"Assets/UI/Icons/a.png", true, "assets.ui.icons.merge.ab"},
      {"Assets/a.png", true, "assets.merge.ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(Helper::ConvertToBundleName(c.path, c.merge), c.name) << c.path;
}

TEST_F(HelperTest, AtlasAndSpriteNames) {
  struct Case {
    bool sprite;
    const char* path;
    bool ok;
    const char* name;
  };
  const Case cases[] = {
      {false, "Assets/UI/Main.spriteatlas", true, "Main"},
      {false, "assets/ui/main.SpriteAtlas", true, "main"},
      {false, "Assets\\UI\\Big.spriteatlas", true, "AssetsUIBig"},  // backslashes are removed, not split at
      {false, "Assets/UI/.spriteatlas", false, ""},
      {false, "Main.spriteatlas", true, "Main"},
      {false, "Assets/UI/Main.png", false, ""},
      {true, "Assets/UI/icon.PNG", true, "icon"},
      {true, "Assets/UI/a.b.tga", true, "a.b"},
      {true, "Assets/UI/c.jpg", true, "c"},
      {true, "Assets/UI/.png", false, ""},
      {true, "Assets/UI/d.jpeg", false, ""},
  };
  for (const Case& c : cases) {
    // A value that must vanish: the rows that fail expect an empty name, not the caller's old
    // text.
    std::string name = "stale";
    bool ok = c.sprite ? Helper::ConvertToAtlasSpriteName(c.path, name) : Helper::ConvertToAtlasName(c.path, name);
    EXPECT_EQ(ok, c.ok) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST_F(HelperTest, PackageAndContentDeliveryAddresses) {
  engine::Application::SetPackagePath("/pkg");
  EXPECT_EQ(Helper::GetInternalPath("ui.ab"), "/pkg/AssetBundles/ui.ab");
  EXPECT_EQ(Helper::GetInternalPath("AssetBundles_size"), "/pkg/AssetBundles/AssetBundles_size");

  for (const char* base : {"http://cdn.test/game", "http://cdn.test/game/"}) {
    Assets::AssetPath = base;
    EXPECT_EQ(Helper::GetDataPath("ui.ab"), "http://cdn.test/game/android/ui.ab") << base;
  }
  // AssetPath stays set from the loop above, yet the addresses below must come from the entrance
  // values alone.
  ResourceMgr::UseLocalCDN = true;
  // Written straight to the preferences under the prefix the entrance lookup uses; the version
  // goes into the address whole, with its ";".
  engine::Preferences::SetString("Entrance_Info_res_version", "1.2.3;abcd");
  for (const char* cdn : {"http://local/cdn", "http://local/cdn/"}) {
    engine::Preferences::SetString("Entrance_Info_cdn_url", cdn);
    EXPECT_EQ(Helper::GetDataPath("ui.ab"), "http://local/cdn/1.2.3;abcd/Android/AssetBundles/ui.ab") << cdn;
  }
  EXPECT_EQ(Helper::LogoLoadingTemplateName(), "LogoLoading.prefab.ab");
}

TEST_F(HelperTest, PlatformNamesAndTraceTime) {
  using P = engine::RuntimePlatform;
  EXPECT_EQ(Helper::GetPlatformForAssetBundles(P::Android), "Android");
  EXPECT_EQ(Helper::GetPlatformForAssetBundles(P::IPhonePlayer), "iOS");
  EXPECT_EQ(Helper::GetPlatformForAssetBundles(static_cast<P>(1)), "OSX");
  EXPECT_EQ(Helper::GetPlatformForAssetBundles(static_cast<P>(2)), "Windows");
  EXPECT_EQ(Helper::GetPlatformForAssetBundles(static_cast<P>(17)), "WebGL");
  EXPECT_EQ(Helper::GetPlatformForAssetBundles(P::OSXEditor), "");
  EXPECT_EQ(Helper::GetPlatformName(), "Android");

  // The action moves the engine clock itself, so the logged time is exactly 1.5 seconds and
  // nothing waits.
  Helper::TraceTime("pack", [] { engine::Clock::AdvanceSeconds(1.5); });
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "pack elasped 1.5."));
}

TEST_F(HelperTest, SafeNames) {
  for (const char* ok : {"ui.ab", "AssetBundles", "a b.ab"}) EXPECT_TRUE(Helper::IsSafeBundleName(ok)) << ok;
  for (const char* bad : {"", ".", "..", "a/b.ab", "a\\b.ab", "/abs.ab"}) EXPECT_FALSE(Helper::IsSafeBundleName(bad)) << bad;
  for (const char* ok : {"Assets/UI/a.png", "a..b/c.txt", "x"}) EXPECT_TRUE(Helper::IsSafeAssetPath(ok)) << ok;
  // Covers both leading separators, a drive letter, and ".." standing alone, in the middle and
  // between backslashes.
  for (const char* bad : {"", "/etc/passwd", "\\x", "C:/x", "Assets/../x", "..", "a\\..\\b"})
    EXPECT_FALSE(Helper::IsSafeAssetPath(bad)) << bad;
}

}  // namespace
}  // namespace AB
