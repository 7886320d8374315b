/*
 * Checks a single Actor, which owns a scene node and places a loaded or adopted model beneath it.
 * Loading comes first, at once or over frames, together with the handler that is told of the
 * model; then animation through the primary controller or the Animators list; then placement,
 * materials, components, listeners and map hooks. Most calls act either on the node or on the
 * model, and many checks exist to pin down which. Unloaded actors are used as well, to fix the
 * neutral answers.
 */
#include "act/actor/Actor.h"

#include <gtest/gtest.h>

#include "act/actor/ActorTesting.h"
#include "engine/assets/Material.h"
#include "engine/scene/Transform.h"

namespace {

using engine::Animator;
using engine::LogType;
using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;
using KXW::Act::Actor;
using KXW::Act::SpeedControlType;
using namespace KXW::Act::testing;

class ActorLoadTest : public ActorTest {};

// The name must exist below the model and the model must be loaded, since the found transform is
// used without a check.
Animator* Child(const Actor& a, const char* name) {
  return a.FindTransformInChild(name)->GetSceneObject()->GetComponent<Animator>();
}

// Whether the animator was asked to play the state (the recent requests).
bool Played(const Animator* a, const std::string& state) {
  // Requests are recorded even for states the controller lacks, so a match shows that playing was
  // asked for, not that the state exists.
  for (const auto& c : a->Calls())
    if (c.state == state) return true;
  return false;
}

TEST_F(ActorLoadTest, AnEmptyPathMakesTheNodeItsOwnModel) {
  Actor a("empty");
  int calls = 0;
  a.SetAssetLoadHandler([&](SceneObject*) { ++calls; });
  a.Load("", false);
  ASSERT_TRUE(a.IsLoaded());
  EXPECT_EQ(a.ActorNode()->Name(), "empty");
  // With no path there is no separate model object: node and model are one, and the renderer list
  // stays null rather than empty.
  EXPECT_EQ(a.Model(), a.ActorNode());
  EXPECT_EQ(a.ActorTransform(), a.ActorNode()->GetTransform());
  EXPECT_EQ(a.Renderers(), nullptr);
  EXPECT_EQ(a.PrimaryAnimator(), nullptr);
  EXPECT_EQ(calls, 0) << "the handler waits for a model that never arrives";
}

TEST_F(ActorLoadTest, TheLoadHandlerSeesTheGatheredModelOnceAndLaterHandlersRunAtOnce) {
  Actor a("hero");
  int before = 0;
  a.SetAssetLoadHandler([&](SceneObject* model) {
    ++before;
    EXPECT_EQ(model, a.Model());
    EXPECT_TRUE(a.PrimaryAnimator());
    ASSERT_TRUE(a.Renderers());
    EXPECT_EQ(a.Renderers()->size(), 2u) << "the root's mesh and the active body's skin, not the hidden one";
  });
  a.Load(kUnit, false);
  // A load that is not spread over frames has called the handler by the time it returns.
  EXPECT_EQ(before, 1);
  ASSERT_TRUE(a.Model());
  EXPECT_EQ(a.Model()->GetTransform()->Parent(), a.ActorNode()->GetTransform());
  EXPECT_EQ(a.Model()->GetTransform()->LocalPosition(), Vector3::Zero());
  EXPECT_TRUE(a.FindTransformInChild("point"));
  EXPECT_TRUE(a.IsActive());

  int after = 0;
  a.SetAssetLoadHandler([&](SceneObject* model) {
    ++after;
    EXPECT_EQ(model, a.Model());
  });
  EXPECT_EQ(after, 1) << "a model is there: called at once";

  // The first handler stays pending for the next load; the second was never stored.
  a.Unload();
  // Unload drops the node along with the model, so placement does not survive it.
  EXPECT_FALSE(a.IsLoaded());
  EXPECT_EQ(a.ActorNode(), nullptr);
  EXPECT_EQ(a.Model(), nullptr);
  a.Load(kUnit, false);
  // The count of 2 shows that the stored handler is kept after its first call and runs again for
  // the new model, while the one served at once is not repeated.
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 1);
}

