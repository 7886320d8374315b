#pragma once
// For the loading-screen and boot tests: the shipped sample's loading screen
// built into the scene, the positions of its dialog buttons on the 1280 x 720
// screen, and clicks on them through the event system. Include it from tests only.
#include <string>

#include "startup/logo/LogoExports.h"
#include "startup/logo/LogoLoading.h"
#include "engine/io/File.h"
#include "engine/prefab/Prefab.h"
#include "ui/framework/FrameworkTesting.h"

namespace KXW::testing {

class LogoLoadingTest : public FrameworkTest {
 protected:
  static constexpr const char* kScreenFile = KXW_SAMPLE_DIR "/assets/LogoLoading/LogoLoading.prefab";

  LogoLoadingTest() {
    LogoLoading::ResetForTests();
    RegisterLogoTypes();
  }
  ~LogoLoadingTest() override { LogoLoading::ResetForTests(); }

  static std::string ScreenDescription() { return engine::File::ReadAllText(kScreenFile); }
  // The sample's loading screen, woken in the scene.
  static LogoLoading* BuildScreen() {
    auto roots = engine::prefab::Builder::Build(engine::prefab::SceneDescription::Parse(ScreenDescription()));
    return roots.empty() ? nullptr : roots.front()->GetComponent<LogoLoading>();
  }

  // A packed bundle of the package folder into the data folder.
  void CopyToData(const std::string& bundle) {
    engine::File::WriteAllBytes(root / ("data/" + bundle), engine::File::ReadAllBytes(root / ("package/AssetBundles/" + bundle)));
  }

  void ClickYes() { Tap(790, 240); }
  void ClickNo() { Tap(490, 240); }
  void ClickCentre() { Tap(640, 240); }

  static std::string Content() { return LogoLoading::ins->m_PopContent->GetText(); }
  static bool BoxShown() { return LogoLoading::ins->m_Popbox->ActiveInHierarchy(); }
};

}  // namespace KXW::testing
