/*
 * Runs the asset loader against small real bundles, packed from files written on the spot: one for
 * the package and one that a content server hands out. The fixture writes and packs the files,
 * announces the content and runs Bundles::Initialize before a test body starts. Tests then load by
 * path through the static Assets functions. A load at once is settled when the call returns, while
 * a load over frames moves on as the player is stepped. Handles are shared through the static map
 * Assets::assets, and the checks of its exact count rely on it being empty when a test begins.
 */
#include "boot/bundles/Assets.h"

#include <gtest/gtest.h>

#include "boot/bundles/BundleTesting.h"
#include "boot/bundles/HookSpriteTextures.h"
#include "engine/assets/BundleCache.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/io/File.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"

namespace AB {
namespace {

using engine::LogType;

class AssetsTest : public testing::BundleTest {
 protected:
  AssetsTest() {
    engine::RegisterRenderTypes();
    // The uneven size matters: later checks recognise this image by its width of 8.
    kxwpack::testing::WritePng(AssetFile("UI/Sheet.png"), 8, 4, {10, 20, 30, 255});
    // This folder is the one listed under "sprites" in the pack below, so the image can be loaded
    // as a sprite as well as a texture. Sheet.png lies outside it.
    kxwpack::testing::WritePng(AssetFile("UI/Icons/Gold.png"), 2, 2, {255, 215, 0, 255});
    Write("LuaCode/a/b.lua", "return 1");
    Write("Prefabs/Lamp.prefab", R"({"objects": [{"name": "Lamp", "components": [{"type": "engine.SpriteRenderer"}]}]})");
    Write("Scenes/World.scene", R"({"objects": []})");
    Write("Remote/r.txt", "remote");
    Write("Remote/Far.scene", R"({"objects": []})");
    // With inPack false, remote.ab has to come from the server, so its tests take the fetching
    // path. Packing and announcing come before Initialize, which makes the packed assets known to
    // the loader.
    Announce(Pack(R"({"version": "1.0.0", "sprites": ["UI/Icons"], "bundles": [
        {"name": "ui.ab", "assets": ["UI", "LuaCode", "Prefabs", "Scenes"]},
        {"name": "remote.ab", "assets": ["Remote"], "inPack": false}]})"));
    Run(Bundles::Initialize(false, false));
  }

  // Frames until the handle is done.
  void Await(const std::shared_ptr<Asset>& h) {
    // A timeout here fails the test but returns from this helper alone: the caller runs on, so
    // what follows an Await may still meet an unfinished handle. Step(0) passes a frame without
    // passing time.
    ASSERT_TRUE(testing_fixtures::ContentServer::PumpUntil([&] {
      player.Step(0);
      return h->isDone();
    }));
  }
};

TEST_F(AssetsTest, OneHandlePerPathInEitherCaseAndEitherTextAssetExtension) {
  auto a = Assets::LoadAsset("Assets/LuaCode/a/b.lua", nullptr, false);
  auto b = Assets::LoadAsset("assets/luacode/A/B.lua.bytes", nullptr, false);
  auto c = Assets::LoadAssetT<engine::TextAsset>("ASSETS/LUACODE/A/B.lua", nullptr, false);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  // Three loads, one shared handle, three references: a hit in the map counts like a first load.
  // The key is the lower-cased path with ".bytes" added to the Lua name, which is why all three
  // spellings meet.
  EXPECT_EQ(a->references, 3);
  EXPECT_EQ(a->assetPath, "assets/luacode/a/b.lua.bytes");
  EXPECT_EQ(a->bundlePath, "ui.ab");
  EXPECT_EQ(std::static_pointer_cast<engine::TextAsset>(a->asset)->Text(), "return 1");
  EXPECT_EQ(Assets::assets.Count(), 1);

  // The kind of the first load stays: a texture handle has no sprite.
  auto texture = Assets::LoadAssetT<engine::Texture2D>("Assets/UI/Icons/Gold.png", nullptr, false);
  auto sprite = Assets::LoadAssetT<engine::Sprite>("Assets/UI/Icons/Gold.png", nullptr, false);
  EXPECT_EQ(texture, sprite);
  EXPECT_TRUE(std::dynamic_pointer_cast<engine::Texture2D>(sprite->asset));

  EXPECT_TRUE(Assets::Exists("ASSETS/LUACODE/A/B.LUA"));
  EXPECT_FALSE(Assets::Exists("Assets/LuaCode/a/none.lua"));
}

TEST_F(AssetsTest, ALoadAtOnceDuringALoadOverFramesGetsTheRunningHandle) {
  std::vector<std::shared_ptr<Asset>> overFrames, atOnce;
  auto running = Assets::LoadAsset("Assets/UI/Sheet.png", [&](const std::shared_ptr<Asset>& h) { overFrames.push_back(h); }, true);
  EXPECT_FALSE(running->isDone());
  // A load at once does not overtake one that is already running. It calls back during the call
  // with the running handle, whose object is still null, so such a caller must be ready for an
  // empty asset.
  auto now = Assets::LoadAsset("Assets/UI/Sheet.png", [&](const std::shared_ptr<Asset>& h) { atOnce.push_back(h); }, false);
  EXPECT_EQ(now, running);
  ASSERT_EQ(atOnce.size(), 1u);
  EXPECT_FALSE(atOnce[0]->asset);
  EXPECT_TRUE(overFrames.empty());

  // Unloading a handle that is still loading changes nothing.
  Assets::Unload(std::string("assets/ui/sheet.png"));
  EXPECT_TRUE(Assets::assets.ContainsKey("assets/ui/sheet.png"));

  Await(running);
  // One more frame after the handle is done, so that the callback has had its turn before it is
  // counted.
  player.Step(0);
  ASSERT_EQ(overFrames.size(), 1u);
  auto texture = std::dynamic_pointer_cast<engine::Texture2D>(overFrames[0]->asset);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->Width(), 8);
  EXPECT_EQ(running->progress(), 1.0f);

