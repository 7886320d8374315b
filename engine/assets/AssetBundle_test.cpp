/*
 * Exercises bundles from end to end: tests build bundle bytes with BundleWriter, load them through
 * AssetBundle and check the objects that come out. UiBundle holds one sample of several asset
 * kinds plus a scene, and Ui loads it fresh at each call. The fixture registers the Beacon
 * component and makes an active scene first, since templates name the component by its registered
 * string and clones are expected in that scene. Tests of work spread over frames poll a request,
 * step the player, then poll again, because completion needs a later frame.
 */
#include "engine/assets/AssetBundle.h"

#include <gtest/gtest.h>

#include "engine/assets/Resources.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/assets/TemplateObject.h"
#include "engine/assets/TextAsset.h"
#include "engine/io/File.h"
#include "engine/io/TempFolder.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace assetbundletest {

// Notes whether it woke, and carries one authored field.
class Beacon : public engine::Behaviour {
 public:
  // The template authors 7 here, so the default of 0 tells a decoded field from an untouched one.
  int power = 0;
  bool woke = false;
  void Awake() override { woke = true; }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Beacon>(); }
};

}  // namespace assetbundletest

namespace engine {
namespace {

using assetbundletest::Beacon;

// The type and field names must match the registration in the fixture's constructor. The child
// "Top" is what the clone's child count of 1 is checked against.
constexpr const char* kTowerTemplate = R"({"objects": [{"name": "Tower",
  "components": [{"type": "Test.Beacon", "fields": {"power": 7}}],
  "children": [{"name": "Top"}]}]})";

class AssetBundleTest : public testing::EngineTest {
 protected:
  // Registration has to come before a template with a Test.Beacon is loaded, and the scene before
  // the first Instantiate.
  AssetBundleTest() {
    prefab::ComponentType<Beacon>("Test.Beacon").Field("power", &Beacon::power);
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
  }

  // ui: a texture, a sprite over it, an atlas of the sprite, a text and a template.
  static std::vector<uint8_t> UiBundle() {
    BundleWriter w;
    auto texture = std::make_shared<Texture2D>("", 4, 2);
    // Covers a 2x2 corner of the 4x2 sheet, with the pivot at its centre.
    auto icon = std::make_shared<Sprite>("icon", texture, Rect(0, 0, 2, 2), Vector2(0.5f, 0.5f));
    w.Add("Assets/UI/Sheet.png", texture);
    w.Add("Assets/UI/Icon.png", icon);
    w.Add("Assets/UI/Main.spriteatlas", std::make_shared<SpriteAtlas>("Main", "main", std::vector{icon}));
    // An empty name makes the writer use the file's stem. Just the last extension goes, so this
    // asset becomes "Main.lua".
    w.Add("Assets/Lua/Main.lua.bytes", std::make_shared<TextAsset>("", std::string_view("print(1)")));
    w.Add("Assets/Prefabs/Tower.prefab", std::make_shared<TemplateAsset>("", kTowerTemplate));
    // The writer copies template text as it stands, so the bad JSON surfaces when the prefab is
    // loaded, not here.
    w.Add("Assets/Prefabs/Broken.prefab", std::make_shared<TemplateAsset>("", "{not json"));
    w.AddScene("Assets/Scenes/World.scene", R"({"objects": []})");
    return w.ToBytes();
  }

  // Two calls give two separately loaded bundles with the same content. The error text is printed
  // if the load fails.
  std::shared_ptr<AssetBundle> Ui() {
    std::string error;
    auto b = AssetBundle::LoadFromMemory(UiBundle(), "ui.ab", &error);
    EXPECT_TRUE(b) << error;
    return b;
  }
};

TEST_F(AssetBundleTest, AssetsLoadByPathInAnyCaseAsOneSharedObjectOfTheAskedKind) {
  auto ui = Ui();
  auto sheet = ui->LoadAsset<Texture2D>("assets/ui/sheet.png");
  ASSERT_TRUE(sheet);
  // Compares pointers, not content: a second load in another case must return the object already
  // decoded.
  EXPECT_EQ(ui->LoadAsset<Texture2D>("ASSETS/UI/SHEET.PNG"), sheet);
  auto icon = ui->LoadAsset<Sprite>("Assets/UI/Icon.png");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->Texture(), sheet);                                   // references resolve to the shared object
  EXPECT_EQ(ui->LoadAsset<SpriteAtlas>("Assets/UI/Main.spriteatlas")->GetSprite("icon"), icon);
  EXPECT_EQ(ui->LoadAsset<Texture2D>("Assets/UI/Icon.png"), sheet);    // a sprite's path gives its texture
  EXPECT_FALSE(ui->LoadAsset<Sprite>("Assets/UI/Sheet.png"));          // a texture is no sprite
  EXPECT_FALSE(ui->LoadAsset<TextAsset>("Assets/UI/Sheet.png"));
  EXPECT_EQ(ui->LoadAsset("assets/lua/main.lua.bytes", AssetType::Any())->Name(), "Main.lua");
  EXPECT_FALSE(ui->LoadAsset("Assets/Scenes/World.scene", AssetType::Any()));  // scenes are no assets
  EXPECT_FALSE(ui->LoadAsset("Assets/none.png", AssetType::Any()));
  EXPECT_TRUE(ui->Contains("assets/ui/icon.png"));
  EXPECT_FALSE(ui->Contains("Assets/Scenes/World.scene"));
  EXPECT_EQ(ui->GetAllScenePaths(), std::vector<std::string>{"assets/scenes/world.scene"});
  // The atlas refers to the same sprite entry, so the sprite is counted once.
  EXPECT_EQ(ui->LoadAllAssets(AssetType::Of<Sprite>()).size(), 1u);
  // UiBundle runs a second time here, so this also needs the writer to give identical bytes for
  // identical content.
  EXPECT_EQ(ui->ContentHash(), Hash128::Compute(UiBundle()));
}

