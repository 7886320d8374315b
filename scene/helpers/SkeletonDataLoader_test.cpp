/*
 * Packs one good and one malformed skeleton file into a test bundle, then loads them by asset path
 * to check that data comes back for the good one and null for the others.
 */
#include <gtest/gtest.h>

#include "boot/bundles/BundleTesting.h"
#include "scene/helpers/ScriptEntityHelpers.h"

namespace KXW {
namespace {

class SkeletonDataLoaderTest : public AB::testing::BundleTest {
 protected:
  SkeletonDataLoaderTest() {
    engine::SkeletonDataAsset::RegisterAssetKind();
    ResourceMgr::ResetForTests();
    Write("Res/Spine/hero.skeleton", R"({"skeleton": {"spine": "3.8"}, "bones": [{"name": "root"}]})");
    Write("Res/Spine/broken.skeleton", "not json");
    // The bundle covers the whole "Res" folder, and the tests ask for its files with "Assets/" in
    // front.
    Announce(Pack(R"({"version": "1.0.0", "bundles": [{"name": "spine.ab", "assets": ["Res"]}]})"));
    Run(AB::Bundles::Initialize(false, false));
  }
  ~SkeletonDataLoaderTest() override { ResourceMgr::ResetForTests(); }
};

TEST_F(SkeletonDataLoaderTest, LoadsSkeletonDataByPathOrAnswersNull) {
  auto hero = SkeletonDataLoader::LoadSkeletonData("Assets/Res/Spine/hero.skeleton");
  ASSERT_TRUE(hero);
  EXPECT_NE(hero->json.find("\"bones\""), std::string::npos);
  EXPECT_EQ(SkeletonDataLoader::LoadSkeletonData("Assets/Res/Spine/none.skeleton"), nullptr);
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "LoadResource null: Assets/Res/Spine/none.skeleton"));
  // This file is in the bundle, so null here comes from its content, not from a missing path.
  EXPECT_EQ(SkeletonDataLoader::LoadSkeletonData("Assets/Res/Spine/broken.skeleton"), nullptr);
}

}  // namespace
}  // namespace KXW