TEST_F(ActorLoadTest, LoadsOverFramesAndAdoptsObjects) {
  Actor a("async");
  a.Load(kUnit, true);
  EXPECT_TRUE(a.IsLoaded());
  EXPECT_EQ(a.Model(), nullptr) << "the node exists, the model has not arrived";
  a.SetPositionXYZ(1, 2, 3);
  EXPECT_EQ(a.position(), Vector3(1, 2, 3)) << "placement acts on the node meanwhile";
  // The limit of 20 frames keeps a load that never finishes from hanging the test; the assertion
  // after it then reports the failure.
  for (int i = 0; i < 20 && !a.Model(); ++i) player.Step(0);
  ASSERT_TRUE(a.Model());
  // The model arrives under the node with no offset of its own, so it appears where the node was
  // put in the meantime.
  EXPECT_EQ(a.internalPosition(), Vector3(1, 2, 3));

  SceneObject* rock = SceneObject::Create("rock");
  rock->GetTransform()->SetPosition({5, 0, 5});
  Actor b("adopted");
  int calls = 0;
  b.SetAssetLoadHandler([&](SceneObject* model) { calls += model == rock; });
  // The node takes over the rock's position of (5, 0, 5) and the rock then sits at local zero
  // beneath it, so adopting an object does not move it in the world.
  b.LoadWithModel(rock);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(b.position(), Vector3(5, 0, 5));
  EXPECT_EQ(b.internalLocalPosition(), Vector3::Zero());
  EXPECT_EQ(b.AssetPath(), "");
}

TEST_F(ActorLoadTest, AnInstanceArrivingAfterUnloadOrAfterTheActorIsGoneIsDestroyed) {
  // Counts instances of the unit template by their clone name, leaving out those already marked as
  // destroyed.
  auto countClones = [] {
    int n = 0;
    engine::SceneManager::VisitObjects(true, [&](SceneObject* o) {
      n += o->Name() == "unit(Clone)" && !o->IsDestroyed();
      return true;
    });
    return n;
  };
  Actor unloaded("u");
  unloaded.Load(kUnit, true);
  unloaded.Unload();
  auto gone = std::make_unique<Actor>("g");
  gone->Load(kUnit, true);
  // The actor is deleted while its load is still under way, so the load's completion must not
  // touch it.
  gone.reset();
  // Twenty frames are also the limit within which the earlier test expects its model, so both
  // instances have had time to arrive.
  for (int i = 0; i < 20; ++i) player.Step(0);
  EXPECT_EQ(countClones(), 0);
  EXPECT_FALSE(unloaded.IsLoaded());
  EXPECT_EQ(unloaded.Model(), nullptr);
}

TEST_F(ActorLoadTest, AMissingModelLeavesTheNodeWithoutAModel) {
  Actor a("lost");
  a.Load("Assets/Res/Combat/none.prefab", false);
  EXPECT_TRUE(DLogged("[Actor] Failed to load game object 'Assets/Res/Combat/none.prefab'"));
  // Unlike an empty path, a failed load does not make the node its own model; the actor counts as
  // loaded all the same.
  EXPECT_TRUE(a.IsLoaded());
  EXPECT_TRUE(a.ActorNode());
  EXPECT_EQ(a.Model(), nullptr);
}

// ---- animation ----

class ActorAnimationTest : public ActorTest {};

