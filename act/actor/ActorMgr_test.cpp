/*
 * Drives the static registry of named actors and its pools of idle ones, kept per path. A test
 * creates actors, returns or destroys them, lets game time pass through the player, and then calls
 * Update, which carries out trimming and due destructions in portions of seven. The registry
 * outlives a single test, so the fixture starts it anew before a test body runs. Checks read
 * names, idle lists and ActorCount, a figure that follows Update rather than each removal.
 */
#include "act/actor/ActorMgr.h"

#include <gtest/gtest.h>

#include "act/actor/ActorTesting.h"
#include "engine/scene/Transform.h"

namespace {

using engine::LogType;
using engine::SceneObject;
using KXW::Act::Actor;
using KXW::Act::ActorMgr;
using namespace KXW::Act::testing;

class ActorMgrTest : public ActorTest {
 protected:
  // The base constructor has reset the manager by now, so Init here gives the test body an empty
  // registry with its pool root in place.
  ActorMgrTest() { ActorMgr::Init(); }

  // Names of the path's idle actors, oldest first.
  static std::vector<std::string> Idle(const std::string& path) {
    // A null list from PoolOf yields an empty result, so a path without a pool counts as zero
    // idle.
    std::vector<std::string> out;
    if (const auto* list = ActorMgr::PoolOf(path))
      for (const auto& p : *list) out.push_back(p.GetName());
    return out;
  }
  static size_t IdleCount(const std::string& path) { return Idle(path).size(); }

