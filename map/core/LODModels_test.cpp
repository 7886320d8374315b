// Cross-fading, grouped-LOD and render-texture models on a loaded map.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cmath>
#include <filesystem>

#include "core/tables/TableTesting.h"
#include "engine/assets/Material.h"
#include "engine/render/Graphics.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "map/camera/camera/MapCamera.h"
#include "map/core/CrossfadeModel.h"
#include "map/core/DrawBounds.h"
#include "map/core/IMapObjectData.h"
#include "map/core/Map.h"
#include "map/core/MapDataUtils.h"
#include "map/core/RenderTextureModel.h"
#include "map/core/SceneObjectPool.h"
#include "map/layers/objects/MapObjectData.h"

namespace {

using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;
namespace config = KXW::Map::config;

const Quaternion kIdentity = Quaternion::Identity();
const Vector3 kOne{1, 1, 1};

// An object of a layer, as the loading tasks find it.
std::shared_ptr<KXW::Map::ModelData> Placed(int32_t id, int32_t templateID) {
  // The position (5, 0, 6) is what the loading test later expects of the finished model.
  return std::make_shared<KXW::Map::ModelData>(id, KXW::Map::ObjectFlag::kAddToObjectList, Vector3{5, 0, 6},
                                               kIdentity, kOne, templateID);
}

// Loads a map with a camera and one model template, 7, and fills the map's pool with prepared
// instances. Tests keep the material that Stock returns and read _Alpha from it to see the blend,
// without any real asset.
class LODModelsTest : public engine::testing::EngineTest {
 protected:
  // With editor set, the map is built in editor mode, which the render-texture tests need.
  explicit LODModelsTest(bool editor = false) : map(editor) {
    engine::Screen::SetResolution(1000, 1000);
    // Finishes the scene load on the spot, so the objects created next have a scene to live in.
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
    SceneObject* o = SceneObject::Create("MapCamera");
    camObject = o;
    camera = o->AddComponent<MapCamera>();
    // Set before the load, because Load measures the viewport through this camera.
    Height(50);
    config::VarnholtData data{1000, 800, 5, false};
    data.map.lodConfig.lods = {config::MapLOD{0, 0, 0, {}}, config::MapLOD{100, 0, 0, {}}};
    map.Load(data, camera, {0, 0, 0}, {});
    // LODs 0, 1 and 2 map to fade0, fade1 and fade2, so stocking "fade2" prepares the instance
    // that a LOD 2 model of template 7 will take.
    auto info = std::make_shared<KXW::Map::ModelTemplateLODInfo>(
        KXW::Map::ModelTemplateLODInfo{{0, 1, 2}, {"fade0", "fade1", "fade2"}});
    map.AddModelTemplate("fade", engine::Rect(0, 0, 2, 2), false, {}, {}, info, 7, false, false);
  }
  ~LODModelsTest() override {
    // The cross-fading models are static state shared between maps, so they are cleared here to
    // keep one test's models out of the next.
    CrossfadeModel::Clear();
    map.Unload();
    // Unload resets this pointer only while it names this map; a test may have left it on another
    // one.
    Map::currentMap = nullptr;
  }
  void Height(float y) { camObject->GetTransform()->SetPosition({0, y, 0}); }

  // An instance of the path with `renderers` renderers on one shared material,
  // put in the reusable pool so the next model of the path takes it.
  std::shared_ptr<engine::Material> Stock(const std::string& path, int renderers, bool hidePart = false) {
    auto material = std::make_shared<engine::Material>("m", "Standard");
    SceneObject* root = SceneObject::Create(path);
    for (int i = 0; i < renderers; ++i) {
      SceneObject* part = SceneObject::Create("part");
      part->GetTransform()->SetParent(root->GetTransform(), false);
      // The renderers share one material, so a single _Alpha read stands for the whole instance.
      part->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
      // Just the first part gets the component, which lets a test find it again as child 0.
      if (hidePart && i == 0) part->AddComponent<HideLastLOD>();
    }
    map.view()->reusableSceneObjectPool()->Release(path, root);
    return material;
  }

