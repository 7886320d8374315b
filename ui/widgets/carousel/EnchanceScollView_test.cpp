/*
 * Drives the carousel the way a running game would: a fixture builds a window, a template and a
 * configured component, a stepped frame starts it, and the checks read its public state. Input
 * comes either as simulated mouse moves, which go through picking and the drag threshold, or as
 * hand-made events passed straight to the drag handlers. Motion is then stepped until the tween
 * flag drops. Nothing in the item lists may be read before the first frame has built them. Most
 * expected numbers follow from the angle step, 360 divided by the instance count, with index k in
 * front at minus the step times (k - 1).
 */
#include "ui/widgets/carousel/EnchanceScollView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/lua/LuaEnv.h"
#include "engine/math/Mathf.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Graphic.h"
#include "ui/framework/EventTriggerListener.h"
#include "ui/framework/FrameworkTesting.h"
#include "ui/widgets/WidgetTesting.h"
#include "ui/framework/ScrollRectFilter.h"
#include "ui/widgets/UISkewImage.h"
#include "ui/widgets/carousel/CarouselExports.h"

namespace {

using engine::Color;
using engine::LogType;
using engine::PointerEventData;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vector3;
using V = EnchanceScollView;
using Mode = V::DragCycleGroupType;

using KXW::UI::testing::RectOf;

// The window and item pointers belong to the latest Make call. A test that builds two carousels
// can reach only the second one's window through them, so loops destroy the old window before
// building the next.
class CarouselTest : public KXW::testing::FrameworkTest {
 protected:
  // The script test adds the component by its type name and reads its enums, so the types are
  // registered before any test body runs.
  CarouselTest() { KXW::UI::RegisterCarouselTypes(); }
  // The time scale is global and one test sets it to 0. Resetting it here also covers a test that
  // ends early, so the next one does not start with paused time.
  ~CarouselTest() override { engine::Time::SetTimeScale(1); }

  // A carousel whose window is a W x H image centred at the screen's (640, 360)
  // and whose template is a w x h rectangle without graphics (so drags reach the
  // window). Not started: the caller adjusts it, then Frame() starts it.
  V* Make(Mode mode, float W, float w, int maxNum, int showNum = 0, float H = 100, float h = 100) {
    // Window and template are made first and the component last. The holder stays inactive while
    // the fields are set, so the carousel cannot start on a half-filled configuration.
    window = MakeImage("Window", canvas, 640, 360);
    RectOf(window)->sizeDelta = {W, H};
    item = SceneObject::Create("Item");
    item->AddComponent<RectTransform>()->sizeDelta = {w, h};
    item->GetTransform()->SetParent(window->GetTransform(), false);
    SceneObject* holder = SceneObject::Create("Holder");
    holder->SetActive(false);
    V* v = holder->AddComponent<V>();
    v->type = mode;
    v->parent = window;
    v->baseItem = item;
    v->_maxNum = maxNum;
    v->_showNum = showNum;
    holder->SetActive(true);
    return v;
  }
  // The argument of these three is the instance's position in itemList, not the logical index it
  // shows. Instance 0 shows index 1 at angle 0.
  static float X(V* v, int i) { return v->itemList[i]->LocalPosition().x; }
  static float Y(V* v, int i) { return v->itemList[i]->LocalPosition().y; }
  static float S(V* v, int i) { return v->itemList[i]->LocalScale().x; }
  // The pointer travel along x that turns into `degrees` of drag angle.
  static float Pixels(V* v, float degrees) { return degrees * v->_radius * engine::Mathf::PI / (180 * 2.35f); }
  // An event for calling a drag handler directly. Only the position is filled in, and neither
  // picking nor the drag threshold takes part.
  static PointerEventData At(float x, float y = 360) {
    PointerEventData d;
    d.position = {x, y};
    return d;
  }
  // Presses at x and moves past the drag threshold: the drag begins at the returned x.
  float BeginSwipe(float x, float direction) {
    // The 12 pixels spent on the threshold are not part of the drag, so distances are measured
    // from the returned x: a swipe right from 400 counts from 412.
    MouseDown(x, 360);
    MouseTo(x + 12 * direction, 360);
    return x + 12 * direction;
  }
  // Steps small frames until the tween ends (at most `seconds`).
  void RunTween(V* v, double seconds = 5, double step = 0.01) {
    // haveStartEnterFrame is set while a tween runs. The time bound keeps a tween that never ends
    // from hanging the test; the checks after it then fail instead.
    for (double t = 0; t < seconds && v->haveStartEnterFrame; t += step) player.Step(step);
  }

  SceneObject* window = nullptr;
  SceneObject* item = nullptr;
};

// ---- layout ----

TEST_F(CarouselTest, NormalListOfThreeInAWindowOfFiveParksTheRest) {
  // Five items of 100 fill the 500 window and one more instance is there for recycling, which
  // makes six and a step of 360 / 6 = 60. Three data items do not fill the window, so both limits
  // are 0 and there is nothing to scroll.
  V* v = Make(Mode::NormalList, 500, 100, 3);
  std::vector<int> fills;
  v->onInitializeItem.Add([&](SceneObject*, int k) { fills.push_back(k); });
  Frame();
  ASSERT_EQ(v->itemList.size(), 6u);
  EXPECT_EQ(v->angleMin, 0);
  EXPECT_EQ(v->angleMax, 0);
  EXPECT_EQ(v->angleSpace, 60);
  // The window's left edge is at -250 and half an item is 50, so index 1 sits at -200 and the next
  // ones follow 100 apart.
  const float xs[] = {-200, -100, 0};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(X(v, i), xs[i], 1e-3);
    EXPECT_EQ(S(v, i), 1);
  }
  for (int i = 3; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(X(v, i), -99999);
    EXPECT_EQ(S(v, i), 0);
  }
  // A parked instance still has a computed index, but the scripts are asked to fill only those
  // within 1..maxNum.
  EXPECT_EQ(fills, (std::vector<int>{1, 2, 3}));
  // A parked instance (scale 0) takes no pointer anywhere.
  EXPECT_FALSE(engine::RectTransformUtility::RectangleContainsScreenPoint(*v->itemList[3].Get(), {640, 360}, nullptr));
  EXPECT_FALSE(item->ActiveSelf());  // the template is hidden
  EXPECT_FALSE(WasLogged(LogType::Log, "angleMin is"));  // the geometry computed it
}