TEST_F(ActorAnimationTest, TheAnimatorsListDecidesWhichControllersPlay) {
  Actor multi("multi");
  multi.Load(kMulti, false);
  Animator* a = Child(multi, "a");
  EXPECT_EQ(multi.PrimaryAnimator(), a) << "no controller of its own: the first listed";
  // The primary controller is also the first in the list here, and then it plays alone: b and c
  // are listed but get no request.
  multi.SetAnimation("walk", SpeedControlType::SCT_CONSTANT, 0, 0.05f);
  EXPECT_TRUE(Played(a, "walk"));
  EXPECT_FALSE(Played(Child(multi, "b"), "walk"));
  EXPECT_FALSE(Played(Child(multi, "c"), "walk"));

  Actor mixed("mixed");
  mixed.Load(kMixed, false);
  Animator* root = mixed.Model()->GetComponent<Animator>();
  EXPECT_EQ(mixed.PrimaryAnimator(), root);
  // The primary is the root's controller, which is not in the list, so the request goes to the
  // listed a and b instead.
  mixed.SetAnimation("walk", SpeedControlType::SCT_CONSTANT, 0, 0.05f);
  EXPECT_FALSE(Played(root, "walk")) << "the list plays, not the root";
  EXPECT_TRUE(Played(Child(mixed, "a"), "walk"));
  EXPECT_TRUE(Played(Child(mixed, "b"), "walk"));
  // The speed factor goes to the primary controller even though the list is what plays, so a keeps
  // its speed of 1.
  mixed.SetSpeedFactor(SpeedControlType::SCT_CONSTANT, 3);
  EXPECT_FLOAT_EQ(root->speed, 3);
  EXPECT_FLOAT_EQ(Child(mixed, "a")->speed, 1);

  // A primary controller and an empty list: the primary plays.
  Actor hero("hero");
  hero.Load(kUnit, false);
  hero.Model()->AddComponent<KXW::Act::Animators>();
  // The model's components were gathered when it arrived, before the list was added, so the
  // gathering is run again by hand.
  hero.OnAssetLoaded(hero.Model());
  ASSERT_TRUE(hero.AnimatorList());
  hero.SetAnimation("walk", SpeedControlType::SCT_CONSTANT, 0, 0.05f);
  EXPECT_TRUE(Played(hero.PrimaryAnimator(), "walk"));
}

TEST_F(ActorAnimationTest, PlayingMultipliesTheChannelsAndSpeedFactorsFollowTheLastChannel) {
  Actor hero("hero");
  hero.Load(kUnit, false);
  Animator* anim = hero.PrimaryAnimator();
  hero.TimeScaleMap()[SpeedControlType::SCT_CONSTANT] = 0.5f;
  hero.TimeScaleMap()[SpeedControlType::SCT_SHOW_TIME] = 2;
  // The channel factors are multiplied: 0.5 times 2 gives a speed of 1. That also keeps animation
  // time equal to the stepped time in the fade checks below.
  hero.PlayAnimation("walk");
  EXPECT_FLOAT_EQ(anim->speed, 1.0f);
  EXPECT_EQ(anim->Calls().back(), (Animator::PlayCall{"walk", 0, 0.0f}));
  ASSERT_TRUE(anim->IsInTransition(0));
  EXPECT_FLOAT_EQ(anim->GetNextAnimatorStateInfo(0).normalizedTime, 0);
  EXPECT_TRUE(hero.IsPlayingAnimation("walk")) << "the state being faded to counts";
  EXPECT_TRUE(hero.IsPlayingAnimation("idle"));
  // 0.05 of idle's 2 s: the fade is over after 0.1 s of animation time.
  anim->Step(0.08f);
  EXPECT_TRUE(anim->IsInTransition(0));
  anim->Step(0.04f);
  EXPECT_FALSE(anim->IsInTransition(0));
  EXPECT_FALSE(hero.IsPlayingAnimation("idle"));

  struct Case {
    SpeedControlType last;
    float speed;
  };
  // The factor is set on the same channel in both cases; only the channel last played differs.
  // When they match, a factor of 2 takes the speed to 4. When they do not, the factor is stored
  // and the running speed stays at 1.
  for (const Case& c : {Case{SpeedControlType::SCT_SHOW_TIME, 4}, Case{SpeedControlType::SCT_CONSTANT, 1}}) {
    Actor a("a");
    a.Load(kUnit, false);
    a.SetAnimation("walk", c.last, 0, 0.05f);
    EXPECT_FLOAT_EQ(a.PrimaryAnimator()->speed, 1);
    a.SetSpeedFactor(SpeedControlType::SCT_SHOW_TIME, 2);
    EXPECT_FLOAT_EQ(a.TimeScaleMap()[SpeedControlType::SCT_SHOW_TIME], 2);
    EXPECT_FLOAT_EQ(a.PrimaryAnimator()->speed, c.speed) << static_cast<int>(c.last);
  }

  hero.PauseAnimation();
  EXPECT_FLOAT_EQ(anim->speed, 0);
  hero.ResumeAnimation();
  EXPECT_FLOAT_EQ(anim->speed, 1) << "one, not the channel product";
}