  Map map;
  SceneObject* camObject = nullptr;
  MapCamera* camera = nullptr;
};

// With a band from 100 to 200, the new LOD's alpha is (height - 100) / 100 limited to 0..1, and
// the old LOD's is the rest. At 120 that is 0.2 and 0.8.
TEST_F(LODModelsTest, CrossfadesBlendByCameraHeight) {
  // LOD 0 and LOD 2 are stocked with separate materials, so the two sides of the fade can be read
  // apart.
  auto oldMat = Stock("fade0", 2);
  auto newMat = Stock("fade2", 2, true);
  auto m = CrossfadeModel::Require(7, -1, 2, 100, 200, true, {3, 0, 4}, kOne, kIdentity);
  EXPECT_EQ(m->currentLOD(), 0) << "a negative LOD is LOD 0";
  ASSERT_TRUE(m->newLODSceneObject());
  ASSERT_TRUE(m->currentLODSceneObject());
  EXPECT_EQ(m->newLODSceneObject()->GetTransform()->Parent(), m->transform());
  EXPECT_EQ(m->position(), Vector3(3, 0, 4));
  EXPECT_EQ(CrossfadeModel::activeModelCount(), 1u);
  EXPECT_FALSE(oldMat->HasProperty("_Alpha")) << "no blend before the first update";
  // Child 0 of the new instance is the part that Stock gave the HideLastLOD component.
  SceneObject* hidden = m->newLODSceneObject()->GetTransform()->GetChild(0)->GetSceneObject();

  // Frame by frame through the map, across the band and back.
  const struct {
    float height, oldAlpha, newAlpha;
    // The hidden part stays active below the band's top and goes off from 200 on; the last row
    // returns to 120 to prove that it comes back.
    bool hiddenActive;
  } sweep[] = {{50, 1, 0, true}, {150, 0.5f, 0.5f, true}, {199, 0.01f, 0.99f, true},
               {200, 0, 1, false}, {260, 0, 1, false}, {120, 0.8f, 0.2f, true}};
  // Only the camera moves here; map.Update reads its height and passes it to the cross-fading
  // models.
  for (const auto& s : sweep) {
    Height(s.height);
    map.Update();
    EXPECT_NEAR(oldMat->GetFloat("_Alpha"), s.oldAlpha, 1e-5f) << s.height;
    EXPECT_NEAR(newMat->GetFloat("_Alpha"), s.newAlpha, 1e-5f) << s.height;
    EXPECT_EQ(hidden->ActiveSelf(), s.hiddenActive) << s.height;
  }

  // A move of 0.0001 or less writes nothing.
  newMat->SetFloat("_Alpha", 7);
  // The last blend was at 120, so this is a move of about 0.00005. The marker value 7 survives
  // only if the update is skipped.
  Height(120.00005f);
  map.Update();
  EXPECT_EQ(newMat->GetFloat("_Alpha"), 7);

  // Kept aside because the model gives up its root on release.
  SceneObject* root = m->sceneObject();
  m->Release();
  EXPECT_EQ(CrossfadeModel::activeModelCount(), 0u);
  EXPECT_EQ(m->sceneObject(), nullptr);
  EXPECT_FALSE(root->ActiveSelf()) << "the root is back in the pool";
  EXPECT_TRUE(map.HasCachedObject("fade2"));
  // The root was an empty object pooled under "_Dummy", separate from the instances below it.
  EXPECT_TRUE(map.HasCachedObject("_Dummy"));
}

TEST_F(LODModelsTest, CrossfadeEdgeCases) {
  // Equal LODs: the current instance alone, never blended.
  auto mat = Stock("fade1", 1);
  // The sixth argument decides whether the old LOD's instance is kept: with true the model has one
  // instance, with false, as in bare, none.
  auto same = CrossfadeModel::Require(7, 1, 1, 100, 200, true, {}, kOne, kIdentity);
  EXPECT_TRUE(same->currentLODSceneObject());
  EXPECT_FALSE(same->newLODSceneObject());
  // With nothing to blend, the model isn't counted among the active ones.
  EXPECT_EQ(CrossfadeModel::activeModelCount(), 0u);
  auto bare = CrossfadeModel::Require(7, 1, 1, 100, 200, false, {}, kOne, kIdentity);
  EXPECT_FALSE(bare->currentLODSceneObject());
  EXPECT_EQ(bare->transform()->ChildCount(), 0u) << "only the empty root";
  // Returns the fade1 instance to the pool, from which the flat model further down takes it.
  same->Release();
  bare->Release();

  // keepOldLOD false: only the new instance, fading in.
  auto newMat = Stock("fade2", 1);
  auto fresh = CrossfadeModel::Require(7, 0, 5, 100, 200, false, {}, kOne, kIdentity);
  EXPECT_FALSE(fresh->currentLODSceneObject());
  EXPECT_EQ(fresh->newLOD(), 5) << "passed on unclamped; the asset is the last LOD's";
  // A quarter of the way through the band from 100 to 200, hence 0.25.
  Height(125);
  map.Update();
  EXPECT_NEAR(newMat->GetFloat("_Alpha"), 0.25f, 1e-5f);

  // Equal heights switch at that height (LOD 1's instance has mat again, back from the pool).
  auto flat = CrossfadeModel::Require(7, 0, 1, 150, 150, false, {}, kOne, kIdentity);
  // With both heights at 150 there is no band to divide by: 149 gives 0 and 150 gives 1, with
  // nothing between.
  Height(149);
  map.Update();
  EXPECT_EQ(mat->GetFloat("_Alpha"), 0.0f);
  Height(150);
  map.Update();
  EXPECT_EQ(mat->GetFloat("_Alpha"), 1.0f);

  // Clear with live models: no longer blended, and their release removes nothing.
  CrossfadeModel::Clear();
  EXPECT_EQ(CrossfadeModel::activeModelCount(), 0u);
  // A marker value that an update would overwrite; it must still be there after the camera moves
  // to 180.
  newMat->SetFloat("_Alpha", 3);
  Height(180);
  map.Update();
  EXPECT_EQ(newMat->GetFloat("_Alpha"), 3);
  // Registered after the Clear, so a count of 1 after the two old models are released shows that
  // they didn't remove this one.
  auto later = CrossfadeModel::Require(7, 0, 1, 100, 200, false, {}, kOne, kIdentity);
  fresh->Release();
  flat->Release();
  EXPECT_EQ(CrossfadeModel::activeModelCount(), 1u);
  later->Release();

  // An unknown template gives only the root, logged.
  KXW::testing::DRecords records;
  auto none = CrossfadeModel::Require(99, 0, 1, 100, 200, true, {}, kOne, kIdentity);
  EXPECT_TRUE(none->sceneObject());
  EXPECT_FALSE(none->newLODSceneObject());
  const auto messages = records.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("no model template 99"), std::string::npos) << messages[0];
  none->Release();
}

