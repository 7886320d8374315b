// The map facade over the sample package's map root and map: the lifecycle,
// the map's frame in its order, the game layers and the facade's queries.
#include "map/camera/facade/MapMgr.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <limits>

#include "boot/bundles/BundleTesting.h"
#include "boot/bundles/Bundles.h"
#include "boot/resources/ResourceMgr.h"
#include "core/common/DCapture.h"
#include "engine/lua/LuaEnv.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Debug.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "map/camera/MapCameraComponents.h"
#include "map/camera/camera/MapCamera.h"
#include "map/camera/facade/MapDef.h"
#include "map/camera/facade/MapFacadeTesting.h"
#include "map/camera/facade/MapTrace.h"
#include "map/core/IMapObjectData.h"
#include "map/core/Map.h"
#include "map/core/MapBinaryImporter.h"
#include "map/core/MapBinaryWriterV1.h"
#include "map/layers/objects/MapObjectData.h"
#include "map/layers/objects/ModelLayer.h"
#include "map/layers/terrain/BlendTerrainLayer.h"
#include "ui/framework/EventTriggerListener.h"

namespace {

using engine::Vector3;
using KXW::Map::MapLayer;
using KXW::Map::MapMgr;
using KXW::EventTriggerListener;

using KXW::Map::testing::MapFacadeTest;

using MapMgrTest = KXW::Map::testing::MapFacadeTest;

// Covers one whole life of the facade: Init, LoadMap, the queries of a fresh map, UnloadMap, and
// the refusal of a load that skips Init.
TEST_F(MapMgrTest, InitMakesTheRootWithItsCameraOnceAndLoadMapBuildsTheTableInOrder) {
  MapMgr::Init();
  engine::SceneObject* root = MapMgr::MapRoot();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Name(), "MapRoot");
  ASSERT_TRUE(MapMgr::MapCamera());
  EXPECT_EQ(MapMgr::MapCameraOb()->Name(), "MapCamera");
  MapMgr::Init();
  EXPECT_EQ(MapMgr::MapRoot(), root) << "Init twice keeps the first root";
  EXPECT_EQ(MapMgr::layerMaskName()[0], "guide");
  EXPECT_EQ(MapMgr::layerMaskName()[6], "subgrade");

  ASSERT_TRUE(MapMgr::LoadMap(MapFacadeTest::kSampleMap, 600, 600));
  ASSERT_TRUE(MapMgr::IsLoaded());
  EXPECT_EQ(Map::currentMap, MapMgr::map());
  std::vector<std::string> names;
  for (const auto& [name, layer] : MapMgr::layers()) names.push_back(name);
  // The order matters as well as the names, since layers are built as the table lists them. There
  // is no LOD layer among them, which the CurrentLod check below depends on.
  EXPECT_EQ(names, (std::vector<std::string>{"LayerGround", "LayerFront", "LayerCity", "LayerEntity", "LayerCloud",
                                             "LayerFreeObject", "LayerTerritory"}));
  EXPECT_TRUE(MapMgr::frontLayer());
  const Vector3 look = MapMgr::GetLookAtPosition();
  EXPECT_FLOAT_EQ(look.x, 600);
  EXPECT_FLOAT_EQ(look.z, 600);
  EXPECT_FLOAT_EQ(MapMgr::GetZoom(), MapMgr::CalculateCameraZoom(MapMgr::GetMapCameraHeight()));
  // Checked before CurrentLod is called, so the message found afterwards must come from that call
  // and not from loading.
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "lod is not valid yet") == false);
  // A map is loaded, yet the answer is 0 with a log, because the default table has no layer to
  // supply a LOD.
  EXPECT_EQ(MapMgr::CurrentLod(), 0);
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "map is not created! lod is not valid yet!"));

  MapMgr::UnloadMap();
  EXPECT_FALSE(MapMgr::IsLoaded());
  EXPECT_FALSE(MapMgr::MapRoot()) << "the root is destroyed";
  EXPECT_FALSE(MapMgr::MapCameraOb()) << "a handle reads absent once the root is gone";
  EXPECT_FALSE(MapMgr::frontLayer());
  EXPECT_FALSE(MapMgr::LoadMap(MapFacadeTest::kSampleMap, 600, 600)) << "the next load needs Init again";
}

