/*
 * Tests text fields, the panel that rises with the mobile keyboard, and video playback, all
 * against the engine's fake input, screen and clock. TextEntryTest builds a field with its text
 * and scaler; two derived fixtures add a bridge with a panel, or a video object whose callbacks
 * are recorded as strings. Each test drives the widgets by calls or simulated pointer input, runs
 * frames where the result needs the frame loop, then reads sizes, text, logs and events. Platform,
 * screen, bridge and word list are process-wide state, so the base fixture resets them when it is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/tables/TableTesting.h"
#include "core/words/DirtyWordsMgr.h"
#include "engine/audio/AudioSource.h"
#include "engine/input/TouchScreenKeyboard.h"
#include "engine/lua/LuaEnv.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Font.h"
#include "engine/ui/ScrollRect.h"
#include "engine/video/VideoPlayer.h"
#include "ui/framework/FrameworkTesting.h"
#include "ui/widgets/WidgetTesting.h"
#include "ui/widgets/ChatWidgetExports.h"
#include "ui/widgets/controls/KXWInputField.h"
#include "ui/widgets/controls/KXWVideoPlayer.h"

namespace {

using namespace engine;
using KXW::UI::ChatViewAdaptMobileKeyBoard;
using KXW::UI::KXWInputFieldScaler;
using KXW::UI::KXWinputField;
using KXW::UI::KXWVideoPlayer;

class TextEntryTest : public KXW::testing::FrameworkTest {
 protected:
  TextEntryTest() {
    KXW::DirtyWordsMgr::ResetForTests();
    words.Write(KXW::DirtyWordsMgr::kWordListPath, "bad\nevil\n");
  }
  // Runs after the destructors of derived fixtures, so what KeyboardLiftTest sets on the screen,
  // platform and bridge is undone here as well.
  ~TextEntryTest() override {
    KXW::DirtyWordsMgr::ResetForTests();
    android::SetBridge(nullptr);
    Application::SetPlatform(RuntimePlatform::Android);
    TouchScreenKeyboard::ResetForTests();
    Screen::ResetForTests();
  }
  static RectTransform* Rect(SceneObject* o) { return KXW::UI::testing::RectOf(o); }
  SceneObject* Ui(const std::string& name, SceneObject* parent, Vector2 size, Vector2 at = {}) {
    return KXW::UI::testing::MakeUi(name, parent ? parent : canvas, size, at);
  }
  // A 400 x 60 field with a text inset 10 on each side, woken with a scaler.
  KXWinputField* Field(SceneObject* parent = nullptr, bool fixedWidth = true, bool keepInitWidthSize = true) {
    // Remembered in the fixture because Height and Width measure the field built last; they need a
    // Field call first.
    fieldObj = Ui("Field", parent, {400, 60});
    // Kept inactive while it is put together, so that the components wake at the end with the text
    // component and the scaler's settings already in place.
    fieldObj->SetActive(false);
    fieldObj->AddComponent<Image>();
    auto* field = fieldObj->AddComponent<KXWinputField>();
    // Once the anchors below span the parent, this size counts as a difference from it: 400 - 20
    // leaves a text 380 wide, as high as the field.
    SceneObject* textObj = Ui("Text", fieldObj, {-20, 0});
    Rect(textObj)->anchorMin = {0, 0};
    Rect(textObj)->anchorMax = {1, 1};
    auto* text = textObj->AddComponent<Text>();
    text->font = Font::GetBuiltin();
    field->textComponent = Ref<Text>(text);
    scaler = fieldObj->AddComponent<KXWInputFieldScaler>();
    scaler->fontSize = 20;
    scaler->fixedWidth = fixedWidth;
    scaler->keepInitWidthSize = keepInitWidthSize;
    fieldObj->SetActive(true);
    return field;
  }
  float Height() const { return Rect(fieldObj)->GetRect().height; }
  float Width() const { return Rect(fieldObj)->GetRect().width; }

  KXW::testing::AssetFolder words;
  SceneObject* fieldObj = nullptr;
  KXWInputFieldScaler* scaler = nullptr;
};

TEST_F(TextEntryTest, AFixedWidthFieldWrapsAndGrowsALineAtATime) {
  KXWinputField* field = Field();
  EXPECT_EQ(field->lineType, InputField::LineType::MultiLineNewline);
  EXPECT_EQ(field->textComponent->fontSize, 20);
  field->ActivateInputField();
  field->Type("hello");
  // The extra height equals half of this, so if a line takes h, the field is 2h high with one line
  // and 3h after Enter.
  const float one = Height();
  EXPECT_GT(one, 0);
  EXPECT_FLOAT_EQ(scaler->offsetHeight(), one / 2);  // one line on top of the text's own
  field->PressEnter();
  field->Type("world");
  EXPECT_FLOAT_EQ(Height(), one + scaler->offsetHeight());
  EXPECT_FLOAT_EQ(Width(), 400);
  field->Type(" and a long third line that cannot stay on the second one");
  EXPECT_GT(Height(), one + scaler->offsetHeight());  // wrapped at the fixed width
  EXPECT_FLOAT_EQ(Width(), 400);
  // The sizes were measured several times by now; a count of one shows that the text generator is
  // reused and not made anew for each change.
  EXPECT_EQ(KXWInputFieldScaler::GeneratorsMade(), 1u);
}

TEST_F(TextEntryTest, AFreeWidthFieldIsOneLineAndWidensWithItsText) {
  // The keep flag is passed as keepInitWidthSize: with it the initial 400 is a lower bound on the
  // width, without it the field also shrinks to its text.
  struct Case {
    bool keep;
    const char* text;
    bool wider;
  };
  for (const Case& c : {Case{true, "hi", false}, Case{true, "a much longer line of text than the field is wide", true},
                        Case{false, "hi", false}}) {
    SCOPED_TRACE(c.text);
    KXWinputField* field = Field(nullptr, false, c.keep);
    EXPECT_EQ(field->lineType, InputField::LineType::SingleLine);
    field->SetText(c.text);
    // The wanted width is that of the text plus both insets, 10 + 10 = 20. "hi" needs far less
    // than 400, so it shows the difference between the two settings.
    const float textWidth = field->textComponent->preferredWidth() + scaler->offsetTextComponentLeftRingt();
    EXPECT_FLOAT_EQ(scaler->offsetTextComponentLeftRingt(), 20);
    if (c.keep) EXPECT_FLOAT_EQ(Width(), std::max(400.0f, textWidth));
    else EXPECT_NEAR(Width(), textWidth, 1e-3);
    EXPECT_EQ(Width() > 400, c.wider);
    // Each round builds its own field, so this one is removed at once and not left on the canvas
    // beside the next.
    Object::DestroyImmediate(fieldObj);
  }
}

TEST_F(TextEntryTest, InAScrollViewTheFieldKeepsItsBottom) {
  SceneObject* view = Ui("View", nullptr, {400, 300});
  view->AddComponent<ScrollRect>();
  KXWinputField* field = Field(view);
  Rect(fieldObj)->anchoredPosition = {};
  // The bottom edge in the parent's coordinates: the pivot's height plus the rectangle's y, which
  // is the offset from the pivot down to that edge.
  auto bottom = [&] { return Rect(fieldObj)->LocalPosition().y + Rect(fieldObj)->GetRect().y; };
  field->SetText("one");
  // The minimum comes from the 300 high scroll view around the field, not from the field's own 60.
  EXPECT_FLOAT_EQ(scaler->minHeight(), 300);
  const float first = bottom();
  field->SetText("one\ntwo");
  EXPECT_FLOAT_EQ(bottom(), first);
  field->SetText("one\ntwo\nthree");
  EXPECT_FLOAT_EQ(bottom(), first);
  // Half of the view's 300 below its centre at 0.
  EXPECT_FLOAT_EQ(bottom(), -150);  // where a field as tall as the view would have its bottom
  EXPECT_EQ(Rect(fieldObj)->LocalPosition().z, 0);
}

TEST_F(TextEntryTest, EndingAnEditMasksForbiddenWordsOnceHoweverOftenSelected) {
  KXWinputField* field = Field();
  // Selecting is the step that could hook up the word check again, hence the deselection in
  // between, which makes the second selection a real one.
  system->SetSelectedGameObject(fieldObj);
  system->SetSelectedGameObject(nullptr);
  system->SetSelectedGameObject(fieldObj);  // selected twice: still one check
  field->ActivateInputField();
  field->Type("so bad and evil");
  field->DeactivateInputField();
  // Each character of a listed word turns into one star, three for "bad" and four for "evil", so
  // the length of the text does not change.
  EXPECT_EQ(field->text(), "so *** and ****");
  EXPECT_TRUE(field->hasDirty());

  field->ActivateInputField();
  field->SetText("all clean");
  field->DeactivateInputField();
  EXPECT_EQ(field->text(), "all clean");
  // The flag describes the latest edit only: ending a clean one clears what the edit before had
  // set.
  EXPECT_FALSE(field->hasDirty());

  // Without replacement the check still runs and sets the flag, but the text stays as typed.
  field->needReplace = false;
  field->ActivateInputField();
  field->SetText("bad");
  field->DeactivateInputField();
  EXPECT_EQ(field->text(), "bad");
  EXPECT_TRUE(field->hasDirty());
  EXPECT_EQ(field->CharacterLength(), 3);
  field->SetText("中文");
  // Characters are counted, not bytes: these two take three bytes each in UTF-8, and the answer is
  // 2, not 6.
  EXPECT_EQ(field->CharacterLength(), 2);
}

TEST_F(TextEntryTest, ValidatorsInsertTheFirstCharacterOfTheAnswer) {
  KXWinputField* field = Field();
  field->ActivateInputField();
  std::vector<std::string> seen;
  // The callback gets the text before the insertion, the insert position and the typed character,
  // and its answer decides what goes in. An empty answer drops the character.
  field->SetOnValidateInput([&](const std::string& text, int index, const std::string& added) -> std::string {
    seen.push_back(text + "|" + std::to_string(index) + "|" + added);
    if (added == "x") return "";
    if (added == "a") return "AB";
    return added;
  });
  field->Type("axb");
  EXPECT_EQ(field->text(), "Ab");
  // From "AB" only "A" is inserted, so "x" is asked about at index 1. It is dropped and moves
  // nothing, so "b" is asked about at index 1 too.
  EXPECT_EQ(seen, (std::vector<std::string>{"|0|a", "A|1|x", "A|1|b"}));
  // With the callback cleared, the "x" it used to reject goes through unchanged.
  field->SetOnValidateInput(nullptr);
  field->Type("x");
  EXPECT_EQ(field->text(), "Abx");
}

TEST_F(TextEntryTest, DragsNeitherFocusNorClickAndSelectAllWaitsForTheLateStep) {
  SceneObject* view = Ui("View", nullptr, {400, 300});
  view->AddComponent<Image>();
  auto* scroll = view->AddComponent<ScrollRect>();
  // Three times as high as the view, which gives the drag something to scroll.
  SceneObject* content = Ui("Content", view, {400, 900});
  scroll->content = Ref<RectTransform>(Rect(content));
  KXWinputField* field = Field(content);
  EXPECT_FLOAT_EQ(Height(), 300);  // at least the view's height
  // The pointer travels 60 pixels between press and release, so the gesture counts as a drag and
  // must not focus the field.
  MouseDown(640, 360);
  MouseTo(640, 400);
  MouseTo(640, 420);
  MouseUp(640, 420);
  EXPECT_FALSE(field->isFocused());
  // Read after the drag, which can have moved the content, so that the tap lands on the field
  // where it is now.
  const Vector3 at = fieldObj->GetTransform()->Position();
  Tap(at.x, at.y);
  EXPECT_TRUE(field->isFocused());

  field->SetText("hello");
  field->SelectAllFlag = true;
  // Clearing the selection first makes the next call a fresh selection, which is what turns
  // SelectAllFlag into a pending request.
  system->SetSelectedGameObject(nullptr);
  system->SetSelectedGameObject(fieldObj);
  EXPECT_TRUE(field->mShouldSelectAll);
  EXPECT_FALSE(field->isFocused());  // selecting alone does not focus
  field->ActivateInputField();       // as the click after the press does
  // The pending request is carried out during the frame, once the field is focused; the keyboard
  // then has all 5 characters of "hello" selected.
  Frame();
  EXPECT_FALSE(field->mShouldSelectAll);
  ASSERT_NE(field->Keyboard(), nullptr);
  EXPECT_EQ(field->Keyboard()->Selection().start, 0);
  EXPECT_EQ(field->Keyboard()->Selection().length, 5);
}

class KeyboardLiftTest : public TextEntryTest {
 protected:
  KeyboardLiftTest() {
    // The height of 1920 matters: the keyboard height is worked out from it and the visible
    // frame's bottom edge.
    Screen::SetResolution(1080, 1920);
    bridge = android::MakeDesktopBridge();
    // The handler is stored inside the bridge, so it captures a plain pointer; a shared one would
    // make the bridge own itself and never be freed.
    android::FakeAndroidBridge* self = bridge.get();
    bridge->On("android.view.View.getWindowVisibleDisplayFrame", [self](android::ObjectId, const std::vector<android::Value>& a) -> android::Value {
      const auto r = std::get<android::ObjectId>(a.at(0));
      self->SetField(r, "top", int32_t{0});
      // A visible area that ends at 1320 on a 1920 high screen leaves 600 for the keyboard.
      self->SetField(r, "bottom", int32_t{1920 - 600});
      return {};
    });
    android::SetBridge(bridge);
    field = Field();
    // Anchored to all four corners with no size of its own, the panel fills the canvas, and both
    // its offsets are zero at rest. The tests compare against that.
    panelObj = Ui("Panel", nullptr, {0, 0});
    Rect(panelObj)->anchorMin = {0, 0};
    Rect(panelObj)->anchorMax = {1, 1};
    lift = ChatViewAdaptMobileKeyBoard::Create(panelObj, field);
    Frame();  // it starts
  }
  std::shared_ptr<android::FakeAndroidBridge> bridge;
  KXWinputField* field = nullptr;
  SceneObject* panelObj = nullptr;
  ChatViewAdaptMobileKeyBoard* lift = nullptr;
};

TEST_F(KeyboardLiftTest, OnAndroidThePanelRisesAboveTheKeyboardAndComesBack) {
  Application::SetPlatform(RuntimePlatform::Android);
  EXPECT_TRUE(WasLogged(LogType::Log, "ChatViewAdaptMobileKeyBoard.start()"));
  EXPECT_EQ(ChatViewAdaptMobileKeyBoard::AndroidGetKeyboardHeight(), 600);
  field->ActivateInputField();
  Frame();
  // The 600 measured on the screen becomes a lift of 400, two thirds of it, and the log line
  // carries the converted number.
  EXPECT_FLOAT_EQ(panelObj->GetTransform()->Position().y, 400);
  EXPECT_TRUE(WasLogged(LogType::Log, "安卓平台检测到InputField.isFocused为真，获取键盘高度：400, Screen.height：1920"));
  // No bridge object may outlive the height query. The same check after the failing call below
  // covers the error path.
  EXPECT_EQ(bridge->LiveObjects(), 0u);
  field->DeactivateInputField();
  // Ending the edit puts the panel back at once, with no frame in between.
  EXPECT_EQ(Rect(panelObj)->OffsetMin(), Vector2(0, 0));
  EXPECT_EQ(Rect(panelObj)->OffsetMax(), Vector2(0, 0));

  // A failing bridge call leaves that frame's lift undone.
  bridge->Fail("android.view.View.getWindowVisibleDisplayFrame");
  // Taken before the field is focused again, as the resting place the panel must still have after
  // the failed query.
  const Vector3 before = panelObj->GetTransform()->Position();
  field->ActivateInputField();
  Frame();
  EXPECT_EQ(panelObj->GetTransform()->Position(), before);
  EXPECT_TRUE(WasLogged(LogType::Exception, "failed"));
  EXPECT_EQ(bridge->LiveObjects(), 0u);
}

TEST_F(KeyboardLiftTest, IOSReadsTheKeyboardAreaAndOtherPlatformsStayPut) {
  Application::SetPlatform(RuntimePlatform::IPhonePlayer);
  // On iOS the height comes from the keyboard's own area, so the same 600 gives the same lift
  // while the bridge is not called at all.
  TouchScreenKeyboard::SetAreaHeightForTests(600);
  field->ActivateInputField();
  Frame();
  EXPECT_FLOAT_EQ(panelObj->GetTransform()->Position().y, 400);
  EXPECT_TRUE(WasLogged(LogType::Log, "IOS平台检测到键盘高度：400,Screen.height: 1920"));
  EXPECT_EQ(bridge->Calls("android.view.View.getWindowVisibleDisplayFrame"), 0);

  // The edit ends before the platform changes, so the lift is taken back and the position read
  // next is the resting one.
  field->DeactivateInputField();
  Application::SetPlatform(RuntimePlatform::WindowsEditor);
  const Vector3 rest = panelObj->GetTransform()->Position();
  field->ActivateInputField();
  // One frame was enough for the lift on the mobile platforms, so three leave ample time for a
  // wrong one to show.
  Frames(3);
  EXPECT_EQ(panelObj->GetTransform()->Position(), rest);
}

// ---- video ----

class VideoTest : public TextEntryTest {
 protected:
  VideoTest() {
    VideoPlayer::RegisterClip("Video/ten.mp4", 10, 30);
    SceneObject* o = Ui("Video", nullptr, {320, 180});
    // Inactive until the image, player and audio source are there, so that KXWVideoPlayer finds
    // its neighbours when it wakes.
    o->SetActive(false);
    o->AddComponent<RawImage>();
    o->AddComponent<VideoPlayer>();
    o->AddComponent<AudioSource>();
    video = o->AddComponent<KXWVideoPlayer>();
    o->SetActive(true);
    // The entry carries the frame number, so tests count this event or wait for it and compare
    // only the others by text.
    video->SetOnStartListener([this] { events.push_back("start " + std::to_string(Time::FrameCount())); });
    video->SetOnPauseListener([this] { events.push_back("pause"); });
    video->OnResume = [this] { events.push_back("resume"); };
    video->SetOnFinishListener([this] { events.push_back("finish"); });
  }
  ~VideoTest() override { VideoPlayer::ResetForTests(); }
  VideoPlayer* Player() const { return video->mVideoPlayer.Get(); }
  // Until the start callback has run.
  void Started() {
    // Waits for any event at all, so a test that expects a second start has to clear the list
    // before calling this again.
    for (int i = 0; i < 5 && events.empty(); ++i) Frame();
    ASSERT_FALSE(events.empty());
  }
  KXWVideoPlayer* video = nullptr;
  std::vector<std::string> events;
};

TEST_F(VideoTest, AVideoStartsWhenPlayingAndFinishesOnceNearItsEnd) {
  EXPECT_FALSE(Player()->playOnAwake);
  video->Play("Video/ten.mp4");
  // The temporary texture is taken by Play itself, before the clip is prepared.
  EXPECT_EQ(RenderTexture::TemporariesInUse(), 1u);
  Frame();
  EXPECT_TRUE(WasLogged(LogType::Log, "Prepared...."));
  EXPECT_TRUE(events.empty());  // prepared is not started
  Started();
  EXPECT_TRUE(WasLogged(LogType::Log, "OnStartPlay...."));
  EXPECT_FLOAT_EQ(video->GetVideoDuration(), 10);
  EXPECT_EQ(video->mRawImage->renderTarget, Player()->targetTexture);
  while (Player()->Time() < 9.85 && events.size() == 1) Frame();
  // The loop above also stops on an early finish; a single event here proves that it ran up to
  // 9.85 seconds instead.
  EXPECT_EQ(events.size(), 1u);
  // Frames last 1/16 second, so three add about 0.19 and carry the video past its end at 10.
  Frames(3);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], "finish");
  EXPECT_TRUE(WasLogged(LogType::Log, "OnFinishPlay...."));
  EXPECT_EQ(RenderTexture::TemporariesInUse(), 0u);
  // More frames after the end, to show that the finish is not reported again.
  Frames(5);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(VideoTest, PauseResumeStopAndSeeks) {
  video->SetVideoTime(3);  // before preparation: nothing
  EXPECT_EQ(video->GetVideoTime(), 0);
  video->Play("Video/ten.mp4");
  Started();
  video->Pause();
  EXPECT_TRUE(video->Paused());
  EXPECT_TRUE(WasLogged(LogType::Log, "OnPausePlay...."));
  video->Stop();  // paused: not stopped
  video->Pause();
  // Only the start and the first pause are recorded: stopping and pausing again do nothing while
  // the video is paused.
  EXPECT_EQ(events.size(), 2u);
  video->Resume();
  EXPECT_TRUE(WasLogged(LogType::Log, "OnResumePlay...."));
  EXPECT_EQ(events.back(), "resume");
  video->SetVideoTime(3);
  EXPECT_FLOAT_EQ(video->GetVideoTime(), 3);
  // 3 - 5 would be -2; the target is held at 0, for the widget's clock and the player alike.
  video->SetVideoTimeOffset(-5);
  EXPECT_FLOAT_EQ(video->GetVideoTime(), 0);
  EXPECT_EQ(Player()->Time(), 0);
  video->SetVideoTimeOffset(2.5f);
  EXPECT_FLOAT_EQ(video->GetVideoTime(), 2.5f);
  video->SetAudioValue(0.25f);
  EXPECT_FLOAT_EQ(video->GetAudioValue(), 0.25f);
  // After the resume Stop takes effect: it reports the finish and gives the texture back.
  video->Stop();
  EXPECT_EQ(events.back(), "finish");
  EXPECT_EQ(RenderTexture::TemporariesInUse(), 0u);
}

TEST_F(VideoTest, TheClockRunsOnUnscaledTimeAsThePlayerDoes) {
  video->Play("Video/ten.mp4");
  Started();
  // On scaled time the eight frames would advance the clock by 0.25 at the first scale and not at
  // all at the second.
  for (float scale : {0.5f, 0.0f}) {
    SCOPED_TRACE(scale);
    Time::SetTimeScale(scale);
    const float clock = video->GetVideoTime();
    const double player = Player()->Time();
    Frames(8);  // half a second of unscaled time
    EXPECT_NEAR(video->GetVideoTime() - clock, 0.5f, 1e-4);
    EXPECT_NEAR(Player()->Time() - player, 0.5, 1e-4);
  }
  // The scale is global and no fixture resets it, so it is restored here.
  Time::SetTimeScale(1);
}

TEST_F(VideoTest, ASecondPlayGivesTheFirstTextureBack) {
  video->Play("Video/ten.mp4");
  Started();
  const auto first = Player()->targetTexture;
  video->Play("Video/ten.mp4");
  EXPECT_NE(Player()->targetTexture, nullptr);
  EXPECT_EQ(RenderTexture::TemporariesInUse(), 1u);
  // Playing again must not subscribe a second time, or one preparation would be handled twice.
  EXPECT_EQ(Player()->prepareCompleted.Count(), 1);
  // Emptied so that Started waits for the second start and does not return on the first one's
  // entry.
  events.clear();
  Started();
  EXPECT_EQ(events.size(), 1u);
  EXPECT_NEAR(video->GetVideoTime(), 1.0f / 16, 1e-6);  // the clock starts again (one frame in)
  (void)first;
}

TEST_F(VideoTest, ScriptsValidateTypingAndHearTheVideoFinish) {
  KXWinputField* field = Field();
  field->ActivateInputField();
  lua::LuaEnv env;
  env.SetPath("field", Ref<KXWinputField>(field));
  env.SetPath("video", Ref<KXWVideoPlayer>(video));
  // The script's nil answer rejects a character just as an empty string does from C++, so "axb"
  // becomes "AB".
  env.DoString(R"(
    field:SetOnValidateInput(function(text, index, c)
      if c == "x" then return nil end
      return string.upper(c)
    end)
    finished = 0
    video:SetOnFinishListener(function() finished = finished + 1 end)
    video:Play("Video/ten.mp4")
  )");
  field->Type("axb");
  EXPECT_EQ(field->text(), "AB");
  Started();
  video->Stop();
  // Only the first value is compared; the other two make the script read the property and call the
  // method through the binding.
  EXPECT_EQ(env.DoString("return finished, field.hasDirty, field:CharacterLength()")[0].AsInteger(), 1);
}

}  // namespace
