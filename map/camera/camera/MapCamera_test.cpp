/*
 * Checks MapCamera on small scenes built from JSON: which camera becomes the main one, and where
 * reads, writes and moves end up. Make builds a MapCamera object with the given children, and
 * Child fetches one of their cameras for a direct look at its fields. The override test depends on
 * its order: a camera is lent, moved, taken through a pause and handed back, and the enabled flags
 * are checked between the steps.
 */
#include "map/camera/camera/MapCamera.h"

#include <gtest/gtest.h>

#include "engine/prefab/Prefab.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "map/camera/MapCameraComponents.h"

namespace {

using engine::Camera;
using engine::SceneObject;
using engine::Vector3;

class MapCameraTest : public engine::testing::EngineTest {
 protected:
  MapCameraTest() {
    engine::RegisterRenderTypes();
    RegisterMapCameraComponents();
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    // FixFarClip is static and would carry over from one test to the next, so it is zeroed both
    // before and after each.
    MapCamera::FixFarClip = 0.0f;
  }
  ~MapCameraTest() override { MapCamera::FixFarClip = 0.0f; }

  // A "MapCamera" object with the map camera and the given children.
  static MapCamera* Make(const std::string& children) {
    // The text of children goes straight into the JSON array, so it must be a comma-separated list
    // of objects; an empty string gives an object with no children.
    SceneObject* o = engine::prefab::Instantiate(engine::prefab::SceneDescription::Parse(
        R"({"objects": [{"name": "MapCamera", "components": [{"type": "MapCamera"}], "children": [)" + children +
        "]}]}"));
    return o ? o->GetComponent<MapCamera>() : nullptr;
  }
  // There is no null check, so the name must belong to an existing child.
  static Camera* Child(MapCamera* m, const char* name) {
    return m->GetTransform()->Find(name)->GetSceneObject()->GetComponent<Camera>();
  }
  // Ground comes first but Top carries the tag, so picking Top proves that the tag beats the
  // order.
  static constexpr const char* kTwo =
      R"({"name": "Ground", "components": [{"type": "engine.Camera"}]},
         {"name": "Top", "tag": "MainCamera", "components": [{"type": "engine.Camera"}]})";
};

TEST_F(MapCameraTest, AnObjectWithoutCamerasGetsOneWhichIsMain) {
  MapCamera* m = Make("");
  ASSERT_TRUE(m);
  ASSERT_TRUE(m->Cameras());
  ASSERT_EQ(m->Cameras()->size(), 1u);
  Camera* added = m->GetComponent<Camera>();
  ASSERT_TRUE(added);
  EXPECT_EQ(m->MainCamera(), added);
  EXPECT_EQ((*m->Cameras())[0].Get(), added);
}

TEST_F(MapCameraTest, TheCameraTaggedMainWinsElseTheFirstChild) {
  MapCamera* tagged = Make(kTwo);
  EXPECT_EQ(tagged->MainCamera(), Child(tagged, "Top"));
  EXPECT_EQ(tagged->Cameras()->size(), 2u);
  EXPECT_FALSE(tagged->GetComponent<Camera>());  // nothing added

  // The engine's main camera is elsewhere: the first child is the main camera.
  MapCamera* untagged = Make(R"({"name": "A", "components": [{"type": "engine.Camera"}]},
                                 {"name": "B", "components": [{"type": "engine.Camera"}]},
                                 {"name": "Off", "active": false, "components": [{"type": "engine.Camera"}]})");
  // A is the first child, and B shows that a second camera does not displace it.
  EXPECT_EQ(untagged->MainCamera(), Child(untagged, "A"));
  EXPECT_EQ(untagged->Cameras()->size(), 2u);  // inactive children are not gathered
}