// Uses the free-object layer's dirty flag as the witness: a frame that really runs clears it, and
// a frame that is skipped leaves it as it was.
TEST_F(MapMgrTest, LateUpdateDoesNothingBeforeLoadAfterUnloadAndWithoutTheCamera) {
  MapMgr::LateUpdate();  // nothing at all: no root, no map
  MapMgr::Init();
  MapMgr::LateUpdate();
  EXPECT_FALSE(MapMgr::IsLoaded());
  Load();
  auto* free = MapMgr::GetMapLayer<KXW::Map::MapLayerFreeObject>("LayerFreeObject");
  ASSERT_TRUE(free && free->layerImpl());
  EXPECT_TRUE(free->DirtyFlag());
  MapMgr::LateUpdate();
  EXPECT_FALSE(free->DirtyFlag()) << "the first frame after loading does the layer's work";
  EXPECT_GT(MapMgr::viewport().width, 0);

  // Without the camera component nothing runs.
  MapMgr::SetLookAtPosition(610, 600, MapMgr::GetMapCameraHeight());
  // Moving the look-at by 10 marks the layer again. Without this the flag would already be clear
  // and the last check could not tell a skipped frame from a completed one.
  EXPECT_TRUE(free->DirtyFlag());
  MapMgr::SetCameraEnable(false);
  // Destroyed at once, so that the component is already absent for the LateUpdate on the next
  // line.
  engine::SceneObject::DestroyImmediate(MapMgr::MapCamera());
  MapMgr::LateUpdate();
  EXPECT_TRUE(free->DirtyFlag());

  MapMgr::UnloadMap();
  MapMgr::LateUpdate();
  MapMgr::UnloadMap();  // unload without load: harmless
}

TEST_F(MapMgrTest, SetZoomIgnoresTinyChangesAndRaisesTheEventOnceOtherwise) {
  Load();
  // Runs a frame first to clear the flags that loading sets, so a dirty layer below can only be
  // the work of SetZoom.
  MapMgr::LateUpdate();
  int raised = 0;
  MapMgr::ZoomChangeEvent()->Add([&](float) { ++raised; });
  const float z = MapMgr::GetZoom();
  // A step of 0.00009, just under 0.0001, must count as no change: no layer is marked and the
  // event stays silent.
  MapMgr::SetZoom(z + 0.0001f * 0.9f);
  for (const auto& [name, layer] : MapMgr::layers()) EXPECT_FALSE(layer->DirtyFlag()) << name;
  EXPECT_EQ(raised, 0);
  // A step of 0.01 is far above the tolerance, so it must reach the layers and raise the event.
  MapMgr::SetZoom(z + 0.01f);
  // The territory layer's zoom runs its line-width check and the cloud layer's its zoom gate instead of marking them.
  for (const auto& [name, layer] : MapMgr::layers()) {
    if (name != "LayerTerritory" && name != "LayerCloud") {
      EXPECT_TRUE(layer->DirtyFlag()) << name;
    }
  }
  // One raise in total over both calls, so the tiny step added nothing and the larger one was not
  // reported twice.
  EXPECT_EQ(raised, 1);
  EXPECT_FLOAT_EQ(MapMgr::GetZoom(), z + 0.01f);
}

TEST_F(MapMgrTest, EventsWithoutAMapLogAndSubscribeNothing) {
  int raised = 0;
  MapMgr::ZoomChangeEvent()->Add([&](float) { ++raised; });
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "map is not created! ZoomChangeEvent is not valid yet!"));
  Load();
  // The zoom really changes by 1 here, so a count of 0 shows that the handler offered before
  // loading was not kept for the later map.
  MapMgr::SetZoom(MapMgr::GetZoom() + 1);
  EXPECT_EQ(raised, 0);
}

TEST_F(MapMgrTest, AMissingMapFileAnswersFalseButLeavesAnEmptyMapLoaded) {
  MapMgr::Init();
  // False means that the file gave no map, not that nothing is loaded: the empty map built in its
  // place still has to be unloaded.
  EXPECT_FALSE(MapMgr::LoadMap("Assets/Res/Map/MapData/none.bytes", 10, 10));
  EXPECT_TRUE(DLogged("none.bytes"));
  EXPECT_TRUE(MapMgr::IsLoaded());
  // The cast drops the fraction, so a zoom of 3.7 would answer 3.
  EXPECT_EQ(MapMgr::GetMapLayerCurrentLOD("LayerFreeObject"), static_cast<int32_t>(MapMgr::GetZoom()))
      << "a free-object layer without config answers the zoom's whole part";
  MapMgr::LateUpdate();
  // The empty map counts as loaded, so even a good file is turned down until UnloadMap has run.
  EXPECT_FALSE(MapMgr::LoadMap(MapFacadeTest::kSampleMap, 10, 10)) << "a second load before unloading is refused";
}

