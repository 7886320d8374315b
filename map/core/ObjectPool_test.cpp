/*
 * Checks the order in which ObjectPool hands objects out, and the flag and id handling of
 * BaseObject. The pool test numbers the objects it makes, so a reused object can be told from a
 * new one. The BaseObject test depends on no map being current.
 */
#include "map/core/ObjectPool.h"

#include <gtest/gtest.h>

#include <memory>

#include "map/core/BaseObject.h"

namespace KXW::Map {
namespace {

struct Thing {
  int serial = 0;
};

TEST(ObjectPoolTest, TakesTheLastReleasedAndMakesNewOnesOtherwise) {
  int made = 0;
  ObjectPool<Thing> pool(4, [&] {
    auto t = std::make_shared<Thing>();
    t->serial = ++made;
    return t;
  });
  auto a = pool.Require();
  auto b = pool.Require();
  EXPECT_EQ(made, 2);
  pool.Release(a);
  pool.Release(b);
  EXPECT_EQ(pool.Require(), b) << "the most recently released first";
  EXPECT_EQ(pool.Require(), a);
  EXPECT_EQ(made, 2);

  // The null lies on top of a, so Require drops it and makes number 3 without going on to a, which
  // stays as the one idle object.
  pool.Release(a);
  pool.Release(nullptr);
  auto fresh = pool.Require();
  EXPECT_EQ(fresh->serial, 3) << "a null idle entry gives a new object";
  EXPECT_EQ(pool.IdleCount(), 1u) << "and is dropped";

  pool.Release(b);
  pool.Release(b);
  EXPECT_EQ(pool.Require(), b);
  EXPECT_EQ(pool.Require(), b) << "released twice, handed out twice";
  EXPECT_EQ(pool.Require(), a);
  pool.Release(a);
  pool.OnDestroy();
  EXPECT_EQ(pool.IdleCount(), 0u);
}

class Probe : public BaseObject {
 public:
  using BaseObject::BaseObject;
  void OnDestroy() override {}
};

TEST(BaseObjectTest, FlagsAndIdWithoutACurrentMap) {
  Probe p(42, ObjectFlag::kAddToObjectList);  // no map is current: registers nothing, no error
  EXPECT_EQ(p.id(), 42);
  EXPECT_EQ(p.propertySetID(), 0);
  EXPECT_EQ(p.flag(), ObjectFlag::kAddToObjectList);
  // Two bits join the one from the constructor; the removal below clears two of the three in one
  // call.
  p.AddObjectFlag(ObjectFlag::kObjectDestroyed | ObjectFlag::kUseRenderTextureModel);
  EXPECT_TRUE(p.HasObjectFlag(ObjectFlag::kObjectDestroyed));
  EXPECT_TRUE(p.HasObjectFlag(ObjectFlag::kObjectDestroyed | ObjectFlag::kAddToObjectList)) << "any of the bits";
  p.RemoveObjectFlag(ObjectFlag::kObjectDestroyed | ObjectFlag::kAddToObjectList);
  EXPECT_EQ(p.flag(), ObjectFlag::kUseRenderTextureModel);
  EXPECT_FALSE(p.HasObjectFlag(ObjectFlag::kObjectDestroyed));
  p.SetObjectFlag(ObjectFlag::None);
  EXPECT_FALSE(p.HasObjectFlag(ObjectFlag::kUseRenderTextureModel));
  p.SetId(-3);
  EXPECT_EQ(p.id(), -3);
  // The switch is static and outlives the test, so it is turned back on right after q is
  // constructed.
  BaseObject::sAddObjects = false;
  Probe q(0, ObjectFlag::kAddToObjectList);
  BaseObject::sAddObjects = true;
  // Nothing is asserted: with no current map both calls just have to return.
  BaseObject::AddObject(&q);
  BaseObject::RemoveObject(&q);
}

}  // namespace
}  // namespace KXW::Map