TEST_F(MapCameraTest, ReadsComeFromTheMainCameraAndWritesGoToEveryChild) {
  MapCamera* m = Make(kTwo);
  Camera* ground = Child(m, "Ground");
  Camera* top = Child(m, "Top");
  // Only Top is changed, directly, so reading 33 back through the MapCamera shows that reads come
  // from the main camera.
  top->fieldOfView = 33;
  EXPECT_EQ(m->FieldOfView(), 33);
  m->SetFieldOfView(45);
  m->SetNearClipPlane(2);
  m->SetOrthographic(true);
  m->SetAspect(2);
  for (Camera* c : {ground, top}) {
    EXPECT_EQ(c->fieldOfView, 45);
    EXPECT_EQ(c->nearClipPlane, 2);
    EXPECT_TRUE(c->orthographic);
    EXPECT_EQ(c->Aspect(), 2);
  }
  // The value is added to each far plane that is set: 500 + (-6) = 494.
  MapCamera::FixFarClip = -6;
  m->SetFarClipPlane(500);
  EXPECT_EQ(ground->farClipPlane, 494);
  EXPECT_EQ(top->farClipPlane, 494);
  EXPECT_EQ(m->FarClipPlane(), 494);

  m->SetOrthographic(false);
  m->GetTransform()->SetPosition({1, 2, 3});
  const engine::Ray expected = top->ScreenPointToRay({100, 50, 0});
  const engine::Ray got = m->ScreenPointToRay({100, 50, 0});
  EXPECT_EQ(got.origin, expected.origin);
  EXPECT_EQ(got.direction, expected.direction);
  EXPECT_EQ(m->WorldToViewportPoint({4, 0, 9}), top->WorldToViewportPoint({4, 0, 9}));
}

TEST_F(MapCameraTest, AnOverridingCameraIsReadAndMovedWhileTheChildrenStayOff) {
  MapCamera* m = Make(kTwo);
  Camera* ground = Child(m, "Ground");
  Camera* top = Child(m, "Top");
  SceneObject* lent = SceneObject::Create("Lent");
  Camera* other = lent->AddComponent<Camera>();
  other->fieldOfView = 20;
  // Switched off first, so that finding it enabled below is the work of SetOverriddenMainCamera.
  other->SetEnabled(false);

  m->SetOverriddenMainCamera(other);
  EXPECT_TRUE(m->IsUsingOverriddenCamera());
  EXPECT_EQ(m->MainCamera(), other);
  EXPECT_TRUE(other->Enabled());
  EXPECT_FALSE(top->Enabled());
  EXPECT_EQ(m->FieldOfView(), 20);
  // Writes and reads part ways during an override: 70 goes to the children while the getter still
  // returns the lent camera's 20.
  m->SetFieldOfView(70);
  EXPECT_EQ(m->FieldOfView(), 20);  // writes reach the child cameras only
  EXPECT_EQ(top->fieldOfView, 70);
  EXPECT_EQ(ground->fieldOfView, 70);

  const Vector3 before = m->GetTransform()->Position();
  m->SetPosition({5, 30, -7});
  EXPECT_EQ(lent->GetTransform()->Position(), Vector3(5, 30, -7));
  EXPECT_EQ(m->GetTransform()->Position(), before);
  EXPECT_FALSE(ground->Enabled());
  EXPECT_FALSE(top->Enabled());
  // A resume normally switches every child camera on, as the end of this test shows; during an
  // override it must not, or the children would draw beside the lent camera.
  m->OnApplicationPause(true);
  m->OnApplicationPause(false);
  EXPECT_FALSE(ground->Enabled());
  EXPECT_FALSE(top->Enabled());

  m->SetOverriddenMainCamera(nullptr);
  EXPECT_FALSE(m->IsUsingOverriddenCamera());
  EXPECT_FALSE(other->Enabled());
  EXPECT_TRUE(top->Enabled());
  // Handing the camera back enables only the main camera at once. Ground stays off until the next
  // SetPosition, which switches all the children on.
  EXPECT_FALSE(ground->Enabled());
  m->SetPosition({1, 40, 1});
  EXPECT_EQ(m->GetTransform()->Position(), Vector3(1, 40, 1));
  EXPECT_TRUE(ground->Enabled());
  EXPECT_TRUE(top->Enabled());

  ground->SetEnabled(false);
  m->OnApplicationPause(false);  // resumed: every child camera again
  EXPECT_TRUE(ground->Enabled());
}

TEST_F(MapCameraTest, CamerasAddedLaterAreNotSeen) {
  MapCamera* m = Make(kTwo);
  SceneObject* late = SceneObject::Create("Late");
  late->GetTransform()->SetParent(m->GetTransform(), false);
  // The list was gathered when Make built the object, so a camera parented in afterwards gets no
  // writes and does not change the count.
  Camera* lateCam = late->AddComponent<Camera>();
  m->SetFieldOfView(12);
  EXPECT_NE(lateCam->fieldOfView, 12);
  EXPECT_EQ(m->Cameras()->size(), 2u);
}

}  // namespace