TEST_F(ActorAnimationTest, AMissingStateIsAssertedAndStillRequested) {
  Actor hero("hero");
  hero.Load(kUnit, false);
  hero.SetAnimation("fly", SpeedControlType::SCT_CONSTANT, 0, 0.05f);
  // The text says that model hero lacks the animation fly. It carries the actor's name, as the
  // template itself is called unit.
  EXPECT_TRUE(DLogged("Assert Failed: 模型 hero 中缺少 fly 动画."));
  // The assert does not stop the call: the request still reaches the controller.
  EXPECT_TRUE(Played(hero.PrimaryAnimator(), "fly"));
  EXPECT_FALSE(hero.HasState("fly"));
  EXPECT_TRUE(hero.HasState("idle"));
}

TEST_F(ActorAnimationTest, ClipNamesAndParameters) {
  Actor clips("clips");
  clips.Load(kClips, false);
  // Both calls answer with clip names, not the state names a, b and c. The first keeps one entry
  // per state, repeats included; the second keeps the first appearance of each name.
  EXPECT_EQ(clips.GetAnimationNames(), (std::vector<std::string>{"run", "idle", "run"}));
  EXPECT_EQ(clips.GetAllAnimationStateNames(), (std::vector<std::string>{"run", "idle"}));

  Actor hero("hero");
  hero.Load(kUnit, false);
  hero.SetAnimatorValue("Speed", 2.5f);
  EXPECT_FLOAT_EQ(hero.GetAnimatorValue("Speed"), 2.5f);
  hero.PrimaryAnimator()->SetEnabled(false);
  // The value is dropped, not held back until the controller is enabled again.
  hero.SetAnimatorValue("Speed", 9);
  EXPECT_FLOAT_EQ(hero.GetAnimatorValue("Speed"), 2.5f) << "a disabled controller is left alone";
  hero.PrimaryAnimator()->SetEnabled(true);
  // Reading from a present, enabled controller must not raise the assert that an actor without one
  // does.
  hero.GetAnimatorValue("Speed");
  EXPECT_EQ(DCount("Assert Failed"), 0);
}

TEST_F(ActorAnimationTest, LookAtPitchFoldsTheEulerDifference) {
  struct Case {
    float targetPitch, modelPitch, pitch;
  };
  // Differences of 100, 200 (as -160), 300 (as -60) and -30 degrees.
  for (const Case& c : {Case{50, -50, 80}, Case{-80, 80, -20}, Case{-30, 30, -60}, Case{0, 30, -30}}) {
    Actor hero("hero");
    hero.Load(kUnit, false);
    hero.SetPositionXYZ(1, 2, 3);
    hero.SetRotation(Quaternion::Euler(c.modelPitch, 0, 0));
    // The target lies 10 units from the hero along a forward vector tilted by targetPitch, so the
    // line of sight has exactly that pitch and no yaw.
    const Vector3 target = Vector3(1, 2, 3) + Quaternion::Euler(c.targetPitch, 0, 0) * Vector3::Forward() * 10.0f;
    hero.SetLookAtPosition(target);
    EXPECT_EQ(hero.CurrentLookAtPosition(), target);
    EXPECT_NEAR(hero.GetAnimatorValue("LookAtPitch"), c.pitch, 0.01f) << c.targetPitch << " " << c.modelPitch;
    const float yaw = hero.GetAnimatorValue("LookAtYaw");
    // A yaw of zero may come out just under 360 through rounding, so both ends of the circle are
    // accepted.
    EXPECT_TRUE(yaw < 0.01f || yaw > 359.99f) << yaw;
  }

  // One layer: the target is kept, no parameter is set.
  Actor mixed("mixed");
  mixed.Load(kMixed, false);
  mixed.SetLookAtPosition({0, 0, 10});
  EXPECT_EQ(mixed.CurrentLookAtPosition(), Vector3(0, 0, 10));
  // The part controller has no such parameter, so an attempt to set it is looked for as a warning
  // that names it.
  EXPECT_FALSE(WasLogged(LogType::Warning, "LookAtYaw"));
}