TEST_F(CarouselTest, NormalListStepsMoveByOneItemWidthAndWrapWhenConnected) {
  V* v = Make(Mode::NormalList, 500, 100, 20);
  Frame();
  std::vector<float> before;
  for (size_t i = 0; i < v->itemList.size(); ++i) before.push_back(X(v, static_cast<int>(i)));
  v->set_angle(-v->angleSpace);
  int moved = 0;
  for (size_t i = 0; i < v->itemList.size(); ++i) {
    const float now = X(v, static_cast<int>(i));
    // Instance 0 goes from -200 to exactly -300 and still counts. The sixth instance, at computed
    // index 0, starts further left and is skipped, which leaves the five asserted below.
    if (before[i] - 100 < -300) continue;  // the one that wrapped to the far side
    EXPECT_NEAR(now, before[i] - 100, 1e-3) << i;
    ++moved;
  }
  EXPECT_EQ(moved, 5);

  // Connected data with five items: computed index 6 shows 1, and 0 shows 5.
  V* c = Make(Mode::NormalList, 500, 100, 5);
  c->connectBeginEnd = true;
  Frame();
  EXPECT_EQ(c->itemIndexList[5], 5);  // computed 0 at angle 0
  // Scale 1 shows that the instance is in use: without the wrap, index 0 would be out of range and
  // parked.
  EXPECT_EQ(S(c, 5), 1);
  // One step on, the same instance turns up at the other side. Computed index 6 lies five items
  // after the first and the list has moved by one: -200 + 500 - 100 = 200.
  c->set_angle(-60);
  EXPECT_EQ(c->itemIndexList[5], 1);  // computed 6
  EXPECT_NEAR(X(c, 5), 200, 1e-3);
}

// Six instances give a step of 60. Ten items end at -60 * 9 = -540, and the dynamic limit lies one
// step further, at -600, to make room for the extra slot.
TEST_F(CarouselTest, ListFrontItemFiresEveryPassAndDynamicSlotStaysVisible) {
  V* v = Make(Mode::List, 500, 100, 10, 6);
  int centred = 0;
  v->onCenterItemChange.Add([&](SceneObject* o, int k) {
    EXPECT_EQ(o, v->GetSVItemObject(0));
    EXPECT_EQ(k, 1);
    ++centred;
  });
  Frame();
  EXPECT_EQ(centred, 1);
  // The angle does not change here, yet both passes report the centred item again. A listener has
  // to expect repeats.
  v->set_angle(0);
  v->set_angle(0);
  EXPECT_EQ(centred, 3);
  EXPECT_EQ(S(v, 0), 1);
  EXPECT_TRUE(WasLogged(LogType::Log, "angleMin is -540, angleMin2 is -600"));

  // maxNum 3, dynamic, with instance 3 in front: index 4 is the extra slot, 5 is parked.
  V* d = Make(Mode::List, 500, 100, 3, 6);
  d->isDynamicList = true;
  std::vector<int> fills;
  d->onInitializeItem.Add([&](SceneObject*, int k) { fills.push_back(k); });
  Frame();
  // Drops what the first pass asked for, so the two searches at the end see only the fills caused
  // by the move to -120.
  fills.clear();
  // Two steps of 60 bring index 3, the last with data, to the front. Index 4 is then 60 degrees
  // off, with a line scale of (180 - 60) / 180 and so a scale of 0.5 + 0.5 * 0.667 = 0.833.
  d->set_angle(-120);
  EXPECT_EQ(d->itemIndexList[3], 4);
  EXPECT_EQ(d->itemIndexList[4], 5);
  EXPECT_NEAR(S(d, 3), 0.5f + 0.5f * 120 / 180, 1e-6);
  EXPECT_EQ(S(d, 4), 0);
  EXPECT_EQ(X(d, 4), -99999);
  EXPECT_NE(std::find(fills.begin(), fills.end(), 4), fills.end());
  EXPECT_EQ(std::find(fills.begin(), fills.end(), 5), fills.end());
}

