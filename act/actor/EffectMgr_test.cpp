/*
 * Exercises the effect registry, the motion component's two animators and the sprite groups
 * against the scene fixture of the actor tests. Each test builds its own objects and reads results
 * back from names, animator floats, renderer sprites or the captured log. Steps within a test
 * build on each other: ids carry on from earlier loads, and a sprite shown by one case is what the
 * next one starts from.
 */
#include "act/actor/EffectMgr.h"

#include <gtest/gtest.h>

#include "act/actor/ActorMotion.h"
#include "act/actor/ActorSpriteAnim.h"
#include "act/actor/ActorTesting.h"
#include "engine/scene/Scene.h"

namespace {

using engine::LogType;
using engine::SceneObject;
using namespace KXW::Act::testing;

class EffectMgrTest : public ActorTest {};

TEST_F(EffectMgrTest, IdsOnlyGrowAndTheRootOutlivesSceneLoads) {
  EffectMgr::Init("Effects");
  SceneObject* root = EffectMgr::EffectRoot.Get();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Name(), "EffectRoot");

  SceneObject* fx = nullptr;
  EXPECT_EQ(EffectMgr::LoadEffect("Assets/Effects/Fire/Big.prefab", fx), 0);
  ASSERT_TRUE(fx);
  EXPECT_EQ(fx->Name(), "assets.effects.fire.big.prefab_0");
  EXPECT_EQ(EffectMgr::GetEffect(0), fx);
  EXPECT_NE(fx->GetTransform()->Parent(), root->GetTransform()) << "the registry does not parent effects";

  // Starts out non-null, so the check below proves that a failed load overwrites the caller's
  // pointer.
  SceneObject* missing = fx;
  EXPECT_EQ(EffectMgr::LoadEffect("Assets/Effects/None.prefab", missing), -1);
  EXPECT_EQ(missing, nullptr);
  EXPECT_TRUE(DLogged("[EffectMgr] Failed to load effect resource 'Assets/Effects/None.prefab'"));

  EffectMgr::DestroyEffect(0);
  // An id that was never handed out is ignored.
  EffectMgr::DestroyEffect(42);
  EXPECT_EQ(EffectMgr::GetEffect(0), nullptr);
  SceneObject* next = nullptr;
  EXPECT_EQ(EffectMgr::LoadEffect("Assets/Effects/Fire/Big.prefab", next), 1) << "no id reused, none taken by the failure";
  // The references are taken before the step so they can still report on objects whose raw
  // pointers may no longer be used. The map entry is gone at once, while the object's destruction
  // is checked only after a step.
  engine::Ref<SceneObject> first(fx), second(next);
  player.Step(0);
  EXPECT_TRUE(first.IsDestroyed());

  // Finishing the load of another scene removes the second effect, which was never put under the
  // root. The root stays because Init marked it to survive loads.
  engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Next", {}, false), true);
  player.Step(0);
  EXPECT_TRUE(EffectMgr::EffectRoot) << "kept across scene loads";
  EXPECT_TRUE(second.IsDestroyed()) << "effects belong to their scene";

  // Ids 0 and 1 are used up by now, so the next load gets 2 although Init has emptied the map.
  EffectMgr::Init("");
  SceneObject* after = nullptr;
  EXPECT_EQ(EffectMgr::LoadEffect("Assets/Effects/Fire/Big.prefab", after), 2) << "Init does not reset the ids";
}

class ActorMotionTest : public ActorTest {};

