/*
 * Checks the camera's projection, viewport placement and point conversions against values worked
 * out by hand on an 800 by 600 screen, then how renderers copy materials and how scene
 * descriptions and scripts reach the same camera settings. The fixture sets the resolution and
 * loads a scene before a test body runs, and the bodies place cameras through one helper that
 * takes a position and Euler angles. The screen's size is static state that outlives a test, so
 * the fixture resets it on the way in and again on the way out.
 */
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include "engine/lua/LuaEnv.h"

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/prefab/Prefab.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class CameraTest : public testing::EngineTest {
 protected:
  CameraTest() {
    Screen::ResetForTests();
    Screen::SetResolution(800, 600);
    RegisterRenderTypes();
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
  }
  ~CameraTest() override { Screen::ResetForTests(); }
  Camera* NewCamera(Vector3 position, Vector3 euler) {
    SceneObject* o = SceneObject::Create("cam");
    o->GetTransform()->SetPosition(position);
    o->GetTransform()->SetEulerAngles(euler);
    return o->AddComponent<Camera>();
  }
};

TEST_F(CameraTest, PerspectiveProjectionMapsTheFrustumOntoTheViewport) {
  Camera* c = NewCamera({0, 0, 0}, {0, 0, 0});
  EXPECT_FLOAT_EQ(c->Aspect(), 800.0f / 600.0f);
  // Half of the 60 degree vertical field is 30 degrees, so 10 units ahead the view reaches 10 *
  // tan 30 = 5.77 up, and 5.77 * 4/3 = 7.70 to the right.
  const float top = std::tan(30.0f * Mathf::Deg2Rad) * 10.0f;
  const float right = top * c->Aspect();
  ExpectNear(c->WorldToViewportPoint({0, 0, 10}), {0.5f, 0.5f, 10});
  ExpectNear(c->WorldToViewportPoint({right, top, 10}), {1, 1, 10});
  ExpectNear(c->WorldToViewportPoint({-right, -top, 10}), {0, 0, 10});
  ExpectNear(c->WorldToScreenPoint({right, 0, 10}), {800, 300, 10});
  ExpectNear(c->WorldToViewportPoint({0, 0, -5}), {0.5f, 0.5f, -5});  // behind: negative depth
  EXPECT_TRUE(c->ProjectionMatrix() == Matrix4x4::Perspective(60, 800.0f / 600.0f, 0.3f, 1000));

  Ray r = c->ScreenPointToRay({400, 300, 0});
  // The ray starts on the near plane at 0.3, not at the camera's position.
  ExpectNear(r.origin, {0, 0, 0.3f});
  ExpectNear(r.direction, {0, 0, 1});
  Ray corner = c->ViewportPointToRay({1, 1, 0});
  ExpectNear(corner.direction, Vector3(right, top, 10).Normalized());
}

TEST_F(CameraTest, ConversionsRoundTripForMovedTurnedAndOrthographicCameras) {
  Camera* persp = NewCamera({3, 20, -7}, {55, 30, 0});
  Camera* ortho = NewCamera({-2, 5, 4}, {90, 0, 0});
  ortho->orthographic = true;
  // Pitched by 90 degrees, the camera has world +z as its up, so the top edge checked below lies
  // at z 4 + 8 = 12, and a depth of 5 brings y from 5 down to 0.
  ortho->orthographicSize = 8;
  const Vector3 points[] = {{0, 0, 0}, {5, -1, 12}, {-3, 2, 1}};
  for (Camera* c : {persp, ortho}) {
    for (const Vector3& p : points) {
      SCOPED_TRACE(c->orthographic);
      // The depth in z has to survive the trip: in perspective, x and y alone fix a line through
      // the camera and not a point.
      ExpectNear(c->ViewportToWorldPoint(c->WorldToViewportPoint(p)), p);
      ExpectNear(c->ScreenToWorldPoint(c->WorldToScreenPoint(p)), p);
      // Depth is the distance along the view direction.
      EXPECT_NEAR(c->WorldToViewportPoint(p).z, Vector3::Dot(p - c->Position(), c->Forward()), 1e-3f);
    }
  }
  // Looking straight down: viewport edges are orthographicSize away.
  ExpectNear(ortho->ViewportToWorldPoint({0.5f, 1, 5}), {-2, 0, 12});
  Ray r = ortho->ScreenPointToRay({0, 0, 0});
  ExpectNear(r.direction, {0, -1, 0});
  // Parallel rays start at their own pixel. The bottom left is 8 * 4/3 = 10.67 left of the camera
  // and 8 below it on screen, which is about (-12.67, 4.7, -4) in the world.
  ExpectNear(r.origin, ortho->ViewportToWorldPoint({0, 0, ortho->nearClipPlane}));
}

