/*
 * Checks which UI events reach which objects, and in what order, by setting simulated input and
 * stepping the player one frame at a time. Recorder components write "object:event" entries to one
 * shared log, and the tests compare the joined log with an expected sentence. Other tests ask the
 * event system directly for the front hit at a point, with no frame stepped, or check scroll
 * rects, toggles and sliders through their values. The log is global, so the fixture clears it at
 * set-up and a test clears it again before each new sequence it compares.
 */
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace engine {
namespace {

std::vector<std::string> gEventLog;

// Gives for example "A:down", so object names must be distinct within a test for the log to be
// readable.
std::string Mark(const Component* c, const char* kind) { return c->GetSceneObject()->Name() + ":" + kind; }

// Receives every kind and records it.
struct AllRecorder : Behaviour,
                     IPointerDownHandler,
                     IPointerUpHandler,
                     IPointerClickHandler,
                     IInitializePotentialDragHandler,
                     IBeginDragHandler,
                     IDragHandler,
                     IEndDragHandler,
                     IDropHandler,
                     ISelectHandler,
                     IDeselectHandler {
  // Whether the data still said dragging at the latest click; a tap sets it back to false.
  bool clickSawDragging = false;
  void OnPointerDown(PointerEventData&) override { gEventLog.push_back(Mark(this, "down")); }
  void OnPointerUp(PointerEventData&) override { gEventLog.push_back(Mark(this, "up")); }
  void OnPointerClick(PointerEventData& d) override {
    clickSawDragging = d.dragging;
    gEventLog.push_back(Mark(this, "click"));
  }
  void OnInitializePotentialDrag(PointerEventData&) override { gEventLog.push_back(Mark(this, "init")); }
  void OnBeginDrag(PointerEventData&) override { gEventLog.push_back(Mark(this, "begin")); }
  void OnDrag(PointerEventData&) override { gEventLog.push_back(Mark(this, "drag")); }
  void OnEndDrag(PointerEventData&) override { gEventLog.push_back(Mark(this, "end")); }
  void OnDrop(PointerEventData&) override { gEventLog.push_back(Mark(this, "drop")); }
  void OnSelect(BaseEventData&) override { gEventLog.push_back(Mark(this, "select")); }
  void OnDeselect(BaseEventData&) override { gEventLog.push_back(Mark(this, "deselect")); }
};

// Has no drag interface, so a press on it looks for the drag receiver further up the hierarchy.
struct ClickRecorder : Behaviour, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler {
  void OnPointerDown(PointerEventData&) override { gEventLog.push_back(Mark(this, "down")); }
  void OnPointerUp(PointerEventData&) override { gEventLog.push_back(Mark(this, "up")); }
  void OnPointerClick(PointerEventData&) override { gEventLog.push_back(Mark(this, "click")); }
};

// Has no down, up or click interface, so it can be the drag receiver without being the press
// receiver.
struct DragRecorder : Behaviour, IInitializePotentialDragHandler, IBeginDragHandler, IDragHandler, IEndDragHandler {
  void OnInitializePotentialDrag(PointerEventData&) override { gEventLog.push_back(Mark(this, "init")); }
  void OnBeginDrag(PointerEventData&) override { gEventLog.push_back(Mark(this, "begin")); }
  void OnDrag(PointerEventData&) override { gEventLog.push_back(Mark(this, "drag")); }
  void OnEndDrag(PointerEventData&) override { gEventLog.push_back(Mark(this, "end")); }
};

std::string JoinedEvents() {
  std::string out;
  for (const auto& s : gEventLog) out += (out.empty() ? "" : " ") + s;
  return out;
}

// Starts every test with a loaded scene, one event system with its input module, and one canvas
// with sorting order 0.
class EventSystemTest : public testing::EngineTest {
 protected:
  EventSystemTest() {
    RegisterUiTypes();
    SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true);
    SceneObject* es = SceneObject::Create("EventSystem");
    system = es->AddComponent<EventSystem>();
    es->AddComponent<PointerInputModule>();
    canvas = MakeCanvas("Canvas", 0);
    gEventLog.clear();
  }

  SceneObject* MakeCanvas(const std::string& name, int sortingOrder) {
    SceneObject* o = SceneObject::Create(name);
    o->AddComponent<RectTransform>();
    o->AddComponent<Canvas>()->sortingOrder = sortingOrder;
    // Without a raycaster the canvas would not take part in RaycastAll and its images could not be
    // hit.
    o->AddComponent<GraphicRaycaster>();
    return o;
  }
  // A 100 x 100 image centred at the screen point (x, y) of an overlay canvas.
  SceneObject* MakeImage(const std::string& name, SceneObject* parent, float x, float y, float size = 100) {
    SceneObject* o = SceneObject::Create(name);
    auto* rt = o->AddComponent<RectTransform>();
    o->GetTransform()->SetParent(parent->GetTransform(), false);
    rt->sizeDelta = {size, size};
    // Positions count from the centre of a 1280 x 720 screen: x = 600 becomes -40, and the image
    // spans 550 to 650.
    rt->anchoredPosition = {x - 640, y - 360};
    o->AddComponent<Image>();
    return o;
  }
  void Frame() { player.Step(1.0 / 30); }
  // The input is set first and then one frame runs, so the press and the move to its point arrive
  // together.
  void MouseDown(float x, float y) {
    Input::SetMousePosition({x, y});
    Input::SetMouseButton(0, true);
    Frame();
  }
  void MouseTo(float x, float y) {
    Input::SetMousePosition({x, y});
    Frame();
  }
  // The move and the release share a frame. The release is handled before dragging, so a jump made
  // here never starts a drag.
  void MouseUp(float x, float y) {
    Input::SetMousePosition({x, y});
    Input::SetMouseButton(0, false);
    Frame();
  }
  // Raycasts at once without stepping a frame, so no events are sent and the pointer's state is
  // untouched.
  SceneObject* Hit(float x, float y) {
    PointerEventData d(system);
    d.position = {x, y};
    std::vector<RaycastResult> hits;
    system->RaycastAll(d, hits);
    return hits.empty() ? nullptr : hits.front().gameObject.Get();
  }

  EventSystem* system = nullptr;
  SceneObject* canvas = nullptr;
};

TEST_F(EventSystemTest, DeliveryOrderOfPressesDragsAndReleases) {
  struct Case {
    const char* name;
    std::vector<Vector2> moves;  // after the press at (600, 360)
    Vector2 release;
    const char* expected;
  };
  // A spans 550 to 650 and the threshold is 10 px. At 609 the move is 9 px and the press stays a
  // tap; at 611 the drag begins and sends its first drag in the same frame. Ending at 620 is still
  // on A, which gives click and drop as well; ending at 900 is off it, which leaves up and end.
  const Case cases[] = {
      {"tap", {}, {600, 360}, "A:down A:init A:up A:click"},
      {"under the threshold", {{609, 360}}, {609, 360}, "A:down A:init A:up A:click"},
      {"drag on the object", {{611, 360}, {620, 360}}, {620, 360},
       "A:down A:init A:begin A:drag A:drag A:up A:click A:drop A:end"},
      {"drag off the object", {{611, 360}, {900, 360}}, {900, 360}, "A:down A:init A:begin A:drag A:drag A:up A:end"},
      {"release off without drag", {}, {900, 360}, "A:down A:init A:up"},
  };
  auto* a = MakeImage("A", canvas, 600, 360)->AddComponent<AllRecorder>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gEventLog.clear();
    MouseDown(600, 360);
    for (Vector2 m : c.moves) MouseTo(m.x, m.y);
    MouseUp(c.release.x, c.release.y);
    EXPECT_EQ(JoinedEvents(), c.expected);
    // Brings the pointer back to the press point with the button up, so each case starts from the
    // same place.
    MouseTo(600, 360);
  }
  // The cases after the drag on the object end off it and do not click, so the flag still holds
  // what that drag's click saw.
  EXPECT_TRUE(a->clickSawDragging);  // the last click came after a drag by the press receiver
}

