/*
 * Checks the resource facade against a real small package instead of mocks. The fixture's
 * constructor writes source assets, packs them into four bundles and announces the result. A test
 * then calls Init to read the catalogue and loads by path, judging results by object identity,
 * logged messages and which bundles or handles remain. Loads over frames move on only when the
 * test steps the player. The facade's switches and the installed readers are process-wide, so the
 * fixture resets state both before and after each test.
 */
#include "boot/resources/ResourceMgr.h"

#include <gtest/gtest.h>

#include "boot/bundles/BundleTesting.h"
#include "core/script/LuaHost.h"
#include "core/tables/TextSource.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/assets/TextAsset.h"
#include "engine/io/File.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"

namespace resourcetest {

// Loading it costs `cost` milliseconds of the engine clock: the slow load of the tests.
class Slow : public engine::Behaviour {
 public:
  int cost = 0;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Slow>(); }
};

}  // namespace resourcetest

namespace {

using engine::LogType;
using R = ResourceMgr;

class ResourceMgrTest : public AB::testing::BundleTest {
 protected:
  ResourceMgrTest() {
    R::ResetForTests();
    // Registered under the name the Slow prefabs use for their component type, so that loading one
    // of them goes through the setter below.
    engine::prefab::ComponentType<resourcetest::Slow>("Test.Slow")
        .Property("cost", [](const resourcetest::Slow& s) { return s.cost; },
                  [](resourcetest::Slow& s, int ms) {
                    s.cost = ms;
                    // The clock counts nanoseconds here: a cost of 5 moves it on by 5,000,000. The
                    // load appears to take exactly that long without any real waiting, so the
                    // tests can compare whole milliseconds.
                    engine::Clock::Advance(int64_t{ms} * 1'000'000);
                  });
    kxwpack::testing::WritePng(AssetFile("UI/Sheet.png"), 8, 4, {10, 20, 30, 255});
    kxwpack::testing::WritePng(AssetFile("UI/Packed/Gold.png"), 2, 2, {255, 215, 0, 255});
    kxwpack::testing::WritePng(AssetFile("UI/Packed/Silver.png"), 2, 2, {192, 192, 192, 255});
    Write("UI/Main.spriteatlas", R"({"tag": "main", "sprites": ["UI/Packed"]})");
    kxwpack::testing::WritePng(AssetFile("UI/Icons/Coin.png"), 2, 2, {1, 2, 3, 255});
    Write("LuaCode/a/b.lua", "return 'packaged'");
    Write("Res/i18n/en.tsv", "key\ttext\nOK\tOK\n");
    // The file holds nothing but a byte-order mark, the edge case where decoding leaves no
    // characters although the asset has bytes.
    Write("Res/bom.txt", "\xEF\xBB\xBF");
    Write("Prefabs/Tower.prefab", R"({"objects": [{"name": "Tower", "children": [{"name": "Top"}]}]})");
    // One prefab per cost, with the cost in its name: 5 gives Slow5.prefab, whose component field
    // is 5. The threshold test builds its paths the same way, so a new cost there needs a prefab
    // here.
    for (int cost : {0, 1, 5}) {
      Write("Prefabs/Slow" + std::to_string(cost) + ".prefab",
            R"({"objects": [{"name": "S", "components": [{"type": "Test.Slow", "fields": {"cost": )" +
                std::to_string(cost) + "}}]}]}");
    }
    Write("Scenes/World.scene", R"({"objects": []})");
    Write("Anim/Hero.controller", R"({"states": ["Idle", "Run", "攻击"]})");
    // Only UI/Icons is listed under sprites, so Coin loads as a sprite of its own. Gold and Silver
    // are reached through the atlas, and Sheet stays a plain texture. The sprite test relies on
    // all three cases.
    Announce(Pack(R"({"version": "1.0.0", "sprites": ["UI/Icons"], "bundles": [
        {"name": "ui.ab", "assets": ["UI"]},
        {"name": "code.ab", "assets": ["LuaCode", "Res"]},
        {"name": "prefabs.ab", "assets": ["Prefabs", "Scenes"]},
        {"name": "anim.ab", "assets": ["Anim"]}]})"));
  }
  // The text reader is taken out here because the startup test installs one that would otherwise
  // outlive its fixture and serve the next test.
  ~ResourceMgrTest() override {
    R::ResetForTests();
    KXW::TextSource::Set(nullptr);
    LuaHost::ResetForTests();
  }
  // Kept out of the constructor so that a test can still alter the packaged catalogue before it is
  // read, as the sprite test does.
  void Init() { Run(AB::Bundles::Initialize(false, false)); }
  // Steps of zero seconds let pending loads be polled without adding time of their own, which the
  // slow asynchronous load needs in order to be reported as exactly 1 ms.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player.Step(0);
  }
  // The marker keeps a missing result apart from an asset that loaded but is empty.
  static std::string Text(const std::optional<R::Bytes>& b) { return b ? std::string(b->begin(), b->end()) : "<none>"; }
};

