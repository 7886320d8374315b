/*
 * Builds small object hierarchies through SceneObject::Create and checks what Transform reports
 * about them: directions, world and local values, reparenting, sibling order, path lookup and
 * change tracking. Most cases set local or world values on a parent and child, then compare the
 * derived values with ones worked out by hand. The fixture's Make gives each test its objects,
 * attached with their local values kept. The last test leaves the scenes aside and creates objects
 * on several threads to check the change stamps.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "engine/math/MathTesting.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

using mathtest::ExpectNear;
using mathtest::ExpectSameRotation;

class TransformTest : public testing::EngineTest {
 protected:
  // The false passed to SetParent keeps local values, so a new child starts from its own local
  // values under the parent and expected results can be worked out from the parent's alone.
  Transform* Make(const char* name, Transform* parent = nullptr) {
    Transform* t = SceneObject::Create(name)->GetTransform();
    if (parent) t->SetParent(parent, false);
    return t;
  }
};

TEST_F(TransformTest, DirectionsFollowTheRotationConvention) {
  Transform* t = Make("t");
  // A turn of 90 degrees about y carries +z to +x and +x to -z, which fixes the handedness the
  // rest of the engine's rotations must share.
  t->SetEulerAngles({0, 90, 0});
  ExpectNear(t->Forward(), {1, 0, 0});
  ExpectNear(t->Right(), {0, 0, -1});
  ExpectNear(t->Up(), {0, 1, 0});
  ExpectNear(t->EulerAngles(), {0, 90, 0}, 1e-3f);
  t->SetForward({0, 0, -1});
  ExpectNear(t->Forward(), {0, 0, -1});
  t->SetUp({1, 0, 0});
  ExpectNear(t->Up(), {1, 0, 0});
}

TEST_F(TransformTest, ChildWorldValuesComeFromTheParentChain) {
  Transform* parent = Make("parent");
  parent->SetPosition({10, 0, 0});
  parent->SetEulerAngles({0, 90, 0});
  parent->SetLocalScale({2, 2, 2});
  Transform* child = Make("child", parent);
  child->SetLocalPosition({1, 0, 0});
  child->SetLocalScale({0.5f, 1, 3});

  // Scale applies first, then rotation, then translation: (1,0,0) doubles to (2,0,0), turns to
  // (0,0,-2), and moves by the parent's position to (10,0,-2).
  ExpectNear(child->Position(), {10, 0, -2});
  ExpectSameRotation(child->Rotation(), Quaternion::Euler(0, 90, 0));
  // The child has no rotation of its own, so the scales multiply per axis: 2 * 0.5, 2 * 1 and 2 *
  // 3.
  ExpectNear(child->LossyScale(), {1, 2, 6});
  ExpectNear(parent->TransformPoint({0, 0, 1}), {12, 0, 0});
  ExpectNear(parent->InverseTransformPoint({12, 0, 0}), {0, 0, 1});
  ExpectNear(parent->TransformDirection({0, 0, 1}), {1, 0, 0});  // no scale
  ExpectNear(parent->TransformVector({0, 0, 1}), {2, 0, 0});     // with scale
  ExpectNear(parent->InverseTransformDirection({1, 0, 0}), {0, 0, 1});
  Matrix4x4 round = child->LocalToWorldMatrix() * child->WorldToLocalMatrix();
  EXPECT_EQ(round, Matrix4x4::Identity());

  // The world offset from the parent is (0,5,0). The turn about y leaves it as it is and the
  // parent's scale of 2 halves it to 2.5.
  child->SetPosition({10, 5, 0});
  ExpectNear(child->LocalPosition(), {0, 2.5f, 0});
  // World rotation is parent times local, so a world identity needs the inverse of the parent's 90
  // degrees as the local rotation.
  child->SetRotation(Quaternion::Identity());
  ExpectSameRotation(child->LocalRotation(), Quaternion::Euler(0, -90, 0));
}

TEST_F(TransformTest, SetParentKeepsWorldOrLocalValues) {
  for (bool keepWorld : {true, false}) {
    SCOPED_TRACE(keepWorld ? "keep world" : "keep local");
    Transform* parent = Make("parent");
    parent->SetPosition({0, 10, 0});
    parent->SetEulerAngles({0, 0, 90});
    parent->SetLocalScale({2, 2, 2});
    Transform* t = Make("t");
    t->SetPosition({1, 2, 3});
    t->SetEulerAngles({0, 45, 0});
    t->SetLocalScale({4, 4, 4});

    // Both passes start from the same values. Keeping the world pose has to rewrite the local
    // ones, so a world scale of 4 under a parent scale of 2 becomes a local 2; keeping local
    // values moves the object in the world instead.
    t->SetParent(parent, keepWorld);
    EXPECT_EQ(t->Parent(), parent);
    EXPECT_EQ(parent->GetChild(0), t);
    if (keepWorld) {
      ExpectNear(t->Position(), {1, 2, 3}, 1e-4f);
      ExpectSameRotation(t->Rotation(), Quaternion::Euler(0, 45, 0));
      ExpectNear(t->LossyScale(), {4, 4, 4}, 1e-4f);
      ExpectNear(t->LocalScale(), {2, 2, 2}, 1e-4f);
    } else {
      ExpectNear(t->LocalPosition(), {1, 2, 3});
      ExpectSameRotation(t->LocalRotation(), Quaternion::Euler(0, 45, 0));
      ExpectNear(t->LocalScale(), {4, 4, 4});
      ExpectNear(t->Position(), parent->TransformPoint({1, 2, 3}));
    }
    // Leaving the parent makes the object a root of the active scene again, and with keepWorld the
    // pose must survive this second conversion too.
    t->SetParent(nullptr, keepWorld);
    EXPECT_EQ(t->Parent(), nullptr);
    EXPECT_EQ(t->GetSceneObject()->GetScene(), SceneManager::ActiveScene());
    if (keepWorld) ExpectNear(t->Position(), {1, 2, 3}, 1e-4f);
  }
}

TEST_F(TransformTest, ParentInsideOwnSubtreeIsRefused) {
  Transform* a = Make("a");
  Transform* b = Make("b", a);
  Transform* c = Make("c", b);
  // Hanging a below its own grandchild would close a loop in the parent chain, and walks such as
  // Root would then not end. Both this call and the self-parenting one must leave a unchanged and
  // log one error each, hence the count of 2 below.
  a->SetParent(c);
  a->SetParent(a);
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_EQ(c->Root(), a);
  EXPECT_TRUE(c->IsChildOf(a));
  // A transform counts as a child of itself here, so callers that want strict descendants must
  // rule out equality themselves.
  EXPECT_TRUE(a->IsChildOf(a));
  EXPECT_FALSE(a->IsChildOf(c));
  EXPECT_EQ(CountLogged(LogType::Error), 2u);
}

TEST_F(TransformTest, LookAtAndRotate) {
  Transform* t = Make("t");
  t->SetPosition({1, 0, 1});
  // The target minus the position is (10,0,0), so forward becomes +x whatever the distance.
  t->LookAt(Vector3{11, 0, 1});
  ExpectNear(t->Forward(), {1, 0, 0});
  Quaternion before = t->Rotation();
  t->LookAt(t->Position());  // no direction: no change
  ExpectSameRotation(t->Rotation(), before);

  Transform* parent = Make("parent");
  parent->SetEulerAngles({0, 0, 90});
  Transform* self = Make("self", parent);
  Transform* world = Make("world", parent);
  // Self applies the turn after the local rotation, in the object's own axes; World applies it in
  // front of the world rotation. The parent's tilt about z makes the two results differ.
  self->Rotate(Vector3{0, 90, 0}, Space::Self);
  world->Rotate(Vector3{0, 90, 0}, Space::World);
  ExpectSameRotation(self->LocalRotation(), Quaternion::Euler(0, 90, 0));
  ExpectSameRotation(world->Rotation(), Quaternion::Euler(0, 90, 0) * parent->Rotation());
  Transform* axis = Make("axis", parent);
  axis->Rotate(Vector3{1, 0, 0}, 30, Space::Self);
  ExpectSameRotation(axis->LocalRotation(), Quaternion::AngleAxis(30, {1, 0, 0}));
  axis->Translate({0, 1, 0}, Space::Self);  // local up points along world -x under the parent
  // The parent sits at the origin without scale, so the position after one unit step equals the
  // turned direction itself.
  ExpectNear(axis->Position(), axis->TransformDirection({0, 1, 0}));
}

TEST_F(TransformTest, SiblingOrder) {
  Transform* p = Make("p");
  Transform* a = Make("a", p);
  Transform* b = Make("b", p);
  Transform* c = Make("c", p);
  // The order goes from a b c to c a b, and the clamped move then gives c b a.
  c->SetAsFirstSibling();
  a->SetSiblingIndex(99);  // clamped to the last place
  EXPECT_EQ(p->GetChild(0), c);
  EXPECT_EQ(p->GetChild(1), b);
  EXPECT_EQ(p->GetChild(2), a);
  EXPECT_EQ(a->GetSiblingIndex(), 2);
  EXPECT_THROW(p->GetChild(3), ArgumentError);
  EXPECT_EQ(p->GetSiblingIndex(), 0);  // among the scene's roots
  Transform* q = Make("q");
  EXPECT_EQ(q->GetSiblingIndex(), 1);
  q->SetAsFirstSibling();
  EXPECT_EQ(SceneManager::ActiveScene()->RootObjects()[0], q->GetSceneObject());
  p->DetachChildren();
  EXPECT_EQ(p->ChildCount(), 0u);
  // The detached a, b and c become roots beside p and q, which makes five.
  EXPECT_EQ(SceneManager::ActiveScene()->RootCount(), 5u);
}

TEST_F(TransformTest, FindWalksChildPathsIncludingInactiveOnes) {
  Transform* root = Make("root");
  Transform* a1 = Make("a", root);
  Transform* a2 = Make("a", root);
  Transform* b = Make("b", a2);
  Transform* c = Make("c", b);
  b->GetSceneObject()->SetActive(false);
  struct Case {
    const char* path;
    Transform* expected;
  } cases[] = {
      {"a", a1}, {"a/b", b}, {"a/b/c", c}, {"b", nullptr}, {"a/x", nullptr}, {"", root}, {"a/b/c/d", nullptr},
  };
  // For "a/b" the first child named "a" has no "b", so the search has to go on to the second one.
  // A bare "b" finds nothing because each path step looks at direct children only.
  for (const auto& k : cases) EXPECT_EQ(root->Find(k.path), k.expected) << k.path;
}

TEST_F(TransformTest, HasChangedIsSetByOwnAndAncestorChanges) {
  Transform* p = Make("p");
  Transform* c = Make("c", p);
  // Clearing the flag first means a later true can come only from the change made after it.
  c->SetHasChanged(false);
  EXPECT_FALSE(c->HasChanged());
  p->SetLocalPosition({1, 0, 0});
  EXPECT_TRUE(c->HasChanged());
  c->SetHasChanged(false);
  EXPECT_FALSE(c->HasChanged());
  EXPECT_TRUE(p->HasChanged());
  c->SetLocalScale({2, 2, 2});
  EXPECT_TRUE(c->HasChanged());
}

// Loader threads make objects too: every transform made at once on several threads gets a change
// stamp of its own, newer than any before, and the newest is the global one.
TEST_F(TransformTest, TransformsMadeOnSeveralThreadsEachGetTheirOwnStamp) {
  const uint64_t before = Transform::GlobalChangeStamp();
  constexpr int kThreads = 4, kEach = 2000;
  // Each thread fills a list of its own, so the lists need no lock, and the shared pointers keep
  // the objects alive until their stamps are read after the joins.
  std::vector<std::shared_ptr<SceneObject>> made[kThreads];
  std::vector<std::thread> threads;
  for (auto& list : made)
    threads.emplace_back([&list] {
      for (int i = 0; i < kEach; ++i) list.push_back(SceneObject::CreateOutsideScenes("t"));
    });
  for (auto& t : threads) t.join();
  std::set<uint64_t> stamps;
  for (const auto& list : made)
    for (const auto& o : list) {
      const uint64_t s = o->GetTransform()->ChangeStamp();
      EXPECT_GT(s, before);
      stamps.insert(s);
    }
  // A stamp handed out twice would collapse in the set and leave fewer than 4 * 2000 = 8000
  // entries.
  EXPECT_EQ(stamps.size(), size_t{kThreads * kEach});
  EXPECT_EQ(Transform::GlobalChangeStamp(), *stamps.rbegin());
}

}  // namespace
}  // namespace engine
