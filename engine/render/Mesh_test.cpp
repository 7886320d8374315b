/*
 * Exercises meshes together with what is built on them: primitives, mesh filters and renderers,
 * text meshes, shaders and debug shapes. Most tests create a scene object, give it a mesh by code
 * or by a JSON description, and read the result back through its components. The fixture registers
 * the render types and finishes loading a scene first. The debug-shape test also steps the player,
 * because shapes are gathered as frames run.
 */
#include "engine/render/Mesh.h"

#include <gtest/gtest.h>

#include "engine/prefab/Prefab.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/render/TextMesh.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Debug.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

class MeshTest : public testing::EngineTest {
 protected:
  // Descriptions name components such as "engine.MeshFilter", so the types must be registered
  // before a test parses one.
  MeshTest() {
    RegisterRenderTypes();
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
  }
};

TEST_F(MeshTest, PrimitivesHaveBoundsOutwardNormalsAndTheDefaultMaterial) {
  struct Case {
    PrimitiveType type;
    Vector3 size;
  };
  // The plane is flat, so its height is 0, and it is ten units wide where the cube and sphere are
  // one.
  for (const Case& c : {Case{PrimitiveType::Cube, {1, 1, 1}}, {PrimitiveType::Sphere, {1, 1, 1}},
                        {PrimitiveType::Plane, {10, 0, 10}}}) {
    SCOPED_TRACE(Primitives::Name(c.type));
    SceneObject* o = Primitives::Create(c.type);
    EXPECT_EQ(o->Name(), Primitives::Name(c.type));
    const auto& mesh = o->GetComponent<MeshFilter>()->SharedMesh();
    ASSERT_TRUE(mesh);
    // Compares pointers: the created object must share the builtin mesh, not hold an equal copy.
    EXPECT_EQ(mesh, Primitives::BuiltinMesh(Primitives::Name(c.type)));
    EXPECT_EQ(mesh->bounds.Size(), c.size);
    EXPECT_EQ(mesh->triangles.size() % 3, 0u);
    // Asserted, because the loop below indexes the normals by vertex number.
    ASSERT_EQ(mesh->normals.size(), mesh->vertices.size());
    for (size_t i = 0; i < mesh->vertices.size(); ++i) {
      // The cube and sphere are centred on the origin, so a vertex's own position points outward.
      // Only the sign of the dot product matters: a face normal (1, 0, 0) at the corner (0.5, 0.5,
      // 0.5) gives 0.5.
      const Vector3 outward = c.type == PrimitiveType::Plane ? Vector3::Up() : mesh->vertices[i];
      ASSERT_GT(Vector3::Dot(mesh->normals[i], outward), 0) << i;
    }
    EXPECT_EQ(o->GetComponent<MeshRenderer>()->SharedMaterial(), Primitives::DefaultMaterial());
  }
  EXPECT_FALSE(Primitives::BuiltinMesh("Teapot"));
}

TEST_F(MeshTest, MeshRenderersBoundTheirMeshThroughTheTransform) {
  SceneObject* o = Primitives::Create(PrimitiveType::Cube);
  o->GetTransform()->SetPosition({10, 0, 5});
  o->GetTransform()->SetLocalScale({2, 4, 6});
  Bounds b = o->GetComponent<MeshRenderer>()->WorldBounds();
  EXPECT_EQ(b.center, Vector3(10, 0, 5));
  EXPECT_EQ(b.Size(), Vector3(2, 4, 6));
  // A quarter turn about y swaps the x and z extents, so the world size goes from (2, 4, 6) to (6,
  // 4, 2).
  o->GetTransform()->SetEulerAngles({0, 90, 0});
  b = o->GetComponent<MeshRenderer>()->WorldBounds();
  EXPECT_EQ(b.Size(), Vector3(6, 4, 2));

  SceneObject* bare = SceneObject::Create("bare");
  bare->GetTransform()->SetPosition({1, 2, 3});
  // With no mesh to measure, the bounds shrink to a zero-size box at the object's position.
  EXPECT_EQ(bare->AddComponent<MeshRenderer>()->WorldBounds(), Bounds({1, 2, 3}, Vector3::Zero()));
}