TEST_F(ResourceMgrTest, SlowLoadsAreReportedAboveTheThreshold) {
  Init();
  struct Case {
    int threshold;
    int cost;
    bool reported;
  };
  // A warning needs a time strictly above the threshold: 1 over 0 is reported, while 0 at 0 and 5
  // at 5 are not. A threshold of -1 silences even the 5 ms load.
  const Case cases[] = {{-1, 5, false}, {0, 0, false}, {0, 1, true}, {5, 5, false}};
  for (const Case& c : cases) {
    // Everything released first: a template once loaded costs nothing any more.
    std::string path = "Assets/Prefabs/Slow" + std::to_string(c.cost) + ".prefab";
    AB::Assets::ResetForTests();
    AB::Bundles::DisposeBundles(".*", true);
    logged.clear();
    R::WarningLoadUseTime = c.threshold;
    EXPECT_TRUE(R::LoadSceneObject(path)) << path;
    EXPECT_EQ(WasLogged(LogType::Warning, "[Load Res Sync] Load Use Time " + std::to_string(c.cost) + " -> " + path),
              c.reported)
        << c.threshold << " " << c.cost;
  }
  // With the threshold at 0 the 1 ms prefab must warn again, so the templates are released once
  // more before the load over frames.
  R::WarningLoadUseTime = 0;
  AB::Assets::ResetForTests();
  AB::Bundles::DisposeBundles(".*", true);
  // No completion is given: the time is measured and reported whether or not anybody waits for the
  // object.
  R::LoadResourceAsync("Assets/Prefabs/Slow1.prefab", nullptr, engine::AssetType::Of<engine::SceneObject>());
  Frames(5);
  EXPECT_TRUE(WasLogged(LogType::Warning, "[Load Res Async] Load Use Time 1 -> Assets/Prefabs/Slow1.prefab"));
}

TEST_F(ResourceMgrTest, TemplatesGiveNewInstancesOtherKindsTheSharedObject) {
  Init();
  engine::SceneObject* a = R::LoadSceneObject("Assets/Prefabs/Tower.prefab");
  engine::SceneObject* b = R::LoadSceneObject("assets/prefabs/tower.prefab");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->Name(), "Tower(Clone)");
  EXPECT_EQ(a->GetScene(), engine::SceneManager::ActiveScene());
  EXPECT_EQ(a->GetTransform()->Parent(), nullptr);
  EXPECT_EQ(a->GetTransform()->ChildCount(), 1u);

  auto t1 = R::LoadTexture("Assets/UI/Sheet.png");
  ASSERT_TRUE(t1);
  EXPECT_EQ(R::LoadTexture("ASSETS/UI/SHEET.PNG"), t1);
  // The typed overload casts without checking, so a request for the wrong kind has to come back
  // null. Returning the texture here would hand out a pointer of a false type.
  EXPECT_FALSE(R::LoadMaterial("Assets/UI/Sheet.png"));  // a texture asked as a material
  EXPECT_TRUE(WasLogged(LogType::Log, "LoadResource null: Assets/UI/Sheet.png"));
  EXPECT_FALSE(R::LoadTexture("Assets/UI/none.png"));
  EXPECT_TRUE(WasLogged(LogType::Log, "LoadResource null: Assets/UI/none.png"));
}