TEST_F(EventSystemTest, ADragByAnotherReceiverReleasesThePressAndLosesTheClick) {
  // The parent is larger and takes drags, the child on it takes presses, so one press has two
  // different receivers.
  SceneObject* parent = MakeImage("P", canvas, 600, 360, 300);
  parent->AddComponent<DragRecorder>();
  SceneObject* child = MakeImage("B", parent, 600, 360);
  child->GetTransform()->SetParent(parent->GetTransform(), true);
  child->AddComponent<ClickRecorder>();
  MouseDown(600, 360);
  // 20 px is past the threshold: P begins, B gets its up and loses the click, and then P gets the
  // drag. The release has no press receiver left and sends end alone.
  MouseTo(620, 360);
  MouseUp(620, 360);
  EXPECT_EQ(JoinedEvents(), "B:down P:init P:begin B:up P:drag P:end");

  gEventLog.clear();  // a tap still clicks the child
  MouseDown(600, 360);
  MouseUp(600, 360);
  // P was prepared for a drag that never began, so it gets no end, and B keeps its press and its
  // click.
  EXPECT_EQ(JoinedEvents(), "B:down P:init B:up B:click");
}

TEST_F(EventSystemTest, PressesSelectButtonsAndAPressElsewhereDeselects) {
  SceneObject* b = MakeImage("Btn", canvas, 300, 300);
  // The order of these two matters: receivers are called in component order, and the expected log
  // depends on the button hearing the press first.
  b->AddComponent<Button>();
  b->AddComponent<AllRecorder>();
  MakeImage("Other", canvas, 800, 300)->AddComponent<ClickRecorder>();
  MouseDown(300, 300);
  MouseUp(300, 300);
  EXPECT_EQ(system->currentSelectedGameObject(), b);
  // The button comes first on the object: its press selects before the recorder hears the press.
  EXPECT_EQ(JoinedEvents(), "Btn:select Btn:down Btn:init Btn:up Btn:click");
  gEventLog.clear();
  MouseDown(800, 300);
  EXPECT_EQ(system->currentSelectedGameObject(), nullptr);
  // The deselection precedes the down on the new object. ClickRecorder takes no drags, so there is
  // no init entry.
  EXPECT_EQ(JoinedEvents(), "Btn:deselect Other:down");
  MouseUp(800, 300);
  // A non-interactable button neither selects nor clicks.
  int clicks = 0;
  b->GetComponent<Button>()->onClick.Add([&] { ++clicks; });
  // The selection was already empty after the press elsewhere, so staying null shows that this
  // press did not select.
  b->GetComponent<Button>()->SetInteractable(false);
  MouseDown(300, 300);
  MouseUp(300, 300);
  EXPECT_EQ(system->currentSelectedGameObject(), nullptr);
  EXPECT_EQ(clicks, 0);
  // The same press and release now count one click, so the zero above came from the interactable
  // flag.
  b->GetComponent<Button>()->SetInteractable(true);
  MouseDown(300, 300);
  MouseUp(300, 300);
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventSystemTest, TheTopMostHitWinsAcrossCanvasesAndWithinOne) {
  SceneObject* low = MakeImage("Low", canvas, 640, 360);
  SceneObject* high = MakeImage("High", canvas, 640, 360);  // later sibling: drawn later
  EXPECT_EQ(Hit(640, 360), high);
  // Moving High to the front of the sibling list makes it drawn first, so Low is now on top.
  high->GetTransform()->SetAsFirstSibling();
  EXPECT_EQ(Hit(640, 360), low);

  SceneObject* front = MakeCanvas("Front", 5);
  SceneObject* top = MakeImage("Top", front, 640, 360);
  EXPECT_EQ(Hit(640, 360), top);
  // At -1 the whole canvas sorts behind the first one at 0, whatever the order of the images
  // inside.
  front->GetComponent<Canvas>()->sortingOrder = -1;
  EXPECT_EQ(Hit(640, 360), low);

  // A canvas group that does not block raycasts lets the hit fall through.
  front->GetComponent<Canvas>()->sortingOrder = 5;
  auto* group = front->AddComponent<CanvasGroup>();
  group->blocksRaycasts = false;
  EXPECT_EQ(Hit(640, 360), low);
  // A disabled group no longer has a say, so Top takes the hit again.
  group->SetEnabled(false);
  EXPECT_EQ(Hit(640, 360), top);
  // Top stays on the front canvas but is no longer a target, so the hit falls to the canvas
  // behind.
  top->GetComponent<Image>()->raycastTarget = false;
  EXPECT_EQ(Hit(640, 360), low);
  EXPECT_EQ(Hit(10, 10), nullptr);
  // Half-open edges: the image spans [590, 690).
  EXPECT_EQ(Hit(590, 360), low);
  EXPECT_EQ(Hit(690, 360), nullptr);
}

