/*
 * Checks the order and number of lifecycle callbacks by having recording behaviours append to one
 * global event list. A test builds objects, drives frames through the fixture's player and calls
 * Take, which returns the events and empties the list, so an expectation covers just the time
 * since the previous Take. Hooks on the recorder let a callback spawn, deactivate, destroy or
 * throw in the middle of a frame or of an activation walk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> gEvents;

// Records every callback as "<label>.<callback>".
class Recorder : public Behaviour {
 public:
  explicit Recorder(std::string label = "r") : label(std::move(label)) {}
  std::string label;
  // The hooks run after the event is noted, so a callback that throws or destroys its own
  // component is still on record.
  std::function<void(Recorder&)> onUpdate;
  std::function<void(Recorder&)> onAwake;
  std::function<void(Recorder&)> onDisable;

  void Awake() override {
    Note("Awake");
    if (onAwake) onAwake(*this);
  }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate(*this);
  }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override {
    Note("OnDisable");
    if (onDisable) onDisable(*this);
  }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationPause(bool p) override { Note(p ? "Pause" : "Resume"); }
  void OnApplicationFocus(bool f) override { Note(f ? "Focus" : "Unfocus"); }
  void OnApplicationQuit() override { Note("Quit"); }
  std::shared_ptr<Component> Clone() const override { return CloneAs<Recorder>(); }

 private:
  void Note(const char* what) { gEvents.push_back(label + "." + what); }
};

class LifecycleTest : public testing::EngineTest {
 protected:
  // No fixed steps unless a test asks for them, so the order reads plainly.
  LifecycleTest() {
    // The list is global and would otherwise carry events over from the previous test in the
    // process.
    gEvents.clear();
    Time::SetFixedDeltaTime(1000.0f);
  }
  // Events since the last call.
  std::vector<std::string> Take() {
    auto out = gEvents;
    gEvents.clear();
    return out;
  }
};

TEST_F(LifecycleTest, AddedToActiveObjectWakesAtOnceAndStartsBeforeFirstUpdate) {
  Time::SetFixedDeltaTime(0.02f);
  auto* o = SceneObject::Create("o");
  o->AddComponent<Recorder>("a");
  o->AddComponent<Recorder>("b");
  EXPECT_THAT(Take(), ElementsAre("a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"));
  player.Step(0.02);  // exactly one fixed step
  // A phase goes over both components before the next begins, and both Starts come before the
  // first FixedUpdate, not merely before Update.
  EXPECT_THAT(Take(), ElementsAre("a.Start", "b.Start", "a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update",
                                  "a.LateUpdate", "b.LateUpdate"));
  player.Step(0.01);  // no fixed step this frame
  EXPECT_THAT(Take(), ElementsAre("a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"));
}

TEST_F(LifecycleTest, ObjectCreatedDuringUpdateWaitsForTheNextFrame) {
  auto* spawner = SceneObject::Create("spawner")->AddComponent<Recorder>("s");
  spawner->onUpdate = [](Recorder& self) {
    // The frame number limits this to one spawn: the first Step is frame 1 and its events are
    // discarded, the second is frame 2.
    if (Time::FrameCount() == 2) SceneObject::Create("late")->AddComponent<Recorder>("late");
    (void)self;
  };
  player.Step(0.01);
  Take();
  player.Step(0.01);
  // The new component is woken inside AddComponent, between the spawner's Update and LateUpdate,
  // yet gets no LateUpdate of its own in that frame.
  EXPECT_THAT(Take(), ElementsAre("s.Update", "late.Awake", "late.OnEnable", "s.LateUpdate"));
  player.Step(0.01);
  // The Start left over from the last frame runs ahead of every Update, the spawner's included.
  EXPECT_THAT(Take(), ElementsAre("late.Start", "s.Update", "late.Update", "s.LateUpdate", "late.LateUpdate"));
}

TEST_F(LifecycleTest, DisabledComponentWakesButNeitherEnablesNorStartsUntilEnabled) {
  // Built outside the scenes so that the component can be disabled before its first wake; on an
  // active object AddComponent would enable it at once.
  auto o = SceneObject::CreateOutsideScenes("o");
  auto* r = o->AddComponent<Recorder>("r");
  r->SetEnabled(false);
  EXPECT_THAT(Take(), IsEmpty());  // outside the scenes nothing wakes
  SceneManager::MoveToScene(o.get(), SceneManager::ActiveScene());
  // Awake follows the object's activity and not the component's enabled flag; OnEnable and Start
  // wait for the flag.
  EXPECT_THAT(Take(), ElementsAre("r.Awake"));
  player.StepFrames(2, 0.01);
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_FALSE(r->IsActiveAndEnabled());
  r->SetEnabled(true);
  EXPECT_THAT(Take(), ElementsAre("r.OnEnable"));
  player.Step(0.01);
  EXPECT_THAT(Take(), ElementsAre("r.Start", "r.Update", "r.LateUpdate"));
  r->SetEnabled(false);
  r->SetEnabled(true);  // Start runs only once
  player.Step(0.01);
  EXPECT_THAT(Take(), ElementsAre("r.OnDisable", "r.OnEnable", "r.Update", "r.LateUpdate"));
}

TEST_F(LifecycleTest, ObjectsCycledBeforeAFrameStartOnceAndUpdateInEnableOrder) {
  auto* pooled = SceneObject::Create("pooled");
  pooled->AddComponent<Recorder>("p");
  SceneObject::Create("other")->AddComponent<Recorder>("o");
  for (int i = 0; i < 1000; ++i) {  // as a pool hands an object out and takes it back within one frame
    pooled->SetActive(false);
    pooled->SetActive(true);
  }
  // Throws away the four events of the first wake and the 2000 OnDisable and OnEnable events of
  // the loop, leaving the frame's own.
  Take();
  player.Step(0.01);
  // Queued for Start once, first; re-enabled last, it now updates after the other.
  EXPECT_THAT(Take(), ElementsAre("p.Start", "o.Start", "o.Update", "p.Update", "o.LateUpdate", "p.LateUpdate"));
}

TEST_F(LifecycleTest, AnAwakeThatDeactivatesItsObjectStopsTheRestOfItsActivation) {
  auto* o = SceneObject::Create("o");
  o->SetActive(false);
  auto* first = o->AddComponent<Recorder>("a");
  o->AddComponent<Recorder>("b");
  first->onAwake = [o](Recorder&) { o->SetActive(false); };
  o->SetActive(true);
  // Neither a.OnEnable nor anything of b follows, since the object is inactive again by the time
  // a's Awake returns.
  EXPECT_THAT(Take(), ElementsAre("a.Awake"));
  first->onAwake = nullptr;
  o->SetActive(true);
  // The first try already woke a, so only its OnEnable is left, while b goes through both.
  EXPECT_THAT(Take(), ElementsAre("a.OnEnable", "b.Awake", "b.OnEnable"));
}

TEST_F(LifecycleTest, ActivationFollowsTheHierarchy) {
  auto* parent = SceneObject::Create("parent");
  parent->SetActive(false);
  auto* child = SceneObject::Create("child");
  child->GetTransform()->SetParent(parent->GetTransform());
  EXPECT_THAT(Take(), IsEmpty());  // reparenting under an inactive parent: the child was never woken
  auto* inactiveChild = SceneObject::Create("inactive");
  inactiveChild->SetActive(false);
  inactiveChild->GetTransform()->SetParent(parent->GetTransform());
  parent->AddComponent<Recorder>("p");
  child->AddComponent<Recorder>("c");
  inactiveChild->AddComponent<Recorder>("i");
  EXPECT_THAT(Take(), IsEmpty());
  EXPECT_FALSE(child->ActiveInHierarchy());
  EXPECT_TRUE(child->ActiveSelf());

  parent->SetActive(true);
  // The child's own flag was never cleared, so switching on the parent is enough for it; the
  // inactive child stays silent.
  EXPECT_THAT(Take(), ElementsAre("p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"));
  player.Step(0.01);
  Take();
  parent->SetActive(false);
  EXPECT_THAT(Take(), ElementsAre("p.OnDisable", "c.OnDisable"));
  player.Step(0.01);
  EXPECT_THAT(Take(), IsEmpty());
  inactiveChild->SetActive(true);  // still under an inactive parent
  EXPECT_THAT(Take(), IsEmpty());
  parent->SetActive(true);
  // Both p and c were woken earlier and get OnEnable alone; i becomes active in the hierarchy for
  // the first time and gets Awake too.
  EXPECT_THAT(Take(), ElementsAre("p.OnEnable", "c.OnEnable", "i.Awake", "i.OnEnable"));
}

TEST_F(LifecycleTest, DestroyDisablesTheSubtreeThenDestroysTopDownAtTheEndOfTheFrame) {
  auto* root = SceneObject::Create("root");
  root->AddComponent<Recorder>("root");
  auto* child = SceneObject::Create("child");
  child->GetTransform()->SetParent(root->GetTransform());
  child->AddComponent<Recorder>("child");
  auto* sleeping = SceneObject::Create("sleeping");
  sleeping->SetActive(false);
  sleeping->GetTransform()->SetParent(child->GetTransform());
  sleeping->AddComponent<Recorder>("sleeping");  // never woken: no OnDestroy either
  player.Step(0.01);
  Take();

  auto* r = root->GetComponent<Recorder>();
  // Destroy only queues the root, so the child's Update and both LateUpdates still run in the same
  // frame.
  r->onUpdate = [root](Recorder&) { Object::Destroy(root); };
  player.Step(0.01);
  EXPECT_THAT(Take(), ElementsAre("root.Update", "child.Update", "root.LateUpdate", "child.LateUpdate",
                                  "root.OnDisable", "child.OnDisable", "root.OnDestroy", "child.OnDestroy"));
  EXPECT_EQ(SceneObject::Find("root"), nullptr);
  EXPECT_EQ(SceneManager::ActiveScene()->RootCount(), 0u);
}

TEST_F(LifecycleTest, ExceptionInACallbackIsLoggedAndTheFrameGoesOn) {
  auto* o = SceneObject::Create("o");
  auto* bad = o->AddComponent<Recorder>("bad");
  o->AddComponent<Recorder>("good");
  bad->onUpdate = [](Recorder&) { throw std::runtime_error("update failed"); };
  player.StepFrames(2, 0.01);
  // One throw per frame over two frames: the component is neither disabled nor dropped after the
  // first.
  EXPECT_EQ(CountLogged(LogType::Exception), 2u);
  EXPECT_TRUE(WasLogged(LogType::Exception, "update failed"));
  auto events = Take();
  EXPECT_EQ(std::count(events.begin(), events.end(), "good.Update"), 2);
  // Losing its Update to an exception does not cost the component its LateUpdate in that frame.
  EXPECT_EQ(std::count(events.begin(), events.end(), "bad.LateUpdate"), 2);
}

TEST_F(LifecycleTest, ExceptionInAwakeStillEnables) {
  auto* o = SceneObject::Create("o");
  // Made by hand so that the hook is set before AddComponent, which runs Awake at once on an
  // active object.
  auto r = std::make_shared<Recorder>("r");
  r->onAwake = [](Recorder&) { throw std::runtime_error("awake failed"); };
  o->AddComponent(r);
  EXPECT_THAT(Take(), ElementsAre("r.Awake", "r.OnEnable"));
  EXPECT_TRUE(WasLogged(LogType::Exception, "awake failed"));
}

TEST_F(LifecycleTest, CallbacksThatFreeComponentsMidWalkLeaveTheOthersHandledOnce) {
  auto* o = SceneObject::Create("o");
  o->SetActive(false);
  auto* a = o->AddComponent<Recorder>("a");
  auto* b = o->AddComponent<Recorder>("b");
  auto* c = o->AddComponent<Recorder>("c");
  auto* d = o->AddComponent<Recorder>("d");
  a->onAwake = [b](Recorder&) { Object::DestroyImmediate(b); };
  // By the time this Awake throws, its component is already destroyed, so logging the exception
  // cannot depend on the component.
  c->onAwake = [](Recorder& self) {
    Object::DestroyImmediate(&self);
    throw std::runtime_error("failed after freeing itself");
  };
  o->SetActive(true);
  auto woken = Take();
  // Counts events rather than matching a full order: a and d must each be enabled once although
  // two components vanish during the walk.
  EXPECT_EQ(std::count(woken.begin(), woken.end(), "a.OnEnable"), 1);
  EXPECT_EQ(std::count(woken.begin(), woken.end(), "d.OnEnable"), 1);
  EXPECT_EQ(std::count(woken.begin(), woken.end(), "c.OnEnable"), 0);
  // Destroyed before its turn, b has no Awake and, never having been woken, no OnDestroy either.
  EXPECT_THAT(std::count_if(woken.begin(), woken.end(), [](const std::string& e) { return e.starts_with("b."); }), 0);
  EXPECT_TRUE(WasLogged(LogType::Exception, "failed after freeing itself"));

  // The stopping walk now loses a component too: d goes while a is being disabled.
  a->onDisable = [d](Recorder&) { Object::DestroyImmediate(d); };
  o->SetActive(false);
  auto stopped = Take();
  EXPECT_EQ(std::count(stopped.begin(), stopped.end(), "a.OnDisable"), 1);
  EXPECT_EQ(std::count(stopped.begin(), stopped.end(), "d.OnDisable"), 1);  // from its own destruction
  EXPECT_EQ(std::count(stopped.begin(), stopped.end(), "d.OnDestroy"), 1);
  EXPECT_EQ(o->GetComponents<Recorder>().size(), 1u);
}

TEST_F(LifecycleTest, ApplicationEventsReachActiveBehaviours) {
  SceneObject::Create("a")->AddComponent<Recorder>("a");
  auto* off = SceneObject::Create("off")->AddComponent<Recorder>("off");
  // Disabled after it was woken, so it stands for a component that exists but hears none of the
  // application events.
  off->SetEnabled(false);
  player.Step(0.01);
  Take();
  Player::SetPaused(true);
  Player::SetPaused(false);
  Player::SetFocused(false);
  Application::Quit();
  EXPECT_EQ(player.Run(-1, false, 30), 0);  // quit already asked: no frame runs
  Player::SendQuit();                         // only once
  EXPECT_THAT(Take(), ElementsAre("a.Pause", "a.Resume", "a.Unfocus", "a.Quit"));
}

TEST_F(LifecycleTest, SceneObjectsWakeWhenTheirSceneHasLoadedAndTheHookRunsBeforeStart) {
  // The hook writes into the same list as the recorders, which fixes its place among their
  // callbacks.
  StartupHook hook(StartupPhase::AfterFirstScene, "note", [] { gEvents.push_back("hook"); });
  // Objects made in the loader belong to a scene that is still loading, so AddComponent wakes
  // nothing yet and "created" comes before boot.Awake.
  Engine::SetSceneLoader([](Scene& scene, const std::string& name) {
    EXPECT_EQ(name, "Boot");
    SceneObject::CreateIn(&scene, "boot")->AddComponent<Recorder>("boot");
    gEvents.push_back("created");
    return true;
  });
  EngineOptions options;
  options.firstScene = "Boot";
  Scene* first = Engine::Start(options);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name(), "Boot");
  EXPECT_EQ(SceneManager::ActiveScene(), first);
  player.Step(0.01);
  EXPECT_THAT(Take(), ElementsAre("created", "boot.Awake", "boot.OnEnable", "hook", "boot.Start", "boot.Update",
                                  "boot.LateUpdate"));
  // Taken out by id so that later engine starts in this process do not run it.
  StartupHooks::Unregister(hook.id);
}

}  // namespace
}  // namespace engine