TEST_F(ActorMotionTest, DirectionsReachTheBaseAndGunControllers) {
  SceneObject* tank = ResourceMgr::LoadSceneObject(kTank);
  ASSERT_TRUE(tank);
  auto* motion = tank->AddComponent<ActorMotion>();
  engine::Animator* base = motion->BaseAnimator();
  engine::Animator* gun = motion->GunAnimator();
  ASSERT_TRUE(base && gun);
  // Both directions read (0, 1) before any setter has been called.
  EXPECT_FLOAT_EQ(base->GetFloat("move_dir_z"), 1) << "(0, 1) on the first enabling";
  EXPECT_FLOAT_EQ(gun->GetFloat("fire_dir_z"), 1);
  motion->SetMoveDirection(1, 0);
  motion->SetFireDirection(-1, 0.5f);
  EXPECT_FLOAT_EQ(base->GetFloat("move_dir_x"), 1);
  EXPECT_FLOAT_EQ(base->GetFloat("move_dir_z"), 0);
  EXPECT_FLOAT_EQ(gun->GetFloat("fire_dir_x"), -1);
  EXPECT_FLOAT_EQ(gun->GetFloat("fire_dir_z"), 0.5f);
  // Disabled, the controllers change elsewhere; enabled again, the last directions return.
  motion->SetEnabled(false);
  // Writes past the component, so that only a reapplied direction can bring the value back to 1.
  base->SetFloat("move_dir_x", 7);
  motion->SetEnabled(true);
  EXPECT_FLOAT_EQ(base->GetFloat("move_dir_x"), 1);

  // No controller of its own and no "base" part: nothing set, nothing stored.
  SceneObject* bare = SceneObject::Create("bare");
  auto* lost = bare->AddComponent<ActorMotion>();
  EXPECT_TRUE(DLogged("对象 bare 的子对象中，没有找到名为 base 的"));
  lost->SetMoveDirection(1, 0);
  // Without a controller the setter leaves the default in place, and toggling the component must
  // cope with that too.
  EXPECT_EQ(lost->MoveDirection(), engine::Vector2(0, 1));
  lost->SetEnabled(false);
  lost->SetEnabled(true);
  EXPECT_EQ(lost->BaseAnimator(), nullptr);
}

TEST_F(ActorMotionTest, SpriteGroupsShowTheIndexedSprite) {
  auto sprite = [](const char* name) {
    return std::make_shared<engine::Sprite>(name, nullptr, engine::Rect(0, 0, 1, 1), engine::Vector2(0.5f, 0.5f));
  };
  SceneObject* o = SceneObject::Create("flag");
  auto* first = SceneObject::Create("first")->AddComponent<engine::SpriteRenderer>();
  auto* second = SceneObject::Create("second")->AddComponent<engine::SpriteRenderer>();
  auto* anim = o->AddComponent<KXW::Act::ActorSpriteAnim>();
  anim->m_SpriteGroups = {{{sprite("a0")}, engine::Ref<engine::SpriteRenderer>(first)},
                          {{sprite("b0"), sprite("b1"), sprite("b2")}, engine::Ref<engine::SpriteRenderer>(second)}};
  struct Case {
    int group, index;
    const char* shown;  // on the second renderer afterwards
  };
  // The order matters because all cases share one renderer. Index 3 is one past the three sprites
  // and leaves it empty; after "b2" is shown, the bad indexes and groups must keep it; the last
  // case proves that a valid call still changes it.
  for (const Case& c : {Case{1, 3, ""}, Case{1, 2, "b2"}, Case{1, -1, "b2"}, Case{2, 0, "b2"}, Case{-1, 0, "b2"},
                        Case{1, 0, "b0"}}) {
    anim->SetSpriteGroup(c.group, c.index);
    EXPECT_EQ(second->sprite ? second->sprite->Name() : "", c.shown) << c.group << "," << c.index;
  }
  // No case selected group 0, so its renderer is untouched, and the out-of-range calls raised no
  // assertion.
  EXPECT_EQ(first->sprite, nullptr);
  EXPECT_EQ(DCount("Assert Failed"), 0);
  // A valid group whose renderer is gone is treated differently from a bad index: it does assert.
  anim->m_SpriteGroups[0].m_SpriteRenderer.Reset();
  anim->SetSpriteGroup(0, 0);
  EXPECT_TRUE(DLogged("Assert Failed: "));
}

}  // namespace