// The cross-fading models aren't tied to the map they were made on: unloading any map drops them.
TEST_F(LODModelsTest, AnUnloadDropsTheCrossFadingModels) {
  Stock("fade2", 1);
  auto m = CrossfadeModel::Require(7, 0, 2, 100, 200, false, {}, kOne, kIdentity);
  ASSERT_EQ(CrossfadeModel::activeModelCount(), 1u);
  {
    // Constructing a second map makes it the current one. The block ends after the expectation,
    // because the destructor clears the models too and would hide a missing clear in Unload.
    Map other(false);
    other.Unload();
    EXPECT_EQ(CrossfadeModel::activeModelCount(), 0u) << "by the unload, before the map goes";
  }
  // The other map took over as current and reset the pointer on its unload, so it is put back
  // before the model is released.
  Map::currentMap = &map;
  m->Release();
}

// An editor map leaves the blending alone: UpdateAll doesn't even record the new camera height.
TEST_F(LODModelsTest, CrossfadesStillInEditorMode) {
  Map editor(true);
  Stock("fade1", 1);
  EXPECT_EQ(Map::currentMap, &editor);
  // The height is static and may hold a value from an earlier test, so the test moves 50 away from
  // whatever is there.
  const float before = CrossfadeModel::lastUpdateCameraHeight();
  CrossfadeModel::UpdateAll(before + 50);
  EXPECT_EQ(CrossfadeModel::lastUpdateCameraHeight(), before) << "the editor never blends";
  // Put back before the editor map is destroyed; its destructor leaves the pointer alone when it
  // names another map.
  Map::currentMap = &map;
}