TEST_F(ResourceMgrTest, AnimatorControllersLoadByPathAsOneSharedObject) {
  Init();
  auto hero = R::LoadAnimatorController("Assets/Anim/Hero.controller");
  ASSERT_TRUE(hero);
  EXPECT_EQ(hero->Name(), "Hero");
  EXPECT_EQ(hero->States(), (std::vector<std::string>{"Idle", "Run", "攻击"}));
  EXPECT_TRUE(AB::Bundles::IsLoaded("anim.ab"));
  EXPECT_EQ(R::LoadAnimatorController("ASSETS/ANIM/HERO.CONTROLLER"), hero);
  EXPECT_EQ(R::LoadResource<engine::AnimatorController>("assets/anim/hero.controller"), hero);

  // A missing asset, a texture and a text must all fail alike, each logging the path exactly as it
  // was asked for. The log is cleared every round so that an earlier message cannot satisfy a
  // later check.
  for (const char* path : {"Assets/Anim/None.controller", "Assets/UI/Sheet.png", "Assets/Res/i18n/en.tsv"}) {
    logged.clear();
    EXPECT_FALSE(R::LoadAnimatorController(path)) << path;
    EXPECT_TRUE(WasLogged(LogType::Log, std::string("LoadResource null: ") + path)) << path;
  }
  EXPECT_FALSE(R::LoadMaterial("Assets/Anim/Hero.controller"));  // a controller is no material
}

TEST_F(ResourceMgrTest, TextsAndBytes) {
  Init();
  EXPECT_EQ(R::LoadText("Assets/Res/i18n/en.tsv"), "key\ttext\nOK\tOK\n");
  EXPECT_EQ(R::LoadTextEx("assets/res/i18n/en.tsv.txt"), "key\ttext\nOK\tOK\n");
  EXPECT_EQ(R::LoadText("Assets/Res/bom.txt"), "\xEF\xBB\xBF");  // no text, but bytes: they are the text
  EXPECT_FALSE(R::LoadText("Assets/Res/none.txt"));
  EXPECT_TRUE(R::Exists("ASSETS/LUACODE/A/B.LUA"));
  EXPECT_TRUE(R::Exists("Assets/LuaCode/a/b.lua.bytes"));
  EXPECT_FALSE(R::Exists("Assets/LuaCode/a/c.lua"));

  // Bytes load the asset each time and leave no handle behind.
  auto first = R::LoadTextBytes("Assets/LuaCode/a/b.lua");
  EXPECT_EQ(Text(first), "return 'packaged'");
  EXPECT_FALSE(AB::Assets::assets.ContainsKey("assets/luacode/a/b.lua.bytes"));
  EXPECT_EQ(Text(R::LoadTextBytes("Assets/LuaCode/a/b.lua")), "return 'packaged'");
  EXPECT_FALSE(R::LoadTextBytes("Assets/Res/none.txt"));

  // An asset other loads hold is not unloaded under them.
  auto held = R::LoadResource<engine::TextAsset>("Assets/Res/i18n/en.tsv");
  EXPECT_EQ(Text(R::LoadTextBytes("Assets/Res/i18n/en.tsv")), "key\ttext\nOK\tOK\n");
  EXPECT_TRUE(engine::Object::IsAlive(held.get()));
  // The same pointer shows that the held asset was neither unloaded nor replaced by a second load.
  EXPECT_EQ(R::LoadResource<engine::TextAsset>("Assets/Res/i18n/en.tsv"), held);
}

