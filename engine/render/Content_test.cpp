// Meshes, renderers, primitives and visibility.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {

class ContentTest : public testing::EngineTest {
 protected:
  ContentTest() { SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true); }
};

TEST_F(ContentTest, SpriteAlphaAndFlipsMoveWhatItCovers) {
  // At 10 pixels per unit the 40 by 20 sprite measures 4 by 2 units. The pivot sits a quarter of
  // the way along, so it covers x from -1 to 3 and y from 0 to 2; flipping x turns that into -3 to
  // 1, and flipping y into -2 to 0.
  auto sprite = std::make_shared<Sprite>("s", Texture2D::Create("t", 40, 20), Rect(0, 0, 40, 20), Vector2(0.25f, 0), 10.0f);
  auto* r = SceneObject::Create("r")->AddComponent<SpriteRenderer>();
  r->sprite = sprite;
  r->SetAlpha(0.25f);
  EXPECT_FLOAT_EQ(r->color.a, 0.25f);
  EXPECT_FLOAT_EQ(r->Alpha(), 0.25f);
  EXPECT_EQ(r->WorldBounds().Min(), Vector3(-1, 0, 0));
  EXPECT_EQ(r->WorldBounds().Max(), Vector3(3, 2, 0));
  r->flipX = true;  // mirrored about the pivot
  EXPECT_EQ(r->WorldBounds().Min(), Vector3(-3, 0, 0));
  EXPECT_EQ(r->WorldBounds().Max(), Vector3(1, 2, 0));
  r->flipY = true;
  EXPECT_EQ(r->WorldBounds().Min(), Vector3(-3, -2, 0));
  r->shadowCastingMode = ShadowCastingMode::Off;
  auto* skinned = SceneObject::Create("s")->AddComponent<SkinnedMeshRenderer>();
  skinned->sharedMesh = Primitives::BuiltinMesh(PrimitiveType::Cube);
  skinned->GetTransform()->SetPosition({0, 5, 0});
  // The skinned renderer takes its bounds from the shared mesh moved by the transform; no bones
  // are set up here.
  EXPECT_EQ(skinned->WorldBounds().center, Vector3(0, 5, 0));
  EXPECT_EQ(skinned->WorldBounds().Size(), Vector3(1, 1, 1));
}

