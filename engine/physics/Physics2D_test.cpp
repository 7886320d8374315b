#include "engine/physics/Physics2D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

class Physics2DTest : public testing::EngineTest {
 protected:
  Physics2DTest() { SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true); }
  template <class T>
  T* Add(const std::string& name, Vector3 position, int layer = 5) {
    SceneObject* o = SceneObject::Create(name);
    o->SetLayer(layer);
    o->GetTransform()->SetPosition(position);
    return o->AddComponent<T>();
  }
};

TEST_F(Physics2DTest, ARayHitsTheFirstShapeOnItsMask) {
  auto* box = Add<BoxCollider2D>("box", {5, 0, 0});
  box->size = {2, 2};
  auto* circle = Add<CircleCollider2D>("circle", {10, 0.5f, 3});
  circle->radius = 1.0f;
  Add<BoxCollider2D>("otherLayer", {2, 0, 0}, 0);

  struct Case {
    Vector2 origin, direction;
    float distance;
    const char* expected;
    float hitDistance;
    Vector2 normal;
  } cases[] = {
      {{0, 0}, {1, 0}, 3000, "box", 4.0f, {-1, 0}},
      {{0, 0}, {1, 0}, 3.9f, nullptr, 0, {}},
      {{20, 0.5f}, {-2, 0}, 3000, "circle", 9.0f, {1, 0}},
      {{5, 0.5f}, {0, 1}, 3000, "box", 0.0f, {0, -1}},  // from inside
      {{0, 5}, {1, 0}, 3000, nullptr, 0, {}},
  };
  for (const Case& c : cases) {
    RaycastHit2D hit = Physics2D::Raycast(c.origin, c.direction, c.distance, 1 << 5);
    if (!c.expected) {
      EXPECT_FALSE(hit) << c.origin.x << "," << c.origin.y;
      continue;
    }
    ASSERT_TRUE(hit) << c.expected;
    EXPECT_EQ(hit.collider->Name(), c.expected);
    EXPECT_NEAR(hit.distance, c.hitDistance, 1e-4f);
    EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-4f);
    EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-4f);
  }
  EXPECT_EQ(Physics2D::Raycast({0, 0}, {1, 0}).collider->Name(), "otherLayer");
}

TEST_F(Physics2DTest, ATurnedAndScaledBoxHitsWhereItLies) {
  auto* box = Add<BoxCollider2D>("box", {0, 0, 0});
  box->GetTransform()->SetEulerAngles({0, 0, 45});
  box->GetTransform()->SetLocalScale({2, 2, 1});
  RaycastHit2D hit = Physics2D::Raycast({-10, 0}, {1, 0});
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit.point.x, -std::sqrt(2.0f), 1e-4f);
}

TEST_F(Physics2DTest, ARayThroughThePlanesListsEveryShapeNearestFirst) {
  auto* a = Add<BoxCollider2D>("a", {0, 0, 10});
  auto* b = Add<CircleCollider2D>("b", {0, 0, 4});
  Add<BoxCollider2D>("missed", {5, 0, 6});
  Add<BoxCollider2D>("behind", {0, 0, -3});
  auto* c = Add<BoxCollider2D>("c", {0, 0, 10});
  (void)a;
  (void)b;
  (void)c;
  std::vector<std::string> names;
  for (const RaycastHit2D& h : Physics2D::GetRayIntersectionAll(Ray({0, 0, 0}, {0, 0, 1}), 100, 1 << 5))
    names.push_back(h.collider->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(Physics2D::GetRayIntersectionAll(Ray({0, 0, 0}, {0, 0, 1}), 5, 1 << 5).size(), 1u);
  EXPECT_TRUE(Physics2D::GetRayIntersectionAll(Ray({0, 0, 0}, {0, 0, 1}), 100, 1 << 6).empty());
  c->SetEnabled(false);
  EXPECT_EQ(Physics2D::GetRayIntersectionAll(Ray({0, 0, 0}, {0, 0, 1}), 100, 1 << 5).size(), 2u);
}

}  // namespace
}  // namespace engine
