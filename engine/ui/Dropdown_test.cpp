// The scroll bar, the drop-down and mesh effects.
#include <gtest/gtest.h>

#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/MeshEffect.h"

namespace engine {
namespace {

class ControlsTest : public testing::EngineTest {
 protected:
  // Finishes loading a scene before the test body creates any objects.
  ControlsTest() { SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true); }
  // Makes an object with a RectTransform, added before parenting, and hangs it under the parent if
  // one is given.
  static SceneObject* UiObject(const std::string& name, SceneObject* parent = nullptr) {
    SceneObject* o = SceneObject::Create(name);
    o->AddComponent<RectTransform>();
    if (parent) o->GetTransform()->SetParent(parent->GetTransform(), false);
    return o;
  }
};

// Follows one bar through clamping, snapping and a change of direction, collecting events to show
// that only real changes fire.
TEST_F(ControlsTest, ScrollbarsClampSnapToStepsAndPlaceTheirHandle) {
  SceneObject* bar = UiObject("bar");
  auto* s = bar->AddComponent<Scrollbar>();
  SceneObject* handle = UiObject("handle", bar);
  s->handleRect = Ref<RectTransform>(dynamic_cast<RectTransform*>(handle->GetTransform()));
  std::vector<float> seen;
  s->onValueChanged.Add([&](float v) { seen.push_back(v); });
  s->SetSize(0.25f);
  // Clamped to 1, the first event.
  s->SetValue(2.0f);
  s->SetValue(1.0f);  // no change
  // 1 is itself a step, so re-snapping is silent.
  s->SetNumberOfSteps(5);
  s->SetValue(0.3f);  // to the step at 0.25
  EXPECT_EQ(seen, (std::vector<float>{1.0f, 0.25f}));
  const auto* h = s->handleRect.Get();
  // The start is value * (1 - size), and the end lies one size further on.
  EXPECT_FLOAT_EQ(h->anchorMin.x, 0.25f * 0.75f);
  EXPECT_FLOAT_EQ(h->anchorMax.x, 0.25f * 0.75f + 0.25f);
  // Assigning the direction moves nothing by itself; the handle is placed again because the next
  // call changes the value.
  s->direction = Scrollbar::Direction::TopToBottom;
  s->SetValue(0);
  // Reversed, value 0 starts at (1 - 0) * (1 - 0.25) on the y axis.
  EXPECT_FLOAT_EQ(h->anchorMin.y, 0.75f);
}

// Records the order in which the list and its items are made.
struct RecordingDropdown : Dropdown {
  std::vector<std::string> made;
  SceneObject* CreateDropdownList(SceneObject* t) override {
    made.push_back("list");
    return Dropdown::CreateDropdownList(t);
  }
  SceneObject* CreateItem(SceneObject* itemTemplate) override {
    SceneObject* item = Dropdown::CreateItem(itemTemplate);
    // The "list" entry is already in the vector, so the first row is number 1.
    made.push_back("item " + std::to_string(made.size()));
    return item;
  }
};

// Builds a minimal template, opens the list and picks a row through its toggle, as a click on the
// row would end up doing.
TEST_F(ControlsTest, ADropdownMakesItsRowsInOptionOrderAndAPickSetsTheValue) {
  SceneObject* root = UiObject("Dropdown");
  auto* d = root->AddComponent<RecordingDropdown>();
  SceneObject* caption = UiObject("Label", root);
  d->captionText = Ref<Text>(caption->AddComponent<Text>());
  SceneObject* templ = UiObject("Template", root);
  SceneObject* item = UiObject("Item", templ);
  item->AddComponent<Toggle>();
  UiObject("Item Label", item)->AddComponent<Text>();
  // Deactivated once complete; Show activates its copies.
  templ->SetActive(false);
  d->template_ = Ref<RectTransform>(dynamic_cast<RectTransform*>(templ->GetTransform()));
  d->AddOptions({"Low", "Medium", "High"});
  // The value is still 0, and AddOptions refreshes the caption without an event.
  EXPECT_EQ(d->captionText->GetText(), "Low");
  std::vector<int> values;
  d->onValueChanged.Add([&](int v) { values.push_back(v); });

  d->Show();
  ASSERT_TRUE(d->IsExpanded());
  EXPECT_EQ(d->made, (std::vector<std::string>{"list", "item 1", "item 2", "item 3"}));
  std::vector<SceneObject*> rows = d->Items();
  ASSERT_EQ(rows.size(), 3u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]->GetComponentInChildren<Text>()->GetText(), d->options[i].text);
    // The toggle sits on the row itself, as on the template's item, and only the row of the
    // current value starts on.
    EXPECT_EQ(rows[i]->GetComponent<Toggle>()->isOn(), i == 0);
  }
  // Switching the row on runs the listener added by Show, which sets value 2, fires the event and
  // hides the list.
  rows[2]->GetComponent<Toggle>()->SetIsOn(true);
  EXPECT_EQ(d->value(), 2);
  EXPECT_EQ(values, std::vector<int>{2});
  EXPECT_EQ(d->captionText->GetText(), "High");
  EXPECT_FALSE(d->IsExpanded());
  // 7 clamps to 2, which equals the current value, so SetValue returns before the event.
  d->SetValue(7);  // clamped to the last option, no change
  EXPECT_EQ(values, std::vector<int>{2});
  // Only the copy was activated, never the template.
  EXPECT_FALSE(templ->ActiveSelf());
}

// Compares the image's mesh with the shadow enabled, disabled and enabled again, stepping a frame
// before each read so that the mesh is up to date.
TEST_F(ControlsTest, AShadowDrawsOneOffsetCopyUnderTheOriginal) {
  SceneObject* o = UiObject("Image");
  auto* image = o->AddComponent<Image>();
  image->color = Color(1, 1, 1, 0.5f);
  auto* shadow = o->AddComponent<Shadow>();
  shadow->effectColor = Color(0, 0, 0, 1);
  shadow->effectDistance = {2, -3};
  player.Step(0.1);
  const std::vector<UIVertex>& mesh = image->MeshVertices();
  // Four vertices for the shadow come first, so they are drawn underneath, followed by the image's
  // own four.
  ASSERT_EQ(mesh.size(), 8u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(mesh[i].position, mesh[i + 4].position + Vector3(2, -3, 0));
    // The alphas multiply to 1 * 0.5, and 0.5 * 255 = 127.5 rounds to 128.
    EXPECT_EQ(mesh[i].color, Color32(0, 0, 0, 128));  // times the graphic's alpha
    EXPECT_EQ(mesh[i + 4].color.a, 128);
  }
  shadow->useGraphicAlpha = false;
  shadow->SetEnabled(false);
  player.Step(0.1);
  // With the effect off, only the image's quad is left.
  EXPECT_EQ(image->MeshVertices().size(), 4u);
  shadow->SetEnabled(true);
  player.Step(0.1);
  // Without the graphic's alpha, the shadow keeps its own full 255.
  EXPECT_EQ(image->MeshVertices()[0].color, Color32(0, 0, 0, 255));
}

}  // namespace
}  // namespace engine