  // n new pooled actors of the path, returned in order with the keep count.
  static std::vector<std::shared_ptr<Actor>> ReturnNew(const std::string& path, int n, int keep) {
    std::vector<std::shared_ptr<Actor>> out;
    // All n are created before the first is returned. Returning inside the loop would let the next
    // creation take the same actor out again, and one actor would go round n times.
    for (int i = 0; i < n; ++i) out.push_back(ActorMgr::CreateActorUsePool(path, false));
    for (const auto& a : out) ActorMgr::DeleteActorToPool(a, path, keep);
    return out;
  }
  // Steps game time (the delayed destructions read it).
  void Advance(double seconds) { player.Step(seconds); }
};

TEST_F(ActorMgrTest, PoolsNameHandOutLastReturnedFirstAndTrimOverFrames) {
  // Three of path p: numbered from 0.
  std::vector<std::shared_ptr<Actor>> three;
  for (int i = 0; i < 3; ++i) three.push_back(ActorMgr::CreateActorUsePool("p", false));
  EXPECT_EQ(three[0]->Name(), "actorMgrPoolp_0");
  EXPECT_EQ(three[1]->Name(), "actorMgrPoolp_1");
  EXPECT_EQ(three[2]->Name(), "actorMgrPoolp_2");
  EXPECT_TRUE(three[0]->ActorNode() && !three[0]->Model()) << "a missing template still makes a node";
  // Three is far below the keep count of 200, so nothing here becomes due for trimming.
  for (const auto& a : three) ActorMgr::DeleteActorToPool(a, "p", 200);
  EXPECT_EQ(three[2]->ActorNode()->GetTransform()->Parent(), ActorMgr::PoolRoot());
  EXPECT_FALSE(ActorMgr::PoolRoot()->GetSceneObject()->ActiveSelf());
  EXPECT_TRUE(three[2]->ActorNode()->ActiveSelf()) << "the inactive root hides it";
  auto again = ActorMgr::CreateActorUsePool("p", false);
  EXPECT_EQ(again, three[2]);
  EXPECT_EQ(Idle("p"), (std::vector<std::string>{"actorMgrPoolp_0", "actorMgrPoolp_1"}));

  struct Case {
    const char* what;
    std::vector<std::pair<std::string, int>> returns;  // path, count returned with keep count 2
    std::vector<std::vector<size_t>> idleAfterUpdates;   // per Update, idle counts per path
  };
  // At most seven leave per Update, over all paths together. Ten returned with a keep count of 2
  // are eight too many: 10 - 7 = 3, then one more goes, then nothing is left to do. With two paths
  // of seven, x gives up five and y the remaining two (2 and 5 idle), and the second Update takes
  // y's last three.
  const std::vector<Case> cases = {
      {"ten of one path", {{"ten", 10}}, {{3}, {2}, {2}}},
      {"five too many on each of two paths", {{"x", 7}, {"y", 7}}, {{2, 5}, {2, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [path, n] : c.returns) ReturnNew(path, n, 2);
    for (const auto& counts : c.idleAfterUpdates) {
      ActorMgr::Update();
      for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(IdleCount(c.returns[i].first), counts[i]);
    }
  }
  // The newest entries went; the oldest stay.
  EXPECT_EQ(Idle("ten"), (std::vector<std::string>{"actorMgrPoolten_0", "actorMgrPoolten_1"}));
  // The trimmed actor has left the registry as well as the pool, so its name no longer finds it.
  EXPECT_EQ(ActorMgr::GetActor("actorMgrPoolten_9"), nullptr);
  // ActorCount is read after one more Update because the trimming itself need not have refreshed
  // it.
  ActorMgr::Update();
  EXPECT_EQ(ActorMgr::ActorCount, 3 + 2 + 2 + 2) << "p's three, and two of each trimmed path";
}

TEST_F(ActorMgrTest, DelayedDestructionIsRevivedWithinThirtySecondsAndSpreadOverFrames) {
  auto hero = ActorMgr::CreateActor("hero", kUnit, false);
  SceneObject* layer = SceneObject::Create("layer");
  // A parent is set so that the detaching done by the delayed destruction can be seen below.
  hero->SetParent(layer->GetTransform(), true);
  ActorMgr::DestroyActor("hero", false);
  EXPECT_FALSE(hero->ActorNode()->ActiveSelf());
  EXPECT_EQ(hero->ActorNode()->GetTransform()->Parent(), nullptr);
  Advance(20);
  // The pending actor comes back by name alone; the path given here is not loaded.
  EXPECT_EQ(ActorMgr::CreateActor("hero", "ignored", true), hero);
  EXPECT_TRUE(hero->ActorNode()->ActiveSelf());
  // Now 40 seconds have passed since the destruction was requested, beyond the limit of thirty, so
  // surviving the next Update proves the request was cancelled and not merely early.
  Advance(20);
  ActorMgr::Update();
  EXPECT_EQ(ActorMgr::GetActor("hero"), hero) << "revived: no longer due";

  // The other form of CreateActor revives too.
  ActorMgr::DestroyActor("hero", false);
  // The cast picks the overload that takes a scene object.
  EXPECT_EQ(ActorMgr::CreateActor("hero", static_cast<SceneObject*>(nullptr)), hero);
  EXPECT_FALSE(ActorMgr::IsDelayDestroying("hero"));

  for (int i = 0; i < 12; ++i) {
    ActorMgr::CreateActor("d" + std::to_string(i), "", false);
    ActorMgr::DestroyActor("d" + std::to_string(i), false);
  }
  // The delayed form passes over an unknown name silently, which the later check for "not found"
  // confirms; the immediate form logs it.
  ActorMgr::DestroyActor("nobody", false);
  Advance(29);
  ActorMgr::Update();
  // At 29 seconds nothing is due: the hero and the twelve make 13. Two more seconds bring the
  // twelve over the limit together.
  EXPECT_EQ(ActorMgr::ActorCount, 13);
  Advance(2);
  ActorMgr::Update();
  // The checks fit the order of the requests: d0 to d6 go first and d7 to d11 in the next Update.
  // Sorting by name would have put d10 and d11 ahead of d6.
  EXPECT_EQ(ActorMgr::GetActor("d6"), nullptr);
  EXPECT_TRUE(ActorMgr::GetActor("d7")) << "seven per frame, in the map's order";
  ActorMgr::Update();
  EXPECT_EQ(ActorMgr::GetActor("d11"), nullptr);
  ActorMgr::Update();
  EXPECT_EQ(ActorMgr::ActorCount, 1);
  EXPECT_FALSE(DLogged("not found"));

  ActorMgr::DestroyActorImmediate("ghost");
  EXPECT_TRUE(DLogged("[ActorMgr] Actor 'ghost' not found."));
}

TEST_F(ActorMgrTest, DestroyEndsTheRegistryUntilTheNextInit) {
  auto a = ActorMgr::CreateActor("a", kUnit, false);
  ActorMgr::CreateActorUsePool("p", false);
  ActorMgr::Update();
  EXPECT_EQ(ActorMgr::ActorCount, 2);
  ActorMgr::SetConstSpeed(3);
  EXPECT_FLOAT_EQ(a->PrimaryAnimator()->speed, 3);
  // The Ref can still be asked after the object has gone, which a plain pointer could not.
  engine::Ref<SceneObject> root(ActorMgr::PoolRoot()->GetSceneObject());
  ActorMgr::Destroy();
  // The shared pointer held by the test keeps the Actor object alive; Destroy has only unloaded
  // it.
  EXPECT_FALSE(a->IsLoaded());
  EXPECT_EQ(ActorMgr::GetActor("a"), nullptr);
  ActorMgr::Update();
  EXPECT_EQ(ActorMgr::ActorCount, 2) << "Update does nothing after Destroy";
  // A frame has to pass before the root's destruction is complete.
  player.Step(0);
  EXPECT_TRUE(root.IsDestroyed());
  ActorMgr::Init();
  ActorMgr::Update();
  EXPECT_EQ(ActorMgr::ActorCount, 0);
  EXPECT_EQ(ActorMgr::CreateActorUsePool("p", false)->Name(), "actorMgrPoolp_0") << "counters start over";
}

TEST_F(ActorMgrTest, ASecondReturnOfAnIdleActorIsIgnored) {
  auto a = ActorMgr::CreateActorUsePool("p", false);
  ActorMgr::DeleteActorToPool(a, "p", 200);
  ActorMgr::DeleteActorToPool(a, "p", 200);
  EXPECT_TRUE(DLogged("[ActorMgr] Actor 'actorMgrPoolp_0' is already idle in the pool of 'p'."));
  EXPECT_EQ(IdleCount("p"), 1u);
  EXPECT_EQ(ActorMgr::CreateActorUsePool("p", false), a);
  // Had the second return added another entry, this call would give the same actor to a second
  // caller.
  EXPECT_NE(ActorMgr::CreateActorUsePool("p", false), a) << "handed out once";
}

TEST_F(ActorMgrTest, InitAgainUnloadsTheOldIdleActorsAndRoot) {
  auto idle = ActorMgr::CreateActorUsePool("p", false);
  auto busy = ActorMgr::CreateActorUsePool("p", false);
  ActorMgr::DeleteActorToPool(idle, "p", 200);
  engine::Ref<SceneObject> oldRoot(ActorMgr::PoolRoot()->GetSceneObject());
  ActorMgr::Init();
  player.Step(0);
  EXPECT_FALSE(idle->IsLoaded());
  EXPECT_TRUE(oldRoot.IsDestroyed());
  EXPECT_TRUE(busy->IsLoaded()) << "callers may hold actors in use";
  EXPECT_TRUE(ActorMgr::PoolRoot());
  // The busy actor keeps its node but is unknown to the new registry, so its holder is the one
  // left to deal with it.
  EXPECT_EQ(ActorMgr::GetActor(busy->Name()), nullptr);

  // A pooled entry whose actor is gone makes a new actor.
  auto c = ActorMgr::CreateActorUsePool("q", false);
  ActorMgr::DeleteActorToPool(c, "q", 200);
  ActorMgr::DestroyActorImmediate(c->Name());
  auto d = ActorMgr::CreateActorUsePool("q", false);
  // Number 0 was used by the destroyed actor and is not given out again; the stale entry is
  // dropped on the way, leaving the pool empty.
  EXPECT_EQ(d->Name(), "actorMgrPoolq_1");
  EXPECT_EQ(IdleCount("q"), 0u);
}

}  // namespace