  // Once done, it unloads: the object goes and a later load makes a new one.
  Assets::Unload(std::string("assets/ui/sheet.png"));
  // Two loads asked for this handle, yet one Unload by path is enough to destroy the object. The
  // local pointer keeps the memory, so asking whether the object is alive stays valid.
  EXPECT_FALSE(engine::Object::IsAlive(texture.get()));
  auto again = Assets::LoadAsset("Assets/UI/Sheet.png", nullptr, false);
  EXPECT_NE(again, running);
  // The old handle and texture are still held here, so their addresses cannot be reused and a
  // difference proves new objects.
  EXPECT_NE(again->asset, texture);
}

TEST_F(AssetsTest, AFailedLoadIsNotKeptAndALaterLoadTriesAgain) {
  // A scene's path loads its bundle and never an object: that handle is kept.
  auto scene = Assets::LoadAsset("Assets/Scenes/World.scene", nullptr, false);
  EXPECT_FALSE(scene->asset);
  EXPECT_EQ(Assets::LoadAsset("Assets/Scenes/World.scene", nullptr, false), scene);

  auto missing = Assets::LoadAsset("Assets/Late/x.txt", nullptr, false);
  // A path that no bundle holds still yields a handle, done and without an object. Callers test
  // the asset, not the handle.
  EXPECT_FALSE(missing->asset);
  EXPECT_TRUE(missing->isDone());
  EXPECT_TRUE(WasLogged(LogType::Error, "bundlePath is Null <= assets/late/x.txt"));

  // The content gains the asset; the next load finds it.
  Write("Late/x.txt", "late");
  Pack(R"({"version": "1.0.1", "bundles": [{"name": "late.ab", "assets": ["Late"]}]})");
  Run(Bundles::Initialize(false, false));
  auto found = Assets::LoadAsset("Assets/Late/x.txt", nullptr, false);
  EXPECT_NE(found, missing);
  ASSERT_TRUE(found->asset);
  EXPECT_EQ(std::static_pointer_cast<engine::TextAsset>(found->asset)->Text(), "late");

}

