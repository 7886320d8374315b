// Widget components with outside field values, as templates from bundles
// carry them: the first byte picks the component, the rest is its "fields"
// object; the template is instantiated under a canvas and ten frames run
// with a tap and a drag across it. The carousel's bytes are its fields
// (counts, scales, angles) over a window, an item template with a tint
// component and a drag surface. Other objects have children that the fields
// may name ("W/Strip" with three pages, "W/Dots" with a toggle, "W/C0" to
// "W/C2"); a page view gets a scroll rect beside it, a tab group's
// children are its tabs, the grid spacing gets a grid; the first byte's high
// bits also set the screen's width, so the layout components see aspects
// from 4:3 to beyond 2:1.
// A strategy tree takes its row sizes, line states and missing connector
// shapes from the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/Input.h"
#include "engine/prefab/Prefab.h"
#include "engine/prefab/SceneDescription.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Errors.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Player.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "ui/framework/FrameworkExports.h"
#include "ui/widgets/WidgetExports.h"
#include "ui/widgets/carousel/CarouselExports.h"
#include "ui/widgets/carousel/EnchanceScollView.h"
#include "ui/widgets/ChatWidgetExports.h"
#include "ui/widgets/controls/ControlExports.h"
#include "ui/widgets/game/GuideExports.h"
#include "ui/widgets/game/UIStrategyTree.h"

namespace {

constexpr const char* kTypes[] = {"KXW.UI.KXWImage",  "KXW.UI.KXWUIMaskLayer", "KXW.UI.KXWContainerItem",
                                  "KXW.UI.KXWContentSizeFitter", "KXW.UI.KXWOutline", "KXW.UI.KXWButton",
                                  "KXW.UI.KXWToggle", "KXW.UI.KXWMask", "KXW.UI.KXWRawImage",
                                  "KXW.UI.PolygonResponseCollider", "UISkewImage", "Q1GraphicRaycaster",
                                  "TouchIgnore", "IrregularButton", "RadarChart", "EnchanceScollView", "KXWPageView",
                                  "DropDownList", "KXW.UI.KXWTabGroup", "UIAutoResize", "UIScreenScale",
                                  "UISizeRelateLock", "UISizeRelateLockAnchor", "UIScaleAdapteByAnother",
                                  "UIGridLayoutAutoSpacing", "GuideMaskController",
                                  "PassPointEvent", "GuideTag", "UIStrategyTree"};

constexpr const char* kChildren = R"(, "children": [
  {"name": "Strip", "components": [{"type": "engine.RectTransform", "fields": {"sizeDelta": [300, 300]}}], "children": [
    {"name": "P0", "components": [{"type": "engine.RectTransform"}]},
    {"name": "P1", "components": [{"type": "engine.RectTransform"}]},
    {"name": "P2", "components": [{"type": "engine.RectTransform"}]}]},
  {"name": "Dots", "components": [{"type": "engine.RectTransform"}], "children": [
    {"name": "Dot", "components": [{"type": "engine.RectTransform"}, {"type": "engine.Toggle"}]}]})";

// A child with a rect and, for a tab group, a tab of the group tagged by its name.
std::string Child(int i, bool tab) {
  std::string c = R"(, {"name": "C)";
  c += std::to_string(i);
  c += R"(", "components": [{"type": "engine.RectTransform"})";
  if (tab) c += R"(, {"type": "engine.Image"}, {"type": "KXW.UI.KXWTab", "fields": {"group": {"ref": "W"}}})";
  return c + "]}";
}

// A strategy tree from bytes: row sizes, line states and which connector shapes exist.
void BuildTree(engine::SceneObject* canvas, const uint8_t* data, size_t size) {
  auto make = [](const std::string& name, engine::SceneObject* parent) {
    engine::SceneObject* o = engine::SceneObject::Create(name);
    o->AddComponent<engine::RectTransform>();
    if (parent) o->GetTransform()->SetParent(parent->GetTransform(), false);
    return o;
  };
  engine::SceneObject* root = make("Tree", canvas);
  engine::SceneObject* templates = make("Templates", root);
  templates->SetActive(false);
  engine::SceneObject* library = make("Library", templates);
  const size_t rows = size > 0 ? data[0] % 7 : 0;
  std::vector<int> tree;
  std::vector<int32_t> states;
  for (size_t r = 0; r < rows; ++r) {
    const uint8_t b = 1 + r < size ? data[1 + r] : 0;
    tree.push_back(b % 6);
    states.push_back(static_cast<int32_t>(b * 0x01010101u));  // every byte of the state alike
  }
  for (int t = 0; t < 6; ++t) {
    for (int b = 0; b < 6; ++b) {
      if ((t * 6 + b) % 3 == (size % 3)) continue;  // some shapes missing
      engine::SceneObject* shape = make("cont_" + std::to_string(t) + "_" + std::to_string(b) + "_shi", library);
      engine::SceneObject* cont = make("cont", shape);
      for (int piece = 0; piece < b; ++piece) make(std::to_string(piece), cont)->AddComponent<engine::Image>();
    }
  }
  auto* t = root->AddComponent<UIStrategyTree>();
  t->line = library;
  t->lineRoot = make("LineRoot", templates);
  t->nodeRoot = make("NodeRoot", templates);
  t->nodeRoot->AddComponent<engine::HorizontalLayoutGroup>();
  t->node = make("Node", templates);
  t->node->AddComponent<engine::Image>();
  t->BuildTree(tree, [](engine::SceneObject*, int, int) {}, states);
  for (size_t r = 0; r < rows + 2; ++r) {
    try {
      t->UpdateLineState(static_cast<int>(r), static_cast<int32_t>(r) - 3);
    } catch (const engine::ArgumentError&) {  // a row outside the states
    }
  }
}