TEST_F(AssetBundleTest, ReferencesReachIntoBundlesLoadedBefore) {
  auto texture = std::make_shared<Texture2D>("shared", 2, 2);
  BundleWriter common;
  common.Add("Assets/Common/Shared.png", texture);
  BundleWriter icons;
  // Ties the texture object to a path outside this bundle. Without it ToBytes would throw, since
  // the sprite's texture is not among the entries of icons.
  icons.AddExternal(*texture, "Assets/Common/Shared.png");
  icons.Add("Assets/Icons/Gold.png", std::make_shared<Sprite>("gold", texture, Rect(0, 0, 1, 1), Vector2(0, 0)));

  auto alone = AssetBundle::LoadFromMemory(icons.ToBytes(), "icons.ab");
  EXPECT_FALSE(alone->LoadAsset<Sprite>("Assets/Icons/Gold.png")->Texture());  // its dependency is not loaded
  // Drops the sprite that was decoded without its texture, so the check below starts from a new
  // load.
  alone->Unload(true);

  // The order matters: common is loaded before icons, so the sprite's reference has a bundle to
  // resolve into.
  auto c = AssetBundle::LoadFromMemory(common.ToBytes(), "common.ab");
  auto i = AssetBundle::LoadFromMemory(icons.ToBytes(), "icons.ab");
  EXPECT_EQ(i->LoadAsset<Sprite>("Assets/Icons/Gold.png")->Texture(), c->LoadAsset<Texture2D>("Assets/Common/Shared.png"));
}

TEST_F(AssetBundleTest, TemplatesLoadAsDormantObjectsWhoseClonesWake) {
  auto ui = Ui();
  auto tower = ui->LoadAsset<SceneObject>("Assets/Prefabs/Tower.prefab");
  ASSERT_TRUE(tower);
  EXPECT_TRUE(TemplateObject::IsTemplate(tower.get()));
  EXPECT_EQ(tower->GetScene(), nullptr);
  ASSERT_TRUE(tower->GetComponent<Beacon>());
  EXPECT_EQ(tower->GetComponent<Beacon>()->power, 7);
  EXPECT_FALSE(tower->GetComponent<Beacon>()->woke);
  // Asking for any kind gives the same built object, not the TemplateAsset that carries its JSON.
  EXPECT_EQ(ui->LoadAsset("Assets/Prefabs/Tower.prefab", AssetType::Any()), tower);

  SceneObject* a = SceneObject::Instantiate(tower.get());
  SceneObject* b = SceneObject::Instantiate(tower.get());
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->Name(), "Tower(Clone)");
  EXPECT_EQ(a->GetScene(), SceneManager::ActiveScene());
  EXPECT_TRUE(a->GetComponent<Beacon>()->woke);
  EXPECT_EQ(a->GetComponent<Beacon>()->power, 7);
  EXPECT_EQ(a->GetTransform()->ChildCount(), 1u);
  // Being a template does not carry over to the clone, and waking the clones leaves the template's
  // own component asleep.
  EXPECT_FALSE(TemplateObject::IsTemplate(a));
  EXPECT_FALSE(tower->GetComponent<Beacon>()->woke);

  // A template that cannot be parsed gives null and a logged error, not an exception. The log
  // names the path in lower case, as the bundle stores it.
  EXPECT_FALSE(ui->LoadAsset<SceneObject>("Assets/Prefabs/Broken.prefab"));
  EXPECT_TRUE(WasLogged(LogType::Error, "assets/prefabs/broken.prefab cannot be loaded"));
}

