/*
 * Checks replacement from the file in the cache folder to the picture on the object, and the start
 * of the tool by a patch. Most tests put a PNG in the folder, set the list, replace an object and
 * then look at its sprite or texture and at the texts sent to the connected tool. Those texts
 * travel over a connection, so Settle has to come before they are read. A manual clock stands in
 * for the waiting time between replacements. The last fixture works without the connected shell of
 * the others, since there the start itself is under test.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "devtools/assets_replace/AssetsLoader.h"
#include "engine/lua/LuaEnv.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/runtime/Player.h"
#include "devtools/assets_replace/ReplaceToolTesting.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Clock.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"

namespace KXW::AssetsReplace {
namespace {

using engine::Sprite;
using engine::Texture2D;
using testing::Tool;

// Writes a PNG of the size into the cache folder.
void CachePng(const std::string& name, int w, int h) {
  Texture2D t("src", w, h);
  t.SetPixel32(0, 0, engine::Color32(255, 0, 0, 255));
  auto png = t.EncodeToPNG();
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // loader opens it. CacheDir also brings the folder back after a "$C".
  std::ofstream(AssetsLoader::CacheDir() + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// Many expected numbers come from here: 32 by 16 pixels at 100 per unit, with the pivot 8 pixels
// in from the left and 8 up. A width of 32 also tells that a sprite was not replaced, as the
// cached files have other widths.
std::shared_ptr<Sprite> OldSprite(const std::string& name) {
  auto tex = std::make_shared<Texture2D>(name, 32, 16);
  auto s = std::make_shared<Sprite>(name, tex, engine::Rect(0, 0, 32, 16), engine::Vector2(0.25f, 0.5f), 100.0f);
  s->SetBorder({1, 2, 3, 4});
  return s;
}

class Replace : public testing::ConnectedShell {
 protected:
  void SetUp() override {
    ConnectedShell::SetUp();
    // Time moves only by AdvanceSeconds, so the ten-second hold is tested without waiting and
    // cannot run out by chance.
    engine::Clock::SetManual(true);
  }
  void TearDown() override {
    engine::Clock::ResetForTests();
    ConnectedShell::TearDown();
  }
  // A root object with a UI image showing a sprite of the name.
  engine::SceneObject* ImageRoot(const std::string& spriteName) {
    auto* root = engine::SceneObject::Create("root");
    auto* child = engine::SceneObject::Create("child");
    child->GetTransform()->SetParent(root->GetTransform());
    // The image sits on an inactive child, so each test that uses this root also shows that the
    // walk reaches hidden objects.
    child->SetActive(false);
    child->AddComponent<engine::Image>()->sprite = OldSprite(spriteName);
    return root;
  }
  std::shared_ptr<Sprite> SpriteOf(engine::SceneObject* root) {
    // Without the true argument the search would pass over the inactive child.
    return root->GetComponentInChildren<engine::Image>(true)->sprite;
  }
  // Gives the commands sent to the tool without their tag, so "<I>$ gone.png" becomes "$
  // gone.png". They add up over the whole test, so a later call repeats the earlier ones.
  std::vector<std::string> Requests() {
    std::vector<std::string> out;
    for (auto& t : tool_.Texts())
      if (t.rfind("<I>", 0) == 0) out.push_back(t.substr(3));
    return out;
  }
};

TEST_F(Replace, MatchesByFileNameWithoutExtensionFirstNameWinning) {
  // "a.png" and "a.jpg" share the key "a", which shows that the first one stays.
  AssetsReplace::OnChangeMatchList({"ui/btn_ok.png", "a.png", "a.jpg"});
  EXPECT_EQ(AssetsReplace::MatchFile("btn_ok"), "ui/btn_ok.png");
  EXPECT_EQ(AssetsReplace::MatchFile("a"), "a.png");
  EXPECT_EQ(AssetsReplace::MatchFile("btn ok"), "");
  EXPECT_EQ(AssetsReplace::MatchFile(""), "");
  EXPECT_EQ(AssetsReplace::MatchFile("b"), "");
  EXPECT_TRUE(AssetsReplace::MatchFileEx("a.png"));
  EXPECT_FALSE(AssetsReplace::MatchFileEx("a"));
}

TEST_F(Replace, AMatchedImageGetsASpriteFromTheCachedFile) {
  CachePng("btn_ok.png", 64, 32);
  AssetsReplace::OnChangeMatchList({"btn_ok.png"});
  auto* root = ImageRoot("btn_ok");
  // Differs from the listed name by a space only, and must keep its old sprite.
  auto* spaced = ImageRoot("btn ok");
  AssetsReplace::ReplaceSceneObject(root);
  AssetsReplace::ReplaceSceneObject(spaced);
  auto made = SpriteOf(root);
  ASSERT_NE(made->Texture()->Width(), 32);
  EXPECT_EQ(made->Name(), "btn_ok");
  EXPECT_EQ(made->Texture()->Width(), 64);
  EXPECT_EQ(made->GetRect(), engine::Rect(0, 0, 64, 32));
  EXPECT_FLOAT_EQ(made->Pivot().x, 0.25f);
  EXPECT_FLOAT_EQ(made->Pivot().y, 0.5f);
  // 100 times 64 / 32: twice the pixels in the same 0.32 units.
  EXPECT_FLOAT_EQ(made->PixelsPerUnit(), 200.0f);  // the old width in the world
  EXPECT_EQ(made->Border(), engine::Vector4(1, 2, 3, 4));
  EXPECT_EQ(made->MeshType(), engine::SpriteMeshType::FullRect);
  // The single shape is the rectangle that ReplaceSprite sets as the outline.
  EXPECT_EQ(made->GetPhysicsShapeCount(), 1);
  EXPECT_EQ(SpriteOf(spaced)->GetRect().width, 32);
  Settle();
  auto texts = tool_.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "<L>ReplaceSceneObject....go: root"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "<L>ReplaceSprite: btn_ok with: btn_ok.png pivot: (8.00, 8.00) rect: (x:0.00, y:0.00, "
                      "width:32.00, height:16.00) pixelsPerUnit: 100.00"),
            texts.end());
}

TEST_F(Replace, SpriteRenderersAndRawImagesButNotRenderTargets) {
  CachePng("hero.png", 8, 8);
  CachePng("bg.png", 4, 4);
  AssetsReplace::OnChangeMatchList({"hero.png", "bg.png"});
  auto* root = engine::SceneObject::Create("root");
  auto* r = root->AddComponent<engine::SpriteRenderer>();
  r->sprite = OldSprite("hero");
  auto* raw = root->AddComponent<engine::RawImage>();
  raw->texture = std::make_shared<Texture2D>("bg", 2, 2);
  // A wrap mode chosen so that its return below shows it was copied from the old texture.
  raw->texture->wrapMode = engine::TextureWrapMode::Mirror;
  auto* target = engine::SceneObject::Create("target");
  auto* shown = target->AddComponent<engine::RawImage>();
  // Same name as the texture above, so only the render target can be the reason that this one
  // stays.
  shown->texture = std::make_shared<Texture2D>("bg", 2, 2);
  shown->renderTarget = engine::RenderTexture::Make(16, 16, 0);
  auto before = shown->texture;

  AssetsReplace::ReplaceSceneObject(root);
  AssetsReplace::ReplaceSceneObject(target);
  EXPECT_EQ(r->sprite->Texture()->Width(), 8);
  EXPECT_EQ(raw->texture->Width(), 4);
  // The file is called "bg.png", so this shows that the old name was put back.
  EXPECT_EQ(raw->texture->Name(), "bg");
  EXPECT_EQ(raw->texture->wrapMode, engine::TextureWrapMode::Mirror);
  EXPECT_EQ(shown->texture, before);
}

TEST_F(Replace, AMissingFileIsRequestedOnceUntilCleared) {
  AssetsReplace::OnChangeMatchList({"gone.png"});
  auto* root = ImageRoot("gone");
  auto old = SpriteOf(root);
  AssetsReplace::ReplaceSceneObject(root);
  // Goes past the ten seconds so that the second call really walks the object. Only the request
  // list can then hold back a second request.
  engine::Clock::AdvanceSeconds(11);
  AssetsReplace::ReplaceSceneObject(root);
  EXPECT_EQ(SpriteOf(root), old);
  Settle();
  EXPECT_EQ(Requests(), std::vector<std::string>{"$ gone.png"});

  Run("$C");
  // The "$C" emptied the match list together with the request list, so without a new list nothing
  // would match and nothing would be requested.
  AssetsReplace::OnChangeMatchList({"gone.png"});
  AssetsReplace::ReplaceSceneObject(root);
  Settle();
  EXPECT_EQ(Requests(), (std::vector<std::string>{"$ gone.png", "$ gone.png"}));
}

TEST_F(Replace, ACachedFileThatDoesNotDecodeIsOneErrorNamingItAndARequest) {
  Texture2D source("src", 8, 8);
  const std::vector<uint8_t> png = source.EncodeToPNG();
  auto truncated = png;
  truncated.resize(png.size() / 2);
  auto chunkPastItsEnd = png;
  // A PNG has an 8-byte signature and a 25-byte header chunk, so the next chunk starts at 33 with
  // its big-endian length. The changed top byte claims about two billion bytes.
  chunkPastItsEnd[33] = 0x7F;  // the length of the chunk after the header
  auto hugeSide = png;
  for (int i = 0; i < 2; ++i) {  // 2^31 - 1 pixels wide and high
    // The width is stored in bytes 16 to 19 and the height in 20 to 23, so the two rounds set one
    // side each.
    hugeSide[16 + 4 * i] = 0x7F;
    hugeSide[17 + 4 * i] = hugeSide[18 + 4 * i] = hugeSide[19 + 4 * i] = 0xFF;
  }
  const std::string text = "not an image at all";
  const std::vector<uint8_t> garbage(text.begin(), text.end());
  const std::vector<std::vector<uint8_t>> files = {truncated, chunkPastItsEnd, hugeSide, garbage};
  for (size_t i = 0; i < files.size(); ++i) {
    // Each file needs its own name: requests are remembered by name, and the texts of earlier
    // rounds are still in the list.
    const std::string name = "bad" + std::to_string(i);
    SCOPED_TRACE(name);
    std::ofstream(AssetsLoader::CacheDir() + "/" + name + ".png", std::ios::binary)
        .write(reinterpret_cast<const char*>(files[i].data()), static_cast<std::streamsize>(files[i].size()));
    AssetsReplace::OnChangeMatchList({name + ".png"});
    auto* root = ImageRoot(name);
    auto old = SpriteOf(root);
    AssetsReplace::ReplaceSceneObject(root);
    EXPECT_EQ(SpriteOf(root), old);
    Settle();
    std::vector<std::string> errors;
    // Filtering by the bracketed file name leaves out the errors of other rounds. Exactly one must
    // remain, so the sprite code may not report the failure again.
    for (const std::string& t : tool_.Texts())
      if (t.rfind("<E>", 0) == 0 && t.find("[" + name + ".png]") != std::string::npos) errors.push_back(t);
    EXPECT_EQ(errors, std::vector<std::string>{"<E>LoadTextureFromFile path = [" + name +
                                               ".png] Exception: not a PNG or JPEG image that decodes"});
    const auto requests = Requests();
    // A broken file is treated like a missing one and asked for again from the tool.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "$ " + name + ".png"), 1);
  }
}

TEST_F(Replace, HoldsBackTenSecondsAfterTheFirstReplacement) {
  CachePng("btn_ok.png", 64, 32);
  AssetsReplace::OnChangeMatchList({"btn_ok.png"});
  auto* root = ImageRoot("btn_ok");
  // Counts the log line that is written after the time check, so calls that were held back do not
  // show.
  auto count = [&] {
    auto t = tool_.Texts();
    return std::count(t.begin(), t.end(), "<L>ReplaceSceneObject....go: root");
  };
  AssetsReplace::ReplaceSceneObject(root);
  engine::Clock::AdvanceSeconds(9);
  AssetsReplace::ReplaceSceneObject(root);
  Settle();
  // At 9 seconds the second call is still within the interval and is dropped.
  EXPECT_EQ(count(), 1);
  engine::Clock::AdvanceSeconds(2);
  AssetsReplace::ReplaceSceneObject(root);
  AssetsReplace::ReplaceSceneObject(root);
  Settle();
  // At 11 seconds both calls go through, because the mark keeps the time of the first replacement:
  // 1 + 2 = 3.
  EXPECT_EQ(count(), 3);

  // A clear then a new list: the next refresh replaces at once.
  Run("$C");
  // The "$C" deleted the cached file and the list, so both have to be set up again.
  CachePng("btn_ok.png", 64, 32);
  AssetsReplace::OnChangeMatchList({"btn_ok.png"});
  AssetsReplace::ReplaceSceneObject(root);
  Settle();
  EXPECT_EQ(count(), 4);
}

TEST_F(Replace, RefreshWalksEveryRootInMemoryTemplatesIncluded) {
  CachePng("btn_ok.png", 64, 32);
  AssetsReplace::OnChangeMatchList({"btn_ok.png"});
  auto* inScene = ImageRoot("btn_ok");
  // Belongs to no scene, so a walk over the loaded scenes alone would miss it.
  auto tmpl = engine::SceneObject::CreateOutsideScenes("template");
  tmpl->AddComponent<engine::Image>()->sprite = OldSprite("btn_ok");
  Run("$A");
  EXPECT_EQ(SpriteOf(inScene)->Texture()->Width(), 64);
  // Both objects use the same file: the sprite made for the one visited first is stored, and the
  // other takes it from the cache.
  EXPECT_EQ(tmpl->GetComponent<engine::Image>()->sprite->Texture()->Width(), 64);
  EXPECT_NE(inScene->GetComponent<ARHookMark>(), nullptr);
  // The mark goes on the visited root, not on the child that holds the image.
  EXPECT_EQ(inScene->GetComponentInChildren<engine::Image>(true)->GetSceneObject()->GetComponent<ARHookMark>(), nullptr);
}

TEST(LRUCache, TakesOutOnHitAndEvictsTheLeastRecentlyStored) {
  LRUCache<std::string, int> c(20);
  // 21 entries go into room for 20, so "t1", the oldest, drops out.
  for (int i = 1; i <= 21; ++i) c.Set("t" + std::to_string(i), i);
  EXPECT_EQ(c.Count(), 20);
  EXPECT_FALSE(c.ContainsKey("t1"));
  EXPECT_TRUE(c.ContainsKey("t2"));
  int v = 0;
  EXPECT_TRUE(c.TryGet("t5", v));
  EXPECT_EQ(v, 5);
  // The hit removed the entry, which leaves 19 and makes a second lookup fail.
  EXPECT_FALSE(c.ContainsKey("t5"));
  EXPECT_FALSE(c.TryGet("t5", v));
  // A re-stored key moves to the front.
  c.Set("t2", 22);
  // "x" fills the cache to 20 and "y" pushes one out. As "t2" was just stored again, "t3" is now
  // the oldest.
  c.Set("x", 0);
  c.Set("y", 0);
  EXPECT_TRUE(c.ContainsKey("t2"));
  EXPECT_FALSE(c.ContainsKey("t3"));

  // A capacity of 0 gives the default of 255, the same as no argument.
  EXPECT_EQ((LRUCache<int, int>(0).Capacity()), 255);
  EXPECT_EQ((LRUCache<int, int>().Capacity()), 255);
  std::vector<int> discarded;
  c.SetOperation(nullptr, nullptr, [&](const int& x) { discarded.push_back(x); });
  // Here 0 is ignored and the capacity stays at 20.
  c.SetCapacity(0);
  EXPECT_EQ(c.Capacity(), 20);
  c.SetCapacity(18);
  EXPECT_EQ(c.Count(), 18);
  // Going from 20 to 18 discards two values, and each is handed to the callback.
  EXPECT_EQ(discarded.size(), 2u);
  c.ClearCache();
  EXPECT_EQ(c.Count(), 0);
  // Clearing hands over the remaining 18 as well: 2 + 18 = 20.
  EXPECT_EQ(discarded.size(), 20u);
}

TEST_F(Replace, TheTwentyFirstTextureEvictsTheFirst) {
  std::vector<std::string> names;
  for (int i = 0; i < 21; ++i) {
    names.push_back("t" + std::to_string(i) + ".png");
    CachePng(names.back(), 2, 2);
  }
  AssetsReplace::OnChangeMatchList(names);
  // Each name occurs once, so every call misses, decodes its file and stores the result. The 21st
  // store pushes out "t0.png".
  for (int i = 0; i < 21; ++i) AssetsReplace::ReplaceTexture2D(std::make_shared<Texture2D>("t" + std::to_string(i), 1, 1));
  EXPECT_FALSE(AssetsReplace::TextureCache.ContainsKey("t0.png"));
  EXPECT_TRUE(AssetsReplace::TextureCache.ContainsKey("t1.png"));
  EXPECT_EQ(AssetsReplace::TextureCache.Count(), 20);
}

TEST_F(Replace, StartOperationsMakeOnePersistentRoot) {
  AssetsReplace::InitObjectRoot();
  auto* first = AssetsReplace::sARObjectRoot.Get();
  ASSERT_NE(first, nullptr);
  AssetsReplace::InitObjectRoot();
  // The same pointer shows that the second call created no new root.
  EXPECT_EQ(AssetsReplace::sARObjectRoot.Get(), first);
  EXPECT_EQ(first->Name(), "ARObjectRoot");
  // In this scene the root stays when other scenes are unloaded.
  EXPECT_EQ(first->GetScene(), engine::SceneManager::KeepAliveScene());
  EXPECT_NE(first->GetComponent<ARObjectRoot>(), nullptr);
}

}  // namespace
}  // namespace KXW::AssetsReplace

namespace KXW::AssetsReplace {
namespace {

class StartHook : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Application::SetPersistentDataPath(data_.Path());
    AssetsReplace::ResetForTests();
    engine::patch::PatchRegistry::ResetForTests();
    // With port 0 the system picks a free one, so the test does not depend on a fixed port.
    // ServerPort tells which it is.
    ARShell::NetServerPort = 0;
  }
  void TearDown() override {
    engine::patch::PatchRegistry::ResetForTests();
    AssetsReplace::ResetForTests();
    // The setting is static and outlives the test, so the default must be put back for those that
    // follow.
    ARShell::NetServerPort = 16386;
  }
  engine::TempFolder data_{"kxw-ar"};
  engine::Player player;
};

// The dormant tool wakes when a patch replaces its start hook, even though the hook ran before any patch.
TEST_F(StartHook, APatchRegisteredAfterTheHookRanStartsTheTool) {
  AssetsReplace::InitA();
  AssetsReplace::InitB();
  // Without a patch both hooks do nothing, so no server is listening yet.
  EXPECT_FALSE(ARShell::IsServerReady());
  engine::patch::PatchRegistry::Load(
      "hotfix.Register('KXW.AssetsReplace.AssetsReplace.InitB', function()\n"
      "  KXW.AssetsReplace.AssetsReplace.InitObjectRoot()\n"
      "  KXW.AssetsReplace.AssetsReplace.InitMatchList()\n"
      "  KXW.AssetsReplace.AssetsReplace.InitNet()\n"
      "end)",
      "ar_patch");
  engine::lua::LuaEnv env;
  // InitB has already run, so applying the patch has to run the replacement by itself; the test
  // does not call the hook again.
  engine::patch::PatchRegistry::ApplyTo(env);
  EXPECT_TRUE(ARShell::IsServerReady());
  EXPECT_TRUE(AssetsReplace::sARObjectRoot);
  Tool tool;
  tool.Connect(ARShell::ServerPort());
  // Waits until the server has taken the connection before a command is sent.
  ASSERT_TRUE(testing::Pump([] { return DataHandler::HandlerCount() == 1; }));
  // The root object's per-frame call drains the commands.
  tool.Send("$W a.png");
  ASSERT_TRUE(testing::Pump([&] {
    // The test does not call Update itself, so the list can fill only through the root component
    // that the patch created. Frames are repeated because the command may arrive after the first
    // one.
    player.Frame();
    return !AssetsReplace::MatchList.empty();
  }));
}

}  // namespace
}  // namespace KXW::AssetsReplace
