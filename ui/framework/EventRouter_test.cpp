#include "ui/framework/EventRouter.h"

#include <gtest/gtest.h>

#include "ui/framework/EventTriggerListener.h"
#include "ui/framework/FrameworkTesting.h"
#include "ui/framework/MaskEventPost.h"

namespace KXW {
namespace {

using engine::PointerEventData;
using engine::SceneObject;

std::vector<std::string> gSeen;

struct Receiver : engine::Behaviour, engine::IPointerClickHandler, engine::IPointerDownHandler, engine::ISelectHandler {
  void OnPointerClick(PointerEventData&) override { gSeen.push_back(GetSceneObject()->Name() + ":click"); }
  void OnPointerDown(PointerEventData&) override { gSeen.push_back(GetSceneObject()->Name() + ":down"); }
  void OnSelect(engine::BaseEventData&) override { gSeen.push_back(GetSceneObject()->Name() + ":select"); }
};

class RouterTest : public testing::FrameworkTest {
 protected:
  RouterTest() { gSeen.clear(); }
  SceneObject* Child(const std::string& name, SceneObject* parent) {
    SceneObject* o = SceneObject::Create(name);
    o->GetTransform()->SetParent(parent->GetTransform(), false);
    return o;
  }
  std::string Seen() {
    std::string out;
    for (const auto& s : gSeen) out += (out.empty() ? "" : " ") + s;
    gSeen.clear();
    return out;
  }
};

TEST_F(RouterTest, RoutersPassUpOnlyToTheirDirectParent) {
  // top (router) > gap (no router) > mid (router) > item (listener, not handled)
  SceneObject* top = Child("top", canvas);
  top->AddComponent<EventRouter>();
  top->AddComponent<Receiver>();
  SceneObject* gap = Child("gap", top);
  gap->AddComponent<Receiver>();
  SceneObject* mid = Child("mid", gap);
  auto* midRouter = mid->AddComponent<EventRouter>();
  mid->AddComponent<Receiver>();
  SceneObject* item = MakeImage("item", mid, 600, 360);
  auto* l = static_cast<EventTriggerListener*>(item->AddComponent(EventTriggerListener::kTypeName));
  l->handled = false;
  Frame();  // the listener finds its router before its first frame
  EXPECT_EQ(l->Router(), midRouter);
  midRouter->handled = false;
  Tap(600, 360);
  EXPECT_EQ(Seen(), "mid:down mid:click");  // gap has no router: top is never reached

  // A router that ignores drops everything although it does not handle.
  midRouter->ignore = true;
  Tap(600, 360);
  EXPECT_EQ(Seen(), "");
  midRouter->ignore = false;
  // Disabled receivers and inactive objects are skipped.
  mid->GetComponent<Receiver>()->SetEnabled(false);
  Tap(600, 360);
  EXPECT_EQ(Seen(), "");
  mid->GetComponent<Receiver>()->SetEnabled(true);

  // A handled listener does not route; drops are never routed.
  PointerEventData d(system);
  l->OnDrop(d);
  EXPECT_EQ(Seen(), "");
  l->handled = true;
  Tap(600, 360);
  EXPECT_EQ(Seen(), "");

  // Without a router on the parent the listener binds to the nearest ancestor's.
  SceneObject* deep = Child("deep", Child("plain", mid));
  auto* l2 = static_cast<EventTriggerListener*>(deep->AddComponent(EventTriggerListener::kTypeName));
  l2->handled = false;
  Frame();
  EXPECT_EQ(l2->Router(), midRouter);
}

TEST_F(RouterTest, ExecutePassesOverOtherKindsAndLogsUnsupportedOnes) {
  SceneObject* o = Child("o", canvas);
  auto* r = o->AddComponent<Receiver>();
  PointerEventData d(system);
  EventRouter::Execute(UIEventKind::Drag, r, d);  // not a drag receiver
  EXPECT_EQ(Seen(), "");
  EventRouter::Execute(UIEventKind::Select, r, d);
  EventRouter::Execute(UIEventKind::PointerClick, r, d);
  EXPECT_EQ(Seen(), "o:select o:click");
  EventRouter::Execute(UIEventKind::Scroll, r, d);
  EXPECT_TRUE(DLogged("UIEventKind Scroll not supported"));
  std::vector<engine::IEventSystemHandler*> list;
  EventRouter::GetHandlers(UIEventKind::PointerDown, o, list);
  EXPECT_EQ(list.size(), 1u);
  o->SetActive(false);
  list.clear();
  EventRouter::GetHandlers(UIEventKind::PointerDown, o, list);
  EventRouter::GetHandlers(UIEventKind::PointerDown, nullptr, list);
  EXPECT_TRUE(list.empty());
}

class MaskTest : public RouterTest {
 protected:
  MaskTest() {
    SceneObject* root = SceneObject::Create("uiroot");
    SceneObject* camera = Child("UICamera", root);
    camera->AddComponent<engine::Camera>();
    UIMgr::Init("Assets/UI/Root.prefab", "UI");
    target = MakeImage("target", canvas, 640, 360);
    target->AddComponent<Receiver>();
    listener = static_cast<EventTriggerListener*>(target->AddComponent(EventTriggerListener::kTypeName));
    listener->AddListener("onClick", {[](SceneObject*, PointerEventData&) { gSeen.push_back("listener:click"); }, {}});
    SceneObject* maskCanvas = MakeCanvas("MaskCanvas", 10);
    SceneObject* maskObject = MakeImage("mask", maskCanvas, 640, 360, 2000);
    mask = maskObject->AddComponent<MaskEventPost>();
    mask->SetHollowedCenter({0.5f, 0.5f});
    mask->SetHollowedRadius(0.1f);
  }
  SceneObject* target = nullptr;
  EventTriggerListener* listener = nullptr;
  MaskEventPost* mask = nullptr;
};

TEST_F(MaskTest, TapsInsideTheHoleReachTheListedListenerObjectBelow) {
  Tap(640, 360);
  EXPECT_EQ(Seen(), "");  // nothing passes before the allowed list is set
  mask->SetMatchObjects({engine::Ref<SceneObject>(target)});
  Tap(640, 360);
  EXPECT_EQ(Seen(), "target:down target:click listener:click");
  // The hole's edge on a 16:9 screen: a radius of 0.25 is 320 px across and 180 px up.
  mask->SetHollowedRadius(0.25f);
  target->GetComponent<engine::RectTransform>()->sizeDelta = {1200, 700};
  struct Case {
    float x, y;
    bool passes;
  } cases[] = {{640 + 320, 360, true}, {640, 360 + 180, true}, {640, 360 + 181, false},
               {640 + 250, 360 + 180, false}, {640 - 321, 360, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Tap(c.x, c.y);
    EXPECT_EQ(!Seen().empty(), c.passes);
  }
  // An unlisted object gets nothing; with only the mask under the pointer nothing passes.
  mask->SetMatchObjects({});
  Tap(640, 360);
  EXPECT_EQ(Seen(), "");
  mask->SetMatchObjects({engine::Ref<SceneObject>(target)});
  target->SetActive(false);
  Tap(640, 360);
  EXPECT_EQ(Seen(), "");
}

}  // namespace
}  // namespace KXW
