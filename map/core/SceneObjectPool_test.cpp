/*
 * Checks that the two scene-object pools reuse what is released to them, and how two map models
 * behave without a current map. The creation functions of the main pools go through Make, whose
 * counter tells a reused or cloned object from a newly created one. Destruction is deferred, so
 * the path test processes pending destroys before it looks at the result.
 */
#include "map/core/SceneObjectPool.h"

#include <gtest/gtest.h>

#include "core/tables/TableTesting.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Transform.h"
#include "map/core/ModelBase.h"

namespace {

using engine::SceneObject;

class SceneObjectPoolTest : public engine::testing::EngineTest {
 protected:
  // Starts at 0 in each test, since the framework builds a new fixture object per test.
  int made = 0;
  SceneObject* Make(const std::string& name) {
    ++made;
    return SceneObject::Create(name);
  }
};

TEST_F(SceneObjectPoolTest, ReusablePoolByPath) {
  SceneObjectPool pool([this](const std::string& path) { return Make(path); });
  SceneObject* parent = SceneObject::Create("parent");
  SceneObject* a = pool.Require("tree", {1, 2, 3}, {2, 2, 2}, engine::Quaternion::Euler(0, 90, 0));
  EXPECT_EQ(made, 1);
  // The path already has a list by now, but an empty one, which must not count as a cache.
  EXPECT_FALSE(pool.HasCache("tree"));
  a->GetTransform()->SetParent(parent->GetTransform(), false);
  pool.Release("tree", a);
  EXPECT_TRUE(pool.HasCache("tree"));
  EXPECT_FALSE(a->ActiveSelf());
  EXPECT_EQ(a->GetTransform()->Parent(), nullptr) << "idle objects are detached";
  SceneObject* again = pool.Require("tree", {5, 0, 5}, {1, 1, 1}, engine::Quaternion::Identity());
  EXPECT_EQ(again, a);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(again->ActiveSelf());
  EXPECT_EQ(again->GetTransform()->LocalPosition(), engine::Vector3(5, 0, 5));

  pool.Release("tree", again);
  SceneObject* rock = pool.Require("rock", {}, {1, 1, 1}, engine::Quaternion::Identity());
  pool.Release("rock", rock);
  // The reference turns false once its object is destroyed, which a plain pointer could not show.
  engine::Ref<SceneObject> held(again);
  pool.Clear("tree");
  engine::Object::ProcessPendingDestroys(0);
  EXPECT_FALSE(pool.HasCache("tree"));
  EXPECT_FALSE(held) << "idle objects of the path are destroyed";
  EXPECT_TRUE(pool.HasCache("rock"));
  pool.Release("rock", nullptr);
  SceneObjectPool failing([](const std::string&) -> SceneObject* { return nullptr; });
  EXPECT_EQ(failing.Require("none", {}, {1, 1, 1}, engine::Quaternion::Identity()), nullptr);
}

TEST_F(SceneObjectPoolTest, ClonePoolByTemplateAndLOD) {
  EXPECT_EQ(OptimizedSceneObjectPool::MakeKeyHelper(7, 0), int64_t{7} << 32);
  // The id fills the upper 32 bits and the LOD the lower: 7 * 4294967296 + 1 = 30064771073.
  EXPECT_EQ(OptimizedSceneObjectPool::MakeKeyHelper(7, 1), (int64_t{7} << 32) | 1);
  EXPECT_NE(OptimizedSceneObjectPool::MakeKeyHelper(8, 0), OptimizedSceneObjectPool::MakeKeyHelper(7, 0));
  OptimizedSceneObjectPool pool([this](int32_t id, int32_t lod) { return Make(std::to_string(id) + "/" + std::to_string(lod)); },
                                false);
  SceneObject* first = pool.Require(7, 0);
  EXPECT_EQ(made, 1) << "one hidden template";
  EXPECT_TRUE(first->ActiveSelf());
  pool.Release(7, 0, first);
  EXPECT_EQ(pool.Require(7, 0), first) << "the released clone before any new one";
  // The one idle clone is out again, so this call clones the template; cloning bypasses Make, and
  // the count stays at 1.
  EXPECT_NE(pool.Require(7, 0), first);
  EXPECT_EQ(made, 1);
  SceneObject* stray = SceneObject::Create("stray");
  pool.Release(9, 9, stray);
  // The idle list is tried before any template is made, so the stray object itself comes back.
  EXPECT_EQ(pool.Require(9, 9), stray) << "kept as that key's idle clone";
  pool.Clear();
}

TEST_F(SceneObjectPoolTest, Models) {
  auto p = ModelPlaceholder::Require({1, 2, 3}, {2, 2, 2}, engine::Quaternion::Euler(0, 30, 0));
  EXPECT_EQ(p->position(), engine::Vector3(1, 2, 3));
  EXPECT_EQ(p->scaling(), engine::Vector3(2, 2, 2));
  EXPECT_EQ(p->rotation(), engine::Quaternion::Euler(0, 30, 0));
  EXPECT_FALSE(p->active());
  p->SetActive(true);
  // A placeholder has no scene object to switch on, so activating it leaves it inactive.
  EXPECT_FALSE(p->active());
  EXPECT_EQ(p->sceneObject(), nullptr);
  p->SetSceneObjectLayer(0);
  p->Release();
  EXPECT_EQ(ModelPlaceholder::Require({}, {1, 1, 1}, engine::Quaternion::Identity()), p) << "back from the pool";

  KXW::testing::DRecords records;
  auto r = ReusableModel::Require(3, 0, {}, {1, 1, 1}, engine::Quaternion::Identity());
  EXPECT_EQ(r->sceneObject(), nullptr) << "no current map, no reusable pool";
  EXPECT_EQ(records.Messages().size(), 1u);
  r->Release();
  EXPECT_THROW(r->position(), engine::NullReferenceError);
}

}  // namespace