TEST_F(EventSystemTest, AParkedGraphicInFrontLeavesTheDragToTheOneBehind) {
  // A list parks the instances it does not show far off at scale 0; such a rect has no inverse
  // and must hold no point, or every press and drag on the screen goes to it.
  SceneObject* a = MakeImage("A", canvas, 600, 360);
  a->AddComponent<AllRecorder>();
  // The higher sorting order puts the parked image in front, so it would win any point that it
  // took.
  SceneObject* front = MakeCanvas("Front", 5);
  SceneObject* parked = MakeImage("Parked", front, -99999, 360);
  parked->GetTransform()->SetLocalScale(Vector3::Zero());
  parked->AddComponent<AllRecorder>();
  EXPECT_EQ(Hit(600, 360), a);
  EXPECT_EQ(Hit(10, 10), nullptr);
  MouseDown(600, 360);
  MouseTo(620, 360);
  MouseUp(620, 360);
  // The full drag sequence goes to A and there is no entry from Parked, whose recorder would have
  // logged one.
  EXPECT_EQ(JoinedEvents(), "A:down A:init A:begin A:drag A:up A:click A:drop A:end");
}

TEST_F(EventSystemTest, ACameraCanvasHitsThroughItsCamera) {
  SceneObject* camObject = SceneObject::Create("UICamera");
  auto* cam = camObject->AddComponent<Camera>();
  // Placed off the origin, so a hit test that ignored the camera's position would show up.
  camObject->GetTransform()->SetPosition({3, 4, -20});
  auto* c = canvas->GetComponent<Canvas>();
  c->renderMode = RenderMode::ScreenSpaceCamera;
  c->worldCamera = Ref<Camera>(cam);
  c->planeDistance = 5;
  SceneObject* img = MakeImage("Img", canvas, 1000, 200);
  EXPECT_EQ(Hit(1000, 200), img);
  // Img spans 950 to 1050 across and 150 to 250 up, so (1049, 249) is just inside its corner and x
  // = 1051 just outside.
  EXPECT_EQ(Hit(1049, 249), img);
  EXPECT_EQ(Hit(1051, 200), nullptr);
  // The canvas stands at the plane distance and fills the view there.
  auto* rt = dynamic_cast<RectTransform*>(canvas->GetTransform());
  // The camera at z = -20 plus the plane distance of 5 gives -15.
  EXPECT_NEAR(rt->Position().z, -15, 1e-4);
  auto corners = rt->GetWorldCorners();
  // The first corner is the bottom left one and must project to the screen's origin if the canvas
  // fills the view.
  Vector3 bottomLeft = cam->WorldToScreenPoint(corners[0]);
  EXPECT_NEAR(bottomLeft.x, 0, 1e-2);
  EXPECT_NEAR(bottomLeft.y, 0, 1e-2);
  Vector2 local;
  // The centre of the screen maps to the rect's local origin, which checks the way back from
  // screen to canvas.
  EXPECT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, {640, 360}, cam, local));
  EXPECT_NEAR(local.x, 0, 1e-3);
  EXPECT_NEAR(local.y, 0, 1e-3);
}

