/*
 * Checks the debug shapes by reading back what engine::Debug recorded, and checks that two of the
 * components can be made from a JSON description. The recorded shapes and the draw colour are
 * shared state, so the fixture resets them before and after each test. Shapes are compared by
 * index, which makes the order of the draw calls part of the first test.
 */
#include "map/core/DrawBounds.h"

#include <gtest/gtest.h>

#include "engine/prefab/Prefab.h"
#include "engine/prefab/SceneDescription.h"
#include "engine/render/Mesh.h"
#include "map/core/MapCoreComponents.h"
#include "engine/render/Primitives.h"
#include "engine/runtime/Debug.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace {

class DrawBoundsTest : public engine::testing::EngineTest {
 protected:
  DrawBoundsTest() { engine::Debug::ResetForTests(); }
  ~DrawBoundsTest() override { engine::Debug::ResetForTests(); }
};

TEST_F(DrawBoundsTest, ShapesInTheirColoursAndTheColourPutBack) {
  engine::SceneObject* o = engine::Primitives::Create(engine::PrimitiveType::Cube);
  o->GetTransform()->SetPosition({10, 0, 0});
  auto* d = o->AddComponent<DrawBounds>();
  d->bounds = engine::Bounds({0, 0, 0}, {2, 2, 2});
  d->color = engine::Color::Red();
  // The local centre (0, 0, 0) now goes through the object's transform and must land at (10, 0,
  // 0).
  d->worldSpace = false;
  d->OnDrawGizmos();
  auto* r = o->AddComponent<DrawRendererBounds>();
  r->calculateBounds = true;
  r->OnDrawGizmos();
  o->AddComponent<DrawRegion>()->Init({1, 2, 3}, {4, 4, 4}, engine::Color::Green());
  o->GetComponent<DrawRegion>()->OnDrawGizmos();
  CustomDebugShapes::DrawCircle({0, 0, 0}, 5, engine::Quaternion::Identity(), engine::Color::Yellow());
  const auto& shapes = engine::Debug::Shapes();
  // One from DrawBounds, two from DrawRendererBounds (its own renderer, then the hierarchy), one
  // from DrawRegion and one from DrawCircle.
  ASSERT_EQ(shapes.size(), 5u);
  EXPECT_EQ(shapes[0].center, engine::Vector3(10, 0, 0)) << "through the transform";
  EXPECT_EQ(shapes[0].color, engine::Color::Red());
  EXPECT_EQ(shapes[1].color, engine::Color::Blue());
  EXPECT_EQ(shapes[2].color, engine::Color::White());
  // Moving the cube to x = 10 shifts its box but leaves the size at one unit per axis.
  EXPECT_EQ(r->wholeBounds.Size(), engine::Vector3(1, 1, 1));
  EXPECT_EQ(shapes[3].center, engine::Vector3(1, 2, 3));
  EXPECT_EQ(shapes[4].kind, engine::DebugShape::Kind::WireSphere);
  EXPECT_EQ(engine::Debug::DrawColor(), engine::Color::White());

  auto circle = CustomDebugShapes::CreateCircleMesh();
  ASSERT_EQ(circle->vertices.size(), 16u);
  EXPECT_EQ(circle->vertices[4], engine::Vector3(0, 0, 1));
  EXPECT_EQ(circle->GetTopology(), engine::MeshTopology::LineStrip);
  EXPECT_EQ(CustomDebugShapes::mCircleMesh, circle);
}

TEST_F(DrawBoundsTest, TemplatesNameTheComponents) {
  RegisterMapCoreComponents();
  engine::SceneObject* o = engine::prefab::Instantiate(engine::prefab::SceneDescription::Parse(
      R"({"objects": [{"name": "m", "components": [{"type": "HideLastLOD"},
          {"type": "DrawBounds", "fields": {"worldSpace": false}}]}]})"));
  ASSERT_TRUE(o);
  // HideLastLOD has no fields and draws nothing, so its presence is all there is to check.
  EXPECT_TRUE(o->GetComponent<HideLastLOD>());
  // The field defaults to true, so false shows that the value came from the description.
  EXPECT_FALSE(o->GetComponent<DrawBounds>()->worldSpace);
}

}  // namespace
