/*
 * Checks the object registry of a map, which finds objects by id and destroys them in two steps.
 * DestroyObject marks an object, and a later pass, run by Update or OnDestroy, calls the object's
 * own OnDestroy. The tests add objects by hand and then watch the entry, the call count and the
 * lifetime around that pass.
 */
#include "map/core/MapObjectManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using KXW::Map::BaseObject;
using KXW::Map::ObjectFlag;

// Counts its OnDestroy calls, so a test can tell one call from none or two. The optional callback
// runs inside the call, which lets a test act on the manager in the middle of a pass.
class Thing : public BaseObject {
 public:
  explicit Thing(int32_t id) : BaseObject(id, ObjectFlag::kAddToObjectList) {}
  void OnDestroy() override {
    ++destroyed;
    if (onDestroy) onDestroy();
  }
  int destroyed = 0;
  std::function<void()> onDestroy;
};

TEST(MapObjectManagerTest, FindsByIdAndDestroysInTheNextPass) {
  MapObjectManager m;
  auto a = std::make_shared<Thing>(5);
  auto zero = std::make_shared<Thing>(0);
  m.AddObject(a.get());
  m.AddObject(zero.get());
  EXPECT_EQ(m.FindObject(5), a.get());
  EXPECT_EQ(m.FindObject(0), nullptr) << "id 0 is nobody, registered or not";
  EXPECT_EQ(m.FindObject(6), nullptr);

  m.DestroyObject(a.get());
  m.DestroyObject(5);  // already marked: no second entry
  m.DestroyObject(nullptr);
  // Marking hides the object from lookup at once, while HasEntry still sees it until Update.
  EXPECT_EQ(m.FindObject(5), nullptr);
  EXPECT_TRUE(m.HasEntry(5)) << "the entry stays until the pass";
  m.Update();
  EXPECT_EQ(a->destroyed, 1);
  EXPECT_FALSE(m.HasEntry(5));

  auto stranger = std::make_shared<Thing>(9);  // never registered
  m.DestroyObject(stranger.get());
  m.Update();
  EXPECT_EQ(stranger->destroyed, 1);
}

TEST(MapObjectManagerTest, ReplacingRemovingAndDestroysDuringAPass) {
  MapObjectManager m;
  auto first = std::make_shared<Thing>(7);
  auto second = std::make_shared<Thing>(7);
  m.AddObject(first.get());
  m.AddObject(second.get());
  EXPECT_EQ(m.FindObject(7), second.get());
  m.RemoveObject(first.get());
  EXPECT_FALSE(m.HasEntry(7)) << "the entry of the id goes, whichever object it names";

  // An OnDestroy that destroys another object: that one is handled in the same pass.
  auto other = std::make_shared<Thing>(8);
  auto chain = std::make_shared<Thing>(3);
  m.AddObject(other.get());
  m.AddObject(chain.get());
  // Only id 3 is marked before Update; id 8 is marked from within the pass, and one Update must
  // handle both.
  chain->onDestroy = [&] { m.DestroyObject(other.get()); };
  m.DestroyObject(chain.get());
  m.Update();
  EXPECT_EQ(other->destroyed, 1);
  EXPECT_EQ(m.objectCount(), 0);

  // A marked object stays alive until its OnDestroy, though its owner let it go.
  std::weak_ptr<Thing> watch;
  {
    auto dropped = std::make_shared<Thing>(11);
    watch = dropped;
    m.AddObject(dropped.get());
    // The last outside owner ends with this block, so from here the manager's mark alone keeps the
    // object alive.
    m.DestroyObject(dropped.get());
  }
  EXPECT_FALSE(watch.expired());
  m.OnDestroy();
  EXPECT_TRUE(watch.expired());
}

}  // namespace