TEST_F(EventSystemTest, TouchesArePointersByFingerAndTheMouseIsMinusOne) {
  MakeImage("A", canvas, 300, 300)->AddComponent<ClickRecorder>();
  MakeImage("B", canvas, 900, 300)->AddComponent<ClickRecorder>();
  // Finger ids need not start at 0 or follow one another; each one keys its own pointer data.
  Input::BeginTouch(4, {300, 300});
  Input::BeginTouch(7, {900, 300});
  Frame();
  auto* module = system->GetComponent<PointerInputModule>();
  ASSERT_NE(module->GetPointerData(4), nullptr);
  EXPECT_EQ(module->GetPointerData(4)->pointerPress.Get()->Name(), "A");
  EXPECT_EQ(module->GetPointerData(7)->pointerPress.Get()->Name(), "B");
  // Finger 7 lifts while 4 is still down, and A's press must survive that: its up and click come a
  // frame later.
  Input::EndTouch(7, {900, 300});
  Frame();
  Input::EndTouch(4, {300, 300});
  Frame();
  EXPECT_EQ(JoinedEvents(), "A:down B:down B:up B:click A:up A:click");
  // A lifted finger's data is erased, not just reset.
  EXPECT_EQ(module->GetPointerData(4), nullptr);
  // No touch is left, so this frame takes the mouse path and creates pointer -1.
  MouseDown(300, 300);
  EXPECT_EQ(module->GetPointerData(-1)->pointerPress.Get()->Name(), "A");
  EXPECT_TRUE(system->IsPointerOverGameObject(-1));
}

