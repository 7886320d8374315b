#pragma once
// For tests of the bundle layer: a temporary package, data and content-
// delivery folder, content built into them by the kxw-pack program, a
// loopback content-delivery server over the delivery folder, and routines run
// on the asset layer's component. Include it from tests only.
#include <gtest/gtest.h>

#include <string>

#include "boot/bundles/Assets.h"
#include "boot/bundles/Bundles.h"
#include "boot/entrance/Entrance.h"
#include "boot/resources/ResourceMgr.h"
#include "testing/ContentServer.h"
#include "engine/io/Preferences.h"
#include "engine/io/TempFolder.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/scene/Scene.h"
#include "tools/kxw-pack/PackTesting.h"

namespace AB::testing {

class BundleTest : public engine::testing::EngineTest {
 protected:
  BundleTest() {
    Reset();
    engine::Application::SetPersistentDataPath(root / "data");
    engine::Application::SetPackagePath(root / "package");
    engine::Directory::Create(root / "data");
    engine::SceneManager::FinishLoading(engine::SceneManager::BeginLoading("Main", {}, false), true);
  }
  ~BundleTest() override { Reset(); }

  static void Reset() {
    Bundles::ResetForTests();
    Assets::ResetForTests();
    engine::WebRequests::ResetForTests();
    KXW::Entrance::ResetForTests();
    engine::Preferences::ResetForTests();
    ResourceMgr::UseLocalCDN = false;
  }

  std::string AssetFile(const std::string& rel) const { return root / ("assets/" + rel); }
  void Write(const std::string& rel, std::string_view text) const { kxwpack::testing::WriteFile(AssetFile(rel), text); }

  // Builds the assets folder with the layout into the package and the
  // delivery folder; the resource version.
  std::string Pack(const std::string& layoutJson, bool toPackage = true) {
    kxwpack::testing::WriteFile(root / "layout.json", layoutJson);
    return kxwpack::testing::Pack(root / "assets", root / "layout.json", toPackage ? root / "package" : "", root / "cdn");
  }

  // The entrance values of a server at the delivery folder announcing this version.
  void Announce(const std::string& resVersion) {
    KXW::Entrance::SetEntranceInfo("cdn_url", server.Url("/"));
    KXW::Entrance::SetEntranceInfo("res_version", resVersion);
    Assets::AssetPath = server.Url("/");
  }

  // Starts a routine on the asset layer's component; Finish runs it to its
  // end frame by frame. Game time stands still meanwhile, so only the tests
  // that step the clock see a time-out.
  std::shared_ptr<engine::RoutineHandle> Start(engine::Routine routine) {
    auto handle = Assets::Instance().StartCoroutine(std::move(routine));
    EXPECT_TRUE(handle);
    return handle;
  }
  void Finish(const std::shared_ptr<engine::RoutineHandle>& handle) {
    ASSERT_TRUE(handle);
    ASSERT_TRUE(testing_fixtures::ContentServer::PumpUntil([&] {
      player.Step(0);
      return handle->IsDone();
    })) << "the routine did not end";
  }
  void Run(engine::Routine routine) { Finish(Start(std::move(routine))); }

  engine::TempFolder root;
  testing_fixtures::ContentServer server{root / "cdn"};
};

}  // namespace AB::testing
