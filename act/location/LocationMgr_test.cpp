/*
 * Drives LocationMgr's tweens by hand and checks positions, scales, turns and handler calls at
 * exact steps. A test starts a tween on the shared transform o, calls Step to advance the player
 * and then LocationMgr::Update, and reads the transform back. The manager's state is static, so
 * the fixture resets it before and after a test. Reaching the target and finishing are two
 * separate steps for a tween that runs its course, which is why the tests take one step more than
 * the duration needs.
 */
#include "act/location/LocationMgr.h"

#include <gtest/gtest.h>

#include "engine/runtime/EngineTesting.h"
#include "engine/scene/SceneObject.h"

namespace {

using engine::SceneObject;
using engine::Vector3;

class LocationMgrTest : public engine::testing::EngineTest {
 protected:
  LocationMgrTest() {
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    LocationMgr::ResetForTests();
    o = SceneObject::Create("o")->GetTransform();
  }
  ~LocationMgrTest() override { LocationMgr::ResetForTests(); }
  // The player steps first, so that the update after it works with the new frame's time. At the
  // default 0.25 a one-second tween takes four steps to its target.
  void Step(double dt = 0.25) {
    player.Step(dt);
    LocationMgr::Update();
  }
  engine::Transform* o = nullptr;
};

TEST_F(LocationMgrTest, AMoveStepsToItsTargetAndCallsItsHandlerTheStepAfter) {
  std::vector<std::string> seen;
  auto move = LocationMgr::Move(o, {10, 0, 0}, 1, [&] { seen.push_back("arrived"); });
  std::vector<float> xs;
  for (int i = 0; i < 4; ++i) {
    Step();
    xs.push_back(o->Position().x);
  }
  EXPECT_EQ(xs, (std::vector<float>{2.5f, 5, 7.5f, 10}));
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(move->IsFinished);
  Step();
  EXPECT_EQ(seen, std::vector<std::string>{"arrived"});
  EXPECT_TRUE(move->IsFinished);
  EXPECT_TRUE(LocationMgr::Controllers().empty());

  // A second move of the transform replaces the first: finished, its handler never called.
  auto first = LocationMgr::Move(o, {0, 0, 0}, 1, [&] { seen.push_back("first"); });
  auto second = LocationMgr::Move(o, {0, 5, 0}, 0, [&] { seen.push_back("second"); });
  EXPECT_TRUE(first->IsFinished);
  EXPECT_EQ(LocationMgr::Controllers().size(), 1u);
  Step();
  EXPECT_FLOAT_EQ(o->Position().y, 5) << "a duration of 0 jumps at the first step";
  Step();
  EXPECT_EQ(seen, (std::vector<std::string>{"arrived", "second"}));

  // A handler that starts another move: the new one first steps in the next pass.
  LocationMgr::Move(o, {0, 5, 1}, 0, [&] {
    // Runs inside the second step's pass, after the z move reached 1 in the first; the third step
    // is the one that brings o to zero.
    LocationMgr::Move(o, {0, 0, 0}, 0, nullptr);
    seen.push_back("chained");
  });
  Step();
  Step();
  EXPECT_FLOAT_EQ(o->Position().z, 1);
  EXPECT_EQ(seen.back(), "chained");
  EXPECT_EQ(LocationMgr::Controllers().size(), 1u);
  Step();
  EXPECT_EQ(o->Position(), Vector3::Zero());
}

TEST_F(LocationMgrTest, ScalesTurnsAndParentSpaceMoves) {
  LocationMgr::ScaleTo(o, {2, 2, 2}, 1);
  // Both start from scale 1: halfway the first stands at 1.5 and the second at 1 + (4 - 1) / 2 =
  // 2.5.
  auto later = LocationMgr::ScaleTo(o, {4, 4, 4}, 1);
  EXPECT_EQ(LocationMgr::Controllers().size(), 2u) << "scales do not replace";
  Step(0.5);
  EXPECT_FLOAT_EQ(o->LocalScale().x, 2.5f) << "the later one writes last";

  LocationMgr::ResetForTests();
  auto turn = LocationMgr::LookRotation(o, {1, 0, 0}, 1);
  ASSERT_TRUE(turn);
  EXPECT_FALSE(LocationMgr::LookRotation(o, {0, 0, 0}, 1));
  EXPECT_FALSE(LocationMgr::LookRotation(nullptr, {1, 0, 0}, 1));
  Step(0.5);
  EXPECT_NEAR(o->EulerAngles().y, 45, 1e-3);
  EXPECT_FALSE(turn->IsFinished);
  Step(0.5);
  EXPECT_NEAR(o->EulerAngles().y, 90, 1e-3);
  EXPECT_FALSE(turn->IsFinished);
  Step(0.5);
  EXPECT_TRUE(turn->IsFinished);

  engine::Transform* parent = SceneObject::Create("parent")->GetTransform();
  parent->SetPosition({5, 0, 0});
  o->SetParent(parent, true);
  // World x runs -4, -1.5, 1, 3.5, 6. At the second step it equals the target's number 1, which is
  // a local coordinate, so an arrival check in world space would stop there.
  o->SetPosition({-4, 0, 0});
  bool arrived = false;
  auto move = LocationMgr::MoveTargetPosition(o, {1, 0, 0}, 1, [&] { arrived = true; });
  for (int i = 0; i < 6 && !arrived; ++i) Step();
  EXPECT_TRUE(arrived);
  EXPECT_FLOAT_EQ(o->Position().x, 6) << "the parent's space, passing world x 1 on the way";

  // A destroyed transform finishes its tween at the next step; a parentless one without its handler.
  LocationMgr::RemoveController(move);
  arrived = false;
  auto orphan = LocationMgr::MoveTargetPosition(parent, {1, 0, 0}, 1, [&] { arrived = true; });
  SceneObject* gone = SceneObject::Create("gone");
  auto lost = LocationMgr::Move(gone->GetTransform(), {1, 1, 1}, 1, nullptr);
  engine::Object::Destroy(gone);
  Step();
  EXPECT_TRUE(orphan->IsFinished);
  EXPECT_FALSE(arrived);
  EXPECT_TRUE(lost->IsFinished);
  EXPECT_TRUE(LocationMgr::Controllers().empty());
}

}  // namespace