// The camera object found with the root is remembered apart from the current one, which is why
// passing null can bring it back after a replacement.
TEST_F(MapMgrTest, MapCameraObNullFallsBackToTheCameraFoundAtCreation) {
  MapMgr::Init();
  engine::SceneObject* original = MapMgr::MapCameraOb();
  engine::SceneObject* other = engine::SceneObject::Create("Other");
  MapMgr::SetMapCameraOb(other);
  EXPECT_EQ(MapMgr::MapCameraOb(), other);
  MapMgr::SetMapCameraOb(nullptr);
  EXPECT_EQ(MapMgr::MapCameraOb(), original);
}

TEST_F(MapMgrTest, TheCityLayerHidesFromZoomFiveAndIgnoresTinyMoves) {
  Load();
  auto* city = MapMgr::GetMapLayer<KXW::Map::MapLayerCity>("LayerCity");
  ASSERT_TRUE(city);
  // The limit is inclusive: at 4.99 the city still shows, and at exactly 5 it is hidden after the
  // next frame.
  MapMgr::SetZoom(4.99f);
  MapMgr::LateUpdate();
  EXPECT_TRUE(MapMgr::IsLayerVisible("LayerCity"));
  MapMgr::SetZoom(5.0f);
  MapMgr::LateUpdate();
  EXPECT_FALSE(MapMgr::IsLayerVisible("LayerCity"));
  // The zoom is still 5, so the layer's own rule would hide the city. The direct setting wins for
  // now because no frame has re-evaluated the layer.
  MapMgr::SetLayerVisible("LayerCity", true);
  EXPECT_TRUE(MapMgr::IsLayerVisible("LayerCity")) << "the override holds until the next change";
  const Vector3 p = MapMgr::GetLookAtPosition();
  // Speaks to the layer itself to try its own tolerance: a move of 0.005 is ignored and one of
  // 0.02 marks it, so the limit lies between the two.
  city->SetLookAtPosition(p + Vector3(0.005f, 0, 0));
  EXPECT_FALSE(city->DirtyFlag());
  city->SetLookAtPosition(p + Vector3(0.02f, 0, 0));
  EXPECT_TRUE(city->DirtyFlag());
  MapMgr::LateUpdate();
  // The move made the layer dirty, so the frame applied the zoom rule again and undid the
  // visibility set by hand.
  EXPECT_FALSE(MapMgr::IsLayerVisible("LayerCity"));
  EXPECT_FALSE(MapMgr::IsLayerVisible("NoSuchLayer"));
  // No result to check: an unknown layer name just has to pass without a crash.
  MapMgr::SetLayerVisible("NoSuchLayer", true);
}

// Entities become active through the frame and not when added, so each step below is followed by a
// LateUpdate before the state is read.
TEST_F(MapMgrTest, AnEntityAddedOffScreenAppearsWhenTheLookAtReachesIt) {
  Load();
  MapMgr::LateUpdate();
  auto* entity = MapMgr::GetMapLayer<KXW::Map::MapLayerEntity>("LayerEntity");
  ASSERT_TRUE(entity && entity->layerImpl());
  // Lies 500 units from the starting look-at of (600, 600) on both axes, well outside the first
  // view.
  auto far = std::make_shared<KXW::Map::ModelData>(-900, KXW::Map::ObjectFlag::None, Vector3(100, 0, 100),
                                                   engine::Quaternion::Identity(), Vector3(1, 1, 1), 1);
  entity->AddEntity(far);
  MapMgr::LateUpdate();
  EXPECT_FALSE(far->IsObjActive());
  // Keeps the camera height and changes only the position, so the entity appears because the view
  // moved and not because it grew.
  MapMgr::SetLookAtPosition(100, 100, MapMgr::GetMapCameraHeight());
  MapMgr::LateUpdate();
  EXPECT_TRUE(far->IsObjActive());

  // A second record with the same id replaces the first.
  auto again = std::make_shared<KXW::Map::ModelData>(-900, KXW::Map::ObjectFlag::None, Vector3(101, 0, 100),
                                                     engine::Quaternion::Identity(), Vector3(1, 1, 1), 1);
  entity->AddEntity(again);
  // The count stays at 1 although AddEntity ran twice, since the id is the key. The check after it
  // compares pointers, because an equal id alone would not show which record was kept.
  EXPECT_EQ(entity->layerImpl()->objectCount(), 1u);
  EXPECT_EQ(entity->layerImpl()->layerData()->GetObjectData(-900), again.get());
}