// ---- placement, materials, components, listeners ----

class ActorSceneTest : public ActorTest {};

TEST_F(ActorSceneTest, PlacementActsOnTheNodeAndAZeroDirectionChangesNothing) {
  Actor hero("hero");
  hero.Load(kUnit, false);
  hero.SetDirection({1, 0, 0});
  const Quaternion east = hero.GetRotation();
  // Forward is +z, so facing +x is a turn of 90 degrees about y.
  EXPECT_NEAR(Quaternion::Angle(east, Quaternion::Euler(0, 90, 0)), 0, 0.01f);
  // A zero vector has no heading to turn to, so the earlier rotation has to stay exactly as it
  // was.
  hero.SetDirection({0, 0, 0});
  EXPECT_EQ(hero.GetRotation(), east);
  hero.SetLocalPosition({2, 0, 2});
  // From (2, 0, 2) to (2, 0, 7) is straight along +z, which is the unrotated state.
  hero.SetRotationLookAt({2, 0, 7});
  EXPECT_NEAR(Quaternion::Angle(hero.GetRotation(), Quaternion::Identity()), 0, 0.01f);
  hero.SetScale({2, 2, 2}, true);
  EXPECT_EQ(hero.GetScale(), Vector3(2, 2, 2));
  // The scale is put on the node, so the model's own local scale stays at one.
  EXPECT_EQ(hero.ModelLocalScale(), Vector3::One());
  hero.SetPositionOffset({0, 1, 0});
  // The offset moves the model within the node, not the node itself.
  EXPECT_EQ(hero.internalLocalPosition(), Vector3(0, 1, 0));
  hero.SetActive(false);
  EXPECT_FALSE(hero.ActorNode()->ActiveSelf());
  // SetActive switches the node, while IsActive reads the flag on the model, so the two can
  // disagree.
  EXPECT_TRUE(hero.IsActive()) << "the model's own flag";

  // Without a node or a model: neutral answers, nothing fails.
  Actor none("none");
  // This actor was never loaded, so these calls have neither node nor model to act on and must
  // return without effect.
  none.SetPosition({1, 1, 1});
  none.SetActive(true);
  none.SetLookAtPosition(3, 4);
  none.SetRimColor(engine::Color::Red(), 1, 2);
  none.SetLayer("UI");
  EXPECT_EQ(none.GetPosition(), Vector3::Zero());
  EXPECT_EQ(none.GetRotation(), Quaternion::Identity());
  EXPECT_EQ(none.GetScale(), Vector3::One());
  EXPECT_EQ(none.ModelLocalScale(), Vector3::One());
  EXPECT_FALSE(none.IsActive());
  EXPECT_EQ(none.FindTransformInChild("point"), nullptr);
  EXPECT_EQ(none.ActorTransform(), nullptr);
  EXPECT_EQ(none.GetComponent("KXW.EventTriggerListener"), nullptr);
  EXPECT_FLOAT_EQ(none.GetAnimatorValue("Speed"), 0);
  EXPECT_FLOAT_EQ(none.GetCurrentNormalizedTime(), 0);
  EXPECT_TRUE(none.GetAnimationNames().empty());
  EXPECT_EQ(DCount("Assert Failed"), 2) << "the controller checks of the two look-at and value calls";
}

