/*
 * Checks the editor outline from its mesh data and scene objects. A single test walks through the
 * life of one outline: a draw refused for lack of a parent, a first draw, a redraw at another
 * place, a deletion and a fresh draw. The steps build on each other through the singleton, so
 * their order matters.
 */
#include "map/overlays/TerritoryEditorLine.h"

#include <gtest/gtest.h>

#include "map/overlays/OverlayTesting.h"

namespace KXW::Map {
namespace {

using engine::Vector2;
using engine::Vector3;

class TerritoryEditorLineTest : public testing::OverlayTest {
 protected:
  // Expects an object that has been drawn; the filter is used without a null check.
  static std::shared_ptr<engine::Mesh> MeshOf(engine::SceneObject* o) {
    return o->GetComponent<engine::MeshFilter>()->SharedMesh();
  }
};

TEST_F(TerritoryEditorLineTest, OutlineOfARectangle) {
  TerritoryEditorLine& e = TerritoryEditorLine::GetInstance();
  e.DrawEditorLine(0, 0, 100, 60, engine::Color::Green(), 4, 3);
  EXPECT_FALSE(e.EditorObject()) << "no parent: nothing drawn";
  EXPECT_FALSE(engine::SceneObject::Find("EditorLine"));

  engine::SceneObject* layer = engine::SceneObject::Create("LayerTerritory");
  e.SetEditorParent(layer);
  e.DrawEditorLine(0, 0, 100, 60, engine::Color::Green(), 4, 3);
  engine::SceneObject* o = e.EditorObject();
  ASSERT_TRUE(o);
  EXPECT_EQ(o->Name(), "EditorLine");
  EXPECT_EQ(o->GetTransform()->Parent(), layer->GetTransform());
  auto mesh = MeshOf(o);
  ASSERT_EQ(mesh->vertices.size(), 100u);
  ASSERT_EQ(mesh->triangles.size(), 108u);
  ASSERT_EQ(mesh->uv.size(), 100u);
  // Bottom band (4, 0) to (96, 4), u up to 27.6; left band (0, 4) to (4, 56), u up to 15.6.
  EXPECT_EQ(mesh->vertices[0], Vector3(4, 0, 0));
  EXPECT_EQ(mesh->vertices[1], Vector3(96, 0, 4));
  EXPECT_NEAR(mesh->uv[1].x, 27.6f, 1e-4f);
  EXPECT_EQ(mesh->vertices[8], Vector3(0, 0, 56));
  EXPECT_EQ(mesh->vertices[9], Vector3(4, 0, 4));
  EXPECT_NEAR(mesh->uv[9].x, 15.6f, 1e-4f);
  // Corner centres, and the arc's texture length s = 4 × 2π × 0.25 × 0.3.
  const Vector3 centres[] = {{96, 0, 56}, {96, 0, 4}, {4, 0, 4}, {4, 0, 56}};
  // The 16 band vertices come first, then 21 per corner: 7 triangles of 3 vertices.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(mesh->vertices[static_cast<size_t>(16 + 21 * c)], centres[c]) << c;
  // Index 36 is the last arc point of the first corner, where u has reached the full s.
  EXPECT_NEAR(mesh->uv[16 + 20].x, 1.885f, 1e-3f);
  EXPECT_EQ(mesh->vertices[17], Vector3(96, 0, 60)) << "0 degrees points along +y";
  // Every triangle winds clockwise seen from above.
  for (size_t t = 0; t < mesh->triangles.size(); t += 3) {
    const Vector3 a = mesh->vertices[static_cast<size_t>(mesh->triangles[t])];
    const Vector3 b = mesh->vertices[static_cast<size_t>(mesh->triangles[t + 1])];
    const Vector3 c = mesh->vertices[static_cast<size_t>(mesh->triangles[t + 2])];
    // The sign of the cross product in the x-z plane gives the winding. For the first triangle it
    // is 92 × 0 - 4 × 92 = -368.
    EXPECT_LT((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x), 0.0f) << "triangle " << t / 3;
  }
  auto* renderer = o->GetComponent<engine::MeshRenderer>();
  ASSERT_TRUE(renderer->SharedMaterial());
  EXPECT_EQ(renderer->GetMaterial()->GetColor("_Color"), engine::Color::Green());

  // A second draw rebuilds the same object.
  std::weak_ptr<engine::Mesh> first = mesh;
  // The local pointer must go first, or it would keep the old mesh alive and the expiry check
  // below would fail.
  mesh.reset();
  e.DrawEditorLine(10, 10, 50, 50, engine::Color::Red(), 4, 3);
  EXPECT_EQ(e.EditorObject(), o);
  EXPECT_TRUE(first.expired());
  // x is 10 plus the band width 4.
  EXPECT_EQ(MeshOf(o)->vertices[0], Vector3(14, 0, 10));
  EXPECT_EQ(renderer->GetMaterial()->GetColor("_Color"), engine::Color::Red());
  EXPECT_EQ(layer->GetTransform()->ChildCount(), 1u);

  // A second reference to the object, to see that it reads as empty once the object is destroyed.
  engine::Ref<engine::SceneObject> drawn = o;
  e.DeleteDrawEditorLine();
  EXPECT_FALSE(drawn);
  e.DeleteDrawEditorLine();  // nothing drawn: no effect
  e.DrawEditorLine(0, 0, 100, 60, engine::Color::Green(), 4, 3);
  EXPECT_TRUE(e.EditorObject());
  EXPECT_TRUE(e.EditorObject() != drawn.Get());
}

}  // namespace
}  // namespace KXW::Map