TEST_F(MapMgrTest, QueriesAnswerTheirNothingValuesWithoutAMap) {
  // The zoom answers -1 where the other queries here answer 0, so a caller can tell a missing map
  // from a zoom of 0.
  EXPECT_EQ(MapMgr::GetZoom(), -1);
  const Vector3 z = MapMgr::GetLookAtPosition();
  EXPECT_EQ(z, Vector3(0, 0, 0));
  EXPECT_EQ(MapMgr::GetMapCameraMaxHeight(), 0);
  EXPECT_EQ(MapMgr::GetMapLayerCurrentLOD("LayerFreeObject"), 0);
  EXPECT_EQ(MapMgr::ConvertScreenPositionToWorldPositionXZ(1, 2), Vector3(0, 0, 0));
  EXPECT_TRUE(DLogged("Assert Failed: Map is not created"));
  // The sample map does have an obstacle at this spot, as the render area test shows, so false
  // here comes from the missing map and not from empty ground.
  EXPECT_FALSE(MapMgr::IsIntersectWithObstacle(150, 730, 1));
  MapMgr::SubmitTerritoryRect(1, 0, 0, 0, 10, 10, 0, 0);  // no layer: nothing
  EXPECT_TRUE(KXW::Map::MapLayerTerritory::allTerritoryList.Empty());
}

// Conversion to thousandths cuts toward zero and saturates. 1.2345 becomes 1234.5 and then 1234,
// and the negative value gives -1234 and not -1235.
TEST_F(MapMgrTest, FixedPointConversions) {
  struct Case {
    float f;
    int32_t i;
  };
  // NaN and values beyond int32_t have their own cases because a plain cast of them is undefined
  // in C++. NaN gives 0, and 3e9 and -3e9 stop at the largest and smallest integer.
  for (const Case& c : {Case{1.2345f, 1234}, Case{-1.2345f, -1234}, Case{0, 0},
                        Case{std::numeric_limits<float>::quiet_NaN(), 0}, Case{3e9f, std::numeric_limits<int32_t>::max()},
                        Case{-3e9f, std::numeric_limits<int32_t>::min()}}) {
    EXPECT_EQ(MapMgr::F2I(c.f), c.i) << c.f;
  }
  EXPECT_FLOAT_EQ(MapMgr::I2F(1500), 1.5f);
  EXPECT_EQ(MapMgr::I2I(1999), 1);
  // Dividing by 1000 also cuts toward zero: -1999 gives -1, where rounding down would give -2.
  EXPECT_EQ(MapMgr::I2I(-1999), -1);
}

TEST_F(MapMgrTest, RenderAreaOutIsTheFootprintsCentre) {
  Load();
  MapMgr::LateUpdate();
  const engine::Rect r = MapMgr::GetRenderArea();
  float x = 0, y = 0, w = 0, h = 0;
  MapMgr::GetRenderAreaOut(x, y, w, h);
  // The two queries describe one area differently: GetRenderArea starts at the corner, while the
  // Out form reports the centre. Mixing them up would shift a result by half the area.
  EXPECT_FLOAT_EQ(x, r.x + r.width / 2);
  EXPECT_FLOAT_EQ(y, r.y + r.height / 2);
  EXPECT_FLOAT_EQ(w, r.width);
  EXPECT_GT(w, 0);
  // Gives the false answer of the query without a map its meaning: the same point and radius do
  // meet an obstacle once the sample map is loaded.
  EXPECT_TRUE(MapMgr::IsIntersectWithObstacle(150, 730, 1));
  EXPECT_FALSE(MapMgr::IsIntersectWithMoveObstacle(600, 10, 1));
}

TEST_F(MapMgrTest, ARectanglePlacedOverAWorldPointTakesItsScaledScreenPositionAndScale) {
  Load();
  MapMgr::LateUpdate();
  auto* rt = engine::SceneObject::Create("label")->AddComponent<engine::RectTransform>();
  const Vector3 world(610, 0, 620);
  const Vector3 q = MapMgr::MapCamera()->WorldToScreenPoint(world);
  // The factors 0.5 and 2 differ, so swapping the axes or using one factor for both would fail the
  // checks below.
  MapMgr::RectTransformSetWorldPositionWithScale(rt, MapMgr::MapCamera(), engine::Vector2(0.5f, 2), world, 1.5f);
  EXPECT_FLOAT_EQ(rt->anchoredPosition.x, 0.5f * q.x);
  EXPECT_FLOAT_EQ(rt->anchoredPosition.y, 2 * q.y);
  EXPECT_EQ(rt->LocalScale(), Vector3(1.5f, 1.5f, 1.5f));
  // A null rectangle must be accepted and ignored; the test passes by getting past this call.
  MapMgr::RectTransformSetWorldPositionWithScale(nullptr, MapMgr::MapCamera(), engine::Vector2(1, 1), world, 1);
}

