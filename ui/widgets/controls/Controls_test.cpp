/*
 * Tests the UI controls by building small object trees in code, stepping frames by hand and
 * reading back positions, flags, recorded blits, played sounds and logged errors. The fixtures
 * share ControlsTest, which registers the control types and clears static state around a test; the
 * derived ones add a builder for their own tree. Input arrives as mouse events, as Press on a
 * button, or as direct calls to handlers and methods. A frame lasts a sixteenth of a second, so
 * the number of frames stepped is often part of what is checked. Several builders keep the root
 * inactive until its fields are filled, so that the components wake with them set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/assets/Resources.h"
#include "engine/lua/LuaEnv.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Layout.h"
#include "ui/framework/FrameworkTesting.h"
#include "ui/widgets/WidgetTesting.h"
#include "ui/widgets/UICapture.h"
#include "ui/widgets/controls/ControlExports.h"
#include "ui/widgets/controls/KXWDropdown.h"
#include "ui/widgets/controls/KXWScrollRect.h"
#include "ui/widgets/controls/KXWTab.h"
#include "ui/widgets/controls/UIBlur.h"

namespace {

using namespace engine;
using KXW::UI::KXWDropdown;
using KXW::UI::KXWSilder;
using KXW::UI::KXWTab;
using KXW::UI::KXWTabGroup;
using KXW::UI::UICapture;

// "Row" and 3 give "Row3".
std::string Named(const char* prefix, size_t i) {
  std::string name = prefix;
  name += std::to_string(i);
  return name;
}

// Runs a callback in its Update, as a script showing a panel does.
class UpdateHook : public Behaviour {
 public:
  std::function<void()> action;
  void Update() override {
    // The exchange empties the field before the call, so an action runs once, and an action that
    // stores a new one does not have it overwritten afterwards.
    if (auto a = std::exchange(action, nullptr)) a();
  }
  std::shared_ptr<Component> Clone() const override { return CloneAs<UpdateHook>(); }
};

// Base of the fixtures here. The blur and capture classes keep static state that outlives a scene,
// so it is reset both before a test, whatever ran earlier, and after it.
class ControlsTest : public KXW::testing::FrameworkTest {
 protected:
  ControlsTest() {
    KXW::UI::RegisterControlTypes();
    UIBlur::ResetForTests();
    UICapture::ResetForTests();
  }
  ~ControlsTest() override {
    UIBlur::ResetForTests();
    UICapture::ResetForTests();
    // The resolution is global too; BlurTest changes it, and restoring it here keeps that from
    // reaching other tests.
    Screen::ResetForTests();
  }

  static RectTransform* Rect(SceneObject* o) { return KXW::UI::testing::RectOf(o); }
  // A UI object of the size, its pivot at the screen point (x, y) when parent is the canvas.
  SceneObject* Ui(const std::string& name, SceneObject* parent, Vector2 size, Vector2 at = {}) {
    return KXW::UI::testing::MakeUi(name, parent ? parent : canvas, size, at);
  }
  // Calls f in the Update of the next frame, and steps that frame.
  void DuringFrame(std::function<void()> f) {
    // The hook object is made on first use and serves all later calls within the same test.
    if (!actions) actions = SceneObject::Create("Actions")->AddComponent<UpdateHook>();
    // The frame is stepped before this method returns, so callers may pass lambdas that capture
    // their locals by reference.
    actions->action = std::move(f);
    Frame();
  }
  // Presses at from and moves in equal steps that end exactly on to. The button stays down, so the
  // caller checks the state during the drag and then calls MouseUp itself. From x 700 to 550 in
  // four steps the pointer stops at 662.5, 625, 587.5 and 550.
  void Drag(Vector2 from, Vector2 to, int steps = 4) {
    MouseDown(from.x, from.y);
    for (int i = 1; i <= steps; ++i) {
      const Vector2 p = Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps));
      MouseTo(p.x, p.y);
    }
  }
  // Null until the first DuringFrame; the scene owns the component.
  UpdateHook* actions = nullptr;
};

// ---- scroll views ----

// The canvas spans the 1280 x 720 screen with its origin at the centre.
constexpr Vector2 kCentre{640, 360};

// A 400 x 200 window over a strip of pages lying side by side, with a row of dots below. The
// scroll rect and the page view sit on the same object, so a drag event sent to it reaches both.
class PageViewTest : public ControlsTest {
 protected:
  void Build(int pages, float sensitivity = 0) {
    pager = Ui("Pager", nullptr, {400, 200});
    Rect(pager)->anchoredPosition = {};
    strip = Ui("Strip", pager, {400, 200});
    // Anchored and pivoted at the left edge, the strip grows to the right when it is widened, and
    // with coinciding anchors its size delta is its full width.
    Rect(strip)->anchorMin = Rect(strip)->anchorMax = Rect(strip)->pivot = {0, 0.5f};
    for (int i = 0; i < pages; ++i) {
      // Page centres lie 200, 600, 1000 and so on from the strip's left edge, so neighbouring
      // pages touch.
      SceneObject* page = Ui(Named("Page", static_cast<size_t>(i)), strip, {400, 200}, {200.0f + 400.0f * i, 0});
      Rect(page)->anchorMin = Rect(page)->anchorMax = {0, 0.5f};
    }
    dots = Ui("Dots", nullptr, {100, 20}, {0, -150});
    // Without this the group would insist on one dot being on, and the state before the first page
    // turn has none.
    dots->AddComponent<ToggleGroup>()->allowSwitchOff = true;
    // A single dot is enough: it is the pattern from which the view makes up one dot per page.
    SceneObject* dot = Ui("Dot", dots, {20, 20});
    dot->AddComponent<Toggle>()->SetGroup(dots->GetComponent<ToggleGroup>());
    scroll = pager->AddComponent<KXWScrollRect>();
    scroll->content = Ref<RectTransform>(Rect(strip));
    scroll->vertical = false;
    pager->AddComponent<Image>();
    view = pager->AddComponent<KXWPageView>();
    view->content = Ref<RectTransform>(Rect(strip));
    view->toggleList = Ref<Transform>(dots->GetTransform());
    view->sensitivity = sensitivity;
    // Records the page changes in order; tests clear the list when they want to see only what
    // follows.
    view->OnPageChanged.Add([this](int page) { changes.push_back(page); });
    Frame();  // it starts
  }
  // A drag of the view from one normalised position to another, through the object's receivers.
  void DragBetween(float from, float to) {
    // The scroll position is set directly between the two events while the pointer stays at the
    // centre. The scroll rect therefore sees no travel of its own, and the normalised numbers are
    // exactly those given.
    PointerEventData data(system);
    data.position = kCentre;
    // Must come before the begin event, since the view measures the travel from the position it
    // finds there.
    scroll->SetNormalizedPosition({from, 0});
    ExecuteEvents::Execute<IBeginDragHandler>(pager, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
    scroll->SetNormalizedPosition({to, 0});
    ExecuteEvents::Execute<IEndDragHandler>(pager, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
  }
  // Gives the index of the first dot that is on, or -1 when none is.
  int DotOn() const {
    for (size_t i = 0; i < dots->GetTransform()->ChildCount(); ++i)
      if (dots->GetTransform()->GetChild(i)->GetSceneObject()->GetComponent<Toggle>()->isOn()) return static_cast<int>(i);
    return -1;
  }
  SceneObject *pager = nullptr, *strip = nullptr, *dots = nullptr;
  KXWScrollRect* scroll = nullptr;
  KXWPageView* view = nullptr;
  std::vector<int> changes;
};

TEST_F(PageViewTest, PagesGetEvenPositionsAndADotEach) {
  Build(4);
  // The strip was built 400 wide and the view widened it to 4 x 400. The window covers 400 of
  // that, which leaves 1200 to scroll, so page i sits at 400i / 1200, or i / 3.
  EXPECT_EQ(Rect(strip)->sizeDelta, Vector2(1600, 200));
  ASSERT_EQ(view->m_posList.size(), 4u);
  const float expected[] = {0, 1.0f / 3, 2.0f / 3, 1};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(view->m_posList[static_cast<size_t>(i)], expected[i], 1e-6) << i;
  EXPECT_EQ(dots->GetTransform()->ChildCount(), 4u);
  EXPECT_EQ(DotOn(), -1);  // the clones are off, and nothing is current yet

  // pageTo jumps: the position, the event and the dot are checked without stepping a frame.
  view->pageTo(2);
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 2.0f / 3, 1e-5);
  EXPECT_EQ(changes, std::vector<int>{2});
  EXPECT_EQ(DotOn(), 2);
  view->pageTo(4);  // outside: nothing
  view->pageTo(-1);
  EXPECT_EQ(view->m_currentPageIndex, 2);
}

// The aim is the release point plus the travel times the sensitivity, limited to 0 to 1, and the
// page position nearest to it wins. With 4 pages and sensitivity 2, a drag from 1 to 0.9 aims at
// 0.9 - 0.1 x 2 = 0.7; the nearest position is 2/3, page 2.
TEST_F(PageViewTest, ADragEndsOnThePageNearestItsExtrapolatedTravel) {
  struct Case {
    int pages;
    float sensitivity, from, to;
    int page;
  };
  const Case cases[] = {
      {4, 1, 0, 0.2f, 1},    // aims at 0.4
      {4, 0, 0, 0.2f, 1},    // the release point itself
      {4, 0, 0, 0.16f, 0},   // below halfway to page 1
      {4, 0, 0, 0.17f, 1},   // past it
      {3, 0, 0, 0.25f, 0},   // exactly halfway: the lower page
      {3, 0, 1, 0.75f, 1},   // from the right, halfway between 1 and 2
      {4, 2, 1, 0.9f, 2},    // 0.7 aimed
      {4, 1, 0.5f, 1, 3},    // 1.5 is limited to 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pages) + " pages, sensitivity " + std::to_string(c.sensitivity) + ", " +
                 std::to_string(c.from) + " to " + std::to_string(c.to));
    Build(c.pages, c.sensitivity);
    DragBetween(c.from, c.to);
    // Page, dot and target are settled as the drag ends, so no frame is needed here; only the
    // strip's own movement takes time.
    EXPECT_EQ(view->m_currentPageIndex, c.page);
    EXPECT_EQ(DotOn(), c.page);
    EXPECT_FLOAT_EQ(view->m_targethorizontal, view->m_posList[static_cast<size_t>(c.page)]);
    // The next Build overwrites these pointers, so both trees go now. The strip and its pages are
    // children of the pager and go with it, while the dots hang from the canvas separately.
    Object::DestroyImmediate(pager);
    Object::DestroyImmediate(dots);
    changes.clear();
  }
}

TEST_F(PageViewTest, TheEaseTakesAQuarterSecondAndTheSamePageRaisesNothing) {
  Build(4, 1);
  view->pageTo(1);
  changes.clear();
  DragBetween(1.0f / 3, 0.4f);  // aims at 0.47: back to page 1
  // Page 1 was already current, so no change is reported, yet the strip still has to ease back
  // from 0.4.
  EXPECT_TRUE(changes.empty());
  EXPECT_FALSE(view->m_stopMove);
  Frames(3);  // 0.1875 s
  EXPECT_FALSE(view->m_stopMove);
  EXPECT_GT(scroll->horizontalNormalizedPosition(), 1.0f / 3 + 1e-4f);
  Frame();  // 0.25 s: there
  EXPECT_TRUE(view->m_stopMove);
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 1.0f / 3, 1e-5);

  // Paused, the ease holds.
  DragBetween(1.0f / 3, 0.6f);
  // Frames still step at time scale 0, but no scaled time passes, so eight of them leave the strip
  // where it was released.
  Time::SetTimeScale(0);
  Frames(8);
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 0.6f, 1e-5);
  Time::SetTimeScale(1);
  Frames(4);
  // The aim was 0.6 + (0.6 - 1/3) = 0.867, beyond 0.833, the halfway point between pages 2 and 3,
  // so the strip ends on the last page. The four frames count from the pause because none of the
  // ease was used up during it.
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 1, 1e-5);
  EXPECT_EQ(changes, std::vector<int>{3});
}

TEST_F(PageViewTest, ASwipeWithTheMouseTurnsThePage) {
  Build(4, 1);
  Drag({700, 360}, {550, 360});  // 112.5 px of 1200 after the first move began the drag: aimed at 0.1875
  // The button is still down at this point, so the strip follows the pointer and no page has been
  // chosen.
  EXPECT_TRUE(view->m_isDrag);
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 112.5f / 1200, 1e-4);
  MouseUp(550, 360);
  // The release point alone, 0.094, lies nearer to page 0. The sensitivity of 1 doubles it to
  // 0.1875, past the halfway point of 1/6, and that turns the page.
  EXPECT_EQ(changes, std::vector<int>{1});
  Frames(4);
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 1.0f / 3, 1e-5);
}

TEST_F(PageViewTest, WithoutAScrollRectTheViewLogsOnceAndStaysInert) {
  SceneObject* bare = Ui("Bare", nullptr, {100, 100});
  auto* lone = bare->AddComponent<KXWPageView>();
  lone->content = Ref<RectTransform>(Rect(Ui("Strip", bare, {100, 100})));
  Frames(2);
  EXPECT_TRUE(WasLogged(LogType::Error, "KXWPageView: Bare"));
  EXPECT_EQ(CountLogged(LogType::Error), 1u);
  // None of these calls may reach for the scroll rect that was not found: the index stays -1 and
  // no drag begins.
  lone->pageTo(0);
  PointerEventData data(system);
  lone->OnBeginDrag(data);
  lone->OnEndDrag(data);
  EXPECT_EQ(lone->m_currentPageIndex, -1);
  EXPECT_FALSE(lone->m_isDrag);

  Build(1);  // a single page sits at 0
  // With one page the even spacing i / (pages - 1) would divide by zero, so this case needs a
  // position of its own.
  ASSERT_EQ(view->m_posList.size(), 1u);
  EXPECT_EQ(view->m_posList[0], 0);
}

// Exercises programmatic scrolling: glides from one row to another, focusing a row, and the
// visibility test.
class GlideTest : public ControlsTest {
 protected:
  // A vertical view of 400 x 400 over a 400 x 2000 column of 20 rows.
  void Build(SceneObject* parent = nullptr) {
    viewObj = Ui("View", parent, {400, 400});
    column = Ui("Column", viewObj, {400, 2000});
    // Anchors and pivot at the top centre make the column's anchored y the distance scrolled: 0
    // shows the first rows, and larger values move the column up.
    Rect(column)->anchorMin = Rect(column)->anchorMax = Rect(column)->pivot = {0.5f, 1};
    for (int i = 0; i < 20; ++i) {
      // Row i has its centre 50 + 100i below the column's top, so row 2 is at 250 and row 6 at
      // 650.
      SceneObject* row = Ui(Named("Row", static_cast<size_t>(i)), column, {400, 100}, {0, -50.0f - 100.0f * i});
      Rect(row)->anchorMin = Rect(row)->anchorMax = {0.5f, 1};
      rows.push_back(row);
    }
    viewObj->AddComponent<Image>();
    scroll = viewObj->AddComponent<KXWScrollRect>();
    scroll->content = Ref<RectTransform>(Rect(column));
    scroll->horizontal = false;
  }
  float ContentY() const { return Rect(column)->anchoredPosition.y; }
  SceneObject *viewObj = nullptr, *column = nullptr;
  std::vector<SceneObject*> rows;
  KXWScrollRect* scroll = nullptr;
  // A member and not a local, so that callbacks capturing this can still count when they run
  // frames later.
  int calls = 0;
};

TEST_F(GlideTest, AGlideEasesOutAndArrivesAfterItsDistanceOverTheSpeed) {
  Build();
  scroll->slideSpeed = 800;  // 400 units: half a second, 8 frames
  // Row 6 (its centre 650 below the top) goes where row 2 is.
  scroll->Move2TargetPos(rows[2], rows[6], [this] { ++calls; });
  EXPECT_TRUE(scroll->isMoving);
  // The distance between the two rows' centres: 650 - 250.
  EXPECT_FLOAT_EQ(scroll->dDistance, 400);
  std::vector<float> ys;
  for (int i = 0; i < 8; ++i) {
    Frame();
    ys.push_back(ContentY());
  }
  EXPECT_FALSE(scroll->isMoving);
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(ContentY(), 400);
  for (size_t i = 1; i < ys.size(); ++i) EXPECT_GT(ys[i], ys[i - 1]);
  // A frame moves the content by elapsed time over duration of what is left, not of the whole way.
  // The first covers 1/8 of 400, giving 50; the second covers 2/8 of the remaining 350, giving
  // 137.5. On the eighth frame the fraction is 1, so the glide lands exactly on its end.
  EXPECT_FLOAT_EQ(ys[1], 50 + 350 * 0.25f);  // each frame from where the content is
  // Further frames after the arrival must not run the callback again.
  Frames(2);
  EXPECT_EQ(calls, 1);

  // Far down the column the glide stops where the anchored position reaches the size delta.
  scroll->Move2TargetPos(rows[0], rows[19], [this] { ++calls; });
  // Rows 19 and 0 are 1900 apart, which from the present 400 would lead to 2300. The end is held
  // at 2000, the column's height, so 1600 remain. The difference to the local position is used
  // because the end is stored in local coordinates.
  EXPECT_FLOAT_EQ(scroll->moveEndPos.y - Rect(column)->LocalPosition().y, 2000 - 400);
}

TEST_F(GlideTest, ANewGlideReplacesTheOldAndADragCancelsSilently) {
  Build();
  int first = 0, second = 0;
  scroll->Move2TargetPos(rows[2], rows[6], [&] { ++first; });
  Frame();
  scroll->Move2TargetPos(rows[2], rows[4], [&] { ++second; });
  Frames(10);
  // The replaced glide drops its callback for good; it is not run early at the moment of
  // replacement either.
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);

  // Held at time scale 0.
  const float y = ContentY();
  // This glide counts on first again, so the last check of the test covers both the replaced glide
  // and the dragged one.
  scroll->Move2TargetPos(rows[2], rows[8], [&] { ++first; });
  Time::SetTimeScale(0);
  Frames(5);
  EXPECT_TRUE(scroll->isMoving);
  // The glide stays pending at time scale 0: still marked as moving, but with the content in
  // place.
  EXPECT_FLOAT_EQ(ContentY(), y);
  Time::SetTimeScale(1);

  // A drag during the glide stops it; its callback never runs.
  int begun = 0;
  scroll->onBeginDragEvent.Add([&] { ++begun; });
  // Both points lie inside the view, which covers 440 to 840 by 160 to 560 on screen, so the press
  // lands on it.
  Drag({640, 300}, {640, 340});
  EXPECT_EQ(begun, 1);
  EXPECT_FALSE(scroll->isMoving);
  MouseUp(640, 340);
  // Enough frames for a surviving glide to show itself by running its callback.
  Frames(10);
  EXPECT_EQ(first, 0);
}

TEST_F(GlideTest, FocusGlidesJustFarEnoughOneFrameLater) {
  Build();
  // Focus works in two stages: the next frame computes the offset and the glide starts from there.
  // Even a row that needs no movement therefore calls back only on the second frame.
  scroll->Focus(rows[1], [this] { ++calls; });  // already in view
  Frame();  // the offset is computed
  EXPECT_EQ(calls, 0);
  Frame();  // the zero-length glide ends
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(ContentY(), 0);

  scroll->Focus(rows[5], [this] { ++calls; });  // its bottom is 200 below the view's
  Frame();
  // Row 5 ends 600 below the column's top and the view shows the first 400, so the shortest move
  // that reveals it whole is 200.
  EXPECT_FLOAT_EQ(scroll->moveEndPos.y - Rect(column)->LocalPosition().y, 200);
  Frames(4);
  EXPECT_EQ(calls, 2);
  EXPECT_FLOAT_EQ(ContentY(), 200);
  scroll->Focus(rows[0], [this] { ++calls; });  // now above: back down
  // Row 0 now starts 200 above the view's top, so the shortest move is the same 200 back.
  Frames(6);
  EXPECT_FLOAT_EQ(ContentY(), 0);
}

TEST_F(GlideTest, FocusDividesByTheViewsWorldScale) {
  SceneObject* half = Ui("Half", nullptr, {800, 800});
  // Under a parent at half scale the 400-unit view is 200 world units high, which makes world and
  // local distances differ by a factor of two.
  half->GetTransform()->SetLocalScale({0.5f, 0.5f, 0.5f});
  Build(half);
  // An item whose top is 100 world units above the view's top (the view's top is at 100 world units).
  SceneObject* item = Ui("Above", column, {400, 100});
  Rect(item)->anchorMin = Rect(item)->anchorMax = {0.5f, 1};
  Rect(item)->anchoredPosition = {0, 150};  // its top is 200 local units above the column's top
  scroll->Focus(item, [this] { ++calls; });
  Frame();  // the offset
  // The gap of 100 world units divided by the scale 0.5 is 200 local units. It is negative because
  // the column has to come down to show an item above the view. Without the division the glide
  // would stop halfway.
  EXPECT_FLOAT_EQ(scroll->moveEndPos.y - Rect(column)->LocalPosition().y, -200);
}

TEST_F(GlideTest, IsInScrollRectAtTheEdges) {
  Build();
  SceneObject* probe = Ui("Probe", nullptr, {100, 100});
  // The view reaches 200 from its centre and the probe 50 from its own. The probe is wholly inside
  // while |y| + 50 is at most 200, so up to 150, and overlaps while |y| - 50 is at most 200, so up
  // to 250. Touching edges count as a hit in both tests.
  struct Case {
    float y;  // the probe's centre, from the view's centre
    bool overlaps, inside;
  };
  const Case cases[] = {
      {0, true, true},       {150, true, true},     // touching the top from inside
      {151, true, false},    {250, true, false},    // its bottom on the view's top
      {251, false, false},   {-250, true, false},   {-251, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    Rect(probe)->anchoredPosition = {0, c.y};
    // The second argument picks the test: false asks for overlap, true for the probe being wholly
    // inside.
    EXPECT_EQ(scroll->IsInScrollRect(probe, false), c.overlaps);
    EXPECT_EQ(scroll->IsInScrollRect(probe, true), c.inside);
  }
  Rect(probe)->anchoredPosition = {500, 0};  // beside it: the horizontal test is off for a vertical view
  EXPECT_TRUE(scroll->IsInScrollRect(probe, true));
  // With horizontal scrolling on, x counts as well: the probe spans 450 to 550 while the view ends
  // at 200, so even the overlap test fails.
  scroll->horizontal = true;
  EXPECT_FALSE(scroll->IsInScrollRect(probe, false));
}

TEST_F(ControlsTest, TheJoystickKnobStaysWithinItsRadiusAndReturns) {
  SceneObject* stick = Ui("Stick", nullptr, {200, 200});
  SceneObject* knob = Ui("Knob", stick, {60, 60});
  stick->AddComponent<Image>();
  auto* circle = stick->AddComponent<ScrollCircle>();
  circle->content = Ref<RectTransform>(Rect(knob));
  // The default mode would hold the knob within the view's bounds, as the second half of the test
  // shows, and hide the effect of the radius.
  circle->movementType = ScrollRect::MovementType::Unrestricted;
  Frame();
  // The radius equals the full side of the 200-unit stick, not half of it.
  EXPECT_EQ(circle->mRadius, 200);
  MouseDown(640, 360);
  MouseTo(652, 360);  // the drag begins here
  // The pointer is 300 from where the drag began, at 652, and the knob is held at 200.
  MouseTo(952, 360);
  EXPECT_NEAR(Rect(knob)->anchoredPosition.x, 200, 1e-3);
  // 100 across and 100 up from the start of the drag is about 141 away, within the radius, so the
  // knob follows exactly.
  MouseTo(752, 460);  // inside the circle: free
  EXPECT_NEAR(Rect(knob)->anchoredPosition.x, 100, 1e-3);
  EXPECT_NEAR(Rect(knob)->anchoredPosition.y, 100, 1e-3);
  MouseUp(752, 460);
  // The knob is back as soon as the button is released, with no frame stepped.
  EXPECT_EQ(Rect(knob)->anchoredPosition, Vector2(0, 0));

  // Clamped (the default), a knob as large as the view cannot move at all.
  circle->movementType = ScrollRect::MovementType::Clamped;
  Rect(knob)->sizeDelta = {200, 200};
  Drag(kCentre, kCentre + Vector2(100, 0));
  // Checked while the button is still down, since a release would bring the knob back anyway and
  // prove nothing.
  EXPECT_EQ(Rect(knob)->anchoredPosition, Vector2(0, 0));
  MouseUp(740, 360);
}

TEST_F(ControlsTest, TheSliderReportsDragsAfterItsOwnHandling) {
  SceneObject* o = Ui("Slider", nullptr, {400, 40});
  o->AddComponent<Image>();
  SceneObject* fillArea = Ui("Fill Area", o, {400, 40});
  SceneObject* fill = Ui("Fill", fillArea, {0, 0});
  auto* slider = o->AddComponent<KXWSilder>();
  slider->SetFillRect(Rect(fill));
  std::vector<float> seen;
  // The listener reads the value during the event. The slider spans 440 to 840, so the last stop,
  // 740, is (740 - 440) / 400 = 0.75. Were the event raised before the slider's own handling, the
  // last value seen would be that of the previous stop, 0.5.
  slider->onDrag.Add([&] { seen.push_back(slider->value()); });
  Drag({440, 360}, {740, 360}, 3);
  ASSERT_FALSE(seen.empty());
  EXPECT_NEAR(seen.back(), 0.75f, 1e-4);
  MouseUp(740, 360);
}

// ---- drop-downs, lists, HUD buttons ----

TEST_F(ControlsTest, DropdownRowsAreNumberedFromZeroEachTimeItOpens) {
  SceneObject* o = Ui("Dropdown", nullptr, {200, 40});
  o->AddComponent<Image>();
  auto* dropdown = o->AddComponent<KXWDropdown>();
  SceneObject* templ = Ui("Template", o, {200, 120});
  SceneObject* item = Ui("Item", templ, {200, 40});
  item->AddComponent<Toggle>();
  Ui("Label", item, {200, 40})->AddComponent<Text>();
  // The template stays hidden; the visible rows are clones of its item, which is why their names
  // end in (Clone).
  templ->SetActive(false);
  dropdown->template_ = Ref<RectTransform>(Rect(templ));
  dropdown->AddOptions({"a", "b", "c"});
  std::vector<std::string> rows;
  dropdown->onCreateItem.Add([&](SceneObject* row, int index) {
    rows.push_back(std::to_string(index) + ":" + row->Name());
  });
  // Opened twice because a row counter that carried over would number the second list from 3.
  for (int open = 0; open < 2; ++open) {
    rows.clear();
    Tap(640, 360);
    ASSERT_TRUE(dropdown->IsExpanded());
    EXPECT_EQ(rows, (std::vector<std::string>{"0:Item(Clone)", "1:Item(Clone)", "2:Item(Clone)"}));
    // The counter is one past the last row, which makes it equal to the number of options.
    EXPECT_EQ(dropdown->mIndex, 3);
    dropdown->Hide();
    Frame();  // the list goes at the end of the frame
  }
}

// An accordion is three parallel arrays: opening buttons, closing buttons and contents, where
// index i in all three is one section. The builder takes the lengths separately so that tests can
// make them disagree.
class DropDownListTest : public ControlsTest {
 protected:
  DropDownList* Build(size_t opens, size_t closes, size_t lists, int defaultIndex) {
    SceneObject* o = Ui("Accordion", nullptr, {100, 100});
    // Keeps the component from waking before its arrays and default index are in place.
    o->SetActive(false);
    auto* list = o->AddComponent<DropDownList>();
    auto add = [&](const char* kind, size_t n, DropDownList::SceneObjects& into) {
      for (size_t i = 0; i < n; ++i) into.emplace_back(Ui(Named(kind, i), o, {10, 10}));
    };
    // The objects are made without a Button. The component adds the buttons when it sets itself
    // up, so their absence later shows that the setup was refused.
    add("Open", opens, list->btnDropDowns);
    add("Close", closes, list->btnHideUps);
    add("List", lists, list->listViews);
    list->defaultListViewIndex = defaultIndex;
    o->SetActive(true);
    Frame();
    return list;
  }
  // Each section as "o" (open, its content shown) or "-", checking its buttons agree.
  static std::string Sections(const DropDownList& l) {
    std::string s;
    for (size_t i = 0; i < l.listViews.size(); ++i) {
      const bool open = l.listViews[i]->ActiveSelf();
      EXPECT_EQ(l.btnDropDowns[i]->ActiveSelf(), !open) << i;
      EXPECT_EQ(l.btnHideUps[i]->ActiveSelf(), open) << i;
      s += open ? 'o' : '-';
    }
    return s;
  }
};

TEST_F(DropDownListTest, OneSectionIsOpenAtATime) {
  // Section 1 is already open after the first frame, because it is the default.
  DropDownList* list = Build(3, 3, 3, 1);
  EXPECT_EQ(Sections(*list), "-o-");
  EXPECT_EQ(list->currentActiveIndex, 1);
  list->btnDropDowns[2]->GetComponent<Button>()->Press();
  EXPECT_EQ(Sections(*list), "--o");
  list->btnHideUps[2]->GetComponent<Button>()->Press();
  EXPECT_EQ(Sections(*list), "---");
  // -1 stands for no open section.
  EXPECT_EQ(list->currentActiveIndex, -1);
  list->ShowListView(0);
  list->ShowListView(0);  // closes and reopens
  EXPECT_EQ(Sections(*list), "o--");
}

TEST_F(DropDownListTest, MismatchedArraysOrADefaultOutsideLeaveItInert) {
  struct Case {
    size_t opens, closes, lists;
    int defaultIndex;
  };
  // In turn: too few closing buttons, too few contents, a default one past the end, a negative
  // default, and empty arrays, for which even index 0 lies outside.
  const Case cases[] = {{3, 2, 3, 0}, {3, 3, 2, 0}, {3, 3, 3, 3}, {3, 3, 3, -1}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.opens) + "/" + std::to_string(c.closes) + "/" + std::to_string(c.lists) + " default " +
                 std::to_string(c.defaultIndex));
    // The log is shared by the loop, so it is emptied for the count of one error to belong to this
    // case alone.
    logged.clear();
    DropDownList* list = Build(c.opens, c.closes, c.lists, c.defaultIndex);
    EXPECT_EQ(CountLogged(LogType::Error), 1u);
    EXPECT_TRUE(WasLogged(LogType::Error, "DropDownList: Accordion"));
    for (const auto& b : list->btnDropDowns) EXPECT_EQ(b->GetComponent<Button>(), nullptr);
    list->ShowListView(0);
    list->HideListView(0);
    for (const auto& v : list->listViews) EXPECT_TRUE(v->ActiveSelf());  // untouched
    Frames(2);
    // Neither the calls above nor the extra frames may report the same problem again.
    EXPECT_EQ(CountLogged(LogType::Error), 1u);
    Object::DestroyImmediate(list->GetSceneObject());
  }
}

TEST_F(ControlsTest, ListsAdoptObjectsAndClearAtTheEndOfTheFrame) {
  SceneObject* boxObj = Ui("Box", nullptr, {300, 300}, {-200, 0});
  auto* box = boxObj->AddComponent<ListBox>();
  SceneObject* loose = Ui("Loose", nullptr, {50, 50}, {120, 80});
  // The box keeps the world position of what it adopts, whereas the list view further down keeps
  // the local values.
  const Vector3 where = loose->GetTransform()->Position();
  box->AddItem(loose);
  EXPECT_EQ(loose->GetTransform()->Parent(), boxObj->GetTransform());
  EXPECT_EQ(loose->GetTransform()->Position(), where);

  SceneObject* viewObj = Ui("List", nullptr, {300, 300});
  SceneObject* content = Ui("Content", viewObj, {300, 300});
  // A layer set on purpose, so that the comparison after AddItem shows the item taking the layer
  // of its new parent.
  content->SetLayer(Layers::NameToLayer("guide"));
  content->AddComponent<VerticalLayoutGroup>();
  auto* list = viewObj->AddComponent<ListView>();
  list->content = Ref<RectTransform>(Rect(content));
  SceneObject* a = Ui("A", nullptr, {50, 50}, {300, 300});
  list->AddItem(a);
  EXPECT_EQ(a->GetTransform()->Parent(), content->GetTransform());
  EXPECT_EQ(Rect(a)->anchoredPosition, Vector2(300, 300));  // local values kept for the layout to place
  EXPECT_NE(a->GetComponent<LayoutElement>(), nullptr);
  EXPECT_EQ(a->Layer(), content->Layer());

  // Runs inside an Update so that the state between Clear and the end of the frame can be seen.
  DuringFrame([&] {
    list->Clear();
    list->AddItem(Ui("B", nullptr, {50, 50}));
    EXPECT_EQ(content->GetTransform()->ChildCount(), 2u);  // A is still there
  });
  // Clear marks only the children present when it is called, so B, added later in the same frame,
  // survives while A goes.
  ASSERT_EQ(content->GetTransform()->ChildCount(), 1u);
  EXPECT_EQ(content->GetTransform()->GetChild(0)->GetSceneObject()->Name(), "B");
}

TEST_F(ControlsTest, HudButtonsExpandShrinkToggleAListAndFlipTheArrow) {
  SceneObject* hudObj = Ui("Hud", nullptr, {10, 10});
  // The controller must wake with its button fields filled, so the object stays inactive until
  // they are.
  hudObj->SetActive(false);
  auto* hud = hudObj->AddComponent<HudController>();
  SceneObject* extra = Ui("Extra", hudObj, {10, 10});
  auto* expand = Ui("Expand", hudObj, {10, 10})->AddComponent<Button>();
  auto* shrink = Ui("Shrink", hudObj, {10, 10})->AddComponent<Button>();
  hud->ExpansionButtons = {Ref<SceneObject>(extra)};
  hud->BtnExpand = Ref<Button>(expand);
  hud->BtnShrink = Ref<Button>(shrink);
  hudObj->SetActive(true);
  SceneObject* listObj = Ui("Menu", nullptr, {10, 10});
  listObj->SetActive(false);
  SceneObject* toggler = Ui("Toggler", nullptr, {10, 10});
  auto* toggle = toggler->AddComponent<Button>();
  toggler->AddComponent<BtnDropDown>()->ListView = Ref<SceneObject>(listObj);
  // The gift button looks the arrow up by this name among active objects, so the arrow is made,
  // and left active, before the first frame.
  SceneObject* arrow = Ui(BtnGiftController::kArrowName, nullptr, {10, 10});
  SceneObject* gift = Ui("Gift", nullptr, {10, 10});
  auto* giftButton = gift->AddComponent<Button>();
  gift->AddComponent<BtnGiftController>();
  Frame();

  expand->Press();
  EXPECT_TRUE(extra->ActiveSelf());
  EXPECT_FALSE(expand->GetSceneObject()->ActiveSelf());
  EXPECT_TRUE(shrink->GetSceneObject()->ActiveSelf());
  shrink->Press();
  EXPECT_FALSE(extra->ActiveSelf());
  EXPECT_TRUE(expand->GetSceneObject()->ActiveSelf());
  EXPECT_FALSE(shrink->GetSceneObject()->ActiveSelf());

  toggle->Press();
  EXPECT_TRUE(listObj->ActiveSelf());
  toggle->Press();
  EXPECT_FALSE(listObj->ActiveSelf());

  // Each press flips between half a turn and none. The odd number of presses leaves the arrow at
  // 180, which the final check relies on.
  const float angles[] = {180, 0, 180};
  for (float z : angles) {
    giftButton->Press();
    EXPECT_NEAR(arrow->GetTransform()->LocalEulerAngles().z, z, 1e-3);
  }
  // No error so far, so the single one counted at the end belongs to the button without an arrow.
  EXPECT_EQ(CountLogged(LogType::Error), 0u);

  // Without an active arrow: logged once, and its clicks do nothing.
  arrow->SetActive(false);
  SceneObject* lost = Ui("LostGift", nullptr, {10, 10});
  auto* lostButton = lost->AddComponent<Button>();
  lost->AddComponent<BtnGiftController>();
  Frame();
  EXPECT_TRUE(WasLogged(LogType::Error, "BtnGiftController: no active IconArrow for LostGift"));
  lostButton->Press();
  lostButton->Press();
  EXPECT_EQ(CountLogged(LogType::Error), 1u);
  EXPECT_NEAR(arrow->GetTransform()->LocalEulerAngles().z, 180, 1e-3);
}

// ---- tabs ----

class TabTest : public ControlsTest {
 protected:
  // A group of three tabs A, B, C (B's tag left empty), each with a page.
  void Build(const std::string& defaultTab = {}) {
    groupObj = Ui("Tabs", nullptr, {600, 100}, {0, 200});
    // The group wakes only after its tabs have joined and have their tags and pages, so its start
    // sees the full set.
    groupObj->SetActive(false);
    group = groupObj->AddComponent<KXWTabGroup>();
    group->mDefaultTab = defaultTab;
    const char* names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
      // The centres are 200 apart around the group's own, which puts them at 440, 640 and 840 on
      // screen.
      SceneObject* o = Ui(std::string("Tab") + names[i], groupObj, {100, 60}, {-200.0f + 200.0f * i, 0});
      o->AddComponent<Image>();
      auto* tab = o->AddComponent<KXWTab>();
      // The empty tag exercises the fallback: such a tab takes the name of its object as its tag.
      tab->TabTag = i == 1 ? "" : names[i];
      tab->SetGroup(group);
      SceneObject* page = Ui(std::string("Page") + names[i], nullptr, {10, 10});
      page->SetActive(false);
      tab->TabPage = {Ref<SceneObject>(page)};
      pages.push_back(page);
      tabs.push_back(tab);
    }
    groupObj->SetActive(true);
  }
  void Click(int i) { Tap(440.0f + 200.0f * i, 560); }  // the tabs' centres on screen
  // One digit for each page in the order A, B, C, 1 when it is shown. Ons gives the toggles in the
  // same form, so the two can be compared; pages lag the toggles by a frame.
  std::string Pages() const {
    std::string s;
    for (SceneObject* p : pages) s += p->ActiveSelf() ? '1' : '0';
    return s;
  }
  std::string Ons() const {
    std::string s;
    for (KXWTab* t : tabs) s += t->isOn() ? '1' : '0';
    return s;
  }
  // Records each click as object name and tag, for example TabB/TabB. Called only once the setup
  // clicks are over in some tests, so that the list holds nothing but what follows.
  void Listen() {
    for (KXWTab* t : tabs)
      t->AddTabClickEvent({[this](KXWTab* tab, const std::string& tag) { clicks.push_back(tab->GetSceneObject()->Name() + "/" + tag); },
                           EventKey{this, 1}});
  }
  SceneObject* groupObj = nullptr;
  KXWTabGroup* group = nullptr;
  std::vector<KXWTab*> tabs;
  std::vector<SceneObject*> pages;
  std::vector<std::string> clicks;
};

TEST_F(TabTest, AClickPlaysTheSoundAndCarriesTheTagEvenOnTheTabThatIsOn) {
  Build();
  Frame();
  Listen();
  EXPECT_EQ(tabs[1]->TabTag, "TabB");  // its object's name
  Click(1);
  EXPECT_EQ(Ons(), "010");
  EXPECT_EQ(clicks, std::vector<std::string>{"TabB/TabB"});
  EXPECT_EQ(group->mCurTabTag, "TabB");
  EXPECT_EQ(group->CurTab(), tabs[1]);
  EXPECT_EQ(sound.played, std::vector<std::string>{"Play_sfx_ui_side_bar_press/1"});
  EXPECT_EQ(Pages(), "000");  // a frame later
  Frame();
  EXPECT_EQ(Pages(), "010");
  Click(1);  // already on: still the sound and the callback
  EXPECT_EQ(Ons(), "010");
  EXPECT_EQ(clicks.size(), 2u);
  EXPECT_EQ(sound.played.size(), 2u);
}

TEST_F(TabTest, ReEnablingTheGroupRestoresTheLastClickedTabQuietly) {
  Build();
  Frame();
  Click(2);
  Frame();
  group->TurnTabOn("A", nullptr);  // by code: the remembered tag stays C
  Frame();
  EXPECT_EQ(Ons(), "100");
  Listen();
  sound.played.clear();
  // Off and on again within one frame: the toggles keep their state at first, and the remembered
  // tab returns with the next frame.
  groupObj->SetActive(false);
  groupObj->SetActive(true);
  EXPECT_EQ(Ons(), "100");
  Frame();  // the restore
  EXPECT_EQ(Ons(), "001");
  Frame();
  EXPECT_EQ(Pages(), "001");
  // The restore switches the toggle without acting as a click, so neither sound nor listeners run.
  EXPECT_TRUE(sound.played.empty());
  EXPECT_TRUE(clicks.empty());
  // Each tab came back at the end of the list with one more tag recorder.
  ASSERT_EQ(group->TabList.size(), 3u);
  EXPECT_EQ(tabs[0]->onTabClick.Count(), 1 + 2 + 1);  // the group's two recorders, the enable's, ours
}

TEST_F(TabTest, TurningATabOnByTagSwitchesAtOnceAndCallsBackAFrameLater) {
  Build();
  Frame();
  Click(0);
  Frame();
  int called = 0;
  group->TurnTabOn("C", [&] { ++called; });
  EXPECT_EQ(Ons(), "001");
  EXPECT_EQ(group->CurTab(), tabs[2]);
  // The toggles have switched but the pages have not; the callback waits for that same frame, so
  // it can count on the new page being shown.
  EXPECT_EQ(Pages(), "100");
  EXPECT_EQ(called, 0);
  Frame();
  EXPECT_EQ(Pages(), "001");
  EXPECT_EQ(called, 1);
  // Two things are tracked apart. CurTab follows the tab turned on by code, while mCurTabTag keeps
  // the tag that a re-enabled group goes back to, and TurnTabOn leaves it alone.
  EXPECT_EQ(group->mCurTabTag, "A");

  group->TurnTabOn("nobody", [&] { ++called; });  // no tab: none current, no toggle changed
  EXPECT_EQ(group->CurTab(), nullptr);
  EXPECT_EQ(Ons(), "001");
  Frame();
  // The callback runs even when no tab has the tag, so a caller waiting for it is not left
  // hanging.
  EXPECT_EQ(called, 2);
  group->SetDefaultTabOn("nobody");
  group->ForceSetTabActive("nobody", true);
  // Unknown tags are ignored by both calls and the remembered tag stays.
  EXPECT_EQ(group->mCurTabTag, "A");
  group->SetDefaultTabOn("C");
  EXPECT_EQ(group->mDefaultTab, "C");
  EXPECT_EQ(group->mCurTabTag, "C");
}

TEST_F(TabTest, TheDefaultTabComesOnAtStartWithItsClick) {
  Build("C");
  std::vector<std::string> seen;
  // Added before the first frame, because the group raises the default tab's click as it starts
  // and a later listener would miss it.
  tabs[2]->AddTabClickEvent({[&](KXWTab*, const std::string& tag) { seen.push_back(tag); }, EventKey{&seen, 0}});
  Frame();  // the group starts
  EXPECT_EQ(Ons(), "001");
  EXPECT_EQ(seen, std::vector<std::string>{"C"});
  EXPECT_EQ(group->mCurTabTag, "C");
  EXPECT_EQ(sound.played, std::vector<std::string>{"Play_sfx_ui_side_bar_press/1"});
  Frame();
  EXPECT_EQ(Pages(), "001");
}

TEST_F(TabTest, DecorationsShowTheStateAndCanBeForced) {
  SceneObject* o = Ui("Deco", nullptr, {100, 60});
  o->SetActive(false);
  auto* tab = o->AddComponent<KXWTab>();
  std::vector<SceneObject*> on, off;
  for (int i = 0; i < 3; ++i) on.push_back(Ui(Named("On", static_cast<size_t>(i)), nullptr, {1, 1}));
  off.push_back(Ui("Off", nullptr, {1, 1}));
  // The off decoration starts hidden and the on decorations start shown, the reverse of the off
  // look, so waking has to change them all.
  off[0]->SetActive(false);
  SceneObject* page = Ui("Page", nullptr, {1, 1});
  page->SetActive(false);
  for (SceneObject* s : on) tab->Activate.emplace_back(s);
  tab->DeActivate.emplace_back(off[0]);
  tab->TabPage = {Ref<SceneObject>(page), Ref<SceneObject>()};  // a null entry is skipped
  o->SetActive(true);  // wakes: the off look at once
  for (SceneObject* s : on) EXPECT_FALSE(s->ActiveSelf());
  EXPECT_TRUE(off[0]->ActiveSelf());
  // Forces the decorations only; the toggle's value and the page stay as they were, which the
  // checks below confirm.
  tab->ForceSetSub(true);
  Frame();
  for (SceneObject* s : on) EXPECT_TRUE(s->ActiveSelf());
  EXPECT_FALSE(off[0]->ActiveSelf());
  EXPECT_FALSE(page->ActiveSelf());
  EXPECT_FALSE(tab->isOn());
  tab->SetIsOn(true);
  Frame();
  EXPECT_TRUE(page->ActiveSelf());
}

TEST_F(TabTest, ScriptsAddAndRemoveTabClickListenersByIdentity) {
  Build();
  Frame();
  lua::LuaEnv env;
  env.DoString(R"(
    log = {}
    function first(tab, tag) log[#log + 1] = "first " .. tag .. " " .. tab.SceneObject.Name end
    function second(tab, tag) log[#log + 1] = "second " .. tag end
  )");
  env.SetPath("tab", Ref<KXWTab>(tabs[0]));
  env.SetPath("group", Ref<KXWTabGroup>(group));
  // Adding first twice makes two entries, so one trigger logs first, second, first. Removing it
  // drops one entry, the later of the two, and the next trigger logs first, second.
  env.DoString(R"(
    tab:AddTabClickEvent(first)
    tab:AddTabClickEvent(second)
    tab:AddTabClickEvent(first)
    tab:TriggerTabClick()
    tab:RemoveTabClickEvent(first)
    tab:TriggerTabClick()
    group:TurnTabOn("C", function() log[#log + 1] = "turned " .. group.CurTab.TabTag end)
  )");
  // The callback given to TurnTabOn runs a frame later, so the log is complete only after this
  // step.
  Frame();
  auto r = env.DoString("return table.concat(log, ', ')");
  EXPECT_EQ(r[0].AsString(), "first A TabA, second A, first A TabA, first A TabA, second A, turned C");
}

// ---- blur and capture ----

class BlurTest : public ControlsTest {
 protected:
  // Fixes the screen at a known size, from which the texture sizes in these tests follow. The
  // helpers build a perspective camera and a full-screen panel that carries the blur.
  BlurTest() { Screen::SetResolution(1280, 720); }
  SceneObject* MapCamera(const std::string& name = "MapCamera") {
    SceneObject* o = SceneObject::Create(name);
    o->AddComponent<Camera>();
    return o;
  }
  UIBlur* Backdrop(const std::string& name, float downSample = 4) {
    SceneObject* o = Ui(name, nullptr, {1280, 720});
    // The grab starts when the panel is enabled, so the down-sample has to be set while it is
    // still inactive.
    o->SetActive(false);
    o->AddComponent<Image>()->color = Color(0.5f, 0.5f, 0.5f, 1);
    auto* blur = o->AddComponent<UIBlur>();
    blur->downSample = downSample;
    return blur;
  }
  void Show(UIBlur* b, bool show) {
    // The switch happens in an Update, so the grab, which waits for the end of the frame, is
    // finished when this returns.
    DuringFrame([=] { b->GetSceneObject()->SetActive(show); });
  }
  // The pass numbers of the recorded blits in the order issued, for comparing a whole chain at
  // once.
  static std::vector<int> Passes() {
    std::vector<int> p;
    for (const auto& b : Graphics::Blits()) p.push_back(b.pass);
    return p;
  }
};

TEST_F(BlurTest, TheShownPanelGrabsTheFrameBlursItAndHoldsTheSceneCameraOff) {
  SceneObject* ui = SceneObject::Create("UICamera");
  ui->AddComponent<Camera>()->orthographic = true;
  Camera* map = MapCamera()->GetComponent<Camera>();
  UIBlur* blur = Backdrop("Backdrop");
  SceneObject* top = Ui("Title", nullptr, {10, 10});
  blur->topShowObjs = {Ref<SceneObject>(top)};
  Graphics::ClearRecords();
  bool hiddenDuringGrab = false;
  DuringFrame([&] {
    blur->GetSceneObject()->SetActive(true);
    // Read inside the same Update: enabling hides the title and the panel's own image at once, so
    // that neither ends up in the grabbed frame. Both are back once the frame is over.
    hiddenDuringGrab = !top->ActiveSelf() && !blur->GetComponent<Image>()->Enabled();
  });
  EXPECT_TRUE(hiddenDuringGrab);
  ASSERT_NE(UIBlur::m_blurRt1, nullptr);
  EXPECT_EQ(UIBlur::m_blurRt1->Width(), 320);
  EXPECT_EQ(UIBlur::m_blurRt1->Height(), 180);
  EXPECT_EQ(UIBlur::m_blurRt2->Width(), 320);

  const auto& blits = Graphics::Blits();
  ASSERT_EQ(blits.size(), 6u);
  EXPECT_EQ(blits[0].buffer, "UIBlur");
  EXPECT_TRUE(blits[0].sourceIsCamera);  // the finished frame
  ASSERT_NE(blits[0].destination, nullptr);
  EXPECT_EQ(blits[0].destination->Width(), 1280);  // the temporary, at screen size
  EXPECT_EQ(blits[0].destination->Height(), 720);
  EXPECT_EQ(blits[1].source, blits[0].destination);
  EXPECT_EQ(blits[1].destination, UIBlur::m_blurRt1);
  // The chain copies the frame to a temporary, shrinks that into the first shared texture, then
  // runs passes 14 and 15 twice between the two shared textures. It starts from the first and ends
  // in it, so that is the one the image shows.
  EXPECT_EQ(Passes(), (std::vector<int>{-1, 16, 14, 15, 14, 15}));
  EXPECT_EQ(blits[2].source, UIBlur::m_blurRt1);
  EXPECT_EQ(blits[2].destination, UIBlur::m_blurRt2);
  EXPECT_EQ(blits[5].destination, UIBlur::m_blurRt1);
  EXPECT_EQ(blur->m_blurMat->ShaderName(), UIBlur::kShaderName);
  EXPECT_EQ(blur->m_blurMat->GetVector("_Parameter"), Vector4(1, 0, 0, 0));
  // The screen-sized temporary has been given back by the time the frame ends.
  EXPECT_EQ(RenderTexture::TemporariesInUse(), 0u);

  auto* image = blur->GetComponent<Image>();
  EXPECT_TRUE(image->Enabled());
  EXPECT_EQ(image->color, Color(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(image->material()->GetRenderTexture("_MainTex"), UIBlur::m_blurRt1);
  // The blurred texture goes into a material of the panel's own. Set on the shared default
  // material, it would show up on other graphics as well.
  EXPECT_EQ(Graphic::defaultGraphicMaterial()->GetRenderTexture("_MainTex"), nullptr);
  EXPECT_TRUE(top->ActiveSelf());
  EXPECT_FALSE(map->Enabled());
  // Only the perspective camera is switched off; the orthographic one keeps drawing the UI.
  EXPECT_TRUE(ui->GetComponent<Camera>()->Enabled());

  Frames(3);
  EXPECT_EQ(Graphics::Blits().size(), 6u);  // one grab per enable
  Show(blur, false);
  EXPECT_TRUE(map->Enabled());
}

TEST_F(BlurTest, TextureSizesFollowTheScreenAndTheDownSample) {
  struct Case {
    int w, h;
    float downSample;
    int tw, th;
  };
  // The sizes fit a width of 1280 over the down-sample, whatever the screen's own width, with the
  // height following the aspect ratio. For 1138 x 640 that is 320 x 640 / 1138 = 179.96, expected
  // as 180.
  const Case cases[] = {{1280, 720, 4, 320, 180}, {1024, 768, 4, 320, 240}, {1138, 640, 4, 320, 180}, {1920, 1080, 2, 640, 360}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    // The textures are static, so a reset lets each case start without those of the previous one.
    UIBlur::ResetForTests();
    Screen::SetResolution(c.w, c.h);
    UIBlur* blur = Backdrop("Sized", c.downSample);
    Show(blur, true);
    EXPECT_EQ(UIBlur::m_blurRt1->Width(), c.tw);
    EXPECT_EQ(UIBlur::m_blurRt1->Height(), c.th);
    Object::DestroyImmediate(blur->GetSceneObject());
  }
}

TEST_F(BlurTest, APanelWithAnotherDownSampleRemakesTheSharedTextures) {
  UIBlur* four = Backdrop("Four", 4);
  Show(four, true);
  const auto first = UIBlur::m_blurRt1;
  EXPECT_EQ(first->Width(), 320);
  UIBlur* two = Backdrop("Two", 2);
  // Emptied so that the blits examined below are those of the second panel.
  Graphics::ClearRecords();
  Show(two, true);
  EXPECT_NE(UIBlur::m_blurRt1, first);
  EXPECT_EQ(UIBlur::m_blurRt1->Width(), 640);
  EXPECT_EQ(UIBlur::m_blurRt1->Height(), 360);
  EXPECT_EQ(Graphics::Blits()[1].destination, UIBlur::m_blurRt1);  // blurred into the new one
  Show(two, false);
  Show(two, true);  // the same down-sample again: kept
  EXPECT_EQ(UIBlur::m_blurRt1->Width(), 640);
}

TEST_F(BlurTest, TwoBlursHoldOneCameraUntilBothAreHidden) {
  Camera* map = MapCamera()->GetComponent<Camera>();
  UIBlur* a = Backdrop("A");
  UIBlur* b = Backdrop("B");
  Show(a, true);
  Show(b, true);
  // B finds the camera even though A has already switched it off.
  EXPECT_EQ(b->m_current3DCamera.Get(), map);
  EXPECT_EQ(UIBlur::s_BlurList.size(), 2u);
  Show(a, false);
  // A's release does not bring the camera back while B still has its entry in the list.
  EXPECT_FALSE(map->Enabled());
  Show(b, false);
  EXPECT_TRUE(map->Enabled());

  // Without a perspective camera the blur still shows and touches no camera.
  map->GetSceneObject()->SetActive(false);
  Show(a, true);
  EXPECT_TRUE(a->GetComponent<Image>()->Enabled());
  EXPECT_EQ(a->m_current3DCamera.Get(), nullptr);
  // A blur that holds no camera is not entered in the list, so it cannot keep one off later.
  EXPECT_TRUE(UIBlur::s_BlurList.empty());
  Show(a, false);
  EXPECT_TRUE(map->Enabled());
}

TEST_F(BlurTest, ABlurHiddenAfterItsCameraIsGoneNoLongerHoldsTheNextScenesCamera) {
  UIBlur* kept = Backdrop("Kept");
  SceneObject* first = MapCamera("FirstScene");
  Show(kept, true);
  EXPECT_FALSE(first->GetComponent<Camera>()->Enabled());
  Object::Destroy(first);  // the scene changes under the panel
  // Destroy takes effect at the end of the frame, so the camera is gone only after this step.
  Frame();
  Show(kept, false);
  // The entry must go even though its camera no longer exists. A leftover would count as another
  // holder and keep the next scene's camera off for good.
  EXPECT_TRUE(UIBlur::s_BlurList.empty());

  Camera* next = MapCamera("NextScene")->GetComponent<Camera>();
  UIBlur* other = Backdrop("Other");
  Show(other, true);
  EXPECT_FALSE(next->Enabled());
  Show(other, false);
  EXPECT_TRUE(next->Enabled());
}

TEST_F(BlurTest, TheCaptureServiceIsHooksAroundTwoRoutines) {
  UICapture::ScreenTexture();  // no instance yet
  EXPECT_TRUE(WasLogged(LogType::Error, "SingletonComponent Object have no be init"));
  EXPECT_EQ(UICapture::m_Texture2D, nullptr);

  auto material = std::make_shared<Material>(UICapture::kMaterialName, "Hidden/RapidBlur");
  // The service loads its material by name, so it has to be registered before the component is
  // created.
  Resources::AddBuiltIn(UICapture::kMaterialName, material);
  SceneObject* o = SceneObject::Create("Capture");
  auto* capture = o->AddComponent<UICapture>();
  EXPECT_EQ(UICapture::Instance(), capture);
  EXPECT_EQ(UICapture::ScreenTexture(), nullptr);
  EXPECT_EQ(capture->material(), material);

  // Both textures are supplied by hand, because the hook called above returned none; the routines
  // only process what they find in these fields.
  UICapture::s_Texture = std::make_shared<Texture2D>("grab", 1280, 720);
  UICapture::m_Texture2D = std::make_shared<Texture2D>("blurred", 320, 180);
  capture->DownSampleNum = 2;
  capture->BlurSpreadSize = 2;
  capture->BlurIterations = 3;
  Graphics::ClearRecords();
  UICapture::CurCoroutine = capture->StartCoroutine(capture->CaptureFrame());
  capture->StartCoroutine(capture->CaptureBlur());
  EXPECT_TRUE(Graphics::Blits().empty());  // both wait for the end of the frame
  Frame();
  // CaptureFrame clears the static handle when it finishes, which marks the capture as done.
  EXPECT_EQ(UICapture::CurCoroutine, nullptr);
  // Pass 0 runs once for the shrink, then passes 1 and 2 once per iteration, three times here.
  EXPECT_EQ(Passes(), (std::vector<int>{0, 1, 2, 1, 2, 1, 2}));
  const auto& blits = Graphics::Blits();
  EXPECT_EQ(blits[0].sourceTexture, UICapture::s_Texture);
  ASSERT_NE(blits[0].destination, nullptr);
  EXPECT_EQ(blits[0].destination->Width(), 320);  // 1280 >> 2
  EXPECT_EQ(blits[0].destination->Height(), 180);
  EXPECT_EQ(blits[0].destination->filterMode, FilterMode::Bilinear);
  // An iteration adds its index to the spread scaled by 1 / 2^2. The value left behind is that of
  // the last one, index 2: 0.5 + 2 = 2.5.
  EXPECT_FLOAT_EQ(material->GetFloat("_DownSampleValue"), 0.25f * 2 + 2);
  EXPECT_EQ(RenderTexture::TemporariesInUse(), 0u);
  EXPECT_EQ(RenderTexture::Active(), nullptr);

  // No iterations: the spread scaled down only.
  capture->BlurIterations = 0;
  capture->StartCoroutine(capture->CaptureBlur());
  Frame();
  EXPECT_FLOAT_EQ(material->GetFloat("_DownSampleValue"), 0.5f);

  // A shift the scripts set out of range blurs nothing.
  for (int n : {-1, 31, 64}) {
    SCOPED_TRACE(n);
    // The first two values lie just beyond either end of the accepted range, and 64 lies well past
    // it.
    capture->DownSampleNum = n;
    Graphics::ClearRecords();
    capture->StartCoroutine(capture->CaptureBlur());
    Frame();
    EXPECT_TRUE(Graphics::Blits().empty());
    EXPECT_TRUE(WasLogged(LogType::Error, "UICapture.DownSampleNum is " + std::to_string(n) + ", it must lie in 0 to 30; no blur"));
  }
  // Built-in resources are global and the fixture does not clear them, so the test takes its own
  // entry out.
  Resources::RemoveBuiltIn(UICapture::kMaterialName);
}

TEST_F(BlurTest, PatchesReplaceTheCaptureHooksAndTheImageKeepsItsSprite) {
  patch::PatchRegistry::ResetForTests();
  lua::LuaEnv env;
  patch::PatchRegistry::Load(std::string_view("hotfix.Register('KXW.UI.UICapture.Capture', function() captured = "
                                              "(captured or 0) + 1 end) hotfix.Register('KXW.UI.UICapture.Blur', "
                                              "function() blurred = true end)"),
                             "Game");
  patch::PatchRegistry::ApplyTo(env);
  // Capture is called once from script here and once from C++ below, and both reach the
  // replacement, hence the count of 2. Init has no replacement and leaves the count alone.
  env.DoString("KXW.UI.UICapture.Capture() KXW.UI.UICapture.Init()");
  UICapture::Capture();
  EXPECT_EQ(env.DoString("return captured")[0].AsInteger(), 2);

  SceneObject::Create("Capture")->AddComponent<UICapture>();
  SceneObject* shown = Ui("Shown", nullptr, {100, 100});
  auto* image = shown->AddComponent<Image>();
  // A colour unlike the expected opaque white, so the check shows that the component really set
  // it.
  image->color = Color(0, 0, 0, 0.5f);
  auto sprite = Sprite::FromTexture(std::make_shared<Texture2D>("old", 4, 4));
  image->sprite = sprite;
  shown->AddComponent<KXW::UI::SCNImage>();
  Frame();
  EXPECT_EQ(image->color, Color(1, 1, 1, 1));
  EXPECT_EQ(image->sprite, sprite);
  // Set by the replaced Blur hook, which the image component reaches in its first frame.
  EXPECT_EQ(env.DoString("return blurred")[0], lua::LuaValue(true));
  // The replacements live in this local Lua environment, so they are dropped while it still
  // exists.
  patch::PatchRegistry::DropReplacements(&env);
  patch::PatchRegistry::ResetForTests();
}

}  // namespace
