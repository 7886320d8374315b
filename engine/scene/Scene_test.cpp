/*
 * Checks scene objects, their components and the scenes that hold them: lookups by name, tag and
 * type, cloning with its reference mapping and memory, the registry of roots, tags set from
 * several threads, and loading and unloading. The tests share the Linked component, whose Awake
 * and OnDestroy raise two counters that the fixture zeroes before each test. The numbers expected
 * of those counters are therefore running totals within one test, and adding or removing a Linked
 * shifts the totals that come after it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/math/MathTesting.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/ComponentFactory.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

using ::testing::ElementsAre;

// Plain ints are enough: the one test that instantiates a Linked on a second thread joins it at
// once, so no two threads raise these together.
int gDestroyed = 0;
int gAwakeCalls = 0;

// A component with fields and a reference that a clone must point into the copy.
class Linked : public Behaviour {
 public:
  int value = 0;
  Ref<SceneObject> target;
  Ref<SceneObject> outside;
  bool targetWasSetAtAwake = false;
  void Awake() override {
    ++gAwakeCalls;
    // Keeps what Awake itself saw; the field read later would not tell whether target was set by
    // then.
    targetWasSetAtAwake = static_cast<bool>(target);
  }
  void OnDestroy() override { ++gDestroyed; }
  std::shared_ptr<Component> Clone() const override { return CloneAs<Linked>(); }
  // Only target goes through the map. outside keeps the value it was cloned with, which is why
  // copies are expected to hold the same outsider.
  void RemapReferences(const CloneMap& map) override { target = map.Map(target); }
};

class Other : public Component {};  // cannot be cloned

class SceneTest : public testing::EngineTest {
 protected:
  SceneTest() {
    gDestroyed = 0;
    gAwakeCalls = 0;
  }
};

TEST_F(SceneTest, LayerTableMapsNamesToNumbers) {
  // Matching is case sensitive: "UI" gives 5 while "ui" gives -1, the answer for a name that is
  // not in the table.
  struct Case {
    const char* name;
    int number;
  } cases[] = {{"Default", 0}, {"UI", 5}, {"RenderToTexture", 8}, {"player", 10}, {"terrain", 15},
               {"camera_mountaincollider", 17}, {"ui", -1}, {"", -1}, {"nothing", -1}};
  for (const auto& c : cases) EXPECT_EQ(Layers::NameToLayer(c.name), c.number) << c.name;
  EXPECT_EQ(Layers::LayerToName(10), "player");
  EXPECT_EQ(Layers::LayerToName(30), "");
  auto* o = SceneObject::Create("o");
  o->SetLayer(30);
  // 32 and -1 are each refused with one logged error and leave the layer at 30, hence two errors;
  // 30 is accepted although it has no name.
  o->SetLayer(32);
  o->SetLayer(-1);
  EXPECT_EQ(o->Layer(), 30);
  EXPECT_EQ(CountLogged(LogType::Error), 2u);
}

TEST_F(SceneTest, FindSeesActiveObjectsOnly) {
  auto* root = SceneObject::Create("root");
  auto* mid = SceneObject::Create("mid");
  mid->GetTransform()->SetParent(root->GetTransform());
  auto* leaf = SceneObject::Create("leaf");
  leaf->GetTransform()->SetParent(mid->GetTransform());
  leaf->SetTag("MainCamera");
  auto* hidden = SceneObject::Create("hidden");
  hidden->SetActive(false);
  SceneObject::Create("twin");
  auto* twin2 = SceneObject::Create("twin");
  twin2->SetTag("MainCamera");

  // A name without a slash matches at any depth; with a slash the path is followed from a root,
  // and a leading slash changes nothing.
  EXPECT_EQ(SceneObject::Find("leaf"), leaf);
  EXPECT_EQ(SceneObject::Find("root/mid/leaf"), leaf);
  EXPECT_EQ(SceneObject::Find("/root/mid"), mid);
  EXPECT_EQ(SceneObject::Find("mid/leaf"), nullptr);  // a path starts at a root
  EXPECT_EQ(SceneObject::Find("hidden"), nullptr);
  EXPECT_THAT(SceneObject::FindAllWithTag("MainCamera"), ElementsAre(leaf, twin2));
  // leaf itself stays switched on, but an inactive ancestor hides it, so the first MainCamera
  // found is now twin2.
  mid->SetActive(false);
  EXPECT_EQ(SceneObject::Find("leaf"), nullptr);
  EXPECT_EQ(SceneObject::Find("root/mid/leaf"), nullptr);
  EXPECT_EQ(SceneObject::FindWithTag("MainCamera"), twin2);
  EXPECT_EQ(root->GetTransform()->Find("mid/leaf")->GetSceneObject(), leaf);  // the transform's find sees them
}

TEST_F(SceneTest, ComponentLookUpsHonourActivity) {
  // The tree is root, child, off from top to bottom, holding a, b and c in turn, and only off is
  // inactive. Plain lookups therefore miss c, and passing true brings it back.
  auto* root = SceneObject::Create("root");
  auto* a = root->AddComponent<Linked>();
  auto* child = SceneObject::Create("child");
  child->GetTransform()->SetParent(root->GetTransform());
  auto* b = child->AddComponent<Linked>();
  auto* off = SceneObject::Create("off");
  off->GetTransform()->SetParent(child->GetTransform());
  off->SetActive(false);
  auto* c = off->AddComponent<Linked>();

  EXPECT_EQ(child->GetComponentInParent<Linked>(), b);
  EXPECT_EQ(off->GetComponentInParent<Linked>(), b);  // skips its own inactive object
  EXPECT_EQ(off->GetComponentInParent<Linked>(true), c);
  EXPECT_THAT(root->GetComponentsInChildren<Linked>(), ElementsAre(a, b));
  EXPECT_THAT(root->GetComponentsInChildren<Linked>(true), ElementsAre(a, b, c));
  EXPECT_EQ(off->GetComponentInChildren<Linked>(), nullptr);
  EXPECT_EQ(off->GetComponentInChildren<Linked>(true), c);
  // Searching upward lists the nearest first, the reverse of the downward search.
  EXPECT_THAT(off->GetComponentsInParent<Linked>(true), ElementsAre(c, b, a));
  EXPECT_EQ(b->GetComponent<Transform>(), child->GetTransform());
  EXPECT_TRUE(b->IsExactly<Linked>());
  EXPECT_FALSE(b->IsExactly<Behaviour>());
  EXPECT_EQ(root->Components().size(), 2u);
  EXPECT_EQ(SceneObject::FindFirstOfType<Linked>(), a);
}

TEST_F(SceneTest, ComponentsByTypeName) {
  ComponentFactory::Register<Linked>("Test.Linked");
  auto* o = SceneObject::Create("o");
  Component* c = o->AddComponent("Test.Linked");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(o->GetComponent<Linked>(), c);
  EXPECT_EQ(gAwakeCalls, 1);
  EXPECT_EQ(o->AddComponent("Test.Missing"), nullptr);
  EXPECT_TRUE(WasLogged(LogType::Error, "Test.Missing"));
  // Registration goes through static calls, so the name is taken out again instead of staying
  // behind for later tests.
  ComponentFactory::Unregister("Test.Linked");
  EXPECT_FALSE(ComponentFactory::Has("Test.Linked"));
}

TEST_F(SceneTest, InstantiateCopiesTheTreeAndWakesItWhenComplete) {
  auto* original = SceneObject::Create("Unit");
  original->GetTransform()->SetPosition({1, 2, 3});
  original->SetLayer(12);
  original->SetTag("enemy");
  auto* link = original->AddComponent<Linked>();
  link->value = 42;
  original->AddComponent<Other>();
  auto* child = SceneObject::Create("Hand");
  child->GetTransform()->SetParent(original->GetTransform(), false);
  child->GetTransform()->SetLocalPosition({0, 1, 0});
  child->SetActive(false);
  auto* outsider = SceneObject::Create("outsider");
  link->target = child;
  link->outside = outsider;
  // Adding link to the active original already woke it; from here on the counter shows the clones
  // alone.
  gAwakeCalls = 0;

  SceneObject* copy = SceneObject::Instantiate(original);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Name(), "Unit(Clone)");
  EXPECT_EQ(copy->Layer(), 12);
  EXPECT_EQ(copy->Tag(), "enemy");
  mathtest::ExpectNear(copy->GetTransform()->Position(), {1, 2, 3});
  auto* copied = copy->GetComponent<Linked>();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, link);
  EXPECT_EQ(copied->value, 42);
  EXPECT_EQ(copy->GetComponent<Other>(), nullptr);  // not copyable: left out, logged
  EXPECT_TRUE(WasLogged(LogType::Error, "cannot be copied"));
  Transform* hand = copy->GetTransform()->Find("Hand");
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(hand->GetSceneObject()->Name(), "Hand");
  EXPECT_FALSE(hand->GetSceneObject()->ActiveSelf());
  EXPECT_EQ(copied->target.Get(), hand->GetSceneObject());  // into the copy
  EXPECT_EQ(copied->outside.Get(), outsider);                 // outside the tree: unchanged
  EXPECT_EQ(gAwakeCalls, 1);
  EXPECT_TRUE(copied->targetWasSetAtAwake);

  auto* parent = SceneObject::Create("parent");
  parent->GetTransform()->SetPosition({100, 0, 0});
  SceneObject* under = SceneObject::Instantiate(original, parent->GetTransform());
  // Under a parent the clone keeps the original's local values: (1, 2, 3) is its local position,
  // so in the world it stands at (101, 2, 3).
  mathtest::ExpectNear(under->GetTransform()->LocalPosition(), {1, 2, 3});
  SceneObject* placed = SceneObject::Instantiate(original, Vector3{5, 5, 5}, Quaternion::Euler(0, 90, 0));
  mathtest::ExpectNear(placed->GetTransform()->Position(), {5, 5, 5});
  mathtest::ExpectNear(placed->GetTransform()->Forward(), {1, 0, 0});

  auto tmpl = SceneObject::CreateOutsideScenes("Template");
  tmpl->AddComponent<Linked>();
  // Three wakes so far: copy, under and placed, with one Linked each.
  EXPECT_EQ(gAwakeCalls, 3);  // the template itself never wakes
  SceneObject* fromTemplate = SceneObject::Instantiate(tmpl.get());
  EXPECT_EQ(fromTemplate->GetScene(), SceneManager::ActiveScene());
  EXPECT_EQ(gAwakeCalls, 4);
}

// A tree of many objects (past the few a clone's map scans) whose links point
// forwards, backwards and out of the tree: each copy points into the copy.
TEST_F(SceneTest, InstantiateOfABigTreeMapsEveryLinkIntoTheCopy) {
  auto* root = SceneObject::Create("root");
  auto* outsider = SceneObject::Create("outsider");
  std::vector<SceneObject*> nodes;
  for (int i = 0; i < 40; ++i) {
    auto* o = SceneObject::Create("n" + std::to_string(i));
    // Even nodes hang under root and odd ones under the node just before, which gives 20 pairs: n0
    // holds n1, n2 holds n3.
    o->GetTransform()->SetParent((i % 2 ? nodes.back() : root)->GetTransform(), false);
    nodes.push_back(o);
  }
  for (int i = 0; i < 40; ++i) {
    auto* link = nodes[static_cast<size_t>(i)]->AddComponent<Linked>();
    link->value = i;
    // 7 and 40 share no factor, so each node is the target of exactly one link: n0 points ahead to
    // n3, n6 back to n5, and none to itself.
    link->target = nodes[static_cast<size_t>((i * 7 + 3) % 40)];
    link->outside = outsider;
  }
  SceneObject* copy = SceneObject::Instantiate(root);
  ASSERT_NE(copy, nullptr);
  std::vector<Linked*> links = copy->GetComponentsInChildren<Linked>(true);
  ASSERT_EQ(links.size(), 40u);
  // value was cloned with the component and names the node it came from, so the copies can be
  // sorted by it whatever order the search returned.
  std::vector<SceneObject*> copied(40);
  for (Linked* l : links) copied[static_cast<size_t>(l->value)] = l->GetSceneObject();
  for (Linked* l : links) {
    EXPECT_EQ(l->target.Get(), copied[static_cast<size_t>((l->value * 7 + 3) % 40)]) << l->value;
    EXPECT_EQ(l->outside.Get(), outsider);
  }
}

// Every root in memory, templates outside scenes included, oldest first: also
// when other threads make objects at the same time, and after some are freed.
TEST_F(SceneTest, AllRootsInMemoryComeOldestFirst) {
  auto roots = [] {
    std::vector<SceneObject*> out;
    SceneObject::VisitAllRoots([&out](SceneObject* o) { out.push_back(o); });
    return out;
  };
  // Other roots may exist already, so the counts are taken relative to this and only the tail of
  // the list is compared.
  const size_t before = roots().size();
  auto* a = SceneObject::Create("a");
  auto tmpl = SceneObject::CreateOutsideScenes("template");
  auto* child = SceneObject::Create("child");
  child->GetTransform()->SetParent(a->GetTransform(), false);
  auto* gone = SceneObject::Create("gone");
  auto* b = SceneObject::Create("b");
  Object::DestroyImmediate(gone);
  std::vector<SceneObject*> now = roots();
  // The three are a, the template and b: child stopped being a root when it got a parent, and gone
  // was freed.
  ASSERT_EQ(now.size(), before + 3);
  EXPECT_THAT(std::vector<SceneObject*>(now.end() - 3, now.end()), ElementsAre(a, tmpl.get(), b));

  // Freed from the middle, the front and the back of the registry.
  { auto first = SceneObject::CreateOutsideScenes("first"); }
  auto mid = SceneObject::CreateOutsideScenes("mid");
  auto second = SceneObject::CreateOutsideScenes("second");
  mid.reset();
  tmpl.reset();
  // first, mid and the template are freed by now, which leaves a, b and second in the order they
  // were made.
  now = roots();
  ASSERT_EQ(now.size(), before + 3);
  EXPECT_THAT(std::vector<SceneObject*>(now.end() - 3, now.end()), ElementsAre(a, b, second.get()));

  // Each thread fills a list of its own, so the lists need no lock and only the registry is
  // shared. The lists also keep the 2000 objects alive until the count.
  std::vector<std::shared_ptr<SceneObject>> made[4];
  std::vector<std::thread> threads;
  for (auto& list : made)
    threads.emplace_back([&list] {
      for (int i = 0; i < 500; ++i) list.push_back(SceneObject::CreateOutsideScenes("t"));
    });
  for (auto& t : threads) t.join();
  now = roots();
  ASSERT_EQ(now.size(), before + 3 + 4 * 500);
  // Instance ids stand for age here: a strict rise shows the order and also rules out a root
  // visited twice.
  for (size_t i = 1; i < now.size(); ++i) ASSERT_LT(now[i - 1]->GetInstanceID(), now[i]->GetInstanceID()) << i;
}

// Tags set from several threads at once each read back their own text; a copy keeps it.
TEST_F(SceneTest, TagsSetOnManyThreadsReadBack) {
  std::vector<std::shared_ptr<SceneObject>> made[4];
  std::vector<std::thread> threads;
  for (int k = 0; k < 4; ++k)
    threads.emplace_back([&list = made[k], k] {
      for (int i = 0; i < 300; ++i) {
        list.push_back(SceneObject::CreateOutsideScenes("t"));
        // Shifting by k makes the threads use different ones of the seven tags at the same step:
        // at i = 3, thread 0 sets tag3 and thread 3 sets tag6.
        list.back()->SetTag("tag" + std::to_string((i + k) % 7));
      }
    });
  for (auto& t : threads) t.join();
  for (int k = 0; k < 4; ++k)
    for (int i = 0; i < 300; ++i) {
      const std::string want = "tag" + std::to_string((i + k) % 7);
      ASSERT_EQ(made[k][static_cast<size_t>(i)]->Tag(), want);
      ASSERT_TRUE(made[k][static_cast<size_t>(i)]->CompareTag(want));
    }
  EXPECT_EQ(SceneObject::CreateOutsideScenes("fresh")->Tag(), SceneObject::kUntagged);
  auto* copy = SceneObject::Instantiate(made[0][3].get());
  EXPECT_EQ(copy->Tag(), "tag3");
}

// Clones share the arena's blocks: a block goes back to the heap with its last
// piece, which a handle to a destroyed clone keeps, and also when the clone
// was made on another thread.
TEST_F(SceneTest, CloneMemoryGoesBackWithTheLastPieceOfABlock) {
  auto* original = SceneObject::Create("tree");
  original->AddComponent<Linked>()->value = 7;
  auto* part = SceneObject::Create("part");
  part->GetTransform()->SetParent(original->GetTransform(), false);
  part->AddComponent<Linked>();
  Object::DestroyImmediate(SceneObject::Instantiate(original));  // the block being cut is open from here on
  // Behaviours waiting for their first frame are held weakly until it runs.
  Behaviour::RunPendingStarts();
  const size_t before = BlockArena::LiveBlocks();

  std::vector<SceneObject*> clones;
  for (int i = 0; i < 300; ++i) clones.push_back(SceneObject::Instantiate(original));
  // Fewer new blocks than clones means that clones share them; more than five means that several
  // were used, so the checks below cover more than the open block.
  EXPECT_GT(BlockArena::LiveBlocks(), before + 5);
  EXPECT_LT(BlockArena::LiveBlocks(), before + 300);
  Ref<Linked> held = clones[1]->GetComponent<Linked>();
  EXPECT_EQ(held->value, 7);
  // Lists that grow after the clone was made move to the heap.
  for (int i = 0; i < 3; ++i) {
    clones[2]->AddComponent<Linked>();
    SceneObject::Create("extra")->GetTransform()->SetParent(clones[2]->GetTransform(), false);
  }
  // Transform, the cloned Linked and three added ones make 5; the cloned part and three extras
  // make 4.
  EXPECT_EQ(clones[2]->Components().size(), 5u);
  EXPECT_EQ(clones[2]->GetTransform()->ChildCount(), 4u);
  for (SceneObject* c : clones) Object::Destroy(c);
  // Destroy leaves the work pending, and this call carries it out.
  Object::ProcessPendingDestroys(0);
  // The clones' behaviours were still waiting for their first frame; running it drops the weak
  // holds that would keep their blocks.
  Behaviour::RunPendingStarts();
  EXPECT_TRUE(held.IsDestroyed());
  // held is the last piece of one block, the one with its clone, and keeps just that block alive
  // although the component itself is destroyed.
  EXPECT_EQ(BlockArena::LiveBlocks(), before + 1);
  held.Reset();
  EXPECT_EQ(BlockArena::LiveBlocks(), before);

  std::vector<SceneObject*> made;
  std::thread([&] {
    for (int i = 0; i < 100; ++i) made.push_back(SceneObject::Instantiate(original));
  }).join();  // the thread's open block closes as it ends
  for (SceneObject* c : made) {
    ASSERT_EQ(c->GetComponentsInChildren<Linked>(true).size(), 2u);
    Object::DestroyImmediate(c);
  }
  Behaviour::RunPendingStarts();
  EXPECT_EQ(BlockArena::LiveBlocks(), before);
}

TEST_F(SceneTest, ScenesLoadUnloadAndKeepAliveObjects) {
  Scene* first = SceneManager::ActiveScene();
  EXPECT_EQ(first->Name(), "Untitled");
  auto* kept = SceneObject::Create("kept");
  kept->AddComponent<Linked>();
  auto* keptChild = SceneObject::Create("keptChild");
  keptChild->GetTransform()->SetParent(kept->GetTransform());
  SceneManager::DontDestroyOnLoad(keptChild->GetComponent<Transform>());  // the root goes
  SceneObject::Create("lost")->AddComponent<Linked>();
  EXPECT_EQ(kept->GetScene(), SceneManager::KeepAliveScene());

  Scene* level = SceneManager::BeginLoading("Level", "Assets/Scene/Level.unity", false);
  EXPECT_FALSE(first->IsValid());
  EXPECT_EQ(gDestroyed, 1);  // "lost" went with its scene
  auto* inLevel = SceneObject::CreateIn(level, "inLevel");
  inLevel->AddComponent<Linked>();
  EXPECT_EQ(SceneObject::Create("loaderMade")->GetScene(), level);  // the loading scene takes new objects
  // The two are kept and lost; the Linked on inLevel makes three once the load is finished.
  EXPECT_EQ(gAwakeCalls, 2);  // waits for the load to finish
  SceneManager::FinishLoading(level, true);
  EXPECT_EQ(gAwakeCalls, 3);
  EXPECT_EQ(SceneManager::ActiveScene(), level);
  EXPECT_EQ(SceneManager::GetSceneByPath("Assets/Scene/Level.unity"), level);
  EXPECT_EQ(SceneObject::Find("kept"), kept);

  Scene* extra = SceneManager::CreateScene("Extra");
  EXPECT_EQ(SceneManager::CreateScene("Extra"), nullptr);
  EXPECT_THAT(SceneManager::LoadedScenes(), ElementsAre(level, extra));
  EXPECT_TRUE(SceneManager::MoveToScene(inLevel, extra));
  EXPECT_EQ(inLevel->GetScene(), extra);
  EXPECT_FALSE(SceneManager::MoveToScene(keptChild, extra));  // not a root
  EXPECT_TRUE(SceneManager::SetActiveScene(extra));
  EXPECT_FALSE(SceneManager::SetActiveScene(first));
  EXPECT_TRUE(SceneManager::UnloadScene(extra));
  EXPECT_FALSE(SceneManager::UnloadScene(extra));
  // inLevel had moved to extra and went down with it; kept lives in the keep-alive scene and is
  // untouched.
  EXPECT_EQ(gDestroyed, 2);
  EXPECT_EQ(SceneManager::ActiveScene(), level);
  EXPECT_EQ(extra->Name(), "Extra");  // the handle stays readable
  EXPECT_FALSE(extra->IsLoaded());
  // The keep-alive scene is not counted, though it still holds kept.
  EXPECT_EQ(SceneManager::SceneCount(), 1u);
}

}  // namespace
}  // namespace engine
