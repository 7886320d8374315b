/*
 * Checks the loading screen through its static operations, as the boot and the scripts use it:
 * texts by language, size texts, dialog answers, bar and labels, fading, and replacement from a
 * bundle. The fixture builds the screen, steps frames and clicks the buttons. Tests that need a
 * screen call BuildScreen first and run a frame before they act on it, so that Start does not
 * cancel a fade they ask for. The box tests count callback calls, which shows both that an answer
 * arrives and that it arrives once.
 */
#include "startup/logo/LogoLoading.h"

#include <gtest/gtest.h>

#include "boot/bundles/Helper.h"
#include "boot/identity/AppInfos.h"
#include "startup/logo/LogoTesting.h"
#include "core/l10n/LocalizationMgr.h"
#include "engine/runtime/Application.h"
#include "ui/framework/KXWText.h"

namespace {

using KXW::testing::LogoLoadingTest;

// Reads the same child text that SetLabel writes.
std::string ButtonLabel(const engine::Ref<KXW::EventTriggerListener>& b) {
  return b->GetSceneObject()->GetComponentInChildren<KXWText>(true)->GetText();
}
// Asks for activity in the hierarchy, so a button that is active itself but lies under a closed
// box does not count as shown.
bool Shown(const engine::Ref<KXW::EventTriggerListener>& b) { return b->GetSceneObject()->ActiveInHierarchy(); }

TEST_F(LogoLoadingTest, BuiltInTextsAreChineseForCnAndEnglishForEveryOtherLanguage) {
  LogoLoading::InitLoadingLocalization();
  LogoLoading::InitLoadingLocalization();  // a second screen adds nothing
  // Eight keys with two languages each; the second call must not have changed the count.
  EXPECT_EQ(LogoLoading::s_LCTexts.Count(), 16);
  KXW::Localization::LocalizationMgr::SetLanguageID(1);  // "cn"
  EXPECT_EQ(LogoLoading::_L("LC_MENU_confirm"), "确定");
  EXPECT_EQ(LogoLoading::_L("LC_SYSTEM_update_tittle"), "更新");
  for (int id : {2, 0, 99}) {  // "de", "en"
    SCOPED_TRACE(id);
    KXW::Localization::LocalizationMgr::SetLanguageID(id);  // 99: no language, which reads as English too
    EXPECT_EQ(LogoLoading::_L("LC_MENU_confirm"), "Confirm");
    EXPECT_EQ(LogoLoading::_L("LC_MENU_cancel"), "Cancel");
    EXPECT_EQ(LogoLoading::_L("LC_SYSTEM_button_go"), "GO");
    EXPECT_EQ(LogoLoading::_L("LC_SYSTEM_obtain_server_failure"),
              "Failed to get server information, please check the network and try again");
    // rfind with position 0 can match at the start alone, so this checks the beginning of the long
    // text without repeating all of it.
    EXPECT_EQ(LogoLoading::_L("LC_SYSTEM_new_release").rfind("Honorable Chief,\nGreetings", 0), 0u);
  }
  // Neither the language's entry nor the English one exists, so the lookup ends in the empty
  // string.
  EXPECT_EQ(LogoLoading::_L("LC_NOT_THERE"), "");
}

// Pairs each threshold with the value one above it, where the unit changes. The upper value drops
// below 1 because the divisor is binary: 1024001 / 1048576 is about 0.977 and reads 0.98. Zero and
// negative sizes pass all thresholds and give no text.
TEST_F(LogoLoadingTest, UpdateBoxSizesAreDecimalThresholdsOverBinaryUnits) {
  struct Case {
    int64_t size;
    const char* text;
  };
  for (const Case& c : std::initializer_list<Case>{{0, ""},
                                                   {-5, ""},
                                                   {1, "(1B)"},
                                                   {1000, "(1000B)"},
                                                   {1001, "(0.98KB)"},
                                                   {1024000, "(1000KB)"},
                                                   {1024001, "(0.98MB)"},
                                                   {5000000, "(4.77MB)"},
                                                   {1048576000, "(1000MB)"},
                                                   {1048576001, "(0.98GB)"}})
    EXPECT_EQ(LogoLoading::SizeText(c.size), c.text) << c.size;
}

TEST_F(LogoLoadingTest, TwoBoxesInTurnEachAnswerReachesItsOwnBox) {
  ASSERT_TRUE(BuildScreen());
  Frame();
  int first = 0, second = 0;
  // Both flags start as the opposite of the expected answer, so the checks fail if a callback does
  // not write them.
  bool firstAnswer = false, secondAnswer = true;
  LogoLoading::ShowNetworkError([&](bool ok) { ++first, firstAnswer = ok; }, "");
  EXPECT_TRUE(BoxShown());
  EXPECT_EQ(Content(), "Current Network Unavailable!");
  EXPECT_EQ(LogoLoading::ins->m_PopTitle->GetText(), "");
  EXPECT_TRUE(Shown(LogoLoading::ins->m_BtnYes) && Shown(LogoLoading::ins->m_BtnNo));
  EXPECT_FALSE(Shown(LogoLoading::ins->m_BtnCentre));
  EXPECT_EQ(ButtonLabel(LogoLoading::ins->m_BtnYes), "Confirm");
  EXPECT_EQ(ButtonLabel(LogoLoading::ins->m_BtnNo), "Cancel");
  ClickYes();
  EXPECT_EQ(first, 1);
  EXPECT_TRUE(firstAnswer);
  EXPECT_FALSE(BoxShown());

  // The same buttons serve the second box. If the first handler were still attached, the click on
  // No would raise first to 2.
  LogoLoading::ShowUpdateBox(5000000, [&](bool ok) { ++second, secondAnswer = ok; });
  EXPECT_EQ(Content(), "Current for the operator network, whether to consume traffic download patch?(4.77MB)");
  ClickNo();
  EXPECT_EQ(first, 1) << "the answered box kept no handler";
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(secondAnswer);
  // The answered box has removed its handlers from both buttons, so this click on Yes reaches no
  // callback and the sum stays at 2.
  ClickYes();  // nothing is asked any more
  EXPECT_EQ(first + second, 2);
}

// The second box replaces the first before any click. Its answer must go to the second callback
// alone, and the first is dropped without an answer.
TEST_F(LogoLoadingTest, ABoxShownOverAnUnansweredOneTakesTheAnswer) {
  ASSERT_TRUE(BuildScreen());
  Frame();
  int first = 0, second = 0;
  LogoLoading::ShowNetworkError([&](bool) { ++first; }, "first");
  LogoLoading::ShowNetworkError([&](bool) { ++second; }, "second");
  EXPECT_EQ(Content(), "second");
  ClickYes();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  // A box without a callback only closes.
  LogoLoading::ShowNetworkError(nullptr, "third");
  ClickNo();
  EXPECT_FALSE(BoxShown());
}

TEST_F(LogoLoadingTest, TheForcedUpdateBoxOpensTheStoreAndQuits) {
  ASSERT_TRUE(BuildScreen());
  Frame();
  LogoLoading::ShowNewRelease("market://details?id=com.example");
  EXPECT_EQ(LogoLoading::ins->m_PopTitle->GetText(), "UPDATE");
  EXPECT_EQ(ButtonLabel(LogoLoading::ins->m_BtnCentre), "GO");
  EXPECT_TRUE(Shown(LogoLoading::ins->m_BtnCentre));
  EXPECT_FALSE(Shown(LogoLoading::ins->m_BtnYes) || Shown(LogoLoading::ins->m_BtnNo));
  // Showing the box must not quit by itself; the request comes with the click.
  EXPECT_FALSE(engine::Application::IsQuitRequested());
  ClickCentre();
  ASSERT_EQ(engine::Application::OpenedURLs().size(), 1u);
  EXPECT_EQ(engine::Application::OpenedURLs()[0], "market://details?id=com.example");
  EXPECT_TRUE(engine::Application::IsQuitRequested());

  // An empty button text is the confirm text.
  int confirmed = 0;
  // ShowConfirmBox is called on the screen directly, because the static ShowNewRelease always
  // passes a button text of its own.
  LogoLoading::ins->ShowConfirmBox("T", "C", "", [&] { ++confirmed; });
  EXPECT_EQ(ButtonLabel(LogoLoading::ins->m_BtnCentre), "Confirm");
  ClickCentre();
  EXPECT_EQ(confirmed, 1);
}

TEST_F(LogoLoadingTest, BarLabelVersionsAndTips) {
  engine::Application::SetVersion("1.2.0");
  AppInfos::CheckInstance();
  // Must simply return, since ins is still empty.
  LogoLoading::UpdateLoading(40, "no screen yet");  // nothing to draw on
  LogoLoading* screen = BuildScreen();
  ASSERT_TRUE(screen);
  EXPECT_EQ(LogoLoading::ins.Get(), screen);
  EXPECT_EQ(LogoLoading::Label.Get(), screen->m_Label.Get());
  EXPECT_EQ(LogoLoading::Background.Get(), screen->m_Background.Get());
  Frame();
  LogoLoading::ShowLoading(12.5f, "12%");
  EXPECT_FLOAT_EQ(LogoLoading::Progress, 12.5f);
  EXPECT_FLOAT_EQ(screen->m_Slider->value(), 12.5f);
  EXPECT_EQ(screen->m_Label->GetText(), "12%");
  // The two values differ on purpose: Progress keeps the 140 it was given, while the slider stops
  // at 100. The empty label is passed on as it is.
  LogoLoading::UpdateLoading(140, "");
  EXPECT_FLOAT_EQ(LogoLoading::Progress, 140);
  EXPECT_FLOAT_EQ(screen->m_Slider->value(), 100) << "the bar's range is the screen's";
  LogoLoading::ShowVersionInfo();
  LogoLoading::ShowLoadingTips("tip");
  auto text = [&](const char* child) {
    return screen->GetSceneObject()->GetTransform()->Find(child)->GetSceneObject()->GetComponent<engine::Text>()->GetText();
  };
  EXPECT_EQ(text("Text1"), "App: 1.2.0");
  EXPECT_EQ(text("Text2"), "Res: 1.2.0");
  EXPECT_EQ(text("tips_text"), "tip");
  EXPECT_EQ(LogoLoading::DlcMaxProgress(), 50);
  // The pointer is shared and outlives this test, so it is reset for the tests that follow.
  AppInfo::appInfo.reset();
}

TEST_F(LogoLoadingTest, HidingFadesOnceAndDestroyingEndsTheRegistration) {
  LogoLoading* screen = BuildScreen();
  ASSERT_TRUE(screen);
  Frame();
  LogoLoading::HideLoading(false);
  // Sets the same flag again; it neither restarts the fade nor doubles its speed.
  LogoLoading::HideLoading(false);  // one fade
  Frames(5);
  // Five steps of 0.1 from 1 leave 0.5, compared with a tolerance because the steps are float
  // subtractions.
  EXPECT_NEAR(screen->m_Group->alpha, 0.5f, 1e-4f);
  Frames(4);
  // Nine steps leave about 0.1, so the object must still be active.
  EXPECT_TRUE(screen->GetSceneObject()->ActiveSelf());
  Frame();  // the tenth step
  EXPECT_FALSE(screen->GetSceneObject()->ActiveSelf());
  // An exact comparison works here, because the last step assigns 0 instead of keeping the
  // remainder.
  EXPECT_EQ(screen->m_Group->alpha, 0);
  EXPECT_FALSE(screen->isHide);
  LogoLoading::UpdateLoading(30, "hidden");  // still drawn, not shown
  EXPECT_EQ(screen->m_Label->GetText(), "hidden");
  EXPECT_FALSE(screen->GetSceneObject()->ActiveSelf());
  screen->LoadingShow();
  EXPECT_TRUE(screen->GetSceneObject()->ActiveSelf());
  EXPECT_EQ(screen->m_Group->alpha, 1);

  // Taken before the destruction, so the test can watch the reference become empty afterwards.
  engine::Ref<engine::SceneObject> object(screen->GetSceneObject());
  LogoLoading::HideLoading(true);
  LogoLoading::UpdateLoading(10, "");
  // The call with 10 never reached LoadingUpdate, so Progress still holds the 30 set while the
  // screen was hidden.
  EXPECT_FLOAT_EQ(LogoLoading::Progress, 30) << "no screen is registered any more";
  EXPECT_FALSE(LogoLoading::ins);
  // The registration ends at once, but the object itself goes with the end of a frame.
  Frame();
  EXPECT_FALSE(object) << "destroyed";
}

TEST_F(LogoLoadingTest, ReloadMakesAFreshScreenFromTheBundleInTheDataFolder) {
  LogoLoading* first = BuildScreen();
  ASSERT_TRUE(first);
  // The id is kept as a number, because a new screen could be created at the address of the old
  // one and a pointer comparison would then prove nothing.
  const int firstId = first->GetInstanceID();
  Frame();
  LogoLoading::Reload();  // no bundle yet
  EXPECT_EQ(LogoLoading::ins.Get(), first);

  const std::string name = AB::Helper::LogoLoadingTemplateName();
  Write("LogoLoading/LogoLoading.prefab", ScreenDescription());
  // The bundle is packed under the very name that Reload asks for, then copied to the data folder
  // where Reload looks.
  Pack(R"({"version": "1.0.0", "bundles": [{"name": ")" + name + R"(", "assets": ["LogoLoading"]}]})");
  CopyToData(name);
  engine::Ref<engine::SceneObject> old(first->GetSceneObject());
  LogoLoading::Reload();
  // The new screen is registered within the Reload call itself, before another frame runs.
  ASSERT_TRUE(LogoLoading::ins);
  EXPECT_NE(LogoLoading::ins->GetInstanceID(), firstId) << "a new screen, wherever it was made";
  EXPECT_EQ(LogoLoading::ins->GetSceneObject()->Name(), "LogoLoading");
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "LogoLoading reloaded"));
  Frame();
  EXPECT_FALSE(old) << "the previous screen is gone";
  LogoLoading::UpdateLoading(20, "new");
  EXPECT_EQ(LogoLoading::ins->m_Label->GetText(), "new");

  // A bundle without the screen creates nothing.
  Write("Other/x.txt", "x");
  Pack(R"({"version": "1.0.0", "bundles": [{"name": ")" + name + R"(", "assets": ["Other"]}]})");
  CopyToData(name);
  // The repacked bundle has the right name but holds no matching asset, so the search finds no
  // template and the registered screen stays.
  LogoLoading* current = LogoLoading::ins.Get();
  LogoLoading::Reload();
  EXPECT_EQ(LogoLoading::ins.Get(), current);
}

}  // namespace