// Boxes on the line from the map camera to a ground point, nearest first.
class MapTapTest : public MapMgrTest {
 protected:
  // Done in the constructor, so each tap test starts with a loaded map that has run one frame and
  // a camera already in place.
  MapTapTest() {
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    Load();
    MapMgr::LateUpdate();
  }

  // fromGround is measured back from the ground point toward the camera, so a larger number is
  // nearer the camera and is hit earlier: 9 comes before 6, and 6 before 3. Boxes one unit wide at
  // steps of three cannot overlap, whatever the angle of the ray.
  engine::SceneObject* BoxOnRay(const char* name, float fromGround) {
    const Vector3 o = MapMgr::MapCamera()->GetTransform()->Position();
    const Vector3 d = (kGround - o).Normalized();
    engine::SceneObject* b = engine::SceneObject::Create(name);
    b->GetTransform()->SetPosition(kGround - d * fromGround);
    b->AddComponent<engine::BoxCollider>()->SetSize(Vector3(1, 1, 1));
    return b;
  }
  // Adds a click listener that notes the object's name, so clicks holds both which handlers ran
  // and in what order. needPass decides whether a tap goes on to the object behind. The handler
  // captures the fixture and must not outlive it.
  EventTriggerListener* Listen(engine::SceneObject* o, bool pass) {
    EventTriggerListener* l = o->AddComponent<EventTriggerListener>();
    l->needPass = pass;
    l->AddListener("onClick", {[this, o](engine::SceneObject*, engine::PointerEventData&) { clicks.push_back(o->Name()); }, {}});
    return l;
  }

  // The same point that the loaded map looks at, so the tapped line runs through the middle of the
  // view.
  static constexpr Vector3 kGround{600, 0, 600};
  std::vector<std::string> clicks;
};

TEST_F(MapTapTest, WithoutAListenerATapAnswersFalseAndNull) {
  engine::Transform* t = nullptr;
  EXPECT_FALSE(MapMgr::RaycastOnMap(kGround, t));
  EXPECT_EQ(MapMgr::MapOnTap(kGround), nullptr) << "nothing hit";
  engine::SceneObject* bare = BoxOnRay("Bare", 3);
  // Set to a real transform on purpose: the null found after the call then proves that a failed
  // raycast clears the result and does not leave the old value.
  t = bare->GetTransform();
  EXPECT_FALSE(MapMgr::RaycastOnMap(kGround, t));
  EXPECT_EQ(t, nullptr);
  // The two calls differ here: RaycastOnMap needs a listener to report success, while MapOnTap
  // answers the object hit even if it has none.
  EXPECT_EQ(MapMgr::MapOnTap(kGround), bare->GetTransform()) << "the hit without a listener is the answer";
}

TEST_F(MapTapTest, APassingListenerLetsTheTapOnToTheNextObjectEachHandlerOnce) {
  engine::SceneObject* front = BoxOnRay("Front", 9);
  engine::SceneObject* middle = BoxOnRay("Middle", 6);
  BoxOnRay("Back", 3);
  // Front passes the tap on and Middle does not, so the tap ends at Middle and Back is never the
  // answer. Each name must appear once, from front to back.
  Listen(front, true);
  Listen(middle, false);
  EXPECT_EQ(MapMgr::MapOnTap(kGround), middle->GetTransform());
  EXPECT_EQ(clicks, (std::vector<std::string>{"Front", "Middle"}));
  // The tapped world point is left in a static member, where it can be read after the tap.
  EXPECT_EQ(EventTriggerListener::lastClickPosition, kGround);

  clicks.clear();
  engine::Transform* t = nullptr;
  // RaycastOnMap stops at the first listener even though that one passes taps on, so Middle's
  // handler stays silent this time.
  EXPECT_TRUE(MapMgr::RaycastOnMap(kGround, t));
  EXPECT_EQ(t, front->GetTransform());
  EXPECT_EQ(clicks, (std::vector<std::string>{"Front"}));
}