// When a group combines its models and an object is at the group's LOD, only the leader shows a
// scene object. The cases after it each break one condition: another LOD, no group, or combining
// turned off.
TEST_F(LODModelsTest, GroupLODModels) {
  auto group = std::make_shared<KXW::Map::ModelLODGroup>(450);
  group->SetLOD(1);
  group->SetCombineModels(true);
  group->SetLeaderObjectID(11);
  EXPECT_EQ(map.FindObject(450), group.get()) << "groups are identified objects";
  KXW::Map::ModelLODGroupManager groups;
  groups.AddGroup(group);
  // Adding the same group twice must leave a single entry.
  groups.AddGroup(group);
  EXPECT_EQ(groups.groups().size(), 1u);

  const Quaternion turned = Quaternion::Euler(0, 30, 0);
  // Without a scene object the model still has to report the placement it was given.
  auto member = GroupLODModel::Require(7, 1, group.get(), false, {1, 2, 3}, {2, 2, 2}, turned);
  EXPECT_EQ(member->sceneObject(), nullptr) << "shown by the leader";
  EXPECT_EQ(member->position(), Vector3(1, 2, 3));
  EXPECT_EQ(member->scaling(), Vector3(2, 2, 2));
  EXPECT_EQ(member->rotation(), turned);
  auto leader = GroupLODModel::Require(7, 1, group.get(), true, {4, 0, 4}, kOne, kIdentity);
  ASSERT_TRUE(leader->sceneObject());
  EXPECT_EQ(leader->assetPath(), "fade1");
  // LOD 2 against the group's LOD 1.
  auto off = GroupLODModel::Require(7, 2, group.get(), false, {1, 2, 3}, kOne, kIdentity);
  EXPECT_TRUE(off->sceneObject()) << "off the group's LOD each object shows itself";
  auto alone = GroupLODModel::Require(7, 1, nullptr, false, {1, 2, 3}, kOne, kIdentity);
  EXPECT_TRUE(alone->sceneObject());
  EXPECT_EQ(alone->position(), Vector3(1, 2, 3));
  // Changed after the earlier models were made, so it affects only the one required next.
  group->SetCombineModels(false);
  auto separate = GroupLODModel::Require(7, 1, group.get(), false, {}, kOne, kIdentity);
  EXPECT_TRUE(separate->sceneObject());
  // Taken before the release, after which the instance is pooled and inactive.
  SceneObject* shown = leader->sceneObject();
  for (auto& m : {member, leader, off, alone, separate}) m->Release();
  EXPECT_FALSE(shown->ActiveSelf());
  EXPECT_TRUE(map.HasCachedObject("fade1"));
}

// Queues one task for a living object and one for an object that is destroyed before the queue
// runs. Only the first may report a model; the second leaves a single log message.
TEST_F(LODModelsTest, LoadingTasksThroughTheQueue) {
  auto placed = Placed(21, 7);
  auto gone = Placed(22, 7);
  std::vector<std::pair<int, std::shared_ptr<ModelBase>>> done;
  // Keeps successful results only, so a task that reports failure leaves no entry.
  auto record = [&done](int id) {
    return [&done, id](const std::shared_ptr<ModelBase>& m, bool ok) {
      if (ok) done.emplace_back(id, m);
    };
  };
  auto group = std::make_shared<KXW::Map::ModelLODGroup>(451);
  KXW::testing::DRecords records;
  map.loadingTaskManager().AddTask(CrossfadeModelLoadingTask::Require(21, record(21), 0, 0, 1, 100, 200, true));
  map.loadingTaskManager().AddTask(GroupLODModelLoadingTask::Require(22, record(22), 0, 1, group.get(), false));
  // Falls between queueing and running, the moment at which a task's target can disappear.
  map.DestroyObject(22);
  // A wide time limit, so that the single Update below can get through both tasks.
  map.loadingTaskManager().SetLoadingTimeThreshold(1000);
  map.Update();
  ASSERT_EQ(done.size(), 1u) << "a destroyed object gets no model";
  EXPECT_EQ(done[0].first, 21);
  auto* fade = dynamic_cast<CrossfadeModel*>(done[0].second.get());
  ASSERT_TRUE(fade);
  // The placement comes from the object with id 21, not from the task's arguments.
  EXPECT_EQ(fade->position(), Vector3(5, 0, 6));
  const auto messages = records.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("object 22 is destroyed"), std::string::npos) << messages[0];
  fade->Release();
}