// In this mode each pass fills all instances again and passes index 0 instead of a data index:
// three passes over four instances make the 12 below.
TEST_F(CarouselTest, CycleFillsEveryInstanceWithZeroAndSetsNoOutStates) {
  V* v = Make(Mode::Cycle, 500, 100, 10, 4);
  v->_radius = 200;
  int fills = 0, outs = 0;
  v->onInitializeItem.Add([&](SceneObject*, int k) {
    EXPECT_EQ(k, 0);
    ++fills;
  });
  v->onOutStart.Add([&](bool) { ++outs; });
  v->onOutEnd.Add([&](bool) { ++outs; });
  Frame();
  EXPECT_EQ(fills, 4);
  v->set_angle(90);
  // Far beyond where ten items would end in the other modes; the ring still raises no out event.
  v->set_angle(-2000);
  EXPECT_EQ(fills, 12);
  EXPECT_EQ(outs, 0);
  // Four instances stand 90 degrees apart, so instance 1 is at the side: x is the full radius of
  // 200 and the scale is midway between 0.5 and 1.
  v->set_angle(0);
  // A ring seen from above: the front at full scale, the back at farScale, the sides halfway.
  EXPECT_NEAR(X(v, 0), 0, 1e-3);
  EXPECT_NEAR(S(v, 0), 1, 1e-6);
  EXPECT_NEAR(X(v, 1), 200, 1e-3);
  EXPECT_NEAR(S(v, 1), 0.75f, 1e-6);
  EXPECT_NEAR(S(v, 2), 0.5f, 1e-6);
  EXPECT_NEAR(X(v, 3), -200, 1e-3);
}

// Each event fires on a change of state, with true on reaching a limit and false on leaving it.
// Four items put the end at -60 * 3 = -180, and going on to -200 adds no event because the end
// state is already set.
TEST_F(CarouselTest, OutStatesFollowTheLimits) {
  V* v = Make(Mode::List, 500, 100, 4, 6);
  std::vector<std::string> events;
  v->onOutStart.Add([&](bool s) { events.push_back(std::string("start ") + (s ? "in" : "out")); });
  v->onOutEnd.Add([&](bool s) { events.push_back(std::string("end ") + (s ? "in" : "out")); });
  Frame();  // at 0: the start limit
  v->set_angle(-60);
  v->set_angle(-180);  // angleMin
  v->set_angle(-200);
  v->set_angle(-100);
  EXPECT_EQ(events, (std::vector<std::string>{"start in", "start out", "end in", "end out"}));
}

TEST_F(CarouselTest, JumpsRefreshAndInstanceLookUps) {
  V* v = Make(Mode::List, 500, 100, 10, 4);
  int fills = 0;
  v->onInitializeItem.Add([&](SceneObject*, int) { ++fills; });
  Frame();
  struct Case {
    int index;
    float angle;
  } cases[] = {{1, 0}, {2, 0}, {3, -90}, {5, -270}, {10, -810}, {12, -810}};
  // The step is 90. The requested index is placed one step behind the front, so 3 gives -90 and 5
  // gives -270. Index 1 stays at the start, while 10 and 12 go to the end, -90 * 9 = -810.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    v->set_showIndex(c.index);
    EXPECT_EQ(v->_angle, c.angle);
    EXPECT_EQ(v->_realAngle, c.angle);
  }
  // Unlike set_showIndex, this brings the index itself to the front: -90 * 3 = -270 for index 4.
  // An index past the data stops at the last one.
  v->set_index(4);
  EXPECT_EQ(v->_angle, -270);
  v->set_index(40);
  EXPECT_EQ(v->_angle, -810);
  v->tweenToIndex(2, true);
  v->set_index(1);  // stops the tween without its callbacks
  EXPECT_FALSE(v->haveStartEnterFrame);

  fills = 0;
  // The angle is unchanged, so without the reset of the stored indices no instance would count as
  // changed and no fill would be asked for.
  v->refresh_list();  // nothing moved, every in-range instance refilled
  int inRange = 0;
  for (int k : v->itemIndexList) inRange += k >= 1 && k <= 10;
  EXPECT_EQ(fills, inRange);
  EXPECT_GT(inRange, 0);

  EXPECT_EQ(v->GetSVItemObject(0), v->itemList[0]->GetSceneObject());
  EXPECT_EQ(v->GetSVItemObject(4), nullptr);
  EXPECT_EQ(v->GetSVItemObject(-1), nullptr);

  // A negative multiplier does not stick: the two properties read 0 and 1, the same values as
  // their defaults.
  v->set_dragMult(-1);
  v->set_dragMult(-3);
  EXPECT_EQ(v->dragMult(), 0);
  v->set_dragMult(0.5f);
  EXPECT_EQ(v->dragMult(), 0.5f);
  v->set_slideMult(-1);
  EXPECT_EQ(v->slideMult(), 1);
}

// The offset is half the item height times what the scale takes away: 50 * (1 - 0.75) = 12.5. The
// height of 101 is there to catch a half that is not truncated, which would give 12.625.
TEST_F(CarouselTest, AlignmentsUseTheTruncatedHalfHeight) {
  struct Case {
    V::Align align;
    float right, left;  // y of the item at +x (scale 0.75) and at -x
  } cases[] = {{V::Align::Top, 12.5f, 12.5f},
               {V::Align::Center, 0, 0},
               {V::Align::Bottom, -12.5f, -12.5f},
               {V::Align::TopBottom, -12.5f, 12.5f},
               {V::Align::BottomTop, 12.5f, -12.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.align));
    V* v = Make(Mode::List, 500, 100, 4, 4);
    // Instance 3 stands at -90 degrees with computed index 0. Connected data wraps that to 4 and
    // keeps it on show; otherwise it would be parked and there would be no left side to measure.
    v->connectBeginEnd = true;
    v->itemHeight = 101;  // half: 50
    v->alignType = c.align;
    Frame();
    EXPECT_NEAR(S(v, 1), 0.75f, 1e-6);
    EXPECT_NEAR(X(v, 1), 150, 1e-3);
    EXPECT_NEAR(Y(v, 1), c.right, 1e-4);
    EXPECT_NEAR(X(v, 3), -150, 1e-3);
    EXPECT_NEAR(Y(v, 3), c.left, 1e-4);
    EXPECT_EQ(Y(v, 0), 0);  // x 0: no offset
  }
}