TEST_F(AssetsTest, ABundleThatFailedIsFetchedAgainByALaterLoad) {
  // The address has the form SourceOf builds for a bundle outside the package: the name, an
  // underscore, then the catalogue hash.
  const std::string served = "/android/remote.ab_" + Bundles::GetHash128("remote.ab").ToString();
  const std::string file = root / ("cdn" + served);
  const std::string away = file + ".away";
  for (bool overFrames : {false, true}) {
    SCOPED_TRACE(overFrames ? "over frames" : "at once");
    // Three places could answer without a fetch: the loaded bundles, the handle map and the
    // versioned cache. All are emptied, or the second round would be served by the first round's
    // download and never fail.
    Bundles::DisposeBundles(".*", true);
    Assets::assets.Clear();
    engine::BundleCache::ClearCachedVersion("remote.ab", Bundles::GetHash128("remote.ab"));
    engine::File::Move(file, away);  // the delivery network is missing it for now
    auto failed = Assets::LoadAsset("Assets/Remote/r.txt", nullptr, overFrames);
    Await(failed);
    EXPECT_FALSE(failed->asset);
    // A scene's handle never has an object: its bundle tells whether it failed.
    auto failedScene = std::static_pointer_cast<BundleAsset>(Assets::LoadAsset("Assets/Remote/Far.scene", nullptr, overFrames));
    Await(failedScene);

    // Putting the file back also prepares the next round, which moves it away again.
    engine::File::Move(away, file);
    const int hits = server.Hits(served);
    auto found = Assets::LoadAsset("Assets/Remote/r.txt", nullptr, overFrames);
    Await(found);
    ASSERT_TRUE(found->asset);
    EXPECT_EQ(std::static_pointer_cast<engine::TextAsset>(found->asset)->Text(), "remote");
    // Exactly one new request: the failed bundle was dropped and fetched again, not reused.
    EXPECT_EQ(server.Hits(served), hits + 1);
    auto scene = std::static_pointer_cast<BundleAsset>(Assets::LoadAsset("Assets/Remote/Far.scene", nullptr, overFrames));
    Await(scene);
    // Neither scene handle has an object, so the loader has to look at the bundle to tell the
    // failed one, which is replaced, from the good one, which stays.
    EXPECT_NE(scene, failedScene);
    ASSERT_TRUE(scene->request);
    EXPECT_TRUE(scene->request->assetBundle());
    EXPECT_EQ(Assets::LoadAsset("Assets/Remote/Far.scene", nullptr, overFrames), scene) << "a loaded scene's handle stays";
  }
}

TEST_F(AssetsTest, AHandleWhoseBundleFailsOverFramesIsDoneWithoutObject) {
  // Here the server does answer, but with three bytes that form no bundle, so the failure comes
  // from the content and not from a missing file.
  server.Override("/android/remote.ab_" + Bundles::GetHash128("remote.ab").ToString(), {1, 2, 3});
  bool called = false;
  auto h = Assets::LoadAsset("Assets/Remote/r.txt", [&](const std::shared_ptr<Asset>&) { called = true; }, true);
  Await(h);
  player.Step(0);
  EXPECT_TRUE(called);
  EXPECT_FALSE(h->asset);
  // A failed load reports full progress too, so whoever waits for 1 is not left hanging.
  EXPECT_EQ(h->progress(), 1.0f);
  EXPECT_TRUE(WasLogged(LogType::Error, "remote.ab"));
}

TEST_F(AssetsTest, RemoteAssetsLoadOverFramesFromTheDeliveryServer) {
  std::shared_ptr<Asset> got;
  auto h = Assets::LoadAsset("Assets/Remote/r.txt", [&](const std::shared_ptr<Asset>& a) { got = a; }, true);
  EXPECT_EQ(h->progress(), 0.0f);
  Await(h);
  player.Step(0);
  ASSERT_EQ(got, h);
  EXPECT_EQ(std::static_pointer_cast<engine::TextAsset>(h->asset)->Text(), "remote");
}

TEST_F(AssetsTest, DelayedReleasesCountDownInFrameTime) {
  auto h = Assets::LoadAsset("Assets/UI/Sheet.png", nullptr, false);
  h->DelayUnload(0.5f);
  h->DelayUnload(2.0f);
  std::vector<int> refs;
  for (int frame = 1; frame <= 8; ++frame) {
    player.Step(0.25);
    h->Update();
    refs.push_back(h->references);
  }
  // Both delays run side by side from the same moment. At 0.25 a frame, 0.5 is used up in frame 2
  // and 2.0 in frame 8; one after the other, the second would end in frame 10. The single load
  // gave one reference, so the second release takes the count to -1: it is not held at zero.
  EXPECT_EQ(refs, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, -1}));
  EXPECT_TRUE(h->delayUnloadTime.empty());
}

