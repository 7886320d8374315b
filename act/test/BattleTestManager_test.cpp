/*
 * Tests the act preview as a scene runs it: a harness component brings up the managers, the
 * children of a troop become actors, and timelines play under numbered cookies. The first test is
 * one long sequence over static state, so its order matters: the managers start before the troop
 * steps, the missing act set is checked before one is filed, and the harness is disabled last. The
 * other two cover placing a troop by the camera and the numbering of cookies.
 */
#include "act/test/BattleTestManager.h"

#include <gtest/gtest.h>

#include "act/ActTrace.h"
#include "act/acts/EffectTesting.h"
#include "core/common/Common.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"

namespace {

using engine::SceneObject;
using engine::Vector3;
using KXW::Act::ActMgr;
using KXW::Act::ActorMgr;
using KXW::Act::Test::BattleTestManager;
using KXW::Act::Test::TroopController;

class HarnessTest : public KXW::Act::testing::EffectActTest {
 protected:
  // The harness keeps its state in statics that outlive a test, so it is reset on both sides:
  // nothing leaks in from an earlier test or out to the next.
  HarnessTest() { BattleTestManager::ResetForTests(); }
  ~HarnessTest() override { BattleTestManager::ResetForTests(); }
  // A troop object with children A and B, at (3, 0, 0) and (0, 0, 2).
  static SceneObject* Troop() {
    SceneObject* troop = SceneObject::Create("troop");
    for (const auto& [name, at] : {std::pair{"A", Vector3{3, 0, 0}}, std::pair{"B", Vector3{0, 0, 2}}}) {
      SceneObject* child = SceneObject::Create(name);
      child->GetTransform()->SetParent(troop->GetTransform(), false);
      child->GetTransform()->SetLocalPosition(at);
    }
    return troop;
  }
};

TEST_F(HarnessTest, TheHarnessStartsTheManagersAndTroopsBecomeActors) {
  SceneObject* camera = SceneObject::Create("camera");
  camera->SetTag("MainCamera");
  camera->AddComponent<engine::Camera>();
  SceneObject* harness = SceneObject::Create("harness");
  auto* manager = harness->AddComponent<BattleTestManager>();
  EXPECT_EQ(BattleTestManager::instance.Get(), manager);
  EXPECT_TRUE(BattleTestManager::active());
  EXPECT_EQ(BattleTestManager::battleCamera(), camera->GetComponent<engine::Camera>());
  EXPECT_TRUE(DLogged("Assert Failed: [TrackMgr] Failed to load track asset list: Assets/Res/Track/track_assets.asset"));

  SceneObject* troop = Troop();
  auto* controller = troop->AddComponent<TroopController>();
  // Actors come from the controller's Start, which runs GenerateActor, so they are looked up only
  // after a step.
  player.Step(0.1);
  for (const char* name : {"A", "B"}) {
    auto actor = ActorMgr::GetActor(name);
    ASSERT_TRUE(actor) << name;
    EXPECT_EQ(actor->ActorNode()->Name(), name);
    EXPECT_EQ(actor->ActorNode()->GetTransform()->Parent(), troop->GetTransform());
    EXPECT_EQ(actor->Model()->GetTransform()->LocalPosition(), Vector3::Zero());
  }
  EXPECT_EQ(ActorMgr::GetActor("A")->ActorNode()->GetTransform()->Position(), (Vector3{3, 0, 0}));
  EXPECT_EQ(controller->GetChild("B"), ActorMgr::GetActor("B")->ActorNode()) << "the node comes first";
  // Goes after the lookup of B by name, since it renames children by troop name and index: index 0
  // gives troop-0.
  controller->NormalizeName();
  EXPECT_EQ(troop->GetTransform()->GetChild(0)->GetSceneObject()->Name(), "troop-0");

  // The cookies of two timelines differ, so the second does not cancel the first.
  KXW::Act::ActTrace::Enabled = true;
  BattleTestManager::PlayTimeline("Assets/Res/Combat/Data/skill.asset");
  KXW::Act::ActTrace::Enabled = false;
  EXPECT_TRUE(DLogged("[ActMgr] 获取指定AS信息失败，asn = SkillTestTimeline")) << "no filter in this bundle";
  KXW::Act::testing::FileActSets({KXW::Act::testing::MakeActSet("SkillTestTimeline", {})});
  // The literals expected below need 100000 and 100001, so the count restarts here whatever the
  // failed play above used.
  KXW::Common::ResetForTests();  // the sequence as a fresh process starts it
  // Empties the trace so that only the two plays below are collected.
  KXW::Act::ActTrace::Take();
  KXW::Act::ActTrace::Enabled = true;
  BattleTestManager::PlayTimeline("Assets/Res/Combat/Data/skill.asset");
  BattleTestManager::PlayTimeline("Assets/Res/Combat/Data/skill.asset");
  KXW::Act::ActTrace::Enabled = false;
  std::vector<std::string> started;
  for (const auto& line : KXW::Act::ActTrace::Take())
    if (line.starts_with("act set started: ")) started.push_back(line);
  EXPECT_EQ(started, (std::vector<std::string>{
                         "act set started: SkillTestTimeline (SkillTest__100000) {AssetName = Assets/Res/Combat/Data/skill.asset}",
                         "act set started: SkillTestTimeline (SkillTest__100001) {AssetName = Assets/Res/Combat/Data/skill.asset}"}));
  ActMgr::DestroyAllActSet();

  // A disabled harness makes no actors.
  harness->SetActive(false);
  EXPECT_FALSE(BattleTestManager::active());
  SceneObject* other = Troop();
  other->SetName("other");
  // C and D are fresh names; A and B already have actors, so a lookup by those would prove
  // nothing.
  for (size_t i = 0; i < 2; ++i) other->GetTransform()->GetChild(i)->GetSceneObject()->SetName(i ? "D" : "C");
  other->AddComponent<TroopController>();
  player.Step(0.1);
  EXPECT_FALSE(ActorMgr::GetActor("C"));
}

TEST_F(HarnessTest, MoveToViewCenterPutsTheTroopWhereTheViewCentreMeetsTheGround) {
  engine::Screen::SetResolution(1280, 720);
  SceneObject* camera = SceneObject::Create("camera");
  camera->SetTag("MainCamera");
  camera->AddComponent<engine::Camera>();
  // Pitched 45 degrees down, the view ray falls as fast as it goes forward: from y 10 it meets the
  // ground after 10 units of z, at (2, 0, 0).
  camera->GetTransform()->SetPositionAndRotation({2, 10, -10}, engine::Quaternion::Euler(45, 0, 0));
  SceneObject::Create("harness")->AddComponent<BattleTestManager>();
  SceneObject* troop = SceneObject::Create("troop");
  auto* controller = troop->AddComponent<TroopController>();
  controller->MoveToViewCenter();
  const Vector3 p = troop->GetTransform()->Position();
  EXPECT_NEAR(p.x, 2, 1e-3);
  EXPECT_NEAR(p.y, 0, 1e-3);
  EXPECT_NEAR(p.z, 0, 1e-2);
}

TEST(HarnessCookies, TimelinesAndSetsTakeTheNextNumbers) {
  const std::string a = KXW::Common::GetUniqueName("SkillTest_");
  const std::string b = KXW::Common::GetUniqueName("SkillTest_");
  ASSERT_TRUE(a.starts_with("SkillTest__"));
  // The prefix is 11 characters long, so substr(11) leaves the number. Only the difference is
  // compared, because earlier tests may have advanced the sequence.
  EXPECT_EQ(std::stoll(b.substr(11)), std::stoll(a.substr(11)) + 1);
}

}  // namespace