TEST_F(CarouselTest, FullDisplayBringsAnItemStickingOutIntoView) {
  V* v = Make(Mode::NormalList, 500, 100, 20);
  Frame();
  v->set_angle(-30);  // half a step: one item sticks out on each side
  // The stored angle is set by hand to match the pass just laid out, so fullDisplayItem works from
  // the same place as the positions read below.
  v->_angle = -30;
  int right = -1, left = -1, inside = -1;
  for (size_t i = 0; i < v->itemList.size(); ++i) {
    const float x = X(v, static_cast<int>(i));
    const int k = v->itemIndexList[i];
    if (k < 1 || k > 20) continue;
    // 250 is half the window and 50 half an item. At -30 the items are shifted left by 50, so
    // index 6 sticks out on the right, index 1 on the left, and 2 to 5 fit.
    if (x + 50 > 250) right = k;
    else if (x - 50 < -250) left = k;
    else inside = k;
  }
  ASSERT_GT(right, 0);
  ASSERT_GT(left, 0);
  ASSERT_GT(inside, 0);
  v->fullDisplayItem(inside);
  EXPECT_FALSE(v->haveStartEnterFrame);
  v->fullDisplayItem(99);  // shown by none
  EXPECT_FALSE(v->haveStartEnterFrame);
  v->fullDisplayItem(right);  // to the window's start
  EXPECT_TRUE(v->haveStartEnterFrame);
  // For index 6 this is -60 * 5 = -300. The maximum keeps an item close to the end from pulling
  // the list past its limit.
  EXPECT_FLOAT_EQ(v->targetAngle, std::max(v->angleMin, -60.0f * (right - 1)));
  EXPECT_FLOAT_EQ(v->_totalTweenTime, 0.3f);
  v->fullDisplayItem(left);  // its far side at the window's far edge
  // The minimum does the same at the other end: bringing an early item to the far edge must not
  // aim before the start at 0.
  EXPECT_FLOAT_EQ(v->targetAngle, std::min(0.0f, v->angleWindow - 60.0f * (left - 1) - 60));
}

TEST_F(CarouselTest, ItemsTintTheirPartsButNotSkewImages) {
  SceneObject* parts[4];
  // Make creates the template, so the parts can be added only after it, and they must be there
  // before Frame, which clones the template into instances.
  V* v = Make(Mode::List, 500, 100, 10, 6);
  const char* names[] = {"Img", "Skew", "Label", "Raw"};
  for (int i = 0; i < 4; ++i) {
    // The parts array points into the template. The names are what lets the checks find the
    // matching parts inside a clone.
    parts[i] = SceneObject::Create(names[i]);
    parts[i]->AddComponent<RectTransform>();
    parts[i]->GetTransform()->SetParent(item->GetTransform(), false);
  }
  parts[0]->AddComponent<engine::Image>()->raycastTarget = false;
  parts[1]->AddComponent<UISkewImage>()->raycastTarget = false;
  parts[2]->AddComponent<engine::Text>()->color = Color(0.2f, 0.3f, 0.4f, 1);
  parts[3]->AddComponent<engine::RawImage>()->raycastTarget = false;
  auto* esv = item->AddComponent<EnchanceSVItem>();
  for (SceneObject* p : parts) esv->colorControlList.emplace_back(p);
  v->_fadeColor = Color(0, 0, 0, 0.5f);
  Frame();
  ASSERT_EQ(v->itemESVList.size(), 6u);
  v->set_angle(-30);  // instance 1 at 30 degrees: lineScale (180 - 30) / 180
  EnchanceSVItem* e = v->itemESVList[1].Get();
  const float ls = 150.0f / 180;
  // Each channel is the fade colour plus the line scale: 0 + 0.833 for the colours and 0.5 + 0.833
  // for alpha.
  const Color tint(ls, ls, ls, 0.5f + ls);
  SceneObject* clone = v->GetSVItemObject(1);
  EXPECT_EQ(clone->GetTransform()->Find("Img")->GetSceneObject()->GetComponent<engine::Image>()->color, tint);
  EXPECT_EQ(clone->GetTransform()->Find("Raw")->GetSceneObject()->GetComponent<engine::RawImage>()->color, tint);
  EXPECT_EQ(clone->GetTransform()->Find("Label")->GetSceneObject()->GetComponent<engine::Text>()->color, tint);
  EXPECT_EQ(clone->GetTransform()->Find("Skew")->GetSceneObject()->GetComponent<UISkewImage>()->color, Color::White());
  // The line scale counted in whole hundredths, times 500: 0.833 gives 83, so the depth is 41500.
  EXPECT_EQ(e->_depth, static_cast<int>(std::floor(ls / 0.01f) * 500));
  EXPECT_EQ(e->baseTextColorList[2], Color(0.2f, 0.3f, 0.4f, 1));
  EXPECT_FALSE(e->uisImgList[0]);
  EXPECT_TRUE(e->uisImgList[1]);
  EXPECT_FALSE(e->texList[1]);  // the skew image is not taken for the raw image
}

// ---- motion ----