// The carousel's description: its fields from the input, its references fixed.
std::string CarouselText(const uint8_t* data, size_t size) {
  auto fields = nlohmann::ordered_json::parse(data, data + size, nullptr, false);
  if (!fields.is_object()) return {};
  fields["parent"] = {{"ref", "W"}};
  fields["baseItem"] = {{"ref", "W/Item"}};
  fields["dragItem"] = {{"ref", "W/Drag"}};
  std::string text = R"({"objects": [{"name": "W", "components": [{"type": "engine.RectTransform", "fields": {"sizeDelta": [300, 300]}}, {"type": "engine.Image"}, {"type": "EnchanceScollView", "fields": )";
  text += fields.dump();
  text += R"(}], "children": [
    {"name": "Item", "components": [{"type": "engine.RectTransform", "fields": {"sizeDelta": [60, 60]}}, {"type": "engine.Image"},
      {"type": "EnchanceSVItem", "fields": {"colorControlList": [{"ref": "W/Item"}], "autoFindEnchanceScollView": true}}]},
    {"name": "Drag", "components": [{"type": "engine.RectTransform", "fields": {"sizeDelta": [300, 300]}}, {"type": "engine.Image"},
      {"type": "EnchanceScollDragItem", "fields": {"esv": {"ref": "W"}}}]}]}]})";
  return text;
}

struct World {
  engine::Player player;
  engine::SceneObject* canvas = nullptr;
  World() {
    engine::Engine::ResetForTests();
    engine::RegisterUiTypes();
    KXW::RegisterUiFrameworkTypes();
    KXW::UI::RegisterWidgetTypes();
    KXW::UI::RegisterCarouselTypes();
    KXW::UI::RegisterControlTypes();
    KXW::UI::RegisterChatWidgetTypes();
    KXW::UI::RegisterGuideTypes();
    EnchanceScollView::s_MaxInstanceCount = 64;  // keeps each run short
    engine::SceneObject* es = engine::SceneObject::Create("EventSystem");
    es->AddComponent<engine::EventSystem>();
    es->AddComponent<engine::PointerInputModule>();
    canvas = engine::SceneObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  if (size < 1) return 0;
  const char* type = kTypes[data[0] % std::size(kTypes)];
  engine::Screen::SetResolution(800 + 100 * (data[0] >> 4), 600);
  std::string text;
  if (std::string_view(type) == UIStrategyTree::kTypeName) {
    BuildTree(world.canvas, data + 1, size - 1);
    for (int frame = 0; frame < 40; ++frame) world.player.Step(1.0 / 30);
    if (auto* tree = engine::SceneObject::Find("Canvas/Tree")) engine::Object::Destroy(tree);
    world.player.Step(1.0 / 30);
    return 0;
  }
  if (std::string_view(type) == EnchanceScollView::kTypeName) {
    text = CarouselText(data + 1, size - 1);
    if (text.empty()) return 0;
  } else {
    const std::string_view name = type;
    text = R"({"objects": [{"name": "W", "components": [{"type": "engine.RectTransform", "fields": {"sizeDelta": [300, 300]}}, )";
    if (name == "UIGridLayoutAutoSpacing") text += R"({"type": "engine.GridLayoutGroup", "fields": {"constraint": 1}}, )";
    if (name == "KXWPageView")
      text += R"({"type": "engine.Image"}, {"type": "KXWScrollRect", "fields": {"content": {"ref": "W/Strip"}, "vertical": false}}, )";
    text += R"({"type": ")";
    text += type;
    text += R"(", "fields": )";
    text.append(reinterpret_cast<const char*>(data + 1), size - 1);
    text += "}]";
    text += kChildren;
    for (int i = 0; i < 3; ++i) text += Child(i, name == "KXW.UI.KXWTabGroup");
    text += "]}]}";
  }
  engine::SceneObject* o = nullptr;
  try {
    o = engine::prefab::Instantiate(engine::prefab::SceneDescription::Parse(text), world.canvas->GetTransform());
  } catch (const engine::prefab::DescriptionError&) {
    return 0;
  } catch (const engine::Error&) {  // a setter refusing a value
    return 0;
  }
  if (!o) return 0;
  const engine::Vector2 at{640, 360};
  for (int frame = 0; frame < 10; ++frame) {
    if (frame == 1) engine::Input::BeginTouch(1, at);
    if (frame == 2) engine::Input::EndTouch(1, at);
    if (frame == 4) engine::Input::BeginTouch(1, at);
    if (frame > 4 && frame < 8) engine::Input::MoveTouch(1, at + engine::Vector2(40.0f * static_cast<float>(frame), 0));
    if (frame == 8) engine::Input::EndTouch(1, at + engine::Vector2(320, 0));
    world.player.Step(1.0 / 30);
  }
  engine::Object::Destroy(o);
  world.player.Step(1.0 / 30);
  return 0;
}
