/*
 * Drives GameSceneMgr through whole loads and unloads and compares the events it raises, kept as
 * text, with the expected sequence. The fixture writes scenes into the package folder and into
 * bundles, brings up the bundle layer and a CoroutineMgr object, and listens on the event fields.
 * A test starts an operation, advances frames by hand, then checks the event log, the loading flag
 * and the engine's active scene. The log only grows, so a test clears it before a step it wants to
 * judge alone.
 */
#include "startup/scenes/GameSceneMgr.h"

#include <gtest/gtest.h>

#include "boot/bundles/BundleTesting.h"
#include "startup/scenes/SceneLoader.h"
#include "core/common/DCapture.h"
#include "core/routine/CoroutineMgr.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace {

using KXW::GameSceneMgr;
using KXW::SceneLoader;

// Scenes of the package's scene folder ("Main", "City", "Battle") and of
// bundles ("Dungeon" and "Cave" in the package's bundle folder, "Lost" in a
// bundle that cannot be loaded); each has one root object "<name>Root".
struct GameSceneMgrTest : AB::testing::BundleTest {
  // An entry is the label, the two scene names and the progress with two decimals. An empty first
  // name leaves two spaces, so a start with no current level scene reads "start  Main 0.00".
  std::vector<std::string> events;
  // The managers are static and keep state between tests, hence the resets before anything is set
  // up. Init must precede the Listen calls, which dereference the event fields.
  GameSceneMgrTest() {
    CoroutineMgr::ResetForTests();
    GameSceneMgr::ResetForTests();
    SceneLoader::ResetForTests();
    ResourceMgr::ResetForTests();
    for (const char* n : {"Main", "City", "Battle"})
      kxwpack::testing::WriteFile(root / ("package/Scenes/" + std::string(n) + ".scene"), SceneJson(n));
    for (const char* n : {"Dungeon", "Cave", "Lost"}) Write("Levels/" + std::string(n) + ".scene", SceneJson(n));
    // Separates two kinds of failure for the tests: a scene the manifest does not list at all, and
    // "Lost", which it lists in a bundle marked as not in the pack.
    Pack(R"({"version": "1.0.0", "bundles": [
        {"name": "levels.ab", "assets": ["Levels/Dungeon.scene", "Levels/Cave.scene"]},
        {"name": "lost.ab", "assets": ["Levels/Lost.scene"], "inPack": false}]})");
    Run(AB::Bundles::Initialize(false, false));
    // The coroutines run on this object. A single load replaces the open scenes, so without
    // DontDestroyOnLoad the host would go with them in the middle of a load.
    auto* host = engine::SceneObject::Create("CoroutineMgr");
    host->AddComponent<CoroutineMgr>();
    engine::SceneManager::DontDestroyOnLoad(host);
    player.Frame();
    GameSceneMgr::Init();
    Listen(*GameSceneMgr::onSceneStartLoading, "start");
    Listen(*GameSceneMgr::onSceneLoading, "loading");
    Listen(*GameSceneMgr::onSceneLoaded, "loaded");
    Listen(*GameSceneMgr::onSceneUnloading, "unloading");
    Listen(*GameSceneMgr::onSceneUnloaded, "unloaded");
  }
  // Clears the static state again for the next test. The listeners capture this fixture and would
  // dangle in an event that outlived it.
  ~GameSceneMgrTest() override {
    CoroutineMgr::ResetForTests();
    GameSceneMgr::ResetForTests();
    SceneLoader::ResetForTests();
    ResourceMgr::ResetForTests();
  }
  // The raw strings are cut around the name: "Main" gives {"objects": [{"name": "MainRoot"}]}.
  static std::string SceneJson(const std::string& name) { return R"({"objects": [{"name": ")" + name + R"(Root"}]})"; }
  // Binds to the event object and not to the field, so a field replaced later would no longer be
  // heard. The label is captured by value because the listener outlives this call.
  void Listen(KXW::SceneLoadingEvent& e, std::string what) {
    e.Add([this, what](const std::string& a, const std::string& b, float p) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%.2f", p);
      events.push_back(what + " " + a + " " + b + " " + buf);
    });
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) player.Frame();
  }
  // Looks the object up by name and then asks which scene owns it, so it tells a scene that was
  // really built from one that merely exists.
  static bool Holds(const std::string& scene, const std::string& object) {
    engine::SceneObject* o = engine::SceneObject::Find(object);
    return o && o->GetScene() && o->GetScene()->Name() == scene;
  }
};

// An operation takes three frames: two report 1/3 and 2/3, the third completes it. Six frames
// leave room for the steps around it.
TEST_F(GameSceneMgrTest, AsyncSingleLoadRaisesEventsInOrderAndRefusesMeanwhile) {
  EXPECT_TRUE(GameSceneMgr::LoadScene("Main", true, "Assets/Scene/Main.unity"));
  EXPECT_TRUE(GameSceneMgr::IsLoading());
  // One loading flag guards both kinds of request, so an additive load is refused while a single
  // one runs.
  EXPECT_FALSE(GameSceneMgr::LoadAdditiveSceneSync("City", ""));
  Frames(6);
  EXPECT_FALSE(GameSceneMgr::IsLoading());
  EXPECT_EQ(GameSceneMgr::CurrentLevelScene(), "Main");
  EXPECT_EQ(engine::SceneManager::ActiveScene()->Name(), "Main");
  std::vector<std::string> want = {"start  Main 0.00", "loading  Main 0.33", "loading  Main 0.67", "loaded Main Main 1.00"};
  EXPECT_EQ(events, want);

  // Asking for the scene that is already current raises "loaded" inside the call, with no start
  // event and no frame needed.
  events.clear();
  EXPECT_TRUE(GameSceneMgr::LoadScene("Main", true, ""));
  EXPECT_EQ(events, std::vector<std::string>{"loaded Main Main 1.00"});
}