TEST_F(ActorSceneTest, MaterialValuesLandOnInstancesOnly) {
  Actor hero("hero");
  hero.Load(kUnit, false);
  auto shared = std::make_shared<engine::Material>("shared", "Standard");
  // The search includes inactive objects, so the hidden part is given the shared material too and
  // can be checked for staying untouched.
  std::vector<engine::Renderer*> renderers = hero.Model()->GetComponentsInChildren<engine::Renderer>(true);
  ASSERT_EQ(renderers.size(), 3u);
  // One material for all three: a write that went to the shared object instead of an instance
  // would show up in the checks on it below.
  for (auto* r : renderers) r->SetSharedMaterial(shared);

  hero.SetEnergy(1.5f);
  hero.SetRimColor(engine::Color::Red(), 0.3f, 2);
  hero.SetBrightness(0.7f);
  auto* mesh = hero.Model()->GetComponent<engine::MeshRenderer>();
  auto* body = hero.FindTransformInChild("body")->GetSceneObject()->GetComponent<engine::SkinnedMeshRenderer>();
  auto* hidden = hero.FindTransformInChild("hidden")->GetSceneObject()->GetComponent<engine::SkinnedMeshRenderer>();
  EXPECT_FLOAT_EQ(mesh->GetMaterial()->GetFloat("_PowerColorPower"), 5);
  EXPECT_FLOAT_EQ(body->GetMaterial()->GetFloat("_PowerColorPower"), 5);
  EXPECT_EQ(mesh->GetMaterial()->GetColor("_rimColor"), engine::Color::Red());
  EXPECT_FLOAT_EQ(body->GetMaterial()->GetFloat("_rimRange"), 0.3f);
  EXPECT_FLOAT_EQ(body->GetMaterial()->GetFloat("_rimPower"), 2);
  EXPECT_FLOAT_EQ(body->GetMaterial()->GetFloat("_LightMix"), 0.7f);
  EXPECT_FALSE(mesh->GetMaterial()->HasProperty("_LightMix")) << "skinned renderers only";
  // Asking whether an own material exists avoids GetMaterial, which answers with a material either
  // way.
  EXPECT_FALSE(hidden->HasOwnMaterial()) << "an inactive part is not gathered";
  EXPECT_FALSE(shared->HasProperty("_PowerColorPower"));
  EXPECT_FALSE(shared->HasProperty("_LightMix"));
  hero.SetEnergy(-1);
  // A negative energy ends at zero power rather than a negative one.
  EXPECT_FLOAT_EQ(body->GetMaterial()->GetFloat("_PowerColorPower"), 0);

  hero.SetLayer("UI");
  EXPECT_EQ(hero.Model()->Layer(), 5);
  // The layer reaches down through the model's active descendants, here three levels deep, but
  // skips the inactive part, which stays on layer 0.
  EXPECT_EQ(hero.FindTransformInChild("point")->GetSceneObject()->Layer(), 5);
  EXPECT_EQ(hidden->GetSceneObject()->Layer(), 0);
  EXPECT_EQ(hero.ActorNode()->Layer(), 0) << "the model, not the node";
}

TEST_F(ActorSceneTest, ComponentsByRegisteredTypeName) {
  Actor hero("hero");
  hero.Load(kUnit, false);
  const size_t before = hero.ActorNode()->Components().size();
  EXPECT_EQ(hero.GetComponent("KXW.EventTriggerListener"), nullptr);
  engine::Component* l = hero.AddComponent("KXW.EventTriggerListener");
  ASSERT_TRUE(dynamic_cast<KXW::EventTriggerListener*>(l));
  // Adding a type that is already there returns the existing component, so repeated calls do not
  // pile up listeners; the count below grows by one only.
  EXPECT_EQ(hero.AddComponent("KXW.EventTriggerListener"), l);
  EXPECT_EQ(hero.GetComponent("KXW.EventTriggerListener"), l);
  EXPECT_EQ(hero.GetComponent<KXW::EventTriggerListener>(), l);
  // An unregistered type name gives null and leaves the node as it was.
  EXPECT_EQ(hero.AddComponent("KXW.NoSuchType"), nullptr);
  EXPECT_EQ(hero.ActorNode()->Components().size(), before + 1);

  // The Model variants work on the loaded model, apart from the node that the calls above use.
  EXPECT_EQ(hero.GetModelComponent("engine.Animator"), hero.PrimaryAnimator());
  EXPECT_EQ(hero.GetModelComponent("KXW.Act.Animators"), nullptr);
  EXPECT_TRUE(hero.AddModelComponent("KXW.Act.Animators"));
  hero.RemoveModelComponent("engine.MeshRenderer");
  hero.RemoveModelComponent("KXW.NoSuchType");
  // Removal takes effect once a frame has passed, so the lookup comes after this step.
  player.Step(0);
  EXPECT_EQ(hero.GetModelComponent<engine::MeshRenderer>(), nullptr);
  EXPECT_TRUE(hero.GetModelComponent<KXW::Act::Animators>());
}