TEST_F(ContentTest, ALineSubMeshKeepsItsIndicesAndTopology) {
  Mesh m("lines");
  ASSERT_TRUE(m.SetVertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
  // The count comes first because a sub-mesh index must be below it: 1 is accepted after this,
  // while 2 is refused further down.
  m.SetSubMeshCount(2);
  ASSERT_TRUE(m.SetTriangles({0, 1, 2, 0, 2, 3}, 0));
  ASSERT_TRUE(m.SetIndices({0, 1, 1, 2, 2, 3, 3, 0}, MeshTopology::Lines, 1));
  EXPECT_EQ(m.GetIndices(1), (std::vector<int32_t>{0, 1, 1, 2, 2, 3, 3, 0}));
  EXPECT_EQ(m.GetTopology(1), MeshTopology::Lines);
  EXPECT_EQ(m.GetTopology(0), MeshTopology::Triangles);
  // The triangles list leaves the line indices out, so code that walks it in threes never meets a
  // line pair.
  EXPECT_EQ(m.triangles, (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
  m.RecalculateNormals();  // the lines add nothing
  // Both triangles lie in the z = 0 plane, and the cross product of the edges (1, 0, 0) and (1, 1,
  // 0) gives +z.
  EXPECT_EQ(m.normals[1], Vector3(0, 0, 1));
  // Reading a sub-mesh that does not exist gives an empty list, while writing to one returns
  // false.
  EXPECT_TRUE(m.GetIndices(5).empty());
  EXPECT_FALSE(m.SetIndices({0}, MeshTopology::Points, 2));
  m.Clear();
  EXPECT_EQ(m.SubMeshCount(), 1);
  EXPECT_TRUE(m.vertices.empty());
}

TEST_F(ContentTest, BadIndicesAndVerticesAreRefusedAndLeaveTheMesh) {
  Mesh m("m");
  ASSERT_TRUE(m.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  ASSERT_TRUE(m.SetTriangles({0, 1, 2}, 0));
  // With three vertices the valid indices are 0 to 2. One bad index rejects the whole list, so the
  // earlier triangles must still be there afterwards.
  EXPECT_FALSE(m.SetTriangles({0, 1, 3}, 0));
  EXPECT_FALSE(m.SetTriangles({0, -1, 2}, 0));
  EXPECT_EQ(m.triangles, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_FALSE(m.SetVertices({{0, 0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0, 0}, {0, 1, 0}}));
  EXPECT_FALSE(m.SetVertices({{0, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0}}));
  EXPECT_EQ(m.vertices.size(), 3u);
  // The bounds still describe the three accepted vertices, a flat 1 by 1 square; a NaN or infinity
  // let in would have spoiled them.
  EXPECT_EQ(m.bounds.Size(), Vector3(1, 1, 0));
  // Two index lists and two vertex lists were refused, and a refusal logs exactly one error.
  EXPECT_EQ(CountLogged(LogType::Error), 4u);
}

TEST_F(ContentTest, SixteenBitIndicesRefuseMoreThan65535Vertices) {
  Mesh m("big");
  ASSERT_TRUE(m.SetIndexFormat(IndexFormat::UInt16));
  EXPECT_TRUE(m.SetVertices(std::vector<Vector3>(65535)));
  // The limit is a count of 65535 vertices, one fewer than the 65536 values 16 bits can express,
  // so the two sizes sit on either side of it.
  EXPECT_FALSE(m.SetVertices(std::vector<Vector3>(65536)));
  EXPECT_EQ(m.vertices.size(), 65535u);
  ASSERT_TRUE(m.SetIndexFormat(IndexFormat::UInt32));
  EXPECT_TRUE(m.SetVertices(std::vector<Vector3>(70000)));
  // Narrowing is refused while the mesh holds 70000 vertices, and the format stays as it was.
  EXPECT_FALSE(m.SetIndexFormat(IndexFormat::UInt16));
  EXPECT_EQ(m.GetIndexFormat(), IndexFormat::UInt32);
}

TEST_F(ContentTest, UploadsKeepTheDataReadableUnlessAsked) {
  Mesh m("m");
  m.MarkDynamic();
  ASSERT_TRUE(m.SetVertices({{0, 0, 0}}));
  m.UploadMeshData(false);
  EXPECT_TRUE(m.IsReadable());
  EXPECT_TRUE(m.SetVertices({{1, 0, 0}}));
  // Passing true gives up the readable copy, after which vertex writes fail. The upload count and
  // the dynamic mark are unaffected by that.
  m.UploadMeshData(true);
  EXPECT_FALSE(m.IsReadable());
  EXPECT_FALSE(m.SetVertices({{2, 0, 0}}));
  EXPECT_EQ(m.UploadCount(), 2);
  EXPECT_TRUE(m.IsDynamic());
}

TEST_F(ContentTest, WorldBoundsFollowRotationAndScale) {
  SceneObject* o = Primitives::Create(PrimitiveType::Cube);
  o->GetTransform()->SetPosition({10, 0, 0});
  o->GetTransform()->SetLocalScale({2, 1, 1});
  o->GetTransform()->SetRotation(Quaternion::Euler(0, 45, 0));
  const Bounds b = o->GetComponent<MeshRenderer>()->WorldBounds();
  // The half sizes are 1 along x and 0.5 along z. At 45 degrees both project onto each horizontal
  // axis by 0.707, so the half extent is 1.5 * 0.707 = 1.06; the turn is about y, which keeps its
  // 0.5.
  const float half = (2 + 1) * 0.5f * std::sqrt(0.5f);  // both axes turned 45 degrees
  EXPECT_NEAR(b.center.x, 10, 1e-5);
  EXPECT_NEAR(b.extents.x, half, 1e-5);
  EXPECT_NEAR(b.extents.z, half, 1e-5);
  EXPECT_NEAR(b.extents.y, 0.5f, 1e-5);

  auto* line = SceneObject::Create("line")->AddComponent<LineRenderer>();
  // The count must be set before the points, since SetPosition does not grow the line: index 2 of
  // a two-point line is dropped and the bounds stay put.
  line->SetPositionCount(2);
  line->SetPosition(0, {-1, 0, 0});
  line->SetPosition(1, {3, 2, 0});
  line->SetPosition(2, {99, 99, 99});  // out of range
  EXPECT_EQ(line->WorldBounds().Min(), Vector3(-1, 0, 0));
  EXPECT_EQ(line->WorldBounds().Max(), Vector3(3, 2, 0));
  // The same points now count from the transform, so raising it by 10 lifts the lowest y from 0 to
  // 10.
  line->useWorldSpace = false;
  line->GetTransform()->SetPosition({0, 10, 0});
  EXPECT_EQ(line->WorldBounds().Min(), Vector3(-1, 10, 0));
}

TEST_F(ContentTest, PrimitivesCarryMeshRendererAndAColliderOfTheirShape) {
  SceneObject* sphere = Primitives::Create(PrimitiveType::Sphere);
  SceneObject* cube = Primitives::Create(PrimitiveType::Cube);
  SceneObject* plane = Primitives::Create(PrimitiveType::Plane);
  EXPECT_TRUE(sphere->GetComponent<SphereCollider>());
  EXPECT_TRUE(cube->GetComponent<BoxCollider>());
  ASSERT_TRUE(plane->GetComponent<MeshCollider>());
  for (SceneObject* o : {sphere, cube, plane}) {
    EXPECT_TRUE(o->GetComponent<MeshFilter>()->SharedMesh());
    // The comparison is by pointer: the three primitives share one default material instead of
    // holding equal copies.
    EXPECT_EQ(o->GetComponent<MeshRenderer>()->SharedMaterial(), Primitives::DefaultMaterial());
  }
}

// Visibility calls in the order they arrive, shared by all watchers. It outlives a test, so the
// fixture empties it before creating anything.
std::vector<std::string> g_seen;

struct Watcher : VisibilityBehaviour {
  // The name is read when the call comes, so an object renamed after creation is logged under its
  // new name.
  void OnBecameVisible() override { g_seen.push_back("visible " + GetSceneObject()->Name()); }
  void OnBecameInvisible() override { g_seen.push_back("invisible " + GetSceneObject()->Name()); }
};

// Adds a camera with default settings at the origin, looking along +z, so a cube at z = 10 is in
// view until the camera turns.
class VisibilityTest : public ContentTest {
 protected:
  VisibilityTest() {
    g_seen.clear();
    camera = SceneObject::Create("camera")->AddComponent<Camera>();
  }
  // A cube whose watcher is there before its renderer, as a template's would be.
  static SceneObject* WatchedCube(const std::string& name) {
    SceneObject* o = SceneObject::Create(name);
    o->AddComponent<Watcher>();
    o->AddComponent<MeshFilter>()->SetSharedMesh(Primitives::BuiltinMesh(PrimitiveType::Cube));
    o->AddComponent<MeshRenderer>();
    return o;
  }
  Camera* camera = nullptr;
};

TEST_F(VisibilityTest, ACameraTurningAwayAndBackCallsOnceEachWay) {
  SceneObject* box = WatchedCube("Cube");
  box->GetTransform()->SetPosition({0, 0, 10});
  MeshRenderer* r = box->GetComponent<MeshRenderer>();
  // Visibility is settled while the player steps, so a change to the scene shows in the log only
  // after a step.
  player.Step(0.1);
  EXPECT_EQ(g_seen, std::vector<std::string>{"visible Cube"});
  EXPECT_TRUE(r->IsVisible());
  // Nothing has moved since the last frame, so this step must not log a second visible call.
  player.Step(0.1);
  camera->GetTransform()->SetRotation(Quaternion::Euler(0, 180, 0));
  player.Step(0.1);
  player.Step(0.1);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"visible Cube", "invisible Cube"}));
  EXPECT_FALSE(r->IsVisible());
  camera->GetTransform()->SetRotation(Quaternion::Euler(0, 0, 0));
  player.Step(0.1);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"visible Cube", "invisible Cube", "visible Cube"}));
}