TEST_F(MapMgrTest, ScriptsReadTheLookAtAsThreeValuesAndMayReplaceI2F) {
  Load();
  engine::lua::LuaEnv env;
  engine::patch::PatchRegistry::ApplyTo(env);
  // The original I2F gives 1500 / 1000 = 1.5 and the replacement 1500 / 10 = 150. It is registered
  // under the full name and called through the short one. I2I(2500) gives 2, untouched by the
  // replacement of I2F.
  auto r = env.DoString(R"(
    local x, y, z = MapMgr.GetLookAtPositionXYZ()
    local before = KXW.Map.MapMgr.I2F(1500)
    hotfix.Register("KXW.Map.MapMgr.I2F", function(v) return v / 10 end)
    return string.format("%g %g %g %g %g %d", x, y, z, before, MapMgr.I2F(1500), KXW.Map.MapMgr.I2I(2500))
  )");
  EXPECT_EQ(r.at(0).AsString(), "600 0 600 1.5 150 2");
  EXPECT_FLOAT_EQ(MapMgr::I2F(1500), 150) << "C++ callers see the replacement too";
  // The registry is shared by the whole process, so a replacement left in place would change I2F
  // for later tests. The last line checks that the built-in conversion is back.
  engine::patch::PatchRegistry::ResetForTests();
  EXPECT_FLOAT_EQ(MapMgr::I2F(1500), 1.5f);
}

TEST_F(MapMgrTest, ScriptsSetTheMinimumCameraHeight) {
  engine::lua::LuaEnv env;
  env.DoString("MapMgr.SetMinimumCameraHeight(12)");  // nothing without a map
  Load();
  // Read before the script runs, to show afterwards that only the working minimum moves and the
  // map's original one stays as loaded.
  const float original = Map::currentMap->data()->cameraOriginalMinHeight;
  auto r = env.DoString(R"(
    MapMgr.SetMinimumCameraHeight(42.5)
    return MapMgr.GetMapCameraMinHeight()
  )");
  EXPECT_FLOAT_EQ(static_cast<float>(r.at(0).AsNumber()), 42.5f);
  EXPECT_FLOAT_EQ(Map::currentMap->data()->cameraMinHeight, 42.5f);
  EXPECT_FLOAT_EQ(Map::currentMap->data()->cameraOriginalMinHeight, original);
}

TEST_F(MapMgrTest, TheBareGlobalsAreTheFacadesOwnTables) {
  engine::lua::LuaEnv env;
  // Comparing tables in Lua compares identity, so equality means one table with two names and not
  // two copies with the same contents.
  auto r = env.DoString(R"(
    local same = KXW.Map.MapMgr == MapMgr and KXW.Map.RawMapMgr == RawMapMgr
    MapMgr.Custom = function() return 7 end
    return same, KXW.Map.MapMgr.Custom()
  )");
  EXPECT_EQ(r.at(0), engine::lua::LuaValue(true));
  EXPECT_EQ(r.at(1).AsInteger(), 7) << "a function put through one name is seen through the other";
}

TEST_F(MapMgrTest, AScriptsZoomHandlerHearsTheMapAndGoesQuietlyWithItsEnvironmentAfterTheMap) {
  Load();
  {
    // The environment lives in its own block so that it closes after UnloadMap. Closing it removes
    // the script's handler at a time when no map is loaded, which is the case under test.
    engine::lua::LuaEnv env;
    env.DoString("heard = 0; MapMgr.ZoomChangeEvent:Add(function(z) heard = heard + 1 end)");
    MapMgr::SetZoom(MapMgr::GetZoom() + 1);
    EXPECT_EQ(env.DoString("return heard").at(0).AsInteger(), 1);
    MapMgr::UnloadMap();
  }
  // The adapter asks whether a map is loaded before it looks the event up. Without that order,
  // closing the environment would log this error.
  EXPECT_FALSE(WasLogged(engine::LogType::Error, "ZoomChangeEvent is not valid yet"));
}

TEST_F(MapMgrTest, InTheEditorTheDebugCameraDrawsTheGroundViewportAsAWireBox) {
  Load();
  MapMgr::CreateDebugCamera();
  // The box is a drawing for the editor, so the test switches editor mode on, and it turns on
  // recording to be able to read back what was drawn.
  engine::Application::SetIsEditor(true);
  engine::Debug::SetRecording(true);
  MapMgr::LateUpdate();
  player.Step(0.1);
  const engine::Rect r = MapMgr::map()->GetViewportRect();
  bool drawn = false;
  // Searches the recorded shapes for one that matches in kind, colour, size and centre together.
  // The rectangle's y is the world's z, so its height becomes the box's depth, and the box is one
  // unit tall and centred on the ground.
  for (const engine::DebugShape& s : engine::Debug::Shapes())
    drawn = drawn || (s.kind == engine::DebugShape::Kind::WireCube && s.color == engine::Color::Magenta() &&
                      s.size == Vector3(r.width, 1, r.height) &&
                      s.center == Vector3(r.x + r.width / 2, 0, r.y + r.height / 2));
  EXPECT_TRUE(drawn);
  // The drawing uses magenta, so finding white here shows that the shared draw colour was put back
  // for whatever draws next.
  EXPECT_EQ(engine::Debug::DrawColor(), engine::Color::White());
}

