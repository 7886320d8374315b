/*
 * Drives tweens through whole player frames and checks positions, end states and the frame in
 * which a move begins. Each test makes its tween between frames, so the next player step is the
 * first to move it.
 */
#include "engine/anim/Tween.h"

#include <gtest/gtest.h>

#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Player.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

namespace engine::anim {
namespace {

class TweenTest : public testing::EngineTest {};

TEST_F(TweenTest, ALocalXMoveIsLinearInGameTimeAndEndsOnItsTarget) {
  SceneObject* o = SceneObject::Create("Moved");
  o->GetTransform()->SetLocalPosition({100, 5, 2});
  auto t = Tween::LocalMoveX(o->GetTransform(), -100, 2);
  EXPECT_EQ(t->StartValue(), 100);
  player.Step(0.5);
  // A quarter of the 2 s has passed: 100 - 200 * 0.25 = 50.
  EXPECT_FLOAT_EQ(o->GetTransform()->LocalPosition().x, 50);
  EXPECT_EQ(o->GetTransform()->LocalPosition().y, 5);
  Time::SetTimeScale(0);
  player.Step(0.5);  // paused with the game
  EXPECT_FLOAT_EQ(o->GetTransform()->LocalPosition().x, 50);
  Time::SetTimeScale(1);
  player.Step(1.0);
  // Elapsed time goes from 0.5 to 1.5 to 2.5 s; the last is cut to the full duration, so x stops
  // at -100 and doesn't overshoot.
  player.Step(1.0);
  EXPECT_FLOAT_EQ(o->GetTransform()->LocalPosition().x, -100);
  EXPECT_FALSE(t->IsActive());
  EXPECT_EQ(Tween::ActiveCount(), 0u);
}

TEST_F(TweenTest, KilledOrTargetlessTweensStop) {
  SceneObject* o = SceneObject::Create("Moved");
  auto t = Tween::LocalMoveX(o->GetTransform(), 10, 1);
  player.Step(0.25);
  t->Kill();
  player.Step(0.5);
  // Only the 0.25 s before the kill counts: 10 * 0.25 = 2.5.
  EXPECT_FLOAT_EQ(o->GetTransform()->LocalPosition().x, 2.5f);
  auto gone = Tween::LocalMoveX(o->GetTransform(), 10, 1);
  // The tween is still active here; its next step finds the transform gone and ends it.
  Object::DestroyImmediate(o);
  player.Step(0.25);
  EXPECT_FALSE(gone->IsActive());
  EXPECT_FALSE(Tween::LocalMoveX(nullptr, 1, 1)->IsActive());
  SceneObject* p = SceneObject::Create("Instant");
  // The returned pointer is dropped, yet the move still happens because the live list holds the
  // tween.
  Tween::LocalMoveX(p->GetTransform(), 7, 0);
  player.Step(0.01);
  EXPECT_EQ(p->GetTransform()->LocalPosition().x, 7);
}

TEST_F(TweenTest, ATweenMadeInAFrameFirstMovesInTheNext) {
  SceneObject* o = SceneObject::Create("Moved");
  o->GetTransform()->SetLocalPosition({100, 0, 0});
  auto first = Tween::LocalMoveX(o->GetTransform(), -100, 1);
  std::shared_ptr<Tween> second;
  // In the frame where the first one ends, the next move is made before the animation phase.
  const int last = Time::FrameCount() + 4;
  // The first tween has taken three of its four steps when this fires, so x is 100 - 200 * 0.75 =
  // -50 and the second starts from there.
  const int hook = Player::AddHook(Player::Hook::Input, [&] {
    if (Time::FrameCount() == last) second = Tween::LocalMoveX(o->GetTransform(), 100, 1);
  });
  for (int i = 0; i < 4; ++i) player.Step(0.25);
  EXPECT_FALSE(first->IsActive());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Elapsed(), 0);
  EXPECT_EQ(o->GetTransform()->LocalPosition().x, -100);  // the first one's end shows
  player.Step(0.25);
  EXPECT_EQ(second->Elapsed(), 0.25f);
  // One quarter of the way from -50 to 100: -50 + 150 * 0.25 = -12.5.
  EXPECT_FLOAT_EQ(o->GetTransform()->LocalPosition().x, -12.5f);  // from -50, where it was made
  // The hook captures locals by reference, so it must not outlive this test.
  Player::RemoveHook(hook);
}

}  // namespace
}  // namespace engine::anim