TEST_F(AssetsTest, LoadsWaitForARunningUnloadOfUnusedAssets) {
  auto unload = Start(Assets::UnloadUnusedAssets());
  ASSERT_TRUE(Assets::AsyncOperationUnloadUnusedAssets);
  auto second = Start(Assets::UnloadUnusedAssets());  // one at a time: this one ends at once
  EXPECT_TRUE(second->IsDone());

  auto waiting = Assets::LoadAsset("Assets/UI/Sheet.png", nullptr, true);
  EXPECT_TRUE(WasLogged(LogType::Log, "Wait UnloadUnusedAssets Begin"));
  // Both lines are in the log when the call returns, while the handle is still not done: the End
  // line says nothing about the load itself.
  EXPECT_TRUE(WasLogged(LogType::Log, "Wait UnloadUnusedAssets End use :"));
  EXPECT_FALSE(waiting->isDone());
  Finish(unload);
  EXPECT_FALSE(Assets::AsyncOperationUnloadUnusedAssets);
  Await(waiting);
  EXPECT_TRUE(waiting->asset);

  // A load at once finishes the unload on the spot rather than wait for a frame.
  auto again = Start(Assets::UnloadUnusedAssets());
  auto now = Assets::LoadAsset("Assets/UI/Icons/Gold.png", nullptr, false);
  EXPECT_TRUE(now->asset);
  // The operation is finished but still set. Clearing it is left to the routine, which ends in the
  // Finish below.
  EXPECT_TRUE(Assets::AsyncOperationUnloadUnusedAssets->IsDone());
  Finish(again);
}

TEST_F(AssetsTest, ImagesShowTexturesSpritesAndTemplateSprites) {
  engine::SceneObject* o = engine::SceneObject::Create("Panel");
  auto* image = o->AddComponent<engine::Image>();
  // Disabled beforehand so that the later check shows LoadImage switching the image on.
  image->SetEnabled(false);
  auto show = [&](const std::string& path) {
    Assets::LoadImage(image, path);
    // There is no handle to wait on here, so a fixed number of frames gives the load time to
    // finish.
    for (int i = 0; i < 5; ++i) player.Step(0);
  };
  show("Assets/UI/Sheet.png");
  ASSERT_TRUE(image->sprite);
  // A plain texture gets a sprite made for it, covering the full width with its pivot in the
  // middle.
  EXPECT_EQ(image->sprite->GetRect().width, 8);
  EXPECT_EQ(image->sprite->Pivot().x, 0.5f);
  EXPECT_TRUE(image->Enabled());

  image->SetEnabled(false);
  show("Assets/UI/Icons/Gold.png");
  // For an image in the sprite folder the loaded sprite itself is shown, the same object the
  // handle holds, not a copy.
  EXPECT_EQ(image->sprite, Assets::LoadAssetT<engine::Sprite>("Assets/UI/Icons/Gold.png", nullptr, false)->asset);

  auto before = image->sprite;
  show("Assets/UI/none.png");
  EXPECT_EQ(image->sprite, before);

  show("Assets/Prefabs/Lamp.prefab");  // its sprite renderer shows nothing yet
  // Unlike the missing path above, which leaves the old picture, a template that loads but has no
  // sprite clears it.
  EXPECT_FALSE(image->sprite);
}

TEST_F(AssetsTest, SpriteTexturesAreHeldWhileTheObjectLives) {
  auto sprite = std::static_pointer_cast<engine::Sprite>(
      Assets::LoadAssetT<engine::Sprite>("Assets/UI/Icons/Gold.png", nullptr, false)->asset);
  engine::SceneObject* root = engine::SceneObject::Create("Root");
  engine::SceneObject* child = engine::SceneObject::Create("Child");
  child->GetTransform()->SetParent(root->GetTransform(), false);
  child->AddComponent<engine::Image>()->sprite = sprite;
  child->SetActive(false);
  // The hook gathers textures as it is added, so the sprite must be in place first. The child is
  // inactive, which shows that the search covers inactive children too.
  auto* hook = root->AddComponent<HookSpriteTextures>();
  ASSERT_EQ(hook->textures.size(), 1u);
  EXPECT_EQ(hook->textures[0], sprite->Texture());
  engine::Object::DestroyImmediate(root);
  EXPECT_TRUE(hook->textures.empty());
}

TEST_F(AssetsTest, TheCacheEmptiesWithTheComponent) {
  Assets::LoadAsset("Assets/UI/Sheet.png", nullptr, false);
  EXPECT_EQ(Assets::assets.Count(), 1);
  engine::SceneObject* holder = Assets::Instance().GetSceneObject();
  EXPECT_EQ(holder->Name(), "Assets");
  EXPECT_EQ(holder->GetScene(), engine::SceneManager::KeepAliveScene());
  // The map is static, but its content is tied to the component on this object: destroying the
  // holder empties it. Living in the keep-alive scene protects the holder from scene changes.
  engine::Object::DestroyImmediate(holder);
  EXPECT_EQ(Assets::assets.Count(), 0);
}

}  // namespace
}  // namespace AB