// A layer record without groups gives an empty manager; one with groups gives runtime groups with
// the same values, in the same order.
TEST_F(LODModelsTest, LODGroupManagersFromLayerRecords) {
  config::MapLayerData plain(3, "plain", {}, {});
  EXPECT_TRUE(KXW::Map::Utils::CreateLODGroupManager(plain).groups().empty());
  auto groups = std::make_unique<config::ModelLODGroupManager>();
  // Gives id 460, LOD 2, combined, leader 30, and id 461, LOD 3, separate, leader 31.
  for (int i : {0, 1}) {
    auto g = std::make_unique<config::ModelLODGroup>();
    g->SetID(460 + i);
    g->lod = 2 + i;
    g->combineModels = i == 0;
    g->leaderObjectID = 30 + i;
    groups->groups.push_back(std::move(g));
  }
  config::MapLayerData rails(4, "rails", {}, {}, std::move(groups));
  const KXW::Map::ModelLODGroupManager made = KXW::Map::Utils::CreateLODGroupManager(rails);
  ASSERT_EQ(made.groups().size(), 2u);
  EXPECT_EQ(made.groups()[1]->id(), 461);
  EXPECT_EQ(made.groups()[1]->lod(), 3);
  EXPECT_TRUE(made.groups()[0]->combineModels());
  EXPECT_EQ(made.groups()[1]->leaderObjectID(), 31);
  // The created groups are registered as objects, so the map finds them by id.
  EXPECT_EQ(map.FindObject(460), made.groups()[0].get());
}

// ---- render-texture models ----

class RenderTextureTest : public LODModelsTest {
 protected:
  // Editor mode is what gives the manager its renderer.
  RenderTextureTest() : LODModelsTest(true) {}
  // Counts the renders asked for explicitly by one camera, so other recorded renders don't disturb
  // the result.
  static size_t RendersBy(const std::string& cameraName) {
    size_t n = 0;
    for (const auto& r : engine::Graphics::Renders())
      if (r.onRequest && r.cameraName == cameraName) ++n;
    return n;
  }
};

