/*
 * Tests of a component that plays baked clips by writing a frame range, an offset and a speed into
 * renderer property blocks. The fixture builds an inactive object with three clips and three
 * renderers, one of them on an inactive child. Each test that needs playback activates the root,
 * which makes Awake play "cast_hit"; it then steps the clock, calls the component and compares its
 * fields and the blocks with worked numbers. The offset written is the frame offset minus time
 * since load times speed, so the clock has to be set before the call under test.
 */
#include "act/formation/BakeAnim.h"

#include <gtest/gtest.h>

#include "act/SkillExports.h"
#include "core/common/DCapture.h"
#include "engine/prefab/ComponentType.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace {

using KXW::BakeAnim;

class BakeAnimTest : public engine::testing::EngineTest {
 protected:
  // The scene is loaded first because the component measures time from the load. The root is
  // switched off before the component is added, so that Awake waits until a test activates it and
  // finds the clips already filled in.
  BakeAnimTest() {
    RegisterSkillTypes();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    root = engine::SceneObject::Create("unit");
    root->SetActive(false);
    anim = root->AddComponent<BakeAnim>();
    // Index and length are chosen so that ranges differ: "cast_hit" covers 40 up to 60, and
    // "empty" has a valid index but no frames, which is the case PlayFrame refuses.
    anim->anim.datas = {{"idle", 0, 10}, {"cast_hit", 40, 20}, {"empty", 70, 0}};
    // One renderer sits on the component's own object and one on a child, so the tests cover both
    // places.
    own = root->AddComponent<engine::MeshRenderer>();
    engine::SceneObject* body = engine::SceneObject::Create("body");
    body->GetTransform()->SetParent(root->GetTransform(), false);
    child = body->AddComponent<engine::MeshRenderer>();
    engine::SceneObject* hidden = engine::SceneObject::Create("hidden");
    hidden->GetTransform()->SetParent(root->GetTransform(), false);
    hidden->SetActive(false);
    inactive = hidden->AddComponent<engine::MeshRenderer>();
  }

  // Fills a fresh block from the renderer's current values, so call it again after each change; a
  // block taken earlier does not show later writes.
  static engine::MaterialPropertyBlock Block(const engine::Renderer* r) {
    engine::MaterialPropertyBlock b;
    r->GetPropertyBlock(b);
    return b;
  }
  // Moves the time since the scene loaded to `seconds`.
  void At(double seconds) { player.Step(seconds - engine::Time::TimeSinceLevelLoad()); }

  KXW::testing::DCapture dcapture;
  engine::SceneObject* root = nullptr;
  BakeAnim* anim = nullptr;
  engine::Renderer* own = nullptr;
  engine::Renderer* child = nullptr;
  engine::Renderer* inactive = nullptr;
};

// "cast_hit" starts at 40 and has 20 frames, so the end is 40 + 20 = 60. The offset is 0 because
// no time has passed since the load.
TEST_F(BakeAnimTest, WakingPlaysCastHitOnEveryActiveRenderer) {
  root->SetActive(true);
  ASSERT_TRUE(anim->animData);
  EXPECT_EQ(anim->animData->name, "cast_hit");
  EXPECT_EQ(anim->frameBegin, 40);
  for (const engine::Renderer* r : {own, child}) {
    const auto b = Block(r);
    EXPECT_EQ(b.GetFloat("_AnimStart"), 40.0f);
    EXPECT_EQ(b.GetFloat("_AnimEnd"), 60.0f);
    EXPECT_EQ(b.GetFloat("_AnimOff"), 0.0f);
    EXPECT_EQ(b.GetFloat("_Speed"), 30.0f);
  }
  EXPECT_FALSE(inactive->HasPropertyBlock()) << "inactive children are left alone";
}

TEST_F(BakeAnimTest, PlayFrameWrapsTheOffsetInsideTheClip) {
  root->SetActive(true);
  At(2);
  const BakeAnim::AnimData clip{"run", 40, 20};
  // 25 % 20 leaves 5, and the current frame is 40 + 5 = 45.
  anim->PlayFrame(&clip, 25);
  EXPECT_EQ(anim->frameBegin, 40);
  EXPECT_EQ(anim->frameOffset, 5);
  EXPECT_EQ(anim->frameCount, 20);
  EXPECT_EQ(anim->frameCurrent, 45);
  const auto b = Block(child);
  EXPECT_EQ(b.GetFloat("_AnimEnd"), 60.0f);
  // Two seconds at speed 30 are 60 frames, so the written offset is 5 - 60 = -55.
  EXPECT_FLOAT_EQ(b.GetFloat("_AnimOff"), 5.0f - 2.0f * 30.0f);

  // A negative offset keeps its sign, as the truncating remainder does.
  anim->PlayFrame(&clip, -25);
  EXPECT_EQ(anim->frameOffset, -5);
  EXPECT_EQ(anim->frameCurrent, 35);
  EXPECT_TRUE(dcapture.Take().empty());
}

