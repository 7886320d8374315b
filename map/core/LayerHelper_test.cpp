/*
 * Moves a small hierarchy to layer 20 and back in three variants, to pin down both the normal
 * round trip and what happens to objects that have no record at the restore. The fixture empties
 * the static cache after each test.
 */
#include "map/core/LayerHelper.h"

#include <gtest/gtest.h>

#include "engine/runtime/EngineTesting.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace {

using engine::SceneObject;

class LayerHelperTest : public engine::testing::EngineTest {
 protected:
  ~LayerHelperTest() override { LayerHelper::ResetForTests(); }

  // The layer is set per object, since the tests need parent and child on different layers.
  SceneObject* Child(SceneObject* parent, const char* name, int layer) {
    SceneObject* o = SceneObject::Create(name);
    o->SetLayer(layer);
    o->GetTransform()->SetParent(parent->GetTransform(), false);
    return o;
  }
};

TEST_F(LayerHelperTest, MovesAHierarchyAndRestoresEveryLayer) {
  struct Case {
    const char* name;
    bool addLateChild;       // a child added after the begin goes to layer 0
    bool beginOtherFirst;    // another hierarchy's records are forgotten by the restore
  };
  const Case cases[] = {{"plain", false, false}, {"late child", true, false}, {"two hierarchies", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* root = SceneObject::Create("root");
    root->SetLayer(3);
    SceneObject* a = Child(root, "a", 5);
    SceneObject* b = Child(a, "b", 6);
    // An inactive object must still be visited by both walks.
    b->SetActive(false);
    SceneObject* other = SceneObject::Create("other");
    other->SetLayer(7);
    // Leaves records of a second hierarchy in the cache when root's begin adds its own.
    if (c.beginOtherFirst) LayerHelper::BeginSetLayerRecursively(other, 20);
    LayerHelper::BeginSetLayerRecursively(root, 20);
    EXPECT_EQ(root->Layer(), 20);
    EXPECT_EQ(a->Layer(), 20);
    EXPECT_EQ(b->Layer(), 20) << "inactive objects too";
    SceneObject* late = c.addLateChild ? Child(a, "late", 9) : nullptr;
    LayerHelper::RestoreLayerRecursively(root);
    EXPECT_EQ(root->Layer(), 3);
    EXPECT_EQ(a->Layer(), 5);
    EXPECT_EQ(b->Layer(), 6);
    if (late) {
      // Its own layer 9 was never recorded, so the restore falls back to 0.
      EXPECT_EQ(late->Layer(), 0);
    }
    if (c.beginOtherFirst) {
      EXPECT_EQ(other->Layer(), 20) << "not restored by another hierarchy's restore";
      // Root's restore emptied the cache, so other goes to 0 and not to its former layer 7.
      LayerHelper::RestoreLayerRecursively(other);
      EXPECT_EQ(other->Layer(), 0) << "its record was forgotten";
    }
  }
}

}  // namespace