// Two models of one template have separate quads but cause one render; released quads are reused
// without rendering again.
TEST_F(RenderTextureTest, OnePicturePerTemplateSharedByItsQuads) {
  auto* manager = map.view()->modelTemplateRenderToTextureSceneObjectManager();
  ASSERT_TRUE(manager);
  ASSERT_TRUE(manager->renderer()) << "editor mode has a renderer";
  // Drops what was recorded while the map loaded, so the counts start at zero.
  engine::Graphics::ClearRecords();
  auto a = RenderTextureModel::Require(7, {10, 0, 20}, kOne, kIdentity);
  auto b = RenderTextureModel::Require(7, {30, 0, 20}, kOne, kIdentity);
  ASSERT_TRUE(a->sceneObject());
  ASSERT_TRUE(b->sceneObject());
  EXPECT_NE(a->sceneObject(), b->sceneObject());
  EXPECT_EQ(RendersBy("Camera"), 1u) << "one render per template";
  auto texture = manager->GetRenderTexture(7);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->Width(), 512);
  EXPECT_EQ(texture->Depth(), 16);
  auto* renderer = a->sceneObject()->GetComponent<engine::MeshRenderer>();
  EXPECT_EQ(renderer->SharedMaterial()->GetRenderTexture("_MainTex"), texture);
  EXPECT_EQ(renderer->SharedMaterial()->ShaderName(), "Unlit/Transparent");
  // The quad lies 0.05 above the requested height; the later request at height 2 ends at 2.05 in
  // the same way.
  EXPECT_EQ(a->position(), Vector3(10, 0.05f, 20));

  // The quad's mesh spans the template's bounds (the editor's stand-in cube, 10 wide).
  auto mesh = a->sceneObject()->GetComponent<engine::MeshFilter>()->SharedMesh();
  ASSERT_EQ(mesh->vertices.size(), 4u);
  // Bounds 10 wide around the origin give corners at -5 and 5.
  EXPECT_EQ(mesh->vertices[0], Vector3(-5, 0, -5));
  EXPECT_EQ(mesh->vertices[1], Vector3(-5, 0, 5));
  EXPECT_EQ(mesh->vertices[2], Vector3(5, 0, 5));
  EXPECT_EQ(mesh->vertices[3], Vector3(5, 0, -5));
  EXPECT_EQ(mesh->uv, (std::vector<engine::Vector2>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
  EXPECT_EQ(mesh->triangles, (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));

  // A released quad comes back with its mesh and material, only placed anew.
  SceneObject* quad = a->sceneObject();
  a->Release();
  EXPECT_FALSE(quad->ActiveSelf());
  EXPECT_EQ(manager->idleCount(7), 1u);
  auto c = RenderTextureModel::Require(7, {1, 2, 3}, {2, 2, 2}, kIdentity);
  // The pool had one idle quad for template 7, so the next request must return that very object.
  EXPECT_EQ(c->sceneObject(), quad);
  EXPECT_EQ(c->sceneObject()->GetComponent<engine::MeshFilter>()->SharedMesh(), mesh);
  EXPECT_EQ(c->position(), Vector3(1, 2.05f, 3));
  EXPECT_EQ(RendersBy("Camera"), 1u);

  // Rendering again frames from at least 10 above.
  engine::Graphics::ClearRecords();
  // A height of 3 is below the minimum, so the camera ends at 10.
  manager->Update(3);
  EXPECT_EQ(RendersBy("Camera"), 1u);
  EXPECT_NEAR(manager->renderer()->camera()->GetTransform()->Position().y, 10, 1e-4f);
  EXPECT_FALSE(manager->renderer()->camera()->GetSceneObject()->ActiveSelf()) << "off between renders";
  b->Release();
  c->Release();
}

// Covers framing from above and from the front, reuse of the texture, and saving it as a picture.
TEST_F(RenderTextureTest, TheRendererFramesItsObjectAndSavesPictures) {
  RenderObjectToTexture r(nullptr, nullptr);
  SceneObject* obj = SceneObject::Create("thing");
  obj->AddComponent<engine::MeshRenderer>();
  // The camera sees layer 8 alone, so the object has to be on that layer during a render; its own
  // layer is checked afterwards.
  EXPECT_EQ(r.camera()->cullingMask, 1 << 8);
  EXPECT_TRUE(r.camera()->orthographic);
  EXPECT_FALSE(r.camera()->Enabled());

  // Given bounds frame those bounds, from above.
  r.Render(obj, false, 40, nullptr, true, true, engine::Bounds({10, 0, 20}, {8, 2, 4}));
  // The bounds' centre (10, 0, 20) with the distance 40 added to y.
  EXPECT_EQ(r.camera()->GetTransform()->Position(), Vector3(10, 40, 20));
  // The orthographic size is half the visible depth: 4 / 2 = 2. The aspect is width over depth: 8
  // / 4 = 2.
  EXPECT_FLOAT_EQ(r.camera()->orthographicSize, 2);
  EXPECT_FLOAT_EQ(r.camera()->Aspect(), 2);
  ASSERT_TRUE(r.renderTexture());
  EXPECT_EQ(r.renderTexture()->Width(), 1024) << "the default size";
  EXPECT_EQ(obj->Layer(), 0) << "the layer is restored";
  ASSERT_TRUE(r.light());
  EXPECT_FALSE(r.light()->Enabled());
  EXPECT_EQ(r.replacementCamera()->clearFlags, engine::CameraClearFlags::Nothing);
  auto first = r.renderTexture();
  r.Render(obj, true, 40, nullptr, false, false, engine::Bounds({10, 0, 20}, {8, 2, 4}));
  // The size hasn't changed, so the texture is kept; after SetTextureSize a new one must appear.
  EXPECT_EQ(r.renderTexture(), first);
  // The distance is now added to z: 20 + 40 = 60.
  EXPECT_EQ(r.camera()->GetTransform()->Position(), Vector3(10, 0, 60)) << "from the front";
  r.SetTextureSize(64);
  r.Render(obj, false, 40, nullptr, false, false, engine::Bounds({0, 0, 0}, {1, 1, 1}));
  EXPECT_NE(r.renderTexture(), first);
  EXPECT_EQ(r.renderTexture()->Width(), 64);

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kxw_rtt_test";
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "shot.png").string();
  ASSERT_TRUE(RenderObjectToTexture::SaveTexture(r.renderTexture(), file));
  int w = 0, h = 0, channels = 0;
  // Reads the file back with a separate decoder; a last argument of 0 keeps the file's own channel
  // count.
  unsigned char* pixels = stbi_load(file.c_str(), &w, &h, &channels, 0);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 64);
  EXPECT_EQ(channels, 3) << "RGB, no alpha";
  EXPECT_EQ(pixels[0] + pixels[1] + pixels[2], 0) << "the clear colour, transparent black";
  // The pixels belong to stb_image and are freed through it, before the folder is removed.
  stbi_image_free(pixels);
  std::filesystem::remove_all(dir);
  r.OnDestroy(true);
  EXPECT_EQ(r.camera(), nullptr);
}

}  // namespace