TEST_F(ResourceMgrTest, ScriptsFromBundlesOrFromRawFilesBehindTheSwitch) {
  Init();
  // The raw path is the asset path from "LuaCode" on, placed under the data folder, so the leading
  // "Assets/" does not appear in it.
  std::string raw = root / "data/LuaCode/a/b.lua";
  kxwpack::testing::WriteFile(raw, "\xEF\xBB\xBFreturn 'raw'");
  EXPECT_EQ(Text(R::LoadLuaOnly("Assets/LuaCode/a/b.lua")), "return 'packaged'");  // switch off
  R::LoadLuaCodeFromRawFile = true;
  struct Case {
    const char* path;
    const char* expected;
  };
  // With the switch on, "Assets/LuaCode/a/b.lua.bytes" is cut after its last ".lua" and finds the
  // same raw file as the plain path.
  const Case cases[] = {
      {"Assets/LuaCode/a/b.lua", "return 'raw'"},           // the mark goes
      {"Assets/LuaCode/a/b.lua.bytes", "return 'raw'"},
      {"Assets/LuaCode/a/c.lua", "<none>"},                 // neither raw nor packaged
      {"Assets/Other/a/b.lua", "<none>"},                   // no "LuaCode" part
      {"Assets/LuaCode/../../../etc/b.lua", "<none>"},      // a raw path cannot leave the data folder
  };
  for (const Case& c : cases) EXPECT_EQ(Text(R::LoadLuaOnly(c.path)), c.expected) << c.path;
  engine::File::Delete(raw);
  // The switch is still on: once the raw file is gone, the load falls back to the packaged code.
  EXPECT_EQ(Text(R::LoadLuaOnly("Assets/LuaCode/a/b.lua")), "return 'packaged'");
  kxwpack::testing::WriteFile(raw, "\xEF\xBB");  // two bytes are kept as they are
  EXPECT_EQ(Text(R::LoadLuaCodeFromFile("Assets/LuaCode/a/b.lua")), "\xEF\xBB");
}

TEST_F(ResourceMgrTest, SpritesFromAtlasesOrAloneWithTheDefaultAsFallback) {
  // The catalogue names a sprite the atlas does not hold.
  std::string file = root / "package/AssetBundles/AssetBundles_size";
  // Must happen before Init, which reads this file. Silver keeps its path and its atlas, but its
  // sprite name becomes "Missing", so the atlas lookup fails although the asset exists.
  AB::BundleDatas catalogue = AB::BundleDatas::Deserialize(engine::File::ReadAllBytes(file));
  catalogue.Names.At("Assets/UI/Packed/Silver.png").spriteName = "Missing";
  engine::File::WriteAllBytes(file, AB::BundleDatas::Serialize(catalogue));
  Init();

  const auto& fallback = R::DefaultSprite();
  EXPECT_EQ(R::DefaultSprite(), fallback);
  EXPECT_EQ(fallback->Texture(), engine::Texture2D::WhiteTexture());
  EXPECT_EQ(fallback->GetRect().width, static_cast<float>(engine::Texture2D::WhiteTexture()->Width()));
  EXPECT_EQ(fallback->Pivot().y, 0.5f);

  auto gold = R::LoadSprite("Assets/UI/Packed/Gold.png");
  auto atlas = R::LoadResource<engine::SpriteAtlas>("Assets/UI/Main.spriteatlas");
  // Being the atlas's own object proves that the sprite came out of the atlas and was not made
  // anew from the image.
  EXPECT_EQ(gold, atlas->GetSprite("Gold"));
  EXPECT_NE(gold, fallback);
  EXPECT_EQ(R::LoadSprite("Assets/UI/Packed/Silver.png"), fallback);
  auto coin = R::LoadSprite("Assets/UI/Icons/Coin.png");
  EXPECT_NE(coin, fallback);
  EXPECT_EQ(coin->Name(), "Coin");
  EXPECT_EQ(R::LoadSprite("Assets/UI/none.png"), fallback);
  EXPECT_TRUE(WasLogged(LogType::Error, "bundleName is Null Assets/UI/none.png"));
  EXPECT_EQ(R::LoadSprite("Assets/UI/Sheet.png"), fallback);  // a texture is no sprite
}