// The sample map through the map file writer, read back as the facade reads a file.
std::unique_ptr<KXW::Map::config::VarnholtData> Written(std::unique_ptr<KXW::Map::config::VarnholtData> d) {
  // The bytes hold everything needed, so the source can be torn down before they are read back.
  // The path is handed over with the bytes; no file is written under it here.
  const std::vector<uint8_t> bytes = KXW::Map::MapBinaryWriterV1::Write(*d);
  d->OnDestroy();
  return MapBinaryImporterManager::LoadFromBytes(bytes, "Assets/Res/Map/MapData/written.bytes");
}

TEST_F(MapMgrTest, WrittenMapsLoadWithAndWithoutTheConfigLayers) {
  MapMgr::Init();
  // Goes through the overload that takes data already read, and hands over ownership of it.
  ASSERT_TRUE(MapMgr::LoadMap(Written(MapBinaryImporterManager::Load(MapFacadeTest::kSampleMap)), 300, 300));
  auto* free = MapMgr::GetMapLayer<KXW::Map::MapLayerFreeObject>("LayerFreeObject");
  ASSERT_TRUE(free && free->layerImpl());
  EXPECT_GT(free->layerImpl()->objectCount(), 0u);
  for (int i = 0; i < 3; ++i) MapMgr::LateUpdate();
  MapMgr::UnloadMap();
  EXPECT_EQ(Map::currentMap, nullptr);

  auto bare = MapBinaryImporterManager::Load(MapFacadeTest::kSampleMap);
  // Removes the layer configuration and keeps the rest of the map, so what follows differs from
  // the first half only in that.
  bare->map.mapLayers.clear();
  MapMgr::Init();
  ASSERT_TRUE(MapMgr::LoadMap(Written(std::move(bare)), 300, 300));
  // A file without layer configuration is a valid map, so loading it must not log the layer
  // failure message.
  EXPECT_FALSE(DLogged("地图Layer加载失败"));
  free = MapMgr::GetMapLayer<KXW::Map::MapLayerFreeObject>("LayerFreeObject");
  ASSERT_TRUE(free);
  EXPECT_FALSE(free->layerImpl());
  // The layer itself answers -1 when it has nothing to show, but the facade turns that into the
  // zoom's whole part on the next line. The other layers asked here, and an unknown name, give 0.
  EXPECT_EQ(free->GetCurrentLOD(), -1);
  EXPECT_EQ(MapMgr::GetMapLayerCurrentLOD("LayerFreeObject"), static_cast<int32_t>(MapMgr::GetZoom()));
  EXPECT_EQ(MapMgr::GetMapLayerCurrentLOD("LayerGround"), 0);
  EXPECT_EQ(MapMgr::GetMapLayerCurrentLOD("LayerFront"), 0);
  EXPECT_EQ(MapMgr::GetMapLayerCurrentLOD("NoSuchLayer"), 0);
  MapMgr::LateUpdate();
}

TEST_F(MapMgrTest, TheLODLayerRaisesItsEventOnlyWhenItsLODChanges) {
  // Works on a copy, since the facade gives out its table by const reference. The layer is
  // appended last, so the usual ones keep their places.
  MapMgr::LayerTable table = MapMgr::layerTable();
  table.emplace_back(KXW::Map::MapDef::MAP_LAYER_NODE_LOD, MapMgr::LayerEntry([](const std::string& n, engine::SceneObject* r) {
    return std::unique_ptr<MapLayer>(std::make_unique<KXW::Map::MapLayerLOD>(n, r));
  }));
  // Has to come before Load: layers are built from the table when the map node is made, so a later
  // change would not reach this map.
  MapMgr::SetLayerTable(std::move(table));
  Load();
  auto* lod = MapMgr::GetMapLayer<KXW::Map::MapLayerLOD>("LayerLOD");
  ASSERT_TRUE(lod);
  std::vector<int32_t> seen;
  MapMgr::MapLODChangeEvent()->Add([&](int32_t l, float) { seen.push_back(l); });
  MapMgr::LateUpdate();
  // How often the first frame raises the event is left open. What matters is that a second frame
  // without changes adds nothing to it.
  const size_t first = seen.size();
  MapMgr::LateUpdate();
  EXPECT_EQ(seen.size(), first) << "a clean frame raises nothing";
  // Gives the zoom by way of a camera height, because the LOD expected below is the one for 550.
  // The change must add a single event, with level 3.
  MapMgr::SetZoom(MapMgr::CalculateCameraZoom(550));
  MapMgr::LateUpdate();
  ASSERT_EQ(seen.size(), first + 1);
  EXPECT_EQ(seen.back(), 3);
  // With a LOD layer in the table CurrentLod has a real answer, unlike the logged 0 under the
  // default table.
  EXPECT_EQ(MapMgr::CurrentLod(), 3);
  EXPECT_EQ(MapMgr::GetMapLayerCurrentLOD("LayerLOD"), 3);
}

