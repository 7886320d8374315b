/*
 * Checks object identity, weak references and the timing of destruction against a running engine.
 * The tests keep a Ref to an object, destroy it at once or through the queue, and then ask the Ref
 * what it still knows; queued destructions need a player step before they take effect.
 */
#include <gtest/gtest.h>

#include <set>
#include <unordered_map>

#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

class Marker : public Behaviour {
 public:
  int value = 0;
  std::shared_ptr<Component> Clone() const override { return CloneAs<Marker>(); }
};

class ObjectTest : public testing::EngineTest {};

TEST_F(ObjectTest, RefTellsNeverSetFromDestroyed) {
  Ref<SceneObject> never;
  Ref<SceneObject> null = nullptr;
  SceneObject* o = SceneObject::Create("o");
  Ref<SceneObject> live = o;
  Ref<SceneObject> dead = SceneObject::Create("dead");
  // The Ref keeps its id through this, which is how it later differs from one that was never set.
  Object::DestroyImmediate(dead.Get());

  struct Case {
    const char* name;
    const Ref<SceneObject>& ref;
    bool present, wasSet, destroyed;
  } cases[] = {
      {"never", never, false, false, false},
      {"null", null, false, false, false},
      {"live", live, true, true, false},
      {"dead", dead, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<bool>(c.ref), c.present);
    EXPECT_EQ(c.ref == nullptr, !c.present);
    EXPECT_EQ(c.ref.WasSet(), c.wasSet);
    EXPECT_EQ(c.ref.IsDestroyed(), c.destroyed);
    EXPECT_EQ(c.ref.Get() != nullptr, c.present);
  }
  EXPECT_EQ(live->Name(), "o");
  // Both throw the same type; only the message tells a destroyed object from a reference that was
  // never set.
  EXPECT_THROW((void)dead->Name(), NullReferenceError);
  EXPECT_THROW((void)never->Name(), NullReferenceError);
}

TEST_F(ObjectTest, DestroyedObjectStaysAnIdentityKeyAndCanBeHandedOn) {
  SceneObject* o = SceneObject::Create("target");
  Ref<SceneObject> ref = o;
  auto held = ref.Lock();  // a holder keeps the memory
  std::unordered_map<Ref<SceneObject>, int> actions{{ref, 7}};
  int id = o->GetInstanceID();
  Object::DestroyImmediate(o);

  EXPECT_FALSE(ref);
  // A Ref built from the destroyed object finds the entry because hash and equality use the
  // instance id alone.
  EXPECT_EQ(actions.at(Ref<SceneObject>(held)), 7);
  EXPECT_EQ(ref.InstanceID(), id);
  ASSERT_NE(ref.Target(), nullptr);  // handed on although destroyed
  EXPECT_TRUE(ref.Target()->IsDestroyed());
  EXPECT_EQ(ref.Lock(), nullptr);
  held.reset();  // the last holder lets go: the memory is gone, the key is not
  EXPECT_EQ(ref.Target(), nullptr);
  EXPECT_TRUE(ref.IsDestroyed());
  // The id is stored in the Ref itself, so the lookup needs no memory of the object.
  EXPECT_EQ(actions.count(ref), 1u);
}

TEST_F(ObjectTest, InstanceIdsAreUniqueAndClonesGetTheirOwn) {
  auto* a = SceneObject::Create("a");
  auto* m = a->AddComponent<Marker>();
  auto* b = SceneObject::Instantiate(a);
  std::set<int> ids{a->GetInstanceID(), m->GetInstanceID(), a->GetTransform()->GetInstanceID(), b->GetInstanceID(),
                    b->GetComponent<Marker>()->GetInstanceID(), b->GetTransform()->GetInstanceID()};
  // Object, marker and transform, in the original and in the clone: a set of six means no id was
  // shared.
  EXPECT_EQ(ids.size(), 6u);
}