TEST_F(ActorSceneTest, ListenersGoThroughTheNodesListener) {
  Actor hero("hero");
  hero.Load(kUnit, false);
  int clicks = 0;
  KXW::UIEventHandler onClick{[&](SceneObject*, engine::PointerEventData&) { ++clicks; }, {}};
  hero.RemoveListener("onClick", onClick);
  EXPECT_TRUE(DLogged("Failed to remove listener: EventTriggerListener not found."));
  // Without a listener on the node the handler is dropped, not queued: after the component is
  // added and the handler given again, the count is 1 and not 2.
  hero.AddListener("onClick", onClick);
  EXPECT_TRUE(DLogged("Failed to add listener: EventTriggerListener not found."));

  auto* l = hero.AddComponent<KXW::EventTriggerListener>();
  hero.AddListener("onClick", onClick);
  hero.AddListener("onDown", onClick);
  EXPECT_EQ(l->onClick().Count(), 1);
  // Handlers are kept per event, so the same one can be registered under both names and cleared
  // from one of them.
  hero.RemoveAllListener("onDown");
  EXPECT_EQ(l->onDown().Count(), 0);
  hero.SetEventTriggerListenerEnable(false);
  EXPECT_FALSE(l->Enabled());
  hero.UnInit();
  // UnInit clears the handlers while the listener component itself, disabled just before, is still
  // there to be asked.
  EXPECT_EQ(l->onClick().Count(), 0);
}

TEST_F(ActorSceneTest, MapEntityHooks) {
  Actor hero("hero");
  hero.Load(kUnit, false);
  std::vector<std::string> calls;
  hero.onShown = [&] { calls.push_back("shown"); };
  hero.onHidden = [&] { calls.push_back("hidden"); };
  hero.onInitialized = [&] { calls.push_back("init"); };
  // The cast to int makes the recorded text "zoom 7"; a float would be written with its decimals.
  hero.onZoomChanged = [&](float z) { calls.push_back("zoom " + std::to_string(static_cast<int>(z))); };
  SceneObject* layer = SceneObject::Create("layer");
  layer->GetTransform()->SetPosition({10, 0, 0});
  hero.SetPositionXYZ(3, 0, 0);
  hero.OnShow();
  hero.OnHide();
  hero.OnInit(layer);
  hero.OnZoomChange(7);
  EXPECT_EQ(calls, (std::vector<std::string>{"shown", "hidden", "init", "zoom 7"}));
  EXPECT_EQ(hero.ActorNode()->GetTransform()->Parent(), layer->GetTransform());
  // The layer sits at x = 10 so that a shift on reparenting would show: the hero still reports 3,
  // not 13.
  EXPECT_EQ(hero.position(), Vector3(3, 0, 0));
  // The map entity call answers with an empty path although the hero was loaded from a template.
  EXPECT_EQ(hero.GetAssetPath(), "");
  EXPECT_EQ(hero.GetBounds().Size(), Vector3(3, 0, 3));
  // An actor ignores the viewport from the start, until the flag is cleared.
  EXPECT_TRUE(hero.IgnoreViewport());
  hero.SetEntityIgnored(false);
  EXPECT_FALSE(hero.IgnoreViewport());
  EXPECT_EQ(hero.GetEntityID(), 0);
}

}  // namespace