TEST_F(MapMgrTest, TheTraceLogsVisibleChangesAndThePictureShowsEachLayersObjects) {
  Load();
  MapMgr::LateUpdate();
  KXW::Map::MapTrace trace;
  // On a new trace every visible object counts as newly shown, so with 12 visible the line must
  // read +12, then 0 removed, then = 12.
  trace.Trace(1);
  auto* free = MapMgr::GetMapLayer<KXW::Map::MapLayerFreeObject>("LayerFreeObject");
  std::vector<IMapObjectData*> all;
  free->layerImpl()->GetAllObjects(all);
  size_t visible = 0;
  IMapObjectData* shown = nullptr;
  for (IMapObjectData* o : all) {
    if (o->IsObjActive()) {
      ++visible;
      // Prefers the widest visible object, so the pixel sampled at its centre later is likely to
      // fall well inside the shape drawn for it.
      if (!shown || o->GetBounds().width > shown->GetBounds().width) shown = o;
    }
  }
  ASSERT_TRUE(shown);
  std::string line = "map 1 LayerFreeObject +";
  // The escape is the real minus sign and not a hyphen, so an ordinary dash here would fail to
  // match the log.
  line += std::to_string(visible);
  line += " \u22120 = ";
  line += std::to_string(visible);
  EXPECT_TRUE(WasLogged(engine::LogType::Log, line)) << line;
  // The ground's tiles in view.
  auto* ground = MapMgr::GetMapLayer<KXW::Map::MapLayerGround>("LayerGround");
  const size_t tiles = ground->layerImpl()->layerData()->visibleObjects().size();
  ASSERT_GT(tiles, 0u);
  line = "map 1 LayerGround +";
  line += std::to_string(tiles);
  line += " \u22120 = ";
  line += std::to_string(tiles);
  const engine::Rect v = MapMgr::viewport();
  char place[120];
  std::snprintf(place, sizeof place, ", viewport (%.2f, %.2f, %.2f x %.2f), zoom %.2f", static_cast<double>(v.x),
                static_cast<double>(v.y), static_cast<double>(v.width), static_cast<double>(v.height),
                static_cast<double>(MapMgr::GetZoom()));
  line += place;
  EXPECT_TRUE(WasLogged(engine::LogType::Log, line)) << line;

  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kxw-map-png-" + std::to_string(::getpid()));
  ASSERT_TRUE(KXW::Map::MapTrace::WritePng(dir.string(), 30));
  int w = 0, h = 0, n = 0;
  // The last argument asks for three channels whatever the file holds, which the byte arithmetic
  // in the lambda below relies on.
  uint8_t* px = stbi_load((dir / "map_00030.png").string().c_str(), &w, &h, &n, 3);
  ASSERT_TRUE(px);
  EXPECT_EQ(w, 1024);
  // The picture is 1024 pixels wide for 1200 world units, about 0.853 pixels per unit, so x = 600
  // lands in column 512.
  const float scale = 1024.0f / 1200.0f;
  auto at = [&](float x, float z) {
    // Image rows count down from the top while z grows upward, so the row is flipped: z = 0 is the
    // bottom row, h - 1.
    const int px0 = static_cast<int>(x * scale), row = h - 1 - static_cast<int>(z * scale);
    const uint8_t* p = px + (static_cast<size_t>(row) * w + px0) * 3;
    return std::array<uint8_t, 3>{p[0], p[1], p[2]};
  };
  const engine::Vector2 c = shown->GetBounds().Center();
  // 5 is the position of LayerFreeObject in the loaded table counted from 0, the layer from which
  // the object was taken.
  EXPECT_EQ(at(c.x, c.y), KXW::Map::MapTrace::LayerColour(5));
  EXPECT_EQ(at(1150, 1150), KXW::Map::MapTrace::GroundColour()) << "the far corner holds no objects";
  stbi_image_free(px);
  std::filesystem::remove_all(dir);
}

}  // namespace