TEST_F(VisibilityTest, LayersOutsideTheCullingMaskAndUnrenderedFramesAreNotSeen) {
  SceneObject* box = Primitives::Create(PrimitiveType::Cube);
  box->GetTransform()->SetPosition({0, 0, 10});
  box->SetLayer(5);
  MeshRenderer* r = box->GetComponent<MeshRenderer>();
  EXPECT_FALSE(r->IsVisible());  // starts tracking
  // Clearing bit 5 hides only the box's layer from the camera; -1 later sets every bit again.
  camera->cullingMask = ~(1 << 5);
  player.Step(0.1);
  EXPECT_FALSE(r->IsVisible());
  camera->cullingMask = -1;
  player.Step(0.1);
  EXPECT_TRUE(r->IsVisible());
  camera->SetEnabled(false);  // nothing renders: nothing sees it
  player.Step(0.1);
  EXPECT_FALSE(r->IsVisible());
}

TEST_F(VisibilityTest, AWatcherAddedAfterItsRendererGetsBothCalls) {
  SceneObject* late = Primitives::Create(PrimitiveType::Cube);  // its renderer is enabled already
  late->SetName("Late");
  late->GetTransform()->SetPosition({0, 0, 10});
  SceneObject* disabled = Primitives::Create(PrimitiveType::Cube);
  disabled->SetName("Off");
  disabled->GetTransform()->SetPosition({0, 0, 10});
  disabled->GetComponent<MeshRenderer>()->SetEnabled(false);
  // This frame renders the first cube before it has a watcher. It must still get its visible call
  // once the watcher is added, though the renderer itself did not change.
  player.Step(0.1);
  late->AddComponent<Watcher>();
  disabled->AddComponent<Watcher>();
  disabled->GetComponent<MeshRenderer>()->SetEnabled(true);
  player.Step(0.1);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"visible Late", "visible Off"}));
  camera->GetTransform()->SetRotation(Quaternion::Euler(0, 180, 0));
  player.Step(0.1);
  EXPECT_EQ(g_seen, (std::vector<std::string>{"visible Late", "visible Off", "invisible Late", "invisible Off"}));
  // A plain behaviour asks for nothing.
  SceneObject* plain = Primitives::Create(PrimitiveType::Cube);
  // Only a receiver of visibility calls makes a renderer track, so a plain behaviour must leave it
  // untracked.
  plain->AddComponent<Behaviour>();
  EXPECT_FALSE(plain->GetComponent<MeshRenderer>()->IsVisibilityTracked());
}

TEST_F(VisibilityTest, UntrackedRenderersDoNoVisibilityWork) {
  for (int i = 0; i < 100; ++i) Primitives::Create(PrimitiveType::Cube);
  player.StepFrames(3, 0.1);
  // The hundred cubes have no watcher, so three rendered frames must cost no visibility test at
  // all.
  EXPECT_EQ(Renderer::VisibilityTests(), 0);
  WatchedCube("watched");
  SceneObject* late = Primitives::Create(PrimitiveType::Cube);
  late->AddComponent<Watcher>();
  late->GetComponent<MeshRenderer>()->TrackVisibility();  // a receiver added after its renderer
  player.StepFrames(3, 0.1);
  // Two tracked renderers, one camera and three frames make 2 * 1 * 3 = 6 tests; the hundred
  // untracked cubes still add none.
  EXPECT_EQ(Renderer::VisibilityTests(), 6);
}

}  // namespace
}  // namespace engine