TEST_F(CameraTest, TheViewportRectPlacesTheCameraOnTheScreen) {
  Camera* c = NewCamera({0, 0, 0}, {0, 0, 0});
  // The camera covers x 400 to 800 and y 0 to 300 in pixels, so screen point (600, 150) is its
  // centre.
  c->rect = {0.5f, 0, 0.5f, 0.5f};
  EXPECT_EQ(c->PixelWidth(), 400);
  EXPECT_EQ(c->PixelHeight(), 300);
  ExpectNear(c->ScreenToViewportPoint({600, 150, 2}), {0.5f, 0.5f, 2});
  ExpectNear(c->ViewportToScreenPoint({0, 0, 0}), {400, 0, 0});
  c->SetAspect(2);
  EXPECT_EQ(c->Aspect(), 2);
  c->ResetAspect();
  EXPECT_FLOAT_EQ(c->Aspect(), 400.0f / 300.0f);
  Screen::SetResolution(0, 10);  // refused
  EXPECT_EQ(Screen::Width(), 800);
}

TEST_F(CameraTest, RenderersCopyASharedMaterialOnceIntoTheirOwn) {
  auto shared = std::make_shared<Material>("stone", "Unlit/Color");
  auto* r = SceneObject::Create("r")->AddComponent<Renderer>();
  EXPECT_EQ(r->GetMaterial(), nullptr);
  r->SetSharedMaterial(shared);
  auto own = r->GetMaterial();
  EXPECT_NE(own, shared);
  EXPECT_EQ(own->Name(), "stone (Instance)");
  EXPECT_EQ(own->ShaderName(), "Unlit/Color");
  EXPECT_EQ(r->GetMaterial(), own);
  // After the first GetMaterial the copy also takes the shared slot, so the renderer no longer
  // reports the original.
  EXPECT_EQ(r->SharedMaterial(), own);
  auto other = std::make_shared<Material>("gold", "Standard");
  r->SetMaterial(other);
  // A material handed to SetMaterial is used as it is, without a copy, and counts as the
  // renderer's own.
  EXPECT_EQ(r->GetMaterial(), other);
  EXPECT_TRUE(r->HasOwnMaterial());
}

TEST_F(CameraTest, DescriptionsCarryCameraSettings) {
  auto d = prefab::SceneDescription::Parse(R"({"objects": [{"name": "Cam", "components": [
      {"type": "engine.Camera", "fields": {"orthographic": true, "orthographicSize": 12, "rect": [0, 0, 0.5, 1]}}]}]})");
  SceneObject* o = prefab::Builder::Build(d).front();
  auto* c = o->GetComponent<Camera>();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->orthographic);
  EXPECT_EQ(c->orthographicSize, 12);
  EXPECT_EQ(c->rect, Rect(0, 0, 0.5f, 1));
  // A field the description leaves out keeps the class default.
  EXPECT_EQ(c->fieldOfView, 60);
}

TEST_F(CameraTest, ScriptsConvertThroughCameras) {
  lua::LuaEnv env;
  auto r = env.DoString(R"(
    local o = engine.SceneObject.New("cam")
    local c = o:AddComponent("engine.Camera")
    c.orthographic = true
    c.orthographicSize = 3
    local sx, sy, sz = c:WorldToScreenPoint(0, 3, 5)
    local ox, oy, oz, dx, dy, dz = c:ScreenPointToRay(400, 300, 0)
    return engine.Screen.width, c.pixelHeight, sx, sy, sz, oz, dz
  )");
  // Points cross into Lua as loose numbers, so the ray comes back as six values, origin first.
  // With a half height of 3, y = 3 is the top edge, pixel 600.
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0], lua::LuaValue(800));
  EXPECT_EQ(r[1], lua::LuaValue(600));
  EXPECT_NEAR(r[2].AsNumber(), 400, 1e-3);
  EXPECT_NEAR(r[3].AsNumber(), 600, 1e-3);
  EXPECT_NEAR(r[4].AsNumber(), 5, 1e-4);
  EXPECT_NEAR(r[5].AsNumber(), 0.3, 1e-4);
  EXPECT_NEAR(r[6].AsNumber(), 1, 1e-6);
}

}  // namespace
}  // namespace engine