TEST_F(ResourceMgrTest, LoadsOverFramesCallBackWithInstancesOrObjects) {
  Init();
  // A null completion is allowed; the handle alone then tells when the template has arrived.
  auto plain = R::LoadSceneObjectAsync("Assets/Prefabs/Tower.prefab", nullptr);
  ASSERT_TRUE(plain);
  std::vector<std::pair<std::string, engine::SceneObject*>> made;
  auto h = R::LoadSceneObjectAsync("Assets/Prefabs/Tower.prefab",
                                   [&](const std::string& p, engine::SceneObject* o) { made.push_back({p, o}); });
  std::shared_ptr<engine::Texture2D> texture;
  R::LoadTextureAsync("Assets/UI/Sheet.png", [&](const std::string&, const std::shared_ptr<engine::Texture2D>& t) { texture = t; });
  bool sceneCalled = false;
  // Starts as a real object, so the null check at the end can pass only if the completion actually
  // delivered null.
  std::shared_ptr<engine::Object> sceneResult = std::make_shared<engine::Object>("unset");
  R::LoadResourceAsync("Assets/Scenes/World.scene", [&](const std::shared_ptr<engine::Object>& o) {
    sceneCalled = true;
    sceneResult = o;
  }, engine::AssetType::Any());
  // Completions do not run inside the call that starts the load, so callers can store the handle
  // first.
  EXPECT_TRUE(made.empty());
  Frames(5);
  EXPECT_TRUE(plain->isDone());
  EXPECT_TRUE(plain->asset);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].first, "Assets/Prefabs/Tower.prefab");
  ASSERT_TRUE(made[0].second);
  EXPECT_EQ(made[0].second->Name(), "Tower(Clone)");
  EXPECT_NE(made[0].second, h->asset.get());  // the template stays out of the scene
  EXPECT_TRUE(texture);
  EXPECT_TRUE(sceneCalled);
  EXPECT_FALSE(sceneResult);
  EXPECT_TRUE(AB::Bundles::IsLoaded("prefabs.ab"));
}

TEST_F(ResourceMgrTest, UnloadAndDestroyHelpers) {
  engine::Ref<engine::SceneObject> a = engine::SceneObject::Create("a");
  engine::Ref<engine::SceneObject> b = engine::SceneObject::Create("b");
  engine::Ref<engine::SceneObject> c = engine::SceneObject::Create("c");
  engine::Ref<resourcetest::Slow> component = c->AddComponent<resourcetest::Slow>();
  auto texture = std::make_shared<engine::Texture2D>("t", 1, 1);
  R::Unload(a.Get());
  R::Unload(b.Get(), 1.0f);
  // Neither a component nor a texture is exactly a scene object, so both calls must leave their
  // argument alive.
  R::DestroySceneObj(component.Get());
  R::DestroySceneObj(texture.get());
  R::Unload(nullptr);
  R::DestroySceneObj(nullptr);
  EXPECT_FALSE(a->ActiveSelf());
  EXPECT_TRUE(b->ActiveSelf());
  // After 0.5 s the object unloaded without delay is gone, while the one with a delay of 1 s
  // remains. The later step of 0.6 s brings the total to 1.1 s and passes that delay.
  player.Step(0.5);
  EXPECT_FALSE(a);
  EXPECT_TRUE(b);
  EXPECT_TRUE(component);
  EXPECT_TRUE(engine::Object::IsAlive(texture.get()));
  player.Step(0.6);
  EXPECT_FALSE(b);
  R::DestroySceneObj(c.Get());
  // Deactivation shows at once, but the object itself goes only with the next step, so the
  // reference is still valid here.
  EXPECT_FALSE(c->ActiveSelf());
  player.Step(0);
  EXPECT_FALSE(c);
  R::UnloadAssetBundle("Assets/UI/Sheet.png", true);  // nothing to do until replaced
}

TEST_F(ResourceMgrTest, TextAndScriptReadersAreServedOnceTheEngineStarts) {
  Init();
  // The hooks of this phase connect the text source and the script loader to the facade; the reads
  // below depend on them having run.
  engine::StartupHooks::Run(engine::StartupPhase::BeforeFirstScene);
  EXPECT_EQ(KXW::TextSource::LoadText("Assets/Res/i18n/en.tsv"), "key\ttext\nOK\tOK\n");
  // A module name has neither folder nor extension: "a/b" is served from Assets/LuaCode/a/b.lua.
  std::string module = "a/b";
  EXPECT_EQ(LuaHost::LuaLoader(module), "return 'packaged'");
  R::UseLocalCDN = true;
  EXPECT_EQ(KXW::Entrance::GetAssetBundles_size(true, false).front(),
            server.Url("/") + KXW::Entrance::GetEntranceInfo("res_version") + "/Android/AssetBundles/AssetBundles_size");
}

}  // namespace
