/*
 * Checks that one ParentPose gives the same bits as the transforms it answers for. The fixture
 * builds a small hierarchy, and the test runs a list of changes on it, comparing three wheels
 * after each one. The same cache object lives through the whole list, so a value kept past a
 * change shows up as a mismatch in the round after it.
 */
#include "chase/vehicles/ParentPose.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace {

using engine::Quaternion;
using engine::Transform;
using engine::Vector3;

// Bit patterns are stricter than ==: 0.0f and -0.0f are equal as floats, but 0x00000000 and
// 0x80000000 are not.
std::vector<uint32_t> Bits(std::initializer_list<float> values) {
  std::vector<uint32_t> out;
  for (float v : values) out.push_back(std::bit_cast<uint32_t>(v));
  return out;
}
std::vector<uint32_t> Bits(const Vector3& v) { return Bits({v.x, v.y, v.z}); }
std::vector<uint32_t> Bits(const Quaternion& q) { return Bits({q.x, q.y, q.z, q.w}); }
std::vector<uint32_t> Bits(const engine::Matrix4x4& m) {
  return Bits({m.m00, m.m01, m.m02, m.m03, m.m10, m.m11, m.m12, m.m13, m.m20, m.m21, m.m22, m.m23, m.m30, m.m31,
               m.m32, m.m33});
}

// A body turned, scaled and moved, a holder two levels below it with two
// wheels, and a free wheel at the root.
class ParentPoseTest : public engine::testing::EngineTest {
 protected:
  // The uneven scale of other, between the turned body and the turned holder, shears the holder's
  // matrix, so a world matrix rebuilt from a position, a rotation and a scale would not match.
  ParentPoseTest() {
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    body = Make("body", nullptr);
    body->SetPosition({3.1f, 0.7f, -12.9f});
    body->SetRotation(Quaternion::Euler(4.3f, 37.9f, -2.2f));
    other = Make("other", body);
    other->SetLocalScale({1.1f, 0.9f, 1.3f});
    holder = Make("holder", other);
    holder->SetLocalPosition({0.1f, -0.2f, 0.3f});
    holder->SetLocalRotation(Quaternion::Euler(0.0f, 1.7f, 0.4f));
    left = Make("left", holder);
    left->SetLocalPosition({-0.9f, -0.3f, 1.4f});
    right = Make("right", holder);
    right->SetLocalPosition({0.9f, -0.3f, 1.4f});
    right->SetLocalRotation(Quaternion::Euler(0.0f, -8.0f, 0.0f));
    free = Make("free", nullptr);
    free->SetPosition({1, 2, 3});
  }

  static Transform* Make(const char* name, Transform* parent) {
    Transform* t = engine::SceneObject::Create(name)->GetTransform();
    if (parent) t->SetParent(parent, false);
    return t;
  }

  // Every answer of the cache, for each wheel, is the wheel's own to the bit.
  void ExpectSameAsTheTransforms(const std::string& after) {
    // left fills the cache, right can reuse it while both hang under the holder, and free has no
    // parent and so is answered by the transform itself.
    for (Transform* t : {left, right, free}) {
      SCOPED_TRACE(after + ", " + t->Name());
      Vector3 position;
      Quaternion rotation, again;
      pose.PositionAndRotation(*t, position, rotation);
      EXPECT_EQ(Bits(position), Bits(t->Position()));
      EXPECT_EQ(Bits(rotation), Bits(t->Rotation()));
      engine::Matrix4x4 world;
      pose.WorldAndRotation(*t, world, again);
      EXPECT_EQ(Bits(world), Bits(t->LocalToWorldMatrix()));
      EXPECT_EQ(Bits(again), Bits(t->Rotation()));
      const Vector3 keep = t->LocalPosition();
      const Vector3 to(-4.4f, 1.3f, 7.7f);
      t->SetPosition(to);
      const Vector3 expected = t->LocalPosition();
      // Back to the old place first; otherwise a cached SetPosition that did nothing would still
      // find the expected value there.
      t->SetLocalPosition(keep);
      pose.SetPosition(*t, to);
      EXPECT_EQ(Bits(t->LocalPosition()), Bits(expected));
      t->SetLocalPosition(keep);
    }
  }

  V07::ParentPose pose;
  Transform *body, *other, *holder, *left, *right, *free;
};

TEST_F(ParentPoseTest, AnswersAsTheTransformsDoAfterEveryChangeOnTheChain) {
  // The changes pile up, each on the state the earlier ones left. While right hangs under other,
  // the two wheels have different parents and the cache must refill for each. In the last change
  // left's parent is still the holder, so the pointer is the same and only the change stamp can
  // tell.
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"nothing", [] {}},
      {"the body moved", [&] { body->SetPosition({5.5f, 0.2f, 8.8f}); }},
      {"the body turned", [&] { body->SetRotation(Quaternion::Euler(-3.0f, 190.5f, 6.0f)); }},
      {"a middle scale", [&] { other->SetLocalScale({0.7f, 1.2f, 1.0f}); }},
      {"the holder turned", [&] { holder->SetLocalRotation(Quaternion::Euler(2.0f, 0.0f, -1.0f)); }},
      {"a wheel moved", [&] { left->SetLocalPosition({-1.0f, -0.35f, 1.45f}); }},
      {"a wheel under another parent", [&] { right->SetParent(other, true); }},
      {"a wheel back under the holder", [&] { right->SetParent(holder, false); }},
      {"the holder under the root", [&] { holder->SetParent(nullptr, true); }},
  };
  for (const auto& [what, change] : changes) {
    change();
    ExpectSameAsTheTransforms(what);
  }
}

}  // namespace