TEST_F(AssetBundleTest, UnloadingClosesTheBundleAndOptionallyItsObjects) {
  auto kept = Ui();
  auto gone = Ui();
  auto keptText = kept->LoadAsset<TextAsset>("Assets/Lua/Main.lua.bytes");
  auto goneText = gone->LoadAsset<TextAsset>("Assets/Lua/Main.lua.bytes");
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 2u);
  // False closes the bundle but leaves its loaded objects alive; true destroys them as well.
  kept->Unload(false);
  gone->Unload(true);
  // Both pointers are still held here, so IsAlive reports whether the object was destroyed, not
  // whether its memory was released.
  EXPECT_TRUE(Object::IsAlive(keptText.get()));
  EXPECT_FALSE(Object::IsAlive(goneText.get()));
  // The text itself lives on, but a closed bundle no longer hands it out.
  EXPECT_FALSE(kept->LoadAsset<TextAsset>("Assets/Lua/Main.lua.bytes"));
  EXPECT_TRUE(kept->IsUnloaded());
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(AssetBundleTest, LoadsOverFramesFinishAtALaterFrame) {
  TempFolder dir;
  File::WriteAllBytes(dir / "ui.ab", UiBundle());
  auto open = AssetBundle::LoadFromFileAsync(dir / "ui.ab");
  auto missing = AssetBundle::LoadFromFileAsync(dir / "none.ab");
  // Polling within the frame of the request must not finish it; the step below supplies the later
  // frame.
  open->Poll();
  EXPECT_FALSE(open->IsDone());
  player.Step(0.02);
  open->Poll();
  missing->Poll();
  ASSERT_TRUE(open->IsDone());
  ASSERT_TRUE(open->assetBundle());
  EXPECT_TRUE(missing->IsDone());
  // A missing file still completes the request, with a null bundle and an error text in place of
  // an exception.
  EXPECT_FALSE(missing->assetBundle());
  EXPECT_FALSE(missing->Error().empty());

  auto request = open->assetBundle()->LoadAssetAsync("assets/ui/icon.png", AssetType::Of<Sprite>());
  request->Poll();
  EXPECT_FALSE(request->IsDone());
  EXPECT_FALSE(request->asset());
  player.Step(0.02);
  request->Poll();
  ASSERT_TRUE(request->IsDone());
  EXPECT_EQ(request->asset(), open->assetBundle()->LoadAsset<Sprite>("assets/ui/icon.png"));

  std::string error;
  // Three bytes are fewer than the 24-byte header, so parsing stops at its first check.
  EXPECT_FALSE(AssetBundle::LoadFromMemory({1, 2, 3}, "junk.ab", &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(AssetBundleTest, UnloadedAssetsDecodeAgainAtTheirNextLoad) {
  auto ui = Ui();
  auto text = ui->LoadAsset<TextAsset>("Assets/Lua/Main.lua.bytes");
  Resources::UnloadAsset(text.get());
  EXPECT_FALSE(Object::IsAlive(text.get()));
  auto again = ui->LoadAsset<TextAsset>("Assets/Lua/Main.lua.bytes");
  ASSERT_TRUE(again);
  // The old pointer is still held, so its address cannot be reused and a different pointer proves
  // a new decode.
  EXPECT_NE(again, text);

  SceneObject* inScene = SceneObject::Create("live");
  // Scene objects are refused: the call logs an error and leaves the object alive.
  Resources::UnloadAsset(inScene);
  EXPECT_TRUE(Object::IsAlive(inScene));
  EXPECT_TRUE(WasLogged(LogType::Error, "UnloadAsset may only be used on assets"));
}

TEST_F(AssetBundleTest, UnloadUnusedAssetsForgetsWhatNothingHolds) {
  auto ui = Ui();
  // Ids are kept in place of pointers, because a held pointer would count as a use and a freed
  // address could come back for the new object.
  int iconId = 0, sheetId = 0;
  {
    auto icon = ui->LoadAsset<Sprite>("Assets/UI/Icon.png");  // holds the texture while held
    iconId = icon->GetInstanceID();
    sheetId = icon->Texture()->GetInstanceID();
  }
  // Held to the end of the test, so the sweep must skip it and a later load must return this same
  // object.
  auto text = ui->LoadAsset<TextAsset>("Assets/Lua/Main.lua.bytes");
  auto op = Resources::UnloadUnusedAssets();
  op->Poll();
  EXPECT_FALSE(op->IsDone());  // it runs at a later frame
  player.Step(0.02);
  op->Poll();
  ASSERT_TRUE(op->IsDone());
  EXPECT_EQ(op->UnloadedCount(), 2u);  // the sprite, then the texture it held
  EXPECT_EQ(ui->LoadAsset<TextAsset>("Assets/Lua/Main.lua.bytes"), text);
  EXPECT_NE(ui->LoadAsset<Sprite>("Assets/UI/Icon.png")->GetInstanceID(), iconId);
  EXPECT_NE(ui->LoadAsset<Texture2D>("Assets/UI/Sheet.png")->GetInstanceID(), sheetId);

  auto now = Resources::UnloadUnusedAssets();
  // Finishes the operation at once, with no frame step.
  now->CompleteNow();
  EXPECT_TRUE(now->IsDone());
}

}  // namespace
}  // namespace engine