TEST_F(BakeAnimTest, NullAndEmptyClipsAreRefused) {
  root->SetActive(true);
  // Empties the capture after waking, so that the messages compared below come from the two
  // refused calls alone.
  dcapture.Take();
  const BakeAnim::AnimData empty{"empty", 70, 0};
  anim->PlayFrame(&empty, 3);
  // A refusal clears the clip but leaves the numbers of "cast_hit", 40 and 20, in the frame
  // fields. Check animData, not frameCount, to learn whether a clip is set.
  EXPECT_FALSE(anim->animData);
  EXPECT_EQ(anim->frameBegin, 40) << "the frame fields keep their values";
  EXPECT_EQ(anim->frameCount, 20);
  anim->PlayFrame(nullptr, 0);
  EXPECT_FALSE(anim->animData);
  const auto logged = dcapture.TakeMessages();
  EXPECT_EQ(logged, (std::vector<std::string>{"PlayFrame Error: animData.length is 0", "PlayFrame Error: animData is null"}));

  // Unlike a null clip handed to PlayFrame, an unknown name is not logged.
  anim->PlayAnim("jump");
  EXPECT_FALSE(anim->animData) << "an unknown clip plays nothing";
  EXPECT_TRUE(dcapture.Take().empty());
  anim->PlayAnim("idle");
  EXPECT_EQ(anim->frameCount, 10);
}

TEST_F(BakeAnimTest, ChangeSpeedMovesTheOffsetAndKeepsTheFrameRange) {
  const BakeAnim::AnimData clip{"run", 40, 20};
  root->SetActive(true);
  anim->PlayFrame(&clip, 0);
  At(10);
  // At 10 seconds the new speed gives 150 frames and the old one 300. The remainder -10 becomes
  // the frame offset, and -10 - 150 = -160 goes to the blocks.
  anim->ChangeSpeed(15);
  EXPECT_EQ(anim->frameOffset, -10);  // ceil(150 - 300) = -150, remainder 20
  EXPECT_EQ(anim->speed, 15.0f);
  for (const engine::Renderer* r : {own, child}) {
    const auto b = Block(r);
    EXPECT_FLOAT_EQ(b.GetFloat("_AnimOff"), -160.0f);
    EXPECT_EQ(b.GetFloat("_Speed"), 15.0f);
    EXPECT_EQ(b.GetFloat("_AnimStart"), 40.0f) << "the frame range stays";
    EXPECT_EQ(b.GetFloat("_AnimEnd"), 60.0f);
  }
}

TEST_F(BakeAnimTest, ChangeSpeedBeforeAnyClipSetsOnlyTheSpeed) {
  // Without clips the "cast_hit" of Awake is not found, so frameCount stays 0 and there is no
  // length to take a remainder by.
  anim->anim.datas.clear();
  root->SetActive(true);
  At(4);
  anim->ChangeSpeed(60);
  EXPECT_EQ(anim->frameOffset, 0);
  EXPECT_EQ(anim->frameCount, 0);
  EXPECT_EQ(anim->speed, 60.0f);
  const auto b = Block(own);
  // The frame offset is 0, so only the time part is left: 0 - 4 * 60 = -240.
  EXPECT_FLOAT_EQ(b.GetFloat("_AnimOff"), -240.0f);
  EXPECT_EQ(b.GetFloat("_Speed"), 60.0f);
  // The start property is absent rather than 0, which shows that no range was written.
  EXPECT_FALSE(b.HasProperty("_AnimStart"));
}

TEST_F(BakeAnimTest, TheBakedDataIsReadFromADescription) {
  const engine::prefab::ComponentTypeInfo* type = engine::prefab::FindComponentType(BakeAnim::kTypeName);
  ASSERT_TRUE(type);
  const auto* field = type->FindField("anim");
  ASSERT_TRUE(field);
  engine::prefab::ReferenceMap refs;
  // The key must equal the "ref" text in the JSON below; child 0 of the root is "body".
  refs.Add("unit/body", root->GetTransform()->GetChild(0)->GetSceneObject());
  field->read(*anim, engine::prefab::Json::parse(R"({
    "datas": [{"name": "walk", "index": 3, "length": 8}],
    "frames": [{"bones": [{"bone": {"ref": "unit/body"}, "position": [0, 1, 0], "quaternion": [0, 0, 0, 1],
                           "scale": [1, 1, 1]}]}]})"),
              refs);
  // One clip, not four: reading replaces the three clips of the fixture.
  ASSERT_EQ(anim->anim.datas.size(), 1u);
  EXPECT_EQ(anim->anim.datas[0].length, 8);
  ASSERT_EQ(anim->anim.frames.size(), 1u);
  EXPECT_EQ(anim->anim.frames[0].bones[0].bone.Get(), root->GetTransform()->GetChild(0));
  EXPECT_EQ(anim->anim.frames[0].bones[0].position, engine::Vector3(0, 1, 0));
  // AnimData has no "speed" field, and an unknown key throws instead of being ignored.
  EXPECT_THROW(field->read(*anim, engine::prefab::Json::parse(R"({"datas": [{"name": "x", "speed": 2}]})"), refs),
               engine::prefab::DescriptionError);
}

}  // namespace