TEST_F(MeshTest, MeshDataStaysReadableAndFiltersCopyOnTheirFirstOwnRead) {
  auto mesh = std::make_shared<Mesh>("quad");
  mesh->vertices = {{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}};
  // The vertices were assigned directly, so the bounds come from this call: x and z run from -0.5
  // to 0.5 and y stays 0, which gives (1, 0, 1).
  mesh->SetIndices({0, 1, 2, 0, 2, 3}, MeshTopology::Triangles);
  EXPECT_EQ(mesh->bounds.Size(), Vector3(1, 0, 1));
  mesh->RecalculateNormals();
  // In triangle 0, 1, 2 the edges from vertex 0 are (0, 0, 1) and (1, 0, 1), whose cross product
  // is (0, 1, 0). Vertices 0 and 2 belong to both triangles and sum to (0, 2, 0), which normalises
  // to up as well.
  for (const Vector3& n : mesh->normals) EXPECT_EQ(n, Vector3::Up());
  // The line indices replace the triangle ones, and still land in `triangles` because that is
  // sub-mesh 0's list whatever its topology.
  mesh->SetIndices({0, 1, 1, 2}, MeshTopology::Lines);
  EXPECT_EQ(mesh->GetTopology(), MeshTopology::Lines);
  EXPECT_EQ(mesh->triangles, (std::vector<int32_t>{0, 1, 1, 2}));

  SceneObject* o = SceneObject::Create("o");
  auto* filter = o->AddComponent<MeshFilter>();
  filter->SetSharedMesh(mesh);
  // The first GetMesh gives the filter its own copy, and the second must return that same copy
  // rather than make another.
  auto own = filter->GetMesh();
  EXPECT_NE(own, mesh);
  EXPECT_EQ(own->vertices, mesh->vertices);
  EXPECT_EQ(filter->GetMesh(), own);
  // Emptying the shared mesh must leave the filter's copy with its four vertices, which proves
  // that the data itself was copied.
  mesh->Clear();
  EXPECT_TRUE(mesh->vertices.empty());
  EXPECT_EQ(mesh->bounds, Bounds());
  EXPECT_EQ(own->vertices.size(), 4u);

  auto* r = o->AddComponent<MeshRenderer>();
  auto a = std::make_shared<Material>("a", "Standard"), b = std::make_shared<Material>("b", "Standard");
  r->SetSharedMaterials({a, b});
  EXPECT_EQ(r->SharedMaterial(), a);
  EXPECT_EQ(r->SharedMaterials(), (std::vector<std::shared_ptr<Material>>{a, b}));
  // An empty list is accepted and leaves the renderer with no materials, rather than keeping the
  // earlier two.
  r->SetSharedMaterials({});
  EXPECT_TRUE(r->SharedMaterials().empty());
}