TEST_F(EventSystemTest, AReceiverThatThrowsIsLoggedAndTheOthersStillReceive) {
  struct Thrower : Behaviour, IPointerDownHandler {
    void OnPointerDown(PointerEventData&) override { throw std::runtime_error("boom"); }
  };
  SceneObject* a = MakeImage("A", canvas, 300, 300);
  // Added before the recorder, so it throws first and the recorder's entry shows that delivery
  // went on.
  a->AddComponent<Thrower>();
  a->AddComponent<ClickRecorder>();
  MouseDown(300, 300);
  EXPECT_EQ(JoinedEvents(), "A:down");
  EXPECT_TRUE(WasLogged(LogType::Exception, "boom"));
  // Disabled receivers and those on inactive objects are skipped.
  gEventLog.clear();
  MouseUp(300, 300);
  a->GetComponent<ClickRecorder>()->SetEnabled(false);
  MouseDown(300, 300);
  MouseUp(300, 300);
  // Both entries come from the release at the start. The later press and release add nothing,
  // since the recorder is disabled by then.
  EXPECT_EQ(JoinedEvents(), "A:up A:click");
}

TEST_F(EventSystemTest, ScrollRectDragsMoveTheContentAlongItsAxes) {
  SceneObject* view = MakeImage("View", canvas, 640, 360, 200);
  auto* scroll = view->AddComponent<ScrollRect>();
  SceneObject* content = SceneObject::Create("Content");
  auto* crt = content->AddComponent<RectTransform>();
  content->GetTransform()->SetParent(view->GetTransform(), false);
  crt->sizeDelta = {200, 600};
  crt->pivot = {0.5f, 1};
  // The content's pivot is its top edge, and the top of the 200-high view lies 100 above its
  // centre, so y = 100 lines them up.
  crt->anchoredPosition = {0, 100};  // top edges together
  scroll->content = Ref<RectTransform>(crt);
  scroll->horizontal = false;
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-5);
  MouseDown(640, 360);
  // This move passes the threshold and begins the drag at 380; the next one adds 460 - 380 = 80,
  // taking y from 100 to 180. With horizontal off, the sideways movement leaves x at 0.
  MouseTo(660, 380);
  MouseTo(670, 460);
  MouseUp(670, 460);
  // The drag counts from where it began (380), not from the press.
  EXPECT_EQ(crt->anchoredPosition, Vector2(0, 180));
  // The content is 600 high in a 200-high view, so 400 can scroll: 1 - 80 / 400 = 0.8. At position
  // 0 the content is up by all 400, at y = 500.
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.8f, 1e-5);
  scroll->SetNormalizedPosition({0, 0});
  EXPECT_EQ(crt->anchoredPosition, Vector2(0, 500));
}

TEST_F(EventSystemTest, TogglesInAGroupAndSlidersKeepTheirRules) {
  SceneObject* g = SceneObject::Create("Group");
  auto* group = g->AddComponent<ToggleGroup>();
  auto* t1 = SceneObject::Create("T1")->AddComponent<Toggle>();
  auto* t2 = SceneObject::Create("T2")->AddComponent<Toggle>();
  std::vector<bool> changes;
  t1->onValueChanged.Add([&](bool on) { changes.push_back(on); });
  t1->SetGroup(group);
  t2->SetGroup(group);
  t1->SetIsOn(true);
  t2->SetIsOn(true);
  EXPECT_FALSE(t1->isOn());
  // The second entry comes from t2: switching it on makes the group switch t1 off, and t1 reports
  // that too.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  t2->SetIsOn(false);  // the group keeps one on
  EXPECT_TRUE(t2->isOn());
  // With switching off allowed, the call that was refused just above now goes through.
  group->allowSwitchOff = true;
  t2->SetIsOn(false);
  EXPECT_FALSE(group->AnyTogglesOn());

  auto* s = SceneObject::Create("S")->AddComponent<Slider>();
  std::vector<float> values;
  s->onValueChanged.Add([&](float v) { values.push_back(v); });
  s->SetMaxValue(10);
  // Raising the minimum to 2 pushes the value up from below it and reports one change.
  s->SetMinValue(2);
  EXPECT_EQ(s->value(), 2);
  s->SetWholeNumbers(true);
  s->SetValue(4.6f);
  s->SetValue(40);
  s->SetValue(10);
  // 4.6 rounds to 5 and 40 is held to the maximum of 10. The last call sets the value it already
  // has and reports nothing, so there are three entries.
  EXPECT_EQ(values, (std::vector<float>{2, 5, 10}));
  EXPECT_FLOAT_EQ(s->normalizedValue(), 1);
}

}  // namespace
}  // namespace engine