TEST_F(ObjectTest, RefCastKeepsIdentity) {
  auto* o = SceneObject::Create("o");
  auto* m = o->AddComponent<Marker>();
  Ref<Component> asComponent = m;
  Ref<Marker> back = RefCast<Marker>(asComponent);
  EXPECT_EQ(back.Get(), m);
  EXPECT_EQ(back, asComponent);  // same instance id
  // The object is a Marker, so the cast fails and the result stays a default Ref that was never
  // set.
  EXPECT_FALSE(RefCast<Transform>(asComponent).WasSet());
  Object::DestroyImmediate(m);
  // Holds whether or not the memory is gone: an expired source passes on its id, a live one yields
  // a Ref to a destroyed object.
  EXPECT_TRUE(RefCast<Marker>(asComponent).IsDestroyed());
}

TEST_F(ObjectTest, DestroyWaitsForTheEndOfTheFrame) {
  auto* o = SceneObject::Create("doomed");
  Ref<SceneObject> ref = o;
  Object::Destroy(o);
  // Both calls queue an entry, since nothing marks the object until it is processed; the second
  // entry then finds it gone or already destroyed.
  Object::Destroy(o);  // twice is harmless
  EXPECT_TRUE(ref);
  EXPECT_EQ(SceneObject::Find("doomed"), o);
  player.Step(0.01);
  EXPECT_FALSE(ref);
  EXPECT_EQ(SceneObject::Find("doomed"), nullptr);
  EXPECT_EQ(Object::PendingDestroyCount(), 0u);
}

TEST_F(ObjectTest, DestroyAfterADelayCountsGameTime) {
  Ref<SceneObject> soon = SceneObject::Create("soon");
  Ref<SceneObject> paused = SceneObject::Create("paused");
  Object::Destroy(soon.Get(), 0.5f);
  // Three steps make 0.375 seconds, short of 0.5. Multiples of 0.125 are exact in binary, so the
  // fourth step meets the due time without rounding.
  player.StepFrames(3, 0.125);
  EXPECT_TRUE(soon);
  player.Step(0.125);  // game time reaches 0.5
  EXPECT_FALSE(soon);

  // Queued at 0.5, so it is due at 0.75: after the standstill the first step reaches 0.625 and the
  // second 0.75.
  Object::Destroy(paused.Get(), 0.25f);
  Time::SetTimeScale(0.0f);
  player.StepFrames(10, 0.125);
  EXPECT_TRUE(paused);  // scaled time stands still
  Time::SetTimeScale(1.0f);
  player.Step(0.125);
  EXPECT_TRUE(paused);
  player.Step(0.125);
  EXPECT_FALSE(paused);
}

TEST_F(ObjectTest, DestroyImmediateActsAtOnceAndDestroysComponentsAlone) {
  auto* o = SceneObject::Create("o");
  Ref<Marker> m = o->AddComponent<Marker>();
  Object::DestroyImmediate(m.Get());
  EXPECT_FALSE(m);
  EXPECT_EQ(o->GetComponent<Marker>(), nullptr);
  // The component left is the transform.
  EXPECT_EQ(o->Components().size(), 1u);

  Object::Destroy(o->GetTransform());  // a transform goes only with its object
  Object::DestroyImmediate(o->GetTransform());
  player.Step(0.01);
  EXPECT_TRUE(Object::IsAlive(o->GetTransform()));
  // One error for each refused call; the refused Destroy was not queued, so the step adds none.
  EXPECT_EQ(CountLogged(LogType::Error), 2u);

  Ref<SceneObject> child = SceneObject::Create("child");
  child->GetTransform()->SetParent(o->GetTransform());
  Ref<SceneObject> ro = o;
  Object::DestroyImmediate(o);
  EXPECT_FALSE(ro);
  EXPECT_FALSE(child);
  EXPECT_EQ(SceneManager::ActiveScene()->RootCount(), 0u);
}

}  // namespace
}  // namespace engine