TEST_F(MeshTest, TemplatesNameBuiltinMeshesAndTextMeshes) {
  // A mesh is named by its builtin name and enums by number: shadowCastingMode 0 is Off and anchor
  // 4 is MiddleCenter.
  SceneObject* o = prefab::Instantiate(prefab::SceneDescription::Parse(R"({"objects": [{"name": "Box", "components": [
      {"type": "engine.MeshFilter", "fields": {"sharedMesh": "Cube"}},
      {"type": "engine.MeshRenderer", "fields": {"shadowCastingMode": 0}},
      {"type": "engine.TextMesh", "fields": {"text": "3_4", "fontSize": 16, "anchor": 4}}]}]})"));
  ASSERT_TRUE(o);
  EXPECT_EQ(o->GetComponent<MeshFilter>()->SharedMesh(), Primitives::BuiltinMesh(PrimitiveType::Cube));
  EXPECT_EQ(o->GetComponent<MeshRenderer>()->shadowCastingMode, ShadowCastingMode::Off);
  EXPECT_EQ(o->GetComponent<MeshRenderer>()->WorldBounds().Size(), Vector3(1, 1, 1));
  EXPECT_EQ(o->GetComponent<TextMesh>()->anchor, TextAnchor::MiddleCenter);
  EXPECT_EQ(o->GetComponent<TextMesh>()->text, "3_4");
  // Cleared so that the match below can only come from the unknown mesh name.
  logged.clear();
  // The object and its MeshFilter are still built, as the chained calls rely on; only the shared
  // mesh stays null.
  EXPECT_FALSE(prefab::Instantiate(prefab::SceneDescription::Parse(
                                       R"({"objects": [{"name": "X", "components": [{"type": "engine.MeshFilter", "fields": {"sharedMesh": "Teapot"}}]}]})"))
                   ->GetComponent<MeshFilter>()
                   ->SharedMesh());
  EXPECT_TRUE(WasLogged(LogType::Error, "Teapot") || WasLogged(LogType::Warning, "Teapot"));
}

TEST_F(MeshTest, ShadersAreFoundByKnownNameAndMakeMaterials) {
  auto s = Shader::Find("Varnholt/ColorTransparent");
  ASSERT_TRUE(s);
  // The same pointer comes back, so a repeated lookup shares one shader.
  EXPECT_EQ(Shader::Find("Varnholt/ColorTransparent"), s);
  for (const char* name : {"Unlit/Color", "Unlit/Transparent", "Varnholt/ReplacementShader", "KXW/UI/Emoji"})
    EXPECT_TRUE(Shader::Find(name)) << name;
  EXPECT_FALSE(Shader::Find("Custom/None"));
  auto m = Shader::NewMaterial(*s, "region");
  EXPECT_EQ(m->ShaderName(), "Varnholt/ColorTransparent");
  EXPECT_EQ(m->Name(), "region");
}

// Draws one shape in red and one in the colour that was set before, so the test can see both a
// changed and a restored draw colour.
class ShapeDrawer : public Behaviour {
 public:
  void OnDrawDebugShapes() override {
    const Color saved = Debug::DrawColor();
    Debug::SetDrawColor(Color::Red());
    Debug::DrawWireCube({1, 0, 1}, {2, 0, 2});
    Debug::SetDrawColor(saved);
    Debug::DrawWireSphere({0, 1, 0}, 3);
  }
};

TEST_F(MeshTest, DebugShapesAreDrawnOncePerFrameInTheEditorOnly) {
  SceneObject::Create("drawer")->AddComponent<ShapeDrawer>();
  // This step runs outside the editor and must record nothing, although the drawer is already in
  // the scene.
  player.Step(0.1);
  EXPECT_TRUE(Debug::Shapes().empty());
  Application::SetIsEditor(true);
  player.Step(0.1);
  ASSERT_EQ(Debug::Shapes().size(), 2u);
  EXPECT_EQ(Debug::Shapes()[0].kind, DebugShape::Kind::WireCube);
  EXPECT_EQ(Debug::Shapes()[0].color, Color::Red());
  EXPECT_EQ(Debug::Shapes()[0].size, Vector3(2, 0, 2));
  EXPECT_EQ(Debug::Shapes()[1].kind, DebugShape::Kind::WireSphere);
  EXPECT_EQ(Debug::Shapes()[1].color, Color::White());  // the colour was put back
  // A sphere has no box size, so its radius is read from size.x.
  EXPECT_EQ(Debug::Shapes()[1].size.x, 3);
  player.Step(0.1);
  // Two shapes and not four: each frame's shapes replace the previous ones instead of piling up.
  EXPECT_EQ(Debug::Shapes().size(), 2u);  // the last frame's are gone
}

}  // namespace
}  // namespace engine
