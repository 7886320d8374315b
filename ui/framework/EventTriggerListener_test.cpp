/*
 * Simulates mouse, touch and frame input on EventTriggerListener and its drag-free variant, and
 * checks which handlers run, in what order, and whether a click sound plays. ListenerTest records
 * handler calls in a shared list that Events() joins and empties, so an assertion sees what
 * happened since the previous read. FilterTest builds on it by placing a ScrollRectFilter between
 * an item and a scroll container, so the same record shows who received a drag. Some steps bypass
 * simulated input and call the listener's pointer methods directly with hand-made event data.
 */
#include "ui/framework/EventTriggerListener.h"

#include <gtest/gtest.h>

#include "engine/runtime/RoutineRunner.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "ui/framework/FrameworkTesting.h"
#include "ui/framework/ScrollRectFilter.h"

namespace KXW {
namespace {

using engine::PointerEventData;
using engine::SceneObject;

class ListenerTest : public testing::FrameworkTest {
 protected:
  // A listener on a 100 x 100 image at (600, 360), counting each named event.
  EventTriggerListener* MakeListener(const std::string& name = "Btn", float x = 600, float y = 360) {
    SceneObject* o = MakeImage(name, canvas, x, y);
    // The component is created from its registered type name, so the cast holds as long as
    // kTypeName is registered for this very class.
    auto* l = static_cast<EventTriggerListener*>(o->AddComponent(EventTriggerListener::kTypeName));
    return l;
  }
  UIEventHandler Count(const std::string& what) {
    // The word is captured by copy because the handler outlives this call. The key stays empty,
    // since no test removes these handlers one by one.
    return {[this, what](SceneObject* o, PointerEventData&) { events.push_back(o->Name() + ":" + what); }, {}};
  }
  void CountPointerEvents(EventTriggerListener* l) {
    // "onLongPress" is left out on purpose: registering it makes the listener keep a pressed
    // state.
    for (const char* w : {"onClick", "onDown", "onUp", "onDrag", "onBeginDrag", "onEndDrag"}) l->AddListener(w, Count(w));
  }
  // Reading also clears the record, so a second call straight after returns an empty string.
  // Entries keep firing order, as in "Item:onUp Item:onClick".
  std::string Events() {
    std::string out;
    for (const auto& e : events) out += (out.empty() ? "" : " ") + e;
    events.clear();
    return out;
  }
  std::vector<std::string> events;
};

TEST_F(ListenerTest, TypeWordsSetTheirBitsWhateverTheLookUpServes) {
  EventTriggerListener* l = MakeListener();
  EXPECT_EQ(l->GetSceneObject()->GetComponent<EventTriggerListener>(), l);
  // An empty handler is refused with a log line, yet the click bit is set, as the next check
  // shows.
  l->AddListener("onClick", {});
  EXPECT_TRUE(DLogged("SceneObject 'Btn' 添加事件 'onClick' 监听失败: 事件响应为空"));
  EXPECT_TRUE(l->canPlayAudio(EventTriggerListener::kClickBit));
  // Type words are matched by case, so this spelling is unknown and adds no bit to the flag
  // checked at the end.
  l->AddListener("onclick", Count("x"));
  EXPECT_TRUE(DLogged("SceneObject 'Btn' 添加事件 'onclick' 监听失败: 该事件类型不存在"));
  l->AddListener("onUp", Count("a"));
  l->AddListener("onUp", Count("b"));
  EXPECT_EQ(l->onUp().Count(), 2);
  // Removal by type alone drops both handlers, but the up bit stays set afterwards.
  l->RemoveListener("onUp");
  EXPECT_EQ(l->onUp().Count(), 0);
  EXPECT_TRUE(l->canPlayAudio(EventTriggerListener::kUpBit | EventTriggerListener::kClickBit));
  EXPECT_FALSE(l->canPlayAudio(EventTriggerListener::kDownBit));
  // One handler comes out by its key.
  int a = 0, b = 0;
  int keyA = 0, keyB = 0;
  l->AddListener("onDown", {[&](SceneObject*, PointerEventData&) { ++a; }, {&keyA, 1}});
  l->AddListener("onDown", {[&](SceneObject*, PointerEventData&) { ++b; }, {&keyB, 1}});
  // The lambda passed here is a different one; the equal key {&keyA, 1} selects the handler to
  // drop. The press below therefore leaves a at 0 and raises b to 1.
  l->RemoveListener("onDown", {[](SceneObject*, PointerEventData&) {}, {&keyA, 1}});
  PointerEventData d(system);
  l->OnPointerDown(d);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(EventTriggerListener::Get(l->GetSceneObject()), l);
  EXPECT_EQ(EventTriggerListener::Get(nullptr), nullptr);
  EXPECT_EQ(l->RegisteredFlag(), EventTriggerListener::kClickBit | EventTriggerListener::kUpBit |
                                      EventTriggerListener::kDownBit);
}

// Offsets 29 and 30 straddle the limit: a release 29 away still clicks, one exactly 30 away does
// not. The sound is expected once in all four cases, so it does not depend on the click being
// accepted.
TEST_F(ListenerTest, AClickAfterADragCountsWithinTheToleranceAndTheSoundPlaysAnyway) {
  EventTriggerListener* l = MakeListener();
  l->soundKey = UIMgr::kDefaultClickSound;
  l->AddListener("onClick", Count("click"));
  struct Case {
    float dx;
    const char* events;
  } cases[] = {{0, "Btn:click"}, {29, "Btn:click"}, {30, ""}, {45, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    sound.played.clear();
    MouseDown(600, 360);
    MouseTo(600 + c.dx, 360);
    MouseUp(600 + c.dx, 360);
    EXPECT_EQ(Events(), c.events);
    EXPECT_EQ(sound.played, std::vector<std::string>{"Play_sfx_ui_common_button/1"});
  }
  // A control that is not interactable sounds and fires nothing.
  auto* button = l->GetSceneObject()->AddComponent<engine::Button>();
  // The listener checks interactability through this reference, which is set by hand here and
  // comes from the scene description elsewhere.
  l->m_selectComponent = engine::Ref<engine::Selectable>(button);
  button->SetInteractable(false);
  sound.played.clear();
  Tap(600, 360);
  // The disabled button holds back the handler but not the sound, hence no event and one played
  // entry.
  EXPECT_EQ(Events(), "");
  EXPECT_EQ(sound.played.size(), 1u);
  // Without a sound key the click is silent.
  button->SetInteractable(true);
  l->soundKey.clear();
  sound.played.clear();
  Tap(600, 360);
  EXPECT_EQ(Events(), "Btn:click");
  EXPECT_TRUE(sound.played.empty());
}

// With frames of 1/16 s, two frames make 0.125 s. That exceeds a 0.1 s period, giving frames 2, 4
// and 6, but merely equals a 0.125 s one, which fires on frame 3. The next firing on frame 6 shows
// that the wait starts over after a firing instead of carrying the surplus.
TEST_F(ListenerTest, LongPressesFireEveryPeriodWhileHeld) {
  struct Case {
    float period;
    std::vector<int> firingFrames;  // after the press frame
  } cases[] = {{0.1f, {2, 4, 6}}, {0.125f, {3, 6}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    EventTriggerListener* l = MakeListener("L" + std::to_string(c.period), 200, 200);
    l->SetDurationThreshold(c.period);
    std::vector<int> fired;
    int frame = 0;
    l->AddListener("onLongPress", {[&](SceneObject*, PointerEventData&) { fired.push_back(frame); }, {}});
    MouseDown(200, 200);
    EXPECT_TRUE(l->IsPressd());
    for (frame = 1; frame <= 6; ++frame) Frame();
    EXPECT_EQ(fired, c.firingFrames);
    MouseUp(200, 200);
    fired.clear();
    Frames(4);
    EXPECT_TRUE(fired.empty());  // a release stops them at once
    EXPECT_FALSE(l->IsPressd());
    // The handler refers to this iteration's fired and frame, and the next listener takes the same
    // spot, so this one has to go before the loop continues.
    engine::Object::DestroyImmediate(l->GetSceneObject());
  }
  // Without "onLongPress" the pressed state is not kept.
  EventTriggerListener* plain = MakeListener("P", 200, 200);
  plain->AddListener("onClick", Count("click"));
  MouseDown(200, 200);
  EXPECT_FALSE(plain->IsPressd());
  MouseUp(200, 200);
}

TEST_F(ListenerTest, ASecondFingersPressReplacesTheLongPressRoutine) {
  EventTriggerListener* l = MakeListener();
  int fired = 0;
  l->AddListener("onLongPress", {[&](SceneObject*, PointerEventData&) { ++fired; }, {}});
  engine::Input::BeginTouch(0, {600, 360});
  Frame();
  engine::Input::BeginTouch(1, {610, 370});
  Frame();
  // Two fingers are down but one routine runs; a second one would make long presses fire at double
  // rate.
  EXPECT_EQ(engine::RoutineRunner::RunningCount(l), 1u);
  engine::Input::EndTouch(0, {600, 360});
  engine::Input::EndTouch(1, {610, 370});
  Frame();
  EXPECT_EQ(engine::RoutineRunner::RunningCount(l), 0u);
  // A later press starts one routine, and its release leaves none firing.
  fired = 0;
  engine::Input::BeginTouch(2, {600, 360});
  Frames(3);
  EXPECT_EQ(fired, 1);
  engine::Input::EndTouch(2, {600, 360});
  Frames(4);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(engine::RoutineRunner::RunningCount(l), 0u);
}

// The order matters: "UIRoot123/Main/Btn4" first becomes "UIRoot/Main/Btn", and only then does
// "UIRoot/" match and drop out. The segment is also removed from the middle of a path, while a
// bare "UIRoot" without a slash stays.
TEST_F(ListenerTest, CutPathDropsDigitsFirstThenTheRootSegment) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"UIRoot123/Main/Btn4", "Main/Btn"},
               {"UIRoot/a1b22/c", "ab/c"},
               {"Panel/UIRoot/x", "Panel/x"},
               {"UIRoot", "UIRoot"},
               {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(EventTriggerListener::cutPath(c.in), c.out) << c.in;
}

class FilterTest : public ListenerTest {
 protected:
  FilterTest() {
    SceneObject* container = MakeImage("List", canvas, 640, 360, 600);
    filter = container->AddComponent<ScrollRectFilter>();
    scroll = container->AddComponent<engine::ScrollRect>();
    SceneObject* content = SceneObject::Create("Content");
    content->AddComponent<engine::RectTransform>()->sizeDelta = {600, 2000};
    content->GetTransform()->SetParent(container->GetTransform(), false);
    scroll->content = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(content->GetTransform()));
    scroll->SetEnabled(false);  // reached only through the filter
    filter->m_kScrollRect = engine::Ref<engine::ScrollRect>(scroll);
    filter->m_bVertical = true;
    listener = MakeListener("Item", 640, 360);
    // Keeping the world position leaves the item under (640, 360), where the tests below press.
    listener->GetTransform()->SetParent(content->GetTransform(), true);
    // This link changes the listener's behaviour: onDown no longer fires, and a click depends on
    // how long the press was held.
    listener->SRFilter = engine::Ref<ScrollRectFilter>(filter);
    CountPointerEvents(listener);
  }
  ScrollRectFilter* filter = nullptr;
  engine::ScrollRect* scroll = nullptr;
  EventTriggerListener* listener = nullptr;
};

// 14 frames are 0.875 s and still click; 16 frames are exactly 1 s and do not.
TEST_F(FilterTest, OnlyQuickPressesWithoutDragAreClicks) {
  struct Case {
    int heldFrames;  // of 1/16 s
    const char* events;
  } cases[] = {{14, "Item:onUp Item:onClick"}, {16, "Item:onUp"}, {20, "Item:onUp"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heldFrames);
    MouseDown(640, 360);
    // One frame fewer than the case says, because the mouse helpers run a frame of their own.
    Frames(c.heldFrames - 1);
    MouseUp(640, 360);
    EXPECT_EQ(Events(), c.events);  // never onDown under a filter
  }
  EXPECT_TRUE(sound.played.empty());
}

// A drag goes to the container when its movement along the filter's axis is strictly larger. The
// tie (30, 30) stays with the listener for either axis.
TEST_F(FilterTest, DragsAlongTheAxisMoveTheContainerAndOthersReachTheListener) {
  auto* content = scroll->content.Get();
  scroll->SetEnabled(true);
  struct Case {
    bool vertical;
    float dx, dy;
    bool toContainer;
  } cases[] = {{true, 5, 40, true}, {true, 40, 5, false}, {true, 30, 30, false},
               {false, 30, 30, false}, {false, 5, 40, false}, {false, 40, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.vertical) + " " + std::to_string(c.dx) + "," + std::to_string(c.dy));
    filter->m_bVertical = c.vertical;
    const engine::Vector2 before = content->anchoredPosition;
    MouseDown(640, 360);
    // Moving in two halves yields one onBeginDrag and two onDrag calls, which the expected string
    // relies on.
    MouseTo(640 + c.dx / 2, 360 + c.dy / 2);
    MouseTo(640 + c.dx, 360 + c.dy);
    MouseUp(640 + c.dx, 360 + c.dy);
    const std::string e = Events();
    if (c.toContainer) {
      EXPECT_EQ(e, "Item:onUp");
      EXPECT_NE(content->anchoredPosition, before);
    } else {
      EXPECT_EQ(e, "Item:onBeginDrag Item:onDrag Item:onDrag Item:onUp Item:onEndDrag");
      EXPECT_EQ(content->anchoredPosition, before);
    }
    // Put the content back so that the next case starts from the same place.
    content->anchoredPosition = before;
  }
  // Without a container to pass to, drags along the axis reach no one.
  filter->m_bVertical = true;
  filter->m_kScrollRect.Reset();
  MouseDown(640, 360);
  MouseTo(640, 420);
  MouseUp(640, 420);
  EXPECT_EQ(Events(), "Item:onUp");
}

TEST_F(ListenerTest, TheVariantClicksAtTheEndOfTheFrameAndAtOnceAfterADrag) {
  SceneObject* o = MakeImage("V", canvas, 300, 300);
  auto* v = static_cast<EventTriggerListenerWithoutDrag*>(o->AddComponent(EventTriggerListenerWithoutDrag::kTypeName));
  std::vector<std::string> order;
  v->AddListener("onClick", {[&](SceneObject*, PointerEventData&) { order.push_back("click"); }, {}});
  v->AddListener("onUp", {[&](SceneObject*, PointerEventData&) { order.push_back("up"); }, {}});
  v->AddListener("onDrag", {[&](SceneObject*, PointerEventData&) {}, {}});
  EXPECT_TRUE(DLogged("'onDrag' 监听失败: 该事件类型不存在"));
  // Its LateUpdate entry marks a point in the frame, which shows that the deferred click comes
  // after it.
  struct Late : engine::Behaviour {
    std::vector<std::string>* order;
    void LateUpdate() override { order->push_back("late"); }
  };
  o->AddComponent<Late>()->order = &order;
  MouseDown(300, 300);
  // The press frame has already recorded a "late" entry; clearing leaves just those of the
  // release.
  order.clear();
  MouseUp(300, 300);
  EXPECT_EQ(order, (std::vector<std::string>{"up", "late", "click"}));
  order.clear();
  PointerEventData dragged(system);
  // With dragging set, the click handler runs inside OnPointerClick itself, so no frame is needed
  // before the check.
  dragged.dragging = true;
  v->OnPointerClick(dragged);
  EXPECT_EQ(order, std::vector<std::string>{"click"});
}

}  // namespace
}  // namespace KXW