TEST_F(GameSceneMgrTest, SyncSingleLoadHasNoLoadingEventAndEndsAFrameLater) {
  GameSceneMgr::LoadScene("Main", false, "");
  EXPECT_EQ(events, std::vector<std::string>{"start  Main 0.00"});
  Frames(1);
  EXPECT_EQ(events.back(), "loaded Main Main 1.00");
}

// Each case must clear the flag, since a flag left set would refuse the next load. The City load
// at the end shows that the manager still works after four failures in a row.
TEST_F(GameSceneMgrTest, FailedLoadsClearTheLoadingFlag) {
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {{"", ""},
               {"Missing", "Assets/Scene/Missing.unity"},
               {"Missing", "Assets/Levels/Missing.scene"},  // the catalogue does not know it
               {"Lost", "Assets/Levels/Lost.scene"}};       // its bundle cannot be fetched
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.path);
    GameSceneMgr::LoadScene(c.name, true, c.path);
    Frames(10);
    EXPECT_FALSE(GameSceneMgr::IsLoading());
    EXPECT_EQ(engine::SceneManager::GetSceneByName("Lost"), nullptr);
  }
  EXPECT_TRUE(GameSceneMgr::LoadScene("City", true, ""));
  Frames(6);
  EXPECT_EQ(GameSceneMgr::CurrentLevelScene(), "City");
}

TEST_F(GameSceneMgrTest, AdditiveLoadsAndUnloads) {
  GameSceneMgr::LoadScene("Main", false, "");
  Frames(2);
  events.clear();
  EXPECT_TRUE(GameSceneMgr::LoadAdditiveSceneSync("City", ""));
  EXPECT_EQ(events, std::vector<std::string>{"loaded City City 1.00"});
  // The "loaded" event comes before the scene becomes active, so a listener cannot yet rely on
  // ActiveScene.
  EXPECT_EQ(engine::SceneManager::ActiveScene()->Name(), "Main") << "activation waits a frame";
  Frames(1);
  EXPECT_EQ(engine::SceneManager::ActiveScene()->Name(), "City");

  events.clear();
  EXPECT_TRUE(GameSceneMgr::LoadAdditiveSceneAsync("Battle", ""));
  {
    // Refused while it runs, naming the request and the last single target.
    KXW::testing::DCapture d;
    EXPECT_FALSE(GameSceneMgr::LoadScene("Forest", true, ""));
    EXPECT_EQ(d.TakeMessages(), std::vector<std::string>{"场景 Forest 申请加载失败，当前尚未完成 Main 场景的加载操作.\n"});
  }
  Frames(10);
  std::vector<std::string> want = {"start Battle Battle 0.00", "loading Battle Battle 0.33", "loading Battle Battle 0.67",
                                   "loaded Battle Battle 1.00"};
  EXPECT_EQ(events, want);
  EXPECT_EQ(engine::SceneManager::ActiveScene()->Name(), "Battle");

  events.clear();
  GameSceneMgr::UnloadAdditiveSceneAsync("Battle");
  Frames(4);
  // Unloading runs on the same three-frame operation as loading, hence the same fractions, but it
  // has no start event.
  want = {"unloading Battle Battle 0.33", "unloading Battle Battle 0.67", "unloaded Battle Battle 1.00"};
  EXPECT_EQ(events, want);
  events.clear();
  GameSceneMgr::UnloadAdditiveSceneSync("City");
  GameSceneMgr::UnloadAdditiveSceneAsync("NotLoaded");
  Frames(2);
  EXPECT_EQ(events, std::vector<std::string>{"unloaded City City 1.00"});
  // One clear for each scene really unloaded, Battle and City. The request for "NotLoaded" adds
  // neither an event nor a clear.
  EXPECT_EQ(SceneLoader::LightmapClears(), 2);
  EXPECT_EQ(engine::SceneManager::GetSceneByName("City"), nullptr);
}

TEST_F(GameSceneMgrTest, ScenesInBundlesLoadThroughTheResourceLayer) {
  EXPECT_TRUE(GameSceneMgr::LoadScene("Dungeon", true, "Assets/Levels/Dungeon.scene"));
  Frames(10);
  std::vector<std::string> want = {"start  Dungeon 0.00", "loading  Dungeon 0.33", "loading  Dungeon 0.67",
                                   "loaded Dungeon Dungeon 1.00"};
  EXPECT_EQ(events, want);
  EXPECT_TRUE(Holds("Dungeon", "DungeonRoot"));
  EXPECT_TRUE(AB::Bundles::IsLoaded("levels.ab"));

  events.clear();
  // Cave is in the same bundle as Dungeon, which the check above showed to be loaded, so this
  // synchronous load has its bundle at hand.
  EXPECT_TRUE(GameSceneMgr::LoadAdditiveSceneSync("Cave", "Assets/Levels/Cave.scene"));
  EXPECT_EQ(events, std::vector<std::string>{"loaded Cave Cave 1.00"});
  EXPECT_TRUE(Holds("Cave", "CaveRoot"));
  Frames(1);
  EXPECT_EQ(engine::SceneManager::ActiveScene()->Name(), "Cave");
  EXPECT_TRUE(Holds("Dungeon", "DungeonRoot")) << "added beside the level scene";
}

}  // namespace
