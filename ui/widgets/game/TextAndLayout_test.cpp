/*
 * Runs the marquee, the centred text and the size-dependent layout components on a canvas,
 * stepping the player by hand so that the length of a frame is known. The fixture opens a scene
 * with a canvas; a test builds objects with Ui, lets time pass with Frame and compares the outcome
 * with numbers worked out from its inputs. Many results appear only after a frame, so the order of
 * set-up, step and check matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/lua/LuaEnv.h"
#include "engine/render/Screen.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Layout.h"
#include "ui/framework/FrameworkExports.h"
#include "ui/framework/KXWRichText.h"
#include "ui/widgets/ChatWidgetExports.h"
#include "ui/widgets/WidgetTesting.h"
#include "ui/widgets/controls/KXWControls.h"
#include "ui/widgets/game/UIMarquee.h"
#include "ui/widgets/game/UIScreenAdapt.h"

namespace {

using namespace engine;

// A text whose preferred width a test sets.
class SizedText : public Text {
 public:
  // A fixed width keeps the marquee's numbers free of font metrics: 300 makes a pass in the 400
  // wide view end at -(300 + 200) = -500.
  float width = 300;
  float preferredWidth() const override { return width; }
  std::shared_ptr<Component> Clone() const override { return CloneAs<SizedText>(); }
};

class TextAndLayoutTest : public engine::testing::EngineTest {
 protected:
  TextAndLayoutTest() {
    RegisterUiTypes();
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
    canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
  }
  // The resolution is global, so a test that calls SetResolution would otherwise change the layout
  // of the next one.
  ~TextAndLayoutTest() override { Screen::ResetForTests(); }
  static RectTransform* Rect(SceneObject* o) { return KXW::UI::testing::RectOf(o); }
  SceneObject* Ui(const std::string& name, SceneObject* parent, Vector2 size, Vector2 at = {}) {
    return KXW::UI::testing::MakeUi(name, parent ? parent : canvas, size, at);
  }
  // Quarter seconds add up exactly in binary, so sixteen default frames make exactly 4 s.
  void Frame(double s = 0.25) { player.Step(s); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  SceneObject* canvas = nullptr;
};

// ---- marquee ----

class MarqueeTest : public TextAndLayoutTest {
 protected:
  // The view spans -200 to 200 around its pivot, and the marquee object lies at its centre, so the
  // text's x reads in the same range. The object is left inactive so that StartMarquee has to
  // switch it on.
  MarqueeTest() {
    SceneObject* view = Ui("View", nullptr, {400, 40});
    SceneObject* o = Ui("Marquee", view, {400, 40});
    text = Ui("Msg", o, {10, 40})->AddComponent<SizedText>();
    marquee = o->AddComponent<UI::UIMarquee>();
    marquee->mTxtMsg = Ref<Text>(text);
    marquee->goScrollRect = Ref<SceneObject>(view);
    o->SetActive(false);
  }
  // The callback owns a copy of the messages and its own index, so a new Supply begins at its
  // first message. Past the end it returns an empty string, which ends the run; that call is
  // recorded in fetched too, hence three entries for two messages.
  void Supply(std::vector<std::string> messages) {
    marquee->InitMarquee([this, messages, i = size_t(0)]() mutable {
      fetched.push_back(Time::GameTimeAsDouble());
      return i < messages.size() ? messages[i++] : std::string();
    });
  }
  float X() const { return text->GetTransform()->LocalPosition().x; }
  SizedText* text = nullptr;
  UI::UIMarquee* marquee = nullptr;
  std::vector<double> fetched;
};

TEST_F(MarqueeTest, EachMessagePassesFromTheRightEdgeAndTheMarqueeHidesWhenDry) {
  Supply({"first", "second"});
  marquee->StartMarquee();
  marquee->StartMarquee();  // one routine
  EXPECT_TRUE(marquee->GetSceneObject()->ActiveSelf());
  // StartMarquee runs the routine up to its first wait, so text, position and tween can be checked
  // before a frame passes.
  EXPECT_EQ(text->GetText(), "first");
  EXPECT_EQ(X(), 200);  // the viewport's right edge
  ASSERT_NE(marquee->CurrentTween(), nullptr);
  EXPECT_FLOAT_EQ(marquee->CurrentTween()->EndValue(), -500);  // 300 wide + half of 400
  EXPECT_FLOAT_EQ(marquee->CurrentTween()->Duration(), 5);     // at 100 units a second
  Frame(2.5);
  EXPECT_NEAR(X(), 200 - 700 * 0.5f, 1e-3);  // linear in time
  Frame(2.5);
  EXPECT_NEAR(X(), -500, 1e-3);
  Frame(0.25);  // the wait ends, then one frame
  Frame(0.25);
  EXPECT_EQ(text->GetText(), "second");
  Frame(5);
  Frame(0.25);
  Frame(0.25);
  EXPECT_FALSE(marquee->_isScrolling);
  EXPECT_FALSE(marquee->GetSceneObject()->ActiveSelf());
  EXPECT_EQ(fetched.size(), 3u);

  Supply({"again"});  // a later start begins afresh
  marquee->StartMarquee();
  EXPECT_EQ(text->GetText(), "again");
  EXPECT_TRUE(marquee->_isScrolling);
}

// The message is fetched once and shown three times, 5 s apart. The loop leaves the third pass
// running, so the first StopMarquee cuts into a pass as well.
TEST_F(MarqueeTest, LoopCountSetsThePassesAndStoppingMidPassStopsTheTween) {
  marquee->loopCount = 3;
  Supply({"only"});
  marquee->StartMarquee();
  // Each pass is a new tween from the right edge (seen where it was made).
  std::vector<const anim::Tween*> passes;
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_NE(marquee->CurrentTween(), nullptr);
    passes.push_back(marquee->CurrentTween().get());
    EXPECT_EQ(marquee->CurrentTween()->StartValue(), 200);
    EXPECT_EQ(text->GetText(), "only");
    if (pass < 2) Frame(5);
  }
  EXPECT_NE(passes[0], passes[1]);
  EXPECT_NE(passes[1], passes[2]);
  EXPECT_EQ(fetched.size(), 1u);

  marquee->StopMarquee();
  marquee->StopMarquee();  // stopped already: nothing
  Supply({"mid"});
  marquee->StartMarquee();
  Frame(1);
  const float at = X();
  // StopMarquee clears the marquee's own pointer, so a copy is kept to ask the tween afterwards.
  const auto tween = marquee->CurrentTween();
  marquee->StopMarquee();
  EXPECT_FALSE(tween->IsActive());
  EXPECT_FALSE(marquee->GetSceneObject()->ActiveSelf());
  // Stopping hid the object; it is shown again so that a routine or tween still alive would move
  // the text and be noticed.
  marquee->GetSceneObject()->SetActive(true);
  Frame(1);
  EXPECT_EQ(X(), at);
}

TEST_F(MarqueeTest, EveryPassShowsItsWholeTweenEndIncluded) {
  // A 100 -> -200 pass over 4 s: a viewport 200 wide, a text 100 wide, 50 a second.
  Rect(marquee->goScrollRect.Get())->sizeDelta = {200, 40};
  text->width = 100;
  marquee->speed = 50;
  marquee->loopCount = 2;
  Supply({"twice"});
  // Scrolling reads the view's width once, when it starts, so the new size has to be set by now.
  // The pass lasts (100 + 200 / 2) / 50 = 4 s over 300 units, and at 3.75 s X is 100 - 300 * 3.75
  // / 4 = -181.25.
  marquee->StartMarquee();
  EXPECT_EQ(X(), 100);
  Frames(15);  // 3.75 s
  EXPECT_FLOAT_EQ(X(), -181.25f);
  Frame();  // 4.00 s: the wait ends and the second pass is made, after the first one's end
  // The routine has already put the text back at 100, but the first tween's last step in the same
  // frame sets -200. The new tween keeps its start of 100 and shows from the next frame on: 100 -
  // 300 * 0.25 / 4 = 81.25.
  EXPECT_FLOAT_EQ(X(), -200);
  Frame();
  EXPECT_FLOAT_EQ(X(), 81.25f);
  Frames(14);  // 7.75 s
  EXPECT_FLOAT_EQ(X(), -181.25f);
  Frame();
  EXPECT_FLOAT_EQ(X(), -200);
}

// With no passes there is no tween and no timed wait; the single yield after the pass loop spaces
// the messages. The third frame fetches the empty string and ends the run.
TEST_F(MarqueeTest, WithoutPassesMessagesComeOnePerFrame) {
  marquee->loopCount = 0;
  Supply({"a", "b", "c"});
  marquee->StartMarquee();
  EXPECT_EQ(text->GetText(), "a");
  Frame();
  EXPECT_EQ(text->GetText(), "b");
  Frame();
  EXPECT_EQ(text->GetText(), "c");
  Frame();
  EXPECT_FALSE(marquee->_isScrolling);
  EXPECT_EQ(anim::Tween::ActiveCount(), 0u);
}

// A width of 80 fits in the label's 200 and 250 does not, so the two rounds take both branches of
// the width test in Begin.
TEST_F(TextAndLayoutTest, ANarrowTextIsCentredOnItsReferenceAfterLayout) {
  for (float width : {80.0f, 250.0f}) {
    SCOPED_TRACE(width);
    SceneObject* refer = Ui("Refer", nullptr, {10, 10}, {0, 120});
    SceneObject* label = Ui("Label", nullptr, {200, 30}, {50, 0});
    label->SetActive(false);
    auto* text = label->AddComponent<SizedText>();
    text->width = width;
    auto* centred = label->AddComponent<UICenteredText>();
    centred->SetRefer(Rect(refer));
    label->SetActive(true);
    // No target was set, so Awake falls back to the label's own rect.
    EXPECT_EQ(centred->Target(), Rect(label));
    const Vector3 before = label->GetTransform()->Position();
    Frame();
    if (width < 200) {
      EXPECT_EQ(text->alignment, TextAnchor::MiddleCenter);
      EXPECT_FLOAT_EQ(label->GetTransform()->Position().y, refer->GetTransform()->Position().y);
      EXPECT_FLOAT_EQ(label->GetTransform()->Position().x, before.x);
    } else {
      EXPECT_EQ(text->alignment, TextAnchor::UpperLeft);
      EXPECT_EQ(label->GetTransform()->Position(), before);
    }
    Object::DestroyImmediate(label);
    Object::DestroyImmediate(refer);
  }
}

// ---- screen-adaptive layout ----

TEST_F(TextAndLayoutTest, AutoResizeWidensOrHeightensByTheScreensAspect) {
  struct Case {
    int w, h;
    UIAutoResize::Constraint constraint;
    UIAutoResize::AnchorHorizontal ah;
    UIAutoResize::AnchorVertical av;
    Vector2 size, pos;
  };
  using C = UIAutoResize::Constraint;
  using H = UIAutoResize::AnchorHorizontal;
  using V = UIAutoResize::AnchorVertical;
  // a and r are the aspects of the wide screen and of 1920x1080. The width grows by a / r =
  // 1.21875 to 1218.75, and on 1024x768 the height grows by 4 / 3 to about 266.67. The position
  // moves by half the growth, 109.375 or 33.33, with a sign that depends on the anchor; a
  // constraint on the growing axis leaves size and position alone.
  const float a = 2340.0f / 1080.0f, r = 1920.0f / 1080.0f;
  const float wide = 1000 * a / r;
  const float tall = 200 * r / (1024.0f / 768.0f);
  const Case cases[] = {
      {2340, 1080, C::None, H::Left, V::Center, {wide, 200}, {-(wide - 1000) / 2, 0}},
      {2340, 1080, C::None, H::Right, V::Center, {wide, 200}, {(wide - 1000) / 2, 0}},
      {2340, 1080, C::Horizontal, H::Left, V::Center, {1000, 200}, {0, 0}},
      {1024, 768, C::None, H::Center, V::Top, {1000, tall}, {0, -(tall - 200) / 2}},
      {1024, 768, C::Vertical, H::Center, V::Top, {1000, 200}, {0, 0}},
      {1920, 1080, C::None, H::Left, V::Top, {1000, 200}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Screen::SetResolution(c.w, c.h);
    SceneObject* o = Ui("Fit", nullptr, {1000, 200});
    auto* fit = o->AddComponent<UIAutoResize>();
    fit->constraint = c.constraint;
    fit->anchorHorizontal = c.ah;
    fit->anchorVertical = c.av;
    Frame();
    EXPECT_NEAR(Rect(o)->sizeDelta.x, c.size.x, 1e-2);
    EXPECT_NEAR(Rect(o)->sizeDelta.y, c.size.y, 1e-2);
    EXPECT_NEAR(Rect(o)->anchoredPosition.x, c.pos.x, 1e-2);
    EXPECT_NEAR(Rect(o)->anchoredPosition.y, c.pos.y, 1e-2);
    Rect(o)->anchoredPosition = {5, 5};  // the component owns the position
    Frame();
    EXPECT_NEAR(Rect(o)->anchoredPosition.x, c.pos.x, 1e-2);
    Object::DestroyImmediate(o);
  }
  EXPECT_NEAR(wide, 1219, 1);
  EXPECT_EQ(UIAutoResize::GetSignOfAnchor(UIAutoResize::AnchorVertical::Bottom), 1);
}

TEST_F(TextAndLayoutTest, ScreenScaleNarrowsTheAnchorsOnWideScreens) {
  struct Case {
    int w, h;
    bool notch;
    Vector2 min, max;
  };
  // The anchors close in equally from left and right, as with 0.04 and 0.96. The aspect of
  // 2436x1125, about 2.165, takes the larger inset, and SimIphoneX raises the lower edge as well
  // while the upper one stays at 1. The last row pins the boundary: exactly 2.1 still gets 0.04.
  const Case cases[] = {{1920, 1080, false, {0, 0}, {1, 1}},
                        {2160, 1080, false, {0.04f, 0}, {0.96f, 1}},
                        {2436, 1125, false, {0.054187194f, 0}, {0.9458128f, 1}},
                        {2436, 1125, true, {0.054187194f, 0.044444446f}, {0.9458128f, 1}},
                        {2100, 1000, false, {0.04f, 0}, {0.96f, 1}}};  // 2.1 exactly: the middle band
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Screen::SetResolution(c.w, c.h);
    SceneObject* o = Ui("Safe", nullptr, {0, 0});
    Rect(o)->anchorMin = {0, 0};
    Rect(o)->anchorMax = {1, 1};
    o->AddComponent<UIScreenScale>()->SimIphoneX = c.notch;
    Frame();
    EXPECT_EQ(Rect(o)->anchorMin, c.min);
    EXPECT_EQ(Rect(o)->anchorMax, c.max);
    Object::DestroyImmediate(o);
  }
}

TEST_F(TextAndLayoutTest, SizeLocksKeepTheRatioOrFollowTheAspect) {
  SceneObject* o = Ui("Lock", nullptr, {200, 100});
  // The first frame records 200 x 100, a ratio of 2. A new width of 300 pulls the height to 150;
  // after that only the height differs from the last size, so the width follows to 50 * 2 = 100.
  o->AddComponent<UISizeRelateLock>();
  Frame();
  Rect(o)->sizeDelta = {300, 100};
  Frame();
  EXPECT_EQ(Rect(o)->sizeDelta, Vector2(300, 150));
  Rect(o)->sizeDelta = {300, 50};
  Frame();
  Frame();
  EXPECT_EQ(Rect(o)->sizeDelta, Vector2(100, 50));
  // A zero height gives no usable ratio: the rate is 0 and the new size is recorded but not
  // corrected.
  SceneObject* flat = Ui("Flat", nullptr, {200, 0});
  auto* lock = flat->AddComponent<UISizeRelateLock>();
  Frame();
  Rect(flat)->sizeDelta = {300, 0};
  Frame();
  EXPECT_EQ(lock->m_relateRate, 0);
  EXPECT_EQ(Rect(flat)->sizeDelta, Vector2(300, 0));  // only recorded
  EXPECT_EQ(lock->w, 300);

  struct Case {
    int w, h;
    float f;
  };
  // Above 16:9 the factor is the aspect over 1.7777778 plus a tenth of the excess, for 2.0 that is
  // 1.125 + 0.0222 = 1.1472. Below it the fraction is turned over, 1.7777778 / 1.5 = 1.1852, so
  // the size grows on both sides of 16:9.
  for (const Case& c : {Case{2000, 1000, 2.0f / 1.7777778f + 0.2222222f / 10}, Case{1500, 1000, 1.7777778f / 1.5f},
                        Case{1920, 1080, 1}}) {
    SCOPED_TRACE(c.w);
    Screen::SetResolution(c.w, c.h);
    SceneObject* p = Ui("Point", nullptr, {100, 50}, {10, 20});
    Rect(p)->anchorMin = Rect(p)->anchorMax = {0, 1};
    p->AddComponent<UISizeRelateLockAnchor>();
    Frame();
    EXPECT_NEAR(Rect(p)->sizeDelta.x, 100 * c.f, 1e-3);
    EXPECT_NEAR(Rect(p)->sizeDelta.y, 50 * c.f, 1e-3);
    // Moving by half the growth, right and down, holds the top left corner in place. At 1.1472 the
    // left edge is 10 - 50 before and 17.36 - 57.36 after, both -40.
    EXPECT_NEAR(Rect(p)->anchoredPosition.x, 10 + 0.5f * (100 * c.f - 100), 1e-3);
    EXPECT_NEAR(Rect(p)->anchoredPosition.y, 20 - 0.5f * (50 * c.f - 50), 1e-3);
    Object::DestroyImmediate(p);
  }
  EXPECT_NEAR(2.0f / 1.7777778f + 0.2222222f / 10, 1.1472, 1e-4);

  Screen::SetResolution(1500, 1000);
  SceneObject* s = Ui("Stretch", nullptr, {-40, -20}, {0, 0});
  Rect(s)->anchorMin = {0, 0};
  Rect(s)->anchorMax = {1, 1};
  s->AddComponent<UISizeRelateLockAnchor>();
  Frame();
  // With stretched anchors sizeDelta is the difference from the parent's size. The factor turns
  // -40 into about -47.41, and x moves by half the change, about -3.70.
  const float grown = -40 * 1.7777778f / 1.5f;
  EXPECT_NEAR(Rect(s)->sizeDelta.x, grown, 1e-3);
  EXPECT_NEAR(Rect(s)->anchoredPosition.x, (grown + 40) * 0.5f, 1e-3);
}

TEST_F(TextAndLayoutTest, ScaleByAnotherWaitsAFrameAndNeedsAUsableSize) {
  SceneObject* ref = Ui("Ref", nullptr, {300, 150});
  SceneObject* o = Ui("Scaled", nullptr, {10, 10});
  o->SetActive(false);
  auto* s = o->AddComponent<UIScaleAdapteByAnother>();
  s->SetAnother(Rect(ref));
  EXPECT_EQ(s->defaultSize, Vector2(300, 150));
  // SetAnother took the reference's present size as the default, which would leave the scale at 1.
  // With 150 x 300 instead, the scale becomes 300 / 150 = 2 and 150 / 300 = 0.5.
  s->defaultSize = {150, 300};
  o->SetActive(true);
  Frame();  // starts, waits
  EXPECT_EQ(o->GetTransform()->LocalScale(), Vector3(1, 1, 1));
  Frame();
  EXPECT_EQ(o->GetTransform()->LocalScale(), Vector3(2, 0.5f, 1));

  SceneObject* bad = Ui("Bad", nullptr, {10, 10});
  bad->SetActive(false);
  auto* zero = bad->AddComponent<UIScaleAdapteByAnother>();
  // Assigned directly, so SetAnother does not fill defaultSize; the scale stays at 1 and an error
  // naming the object is logged.
  zero->another = Ref<RectTransform>(Rect(ref));
  bad->SetActive(true);
  Frames(2);
  EXPECT_EQ(bad->GetTransform()->LocalScale(), Vector3(1, 1, 1));
  EXPECT_TRUE(WasLogged(LogType::Error, "UIScaleAdapteByAnother: Bad"));
  zero->SetAnother(nullptr);
  EXPECT_EQ(zero->Another(), nullptr);
}

TEST_F(TextAndLayoutTest, GridSpacingSpreadsTheColumnsOverTheWidth) {
  struct Case {
    float width, cell, spacing;
    int columns;
    float gap;
  };
  // The expected gap is (width - columns * cell) / columns, for example (1100 - 900) / 5 = 40. A
  // cell wider than the grid, or a negative one, still gets one column, hence 150 - 180 = -30 and
  // 500 + 20 = 520.
  const Case cases[] = {{1000, 180, 20, 5, 20}, {1100, 180, 20, 5, 40}, {150, 180, 20, 1, -30}, {500, -20, 0, 1, 520}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    SceneObject* o = Ui("Grid", nullptr, {c.width, 300});
    auto* grid = o->AddComponent<GridLayoutGroup>();
    grid->cellSize = {c.cell, 100};
    grid->spacing = {c.spacing, 7};
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    o->AddComponent<UIGridLayoutAutoSpacing>();
    Frame();
    EXPECT_EQ(grid->constraintCount, c.columns);
    EXPECT_FLOAT_EQ(grid->spacing.x, c.gap);
    EXPECT_EQ(grid->spacing.y, 7);
    Object::DestroyImmediate(o);
  }
  SceneObject* o = Ui("Resized", nullptr, {1000, 300});
  auto* grid = o->AddComponent<GridLayoutGroup>();
  grid->cellSize = {180, 100};
  grid->spacing = {20, 0};
  o->AddComponent<UIGridLayoutAutoSpacing>();
  Frame();
  // No Frame follows: the resize itself has to bring the new spacing, 200 / 5 = 40.
  Rect(o)->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 1100);
  EXPECT_FLOAT_EQ(grid->spacing.x, 40);
}

TEST_F(TextAndLayoutTest, ChatBubblesGrowToTheLimitThenWrap) {
  SceneObject* item = Ui("Item", nullptr, {10, 10});
  SceneObject* lab = Ui("lab", item, {100, 40});
  auto* text = lab->AddComponent<KXWRichText>();
  text->font = Font::GetBuiltin();
  text->fontSize = 20;
  text->horizontalOverflow = HorizontalWrapMode::Wrap;
  auto* fitter = lab->AddComponent<KXW::UI::KXWContentSizeFitter>();
  text->SetText("a chat message of some length");
  const float w = text->preferredWidth();
  ASSERT_GT(w, 0);
  // The limit is static and shared with other tests, so it is put back after the checks. The
  // limits tried are derived from the measured width, which makes both outcomes occur whatever the
  // font's metrics are.
  const int saved = UIChatHelper::maxWidthOfMessageItem;
  UIChatHelper::maxWidthOfMessageItem = static_cast<int>(std::ceil(w)) + 1;  // below the limit: one line
  UIChatHelper::SetMsgItemLayout(text);
  EXPECT_EQ(fitter->horizontalFit, ContentSizeFitter::FitMode::PreferredSize);
  EXPECT_EQ(text->horizontalOverflow, HorizontalWrapMode::Overflow);
  UIChatHelper::maxWidthOfMessageItem = static_cast<int>(std::floor(w));  // at or past it: wraps at the limit
  UIChatHelper::SetMsgItemLayout(text);
  EXPECT_EQ(fitter->horizontalFit, ContentSizeFitter::FitMode::Unconstrained);
  EXPECT_EQ(text->horizontalOverflow, HorizontalWrapMode::Wrap);
  // When the text wraps, the limit becomes its fixed width and the height stays at 40.
  EXPECT_EQ(Rect(lab)->sizeDelta, Vector2(std::floor(w), 40));
  UIChatHelper::maxWidthOfMessageItem = saved;

  // The bubbles' texts by their paths.
  SceneObject* other = Ui("Other", nullptr, {10, 10});
  std::vector<KXWRichText*> texts;
  for (const char* sprite : {"content_sprite1", "content_sprite2"}) {
    SceneObject* at = other;
    for (const std::string& part : {std::string("cont"), std::string("cont_qipao"), std::string("sp_qipao"),
                                    std::string(sprite), std::string("cont_text"), std::string("lab")}) {
      // Both paths begin with cont/cont_qipao/sp_qipao. Reusing a child that is found gives one
      // such chain with the two content sprites under it, instead of two separate chains.
      engine::Transform* found = at->GetTransform()->Find(part);
      at = found ? found->GetSceneObject() : Ui(part, at, {10, 10});
    }
    at->AddComponent<KXW::UI::KXWContentSizeFitter>();
    texts.push_back(at->AddComponent<KXWRichText>());
  }
  UIChatHelper::InitOtherMsgItem(other);
  for (KXWRichText* t : texts) {
    EXPECT_EQ(t->horizontalOverflow, HorizontalWrapMode::Overflow);
    EXPECT_EQ(t->GetSceneObject()->GetComponent<KXW::UI::KXWContentSizeFitter>()->horizontalFit,
              ContentSizeFitter::FitMode::PreferredSize);
  }
  EXPECT_FALSE(other->GetTransform()->Find("cont/cont_qipao/sp_qipao/content_sprite2")->GetSceneObject()->ActiveSelf());
}

TEST_F(TextAndLayoutTest, ScriptsFeedTheMarquee) {
  SceneObject* view = Ui("View", nullptr, {400, 40});
  SceneObject* o = Ui("Marquee", view, {400, 40});
  auto* text = Ui("Msg", o, {10, 40})->AddComponent<Text>();
  text->font = Font::GetBuiltin();
  auto* marquee = o->AddComponent<UI::UIMarquee>();
  marquee->mTxtMsg = Ref<Text>(text);
  marquee->goScrollRect = Ref<SceneObject>(view);
  marquee->loopCount = 0;
  lua::LuaEnv env;
  env.SetPath("marquee", Ref<UI::UIMarquee>(marquee));
  // The first message is on show before the script returns. i goes up before the lookup because
  // Lua arrays start at 1; messages[3] is nil, which counts as an empty message and ends the run.
  env.DoString(R"(
    local messages = { "hello", "world" }
    local i = 0
    marquee:InitMarquee(function() i = i + 1 return messages[i] end)
    marquee:StartMarquee()
  )");
  EXPECT_EQ(text->GetText(), "hello");
  Frame();
  EXPECT_EQ(text->GetText(), "world");
  Frame();  // nil: dry
  EXPECT_FALSE(marquee->_isScrolling);
  EXPECT_EQ(env.DoString("return marquee._isScrolling")[0], lua::LuaValue(false));
}

}  // namespace
