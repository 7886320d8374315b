/*
 * Exercises the atlas loader against a small bundle packed for each test. The fixture writes two
 * icons and an atlas definition, packs them into ui.ab and initializes the catalogue from it. The
 * tests then raise requests through LateAtlasRequest and look at the callback, the log and the
 * number of registrations.
 */
#include "boot/atlas/UIAtlasLoader.h"

#include <gtest/gtest.h>

#include "boot/bundles/BundleTesting.h"
#include "core/common/DCapture.h"
#include "engine/io/File.h"

namespace KXW {
namespace {

using engine::LateAtlasRequest;
using engine::LogType;

class UIAtlasLoaderTest : public AB::testing::BundleTest {
 protected:
  UIAtlasLoaderTest() {
    // Registrations, the instance and the resource manager's state are static and outlive a test,
    // so they are cleared both before and after each one.
    Clear();
    kxwpack::testing::WritePng(AssetFile("UI/Icons/Gold.png"), 2, 2, {255, 215, 0, 255});
    kxwpack::testing::WritePng(AssetFile("UI/Icons/Silver.png"), 2, 2, {192, 192, 192, 255});
    Write("UI/Main.spriteatlas", R"({"tag": "main", "sprites": ["UI/Icons"]})");
    Pack(R"({"version": "1.0.0", "bundles": [{"name": "ui.ab", "assets": ["UI"]}]})");
    Run(AB::Bundles::Initialize(false, false));
  }
  ~UIAtlasLoaderTest() override { Clear(); }
  static void Clear() {
    LateAtlasRequest::ResetForTests();
    UIAtlasLoader::instance = {};
    ResourceMgr::ResetForTests();
  }

  // The count tells a request never answered (0 calls) from one answered without an atlas (1 call,
  // null pointer).
  struct Answered {
    int calls = 0;
    std::shared_ptr<engine::SpriteAtlas> atlas;
  };
  // The callback keeps a reference to the caller's local, which works because the loader answers
  // before Raise returns.
  static bool Ask(const std::string& tag, Answered& answered) {
    return LateAtlasRequest::Raise(tag, [&answered](const std::shared_ptr<engine::SpriteAtlas>& a) {
      ++answered.calls;
      answered.atlas = a;
    });
  }
  UIAtlasLoader* Loader() const { return UIAtlasLoader::instance->GetComponent<UIAtlasLoader>(); }
};

TEST_F(UIAtlasLoaderTest, ATagInAnyCaseLoadsItsAtlasAndAnUnknownOneIsNeverAnswered) {
  UIAtlasLoader::CheckInstance();
  // The atlas was packed with the tag "main"; all three spellings must reach it.
  for (const char* tag : {"main", "MAIN", "Main"}) {
    SCOPED_TRACE(tag);
    Answered answered;
    EXPECT_TRUE(Ask(tag, answered));
    EXPECT_EQ(answered.calls, 1);
    ASSERT_TRUE(answered.atlas);
    EXPECT_EQ(answered.atlas->Tag(), "main");
    EXPECT_TRUE(answered.atlas->GetSprite("Gold"));
  }
  Answered unknown;
  Ask("other", unknown);
  EXPECT_EQ(unknown.calls, 0);
  // The message ends after "atlasPath: " because the catalogue gave an empty path for this tag.
  EXPECT_TRUE(WasLogged(LogType::Error, "RequestAtlas null tag: other, atlasPath: "));
}

TEST_F(UIAtlasLoaderTest, AnAtlasThatDoesNotLoadIsAssertedAndAnsweredWithNone) {
  // Deleted after the catalogue was initialized, so the tag still resolves to a path and only the
  // load fails.
  engine::File::Delete(root / "package/AssetBundles/ui.ab");
  UIAtlasLoader::CheckInstance();
  testing::DCapture d;
  Answered answered;
  Ask("main", answered);
  EXPECT_EQ(answered.calls, 1);
  EXPECT_FALSE(answered.atlas);
  bool asserted = false;
  for (const auto& m : d.TakeMessages()) asserted |= m == "Assert Failed: main - assets/ui/main.spriteatlas";
  EXPECT_TRUE(asserted);
}

TEST_F(UIAtlasLoaderTest, OneObjectAndOneRegistrationWhileEnabled) {
  EXPECT_FALSE(LateAtlasRequest::Raise("main", nullptr)) << "nobody answers before the hook";
  UIAtlasLoader::CheckInstance();
  engine::SceneObject* first = UIAtlasLoader::instance.Get();
  UIAtlasLoader::CheckInstance();
  EXPECT_EQ(UIAtlasLoader::instance.Get(), first);
  EXPECT_EQ(first->Name(), "UIAtlasLoader");
  EXPECT_EQ(LateAtlasRequest::Registrations(), 1);

  Loader()->SetEnabled(false);
  EXPECT_EQ(LateAtlasRequest::Registrations(), 0);
  Loader()->SetEnabled(true);
  // Enabling what is already enabled must not add a second registration.
  Loader()->SetEnabled(true);
  EXPECT_EQ(LateAtlasRequest::Registrations(), 1);

  // Kept across scene changes; gone with its object.
  engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Next", {}, false), true);
  player.Step(0);
  ASSERT_TRUE(UIAtlasLoader::instance);
  EXPECT_EQ(LateAtlasRequest::Registrations(), 1);
  engine::Object::Destroy(UIAtlasLoader::instance.Get());
  player.Step(0);
  // The static reference reads as empty once its object is destroyed, which is why the next
  // CheckInstance builds a new one.
  EXPECT_FALSE(UIAtlasLoader::instance);
  EXPECT_EQ(LateAtlasRequest::Registrations(), 0);
  UIAtlasLoader::CheckInstance();
  EXPECT_TRUE(UIAtlasLoader::instance);
  EXPECT_EQ(LateAtlasRequest::Registrations(), 1);
}

}  // namespace
}  // namespace KXW