TEST_F(CarouselTest, DragsPastALimitFollowAtHalfSpeedUnlessConnected) {
  for (bool connected : {false, true}) {
    SCOPED_TRACE(connected);
    V* v = Make(Mode::List, 500, 100, 10, 6);
    v->connectBeginEnd = connected;
    Frame();
    // With the default radius of 300, 20 degrees are about 44.6 pixels, counted from where the
    // drag began.
    const float x = BeginSwipe(400, 1) + Pixels(v, 20);
    MouseTo(x, 360);
    // The carousel trails the pointer with a short tween, so a few frames must pass before the
    // angle is worth comparing. Beyond the start an unconnected list has moved 10 of the 20
    // degrees.
    Frames(4);
    EXPECT_NEAR(v->_angle, connected ? 20 : 10, 1e-3);
    MouseUp(x, 360);
    RunTween(v);
    engine::Object::Destroy(v->GetSceneObject());
    // Each round puts its window at the same place. The old one has to go, or the next round's
    // press could land on it.
    engine::Object::Destroy(window);
    Frame();
  }
}

// From -120, a drag of -25 degrees ends at -145 and snaps on to -180, although -120 is nearer. A
// drag of 25 ends at -95 and snaps to -60. The index comes from the raw angle, rounded down: 145 /
// 60 + 1 gives 3 and 95 / 60 + 1 gives 2.
TEST_F(CarouselTest, DragEndsSnapInTheDragDirection) {
  struct Case {
    float degrees;
    float target;
    int index;  // from the unsnapped target
  } cases[] = {{-25, -180, 3}, {25, -60, 2}, {0, -120, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    V* v = Make(Mode::List, 500, 100, 10, 6);
    Frame();
    v->set_index(3);
    PointerEventData start = At(600), end = At(600 + Pixels(v, c.degrees));
    // Start and end come in the same frame with no drag event between them, so the end handler has
    // to take the whole travel from the two positions.
    v->onDragStart(nullptr, start);
    v->onDragEnd(nullptr, end);
    EXPECT_FLOAT_EQ(v->targetAngle, c.target);
    EXPECT_EQ(v->curIndex, c.index);
    RunTween(v);
    EXPECT_FLOAT_EQ(v->_angle, c.target);
    engine::Object::Destroy(v->GetSceneObject());
  }
}

TEST_F(CarouselTest, AFlingPastTheEndBrakesThenSpringsBack) {
  V* v = Make(Mode::List, 500, 100, 4, 6);  // angleMin -180
  Frame();
  v->set_index(3);
  const float x = BeginSwipe(700, -1) - 30;
  MouseTo(x, 360);  // a quick flick towards the end
  MouseUp(x, 360);
  EXPECT_EQ(v->curIndex, 4);  // the last index
  // The 30 pixels are only about 13 degrees, from -120 to about -133, which alone would snap to
  // -180. Aiming below that needs the inertia of the flick.
  EXPECT_LT(v->targetAngle, -180);  // heads for the unclamped target
  double brakeAt = -1, springAt = -1, doneAt = -1;
  double t = 0;
  for (int i = 0; i < 400 && doneAt < 0; ++i) {
    player.Step(0.005);
    t += 0.005;
    // The value type tells the phases apart: an angle tween towards the target, a speed tween
    // while braking past the limit, then an angle tween back to it.
    if (brakeAt < 0 && v->_tweenValueType == V::TweenValueType::AngleSpeed) brakeAt = t;
    if (springAt < 0 && brakeAt >= 0 && v->_tweenValueType == V::TweenValueType::Angle) {
      springAt = t;
      EXPECT_EQ(v->_toAngle, -180);
      EXPECT_FLOAT_EQ(v->_totalTweenTime, 0.8f);
    }
    if (springAt >= 0 && !v->haveStartEnterFrame) doneAt = t;
  }
  ASSERT_GE(brakeAt, 0);
  ASSERT_GE(springAt, 0);
  ASSERT_GE(doneAt, 0);
  // Both phase changes are noticed only at a step of 0.005 s, so a measured span can be off by up
  // to two steps.
  EXPECT_NEAR(springAt - brakeAt, 0.15, 0.011);
  EXPECT_NEAR(doneAt - springAt, 0.8, 0.011);
  EXPECT_FLOAT_EQ(v->_angle, -180);
}

TEST_F(CarouselTest, ADragEndingBeyondALimitSpringsBackAndStopsTwice) {
  V* v = Make(Mode::List, 500, 100, 10, 6);
  std::vector<int> stops;
  v->onStopMove.Add([&](int k) { stops.push_back(k); });
  Frame();
  const float x = BeginSwipe(400, 1) + Pixels(v, 20);
  MouseTo(x, 360);
  Frames(4);  // held 10 degrees past the start
  MouseUp(x, 360);
  EXPECT_TRUE(v->haveStartEnterFrame);
  EXPECT_EQ(v->_toAngle, 0);
  EXPECT_FLOAT_EQ(v->_totalTweenTime, v->dragBackTime);
  RunTween(v);
  EXPECT_EQ(v->_angle, 0);
  EXPECT_EQ(stops, (std::vector<int>{1, 1}));

  // A plain snap inside the limits: the near-complete callback at 80 % and again at the end.
  stops.clear();
  v->set_index(3);
  v->angleTimeSpeed = 0;  // no inertia left from the spring back
  PointerEventData start = At(600), end = At(600 - Pixels(v, 10));
  v->onDragStart(nullptr, start);
  v->onDragEnd(nullptr, end);
  RunTween(v, 5, 1.0 / 60);
  // The list comes to rest at -180, where index 4 is in front, but the reported index is taken
  // from the raw -130: 130 / 60 + 1, rounded down, is 3.
  EXPECT_EQ(stops, (std::vector<int>{3, 3}));  // the unsnapped target's index
  EXPECT_EQ(v->_angle, -180);
}

TEST_F(CarouselTest, TweensToIndicesWrapTheShortWayAndTakeTheirTime) {
  V* v = Make(Mode::List, 500, 100, 10, 10);  // angleSpace 36
  v->connectBeginEnd = true;
  Frame();
  v->set_index(9);
  // Index 9 is at -288. Index 1 lies at 0 and, one round on, at -360; the second is 72 degrees
  // away instead of 288, and the time shrinks with the distance to 0.5 * 72 / 360 = 0.1 s.
  v->tweenToIndex(1, false);
  EXPECT_FLOAT_EQ(v->targetAngle, -360);  // 9, 10, then 1
  EXPECT_EQ(v->curIndex, 1);
  EXPECT_FLOAT_EQ(v->_totalTweenTime, 0.5f * 72 / 360);
  RunTween(v);
  v->set_index(6);  // -180: 1 is as far back as on
  v->tweenToIndex(1, true);
  EXPECT_FLOAT_EQ(v->targetAngle, 0);  // the higher angle wins

  V* u = Make(Mode::List, 500, 100, 10, 6);
  Frame();
  // A slow move takes 1.5 times tweenToIndexTime whatever the distance: 0.75 s for 180 degrees
  // here, and the same for the zero distance of SetDynamic below. A normal move scales with the
  // distance.
  u->tweenToIndex(4, true);
  EXPECT_FLOAT_EQ(u->_totalTweenTime, 0.75f);
  EXPECT_EQ(u->_tweenMethod, V::Method::EASE_OUT);
  RunTween(u);
  u->tweenToIndex(1, false);
  EXPECT_FLOAT_EQ(u->_totalTweenTime, 0.5f * 180 / 360);
  EXPECT_EQ(u->_tweenMethod, V::Method::EASE_IN_OUT);
  u->SetDynamic(true);  // back to the same index, slowly
  EXPECT_FLOAT_EQ(u->_totalTweenTime, 0.75f);
}

TEST_F(CarouselTest, TheTweenEngineRunsOnUnscaledTime) {
  V* v = Make(Mode::List, 500, 100, 10, 6);
  int stops = 0;
  v->onStopMove.Add([&](int) { ++stops; });
  Frame();
  // A method without an entry eases linearly.
  v->tweenAngle(1, V::TweenValueType::Angle, -100, V::Method::EASE_IN_BACK, &V::updateAngle, nullptr, nullptr);
  player.Step(0.25);
  // A quarter of the way linearly. The back curve itself would be negative at 0.25 and put the
  // angle near 6.4 instead.
  EXPECT_NEAR(v->_angle, -25, 1e-3);
  EXPECT_NEAR(v->_realAngle, -25, 1e-3);
  // Two starts in one frame: only the second one's callbacks.
  v->tweenAngle(0.5f, V::TweenValueType::Angle, -60, V::Method::EASE_OUT, &V::updateAngle, nullptr, &V::nearComplete);
  // Replaces the tween started just before, together with its near-complete callback. That
  // callback would have raised onStopMove, so the count must stay 0.
  v->tweenAngle(0.5f, V::TweenValueType::Angle, -120, V::Method::EASE_OUT, &V::updateAngle, nullptr, nullptr);
  RunTween(v);
  EXPECT_EQ(stops, 0);
  EXPECT_FLOAT_EQ(v->_angle, -120);
  // Paused game time does not stop it.
  engine::Time::SetTimeScale(0);
  v->tweenToIndex(2, true);
  // Twelve frames of 1/16 s are exactly the 0.75 s of a slow move.
  player.StepFrames(12, 1.0 / 16);
  EXPECT_FALSE(v->haveStartEnterFrame);
  EXPECT_FLOAT_EQ(v->_angle, -60);
  EXPECT_EQ(stops, 2);
}

TEST_F(CarouselTest, AScrollFilterForwardsDragsAlongItsAxis) {
  V* v = Make(Mode::List, 500, 100, 10, 6);
  int starts = 0;
  v->onStartMove.Add([&] { ++starts; });
  Frame();
  // The button lies over the window at the point where the swipe starts, so it gets the press. The
  // drag reaches the carousel only because the filter hands it on, and the button's own drag
  // handler then stays silent.
  SceneObject* button = MakeImage("Button", canvas, 640, 360, 80);
  auto* filter = window->AddComponent<KXW::ScrollRectFilter>();
  filter->m_kScrollView = v;
  auto* listener = KXW::EventTriggerListener::Get(button);
  listener->SRFilter = filter;
  int buttonDrags = 0;
  listener->AddListener("onDrag", {[&](SceneObject*, PointerEventData&) { ++buttonDrags; }, {}});
  const float x = BeginSwipe(640, -1) - Pixels(v, 30);
  MouseTo(x, 360);
  Frames(3);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(buttonDrags, 0);
  EXPECT_NEAR(v->_angle, -30, 1e-3);
  MouseUp(x, 360);
  RunTween(v);
  EXPECT_EQ(std::fmod(v->_angle, 60.0f), 0);
}

TEST_F(CarouselTest, EasingCurvesMatchTheirDoublePrecisionFormulas) {
  using F = float (*)(float);
  using D = double (*)(double);
  // The reference curves are static so that later lambdas can call them without a capture; a
  // lambda with a capture would not convert to a plain function pointer.
  static const auto in = [](double r) { return r * r * r; };
  static const auto out = [](double r) { return (r - 1) * (r - 1) * (r - 1) + 1; };
  static const auto inBack = [](double r) { return r * r * (2.70158 * r - 1.70158); };
  static const auto outBack = [](double r) { return (r - 1) * (r - 1) * (2.70158 * (r - 1) + 1.70158) + 1; };
  static const auto inEl = [](double r) {
    return r == 0 || r == 1 ? r : -std::pow(2.0, 10 * (r - 1)) * std::sin((r - 1 - 0.075) * 2 * M_PI / 0.3);
  };
  static const auto outEl = [](double r) {
    return r == 0 || r == 1 ? r : std::pow(2.0, -10 * r) * std::sin((r - 0.075) * 2 * M_PI / 0.3) + 1;
  };
  // Four parabolas, one per bounce. At 0.5 the second applies: 7.5625 * (0.5 - 0.5455)^2 + 0.75 =
  // 0.7656.
  static const auto outB = [](double r) {
    if (r < 1 / 2.75) return 7.5625 * r * r;
    if (r < 2 / 2.75) return 7.5625 * (r - 1.5 / 2.75) * (r - 1.5 / 2.75) + 0.75;
    if (r < 2.5 / 2.75) return 7.5625 * (r - 2.25 / 2.75) * (r - 2.25 / 2.75) + 0.9375;
    return 7.5625 * (r - 2.625 / 2.75) * (r - 2.625 / 2.75) + 0.984375;
  };
  static const auto inB = [](double r) { return 1 - outB(1 - r); };
  static D f = nullptr, g = nullptr;
  // The returned function reads the shared static f and g, so it is valid only until the next
  // call. That is why the table keeps the two halves and the loop combines them one case at a
  // time.
  auto combined = [](D a, D b) {
    f = a, g = b;
    return [](double r) { return r < 0.5 ? f(2 * r) / 2 : g(2 * (r - 0.5)) / 2 + 0.5; };
  };
  struct Case {
    const char* name;
    F ours;
    D a, b;  // b set: combined(a, b)
  } cases[] = {
      {"linear", V::linear, [](double r) { return r; }, nullptr},
      {"easeIn", V::easeIn, in, nullptr},
      {"easeOut", V::easeOut, out, nullptr},
      {"easeInBack", V::easeInBack, inBack, nullptr},
      {"easeOutBack", V::easeOutBack, outBack, nullptr},
      {"easeInElastic", V::easeInElastic, inEl, nullptr},
      {"easeOutElastic", V::easeOutElastic, outEl, nullptr},
      {"easeInBounce", V::easeInBounce, inB, nullptr},
      {"easeOutBounce", V::easeOutBounce, outB, nullptr},
      {"easeInOut", V::easeInOut, in, out},
      {"easeOutIn", V::easeOutIn, out, in},
      {"easeInOutBack", V::easeInOutBack, inBack, outBack},
      {"easeOutInBack", V::easeOutInBack, outBack, inBack},
      {"easeInOutElastic", V::easeInOutElastic, inEl, outEl},
      {"easeOutInElastic", V::easeOutInElastic, outEl, inEl},
      {"easeInToOutElastic", V::easeInToOutElastic, in, outEl},
      {"easeInOutBounce", V::easeInOutBounce, inB, outB},
      {"easeOutInBounce", V::easeOutInBounce, outB, inB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D expected = c.b ? static_cast<D>(combined(c.a, c.b)) : c.a;
    // Steps of 1/40 hit both ends exactly, where the elastic curves have a special case, and 0.5,
    // where the combined curves change halves.
    for (int i = 0; i <= 40; ++i) {
      const float r = static_cast<float>(i) / 40;
      EXPECT_NEAR(c.ours(r), expected(r), 1e-5) << r;
    }
  }
  // The table: every method but the two back curves.
  V v;
  // This carousel is a plain local that never starts, so its easing table has to be filled by
  // hand.
  v.InitTweenFunctions();
  EXPECT_EQ(v.sTransitions[static_cast<int>(V::Method::EASE_IN_BACK)], nullptr);
  EXPECT_EQ(v.sTransitions[static_cast<int>(V::Method::EASE_OUT_BACK)], nullptr);
  // Without an entry in the table the ratio comes back unchanged.
  EXPECT_EQ(v.Ease(V::Method::EASE_OUT_BACK, 0.3f), 0.3f);
  EXPECT_EQ(v.Ease(V::Method::EASE_IN_TO_OUT_ELASTIC, 0.3f), V::easeInToOutElastic(0.3f));
}

TEST_F(CarouselTest, DragSamplesGiveAScaledSpeed) {
  V* v = Make(Mode::List, 500, 100, 10, 6);
  Frame();
  v->setExtendDragValue({10, 0});
  Frame();
  v->setExtendDragValue({20, 0});
  Frame();
  v->setExtendDragValue({30, 0});  // the oldest is dropped
  ASSERT_EQ(v->deltaList.size(), 2u);
  // The factor 0.0625 cancels the frame time of 1/16 s, so the result is about 30; the tiny addend
  // keeps the divisor above zero.
  EXPECT_NEAR(v->getExtendDragSpeed(), 30 / (1e-8 + 1.0 / 16) * 0.0625, 1e-3);
}

// ---- mends ----

TEST_F(CarouselTest, RebuildsRegisterTheDragHandlersOnce) {
  V* v = Make(Mode::List, 500, 100, 10, 6);
  int starts = 0;
  v->onStartMove.Add([&] { ++starts; });
  Frame();
  // Each change of the count builds the items anew while the window and its listener stay. A
  // second registration would make one swipe raise onStartMove more than once.
  v->set_showNum(7);
  v->set_showNum(5);
  EXPECT_EQ(v->itemList.size(), 5u);
  MouseDown(400, 360);
  MouseTo(380, 360);
  MouseTo(370, 360);
  MouseUp(370, 360);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(window->GetComponent<KXW::EventTriggerListener>()->onBeginDrag().Count(), 1);
}

TEST_F(CarouselTest, ConfigurationsThatCannotBeLaidOutAreReportedOnceAndStayInert) {
  // A showNum of 0 is a fault for List, while NormalList works out its count from the widths and
  // fails only when one of them is 0. The 1001 is one above s_MaxInstanceCount.
  struct Case {
    const char* name;
    Mode mode;
    float W, w;
    int showNum;
  } cases[] = {{"showNum 0", Mode::List, 500, 100, 0},
               {"zero-width template", Mode::NormalList, 500, 0, 0},
               {"zero-width window", Mode::NormalList, 0, 100, 0},
               {"too many", Mode::Cycle, 500, 100, 1001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logged.clear();
    V* v = Make(c.mode, c.W, c.w, 10, c.showNum);
    int fills = 0;
    v->onInitializeItem.Add([&](SceneObject*, int) { ++fills; });
    Frame();
    // These calls and the extra frames each give the carousel another chance to build or to
    // report. There must still be one error, no fill and no running tween.
    v->set_index(3);
    v->refresh_list();
    v->tweenToIndex(2, false);
    Frames(2);
    EXPECT_EQ(CountLogged(LogType::Error), 1u);
    EXPECT_TRUE(WasLogged(LogType::Error, "cannot lay out its items"));
    EXPECT_TRUE(v->itemList.empty());
    EXPECT_EQ(fills, 0);
    EXPECT_FALSE(v->haveStartEnterFrame);
    engine::Object::Destroy(v->GetSceneObject());
    engine::Object::Destroy(window);
    Frame();
  }
  // No data to wrap into: every instance parked, and the angle stays a number.
  for (Mode mode : {Mode::NormalList, Mode::List}) {
    V* v = Make(mode, 500, 100, 0, 6);
    // Connected data is the case that wraps by maxNum. With 0 items there is no range to wrap
    // into, and a division by it would turn the angle into NaN for good.
    v->connectBeginEnd = true;
    Frame();
    ASSERT_EQ(v->itemList.size(), 6u);
    for (size_t i = 0; i < v->itemList.size(); ++i) EXPECT_EQ(S(v, static_cast<int>(i)), 0);
    PointerEventData start = At(600), end = At(500);
    v->onDragStart(nullptr, start);
    v->onDragEnd(nullptr, end);
    RunTween(v);
    v->tweenToIndex(1, false);
    RunTween(v);
    EXPECT_TRUE(std::isfinite(v->_angle));
  }
}

// ---- scripts ----

TEST_F(CarouselTest, ScriptsBuildFillJumpAndRemoveHandlers) {
  // Make is not used because the script creates the component itself; it finds these two objects
  // by their names.
  window = MakeImage("Window", canvas, 640, 360);
  RectOf(window)->sizeDelta = {500, 100};
  item = SceneObject::Create("Item");
  item->AddComponent<RectTransform>()->sizeDelta = {100, 100};
  item->GetTransform()->SetParent(window->GetTransform(), false);
  engine::lua::LuaEnv env;
  // The handler is kept in a global because Remove is later given the same function, and the
  // carousel is kept for the following chunks.
  env.DoString(R"(
    local v = engine.SceneObject.New("Holder"):AddComponent("EnchanceScollView")
    v.type = EnchanceScollView.DragCycleGroupType.List
    v.parent = engine.SceneObject.Find("Window")
    v.baseItem = engine.SceneObject.Find("Item")
    v._showNum = 6
    v._maxNum = 10
    fills = {}
    onInit = function(item, k) fills[#fills + 1] = k end
    v.onInitializeItem:Add(onInit)
    carousel = v
  )");
  Frame();
  auto r = env.DoString(R"(
    local first = #fills
    carousel:set_index(4)
    local jumped = carousel.angle
    carousel:tweenToIndex(2, true)
    return first, jumped, EnchanceScollView.Method.EASE_OUT, carousel.showNum
  )");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_GT(r[0].AsNumber(), 0);
  // Index 4 with a step of 60 is -180, readable at once because a jump does not tween.
  EXPECT_EQ(r[1].AsNumber(), -180);
  EXPECT_EQ(r[2].AsNumber(), 2);
  EXPECT_EQ(r[3].AsNumber(), 6);
  // At 1/16 s a frame this is a full second, enough for the 0.75 s of the slow move to end at -60.
  Frames(16);
  r = env.DoString(R"(
    local angle = carousel.angle
    local before = #fills
    carousel.onInitializeItem:Remove(onInit)
    carousel:refresh_list()
    return angle, #fills - before, carousel.onInitializeItem:Count()
  )");
  EXPECT_EQ(r[0].AsNumber(), -60);
  // refresh_list makes the instances ask for their data again, so a handler that was still
  // attached would have added entries here.
  EXPECT_EQ(r[1].AsNumber(), 0);
  EXPECT_EQ(r[2].AsNumber(), 0);
}

}  // namespace
