// Layout groups, the grid, the fitter, rebuilds and the dimension-change call.
#include <gtest/gtest.h>

#include <limits>

#include "engine/runtime/EngineTesting.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Font.h"
#include "engine/ui/Layout.h"

namespace engine {
namespace {

class LayoutTest : public testing::EngineTest {
 protected:
  // The load is begun and finished inside the constructor, so a scene is there before a test body
  // creates its objects.
  LayoutTest() { SceneManager::FinishLoading(SceneManager::BeginLoading("Main", {}, false), true); }
  // Both anchors keep their default of 0.5, so they span nothing of the parent and sizeDelta is
  // the rect's whole size. The field is written directly, which sends no dimension change.
  static RectTransform* Rect(const std::string& name, RectTransform* parent, Vector2 size) {
    SceneObject* o = SceneObject::Create(name);
    auto* r = o->AddComponent<RectTransform>();
    if (parent) r->SetParent(parent, false);
    r->sizeDelta = size;
    return r;
  }
  // Heights stay at -1, which tells the layout nothing, so these elements speak for the width
  // only.
  static LayoutElement* Element(RectTransform* r, float minW, float prefW, float flexW) {
    auto* e = r->GetSceneObject()->AddComponent<LayoutElement>();
    e->m_MinWidth = minW;
    e->m_PreferredWidth = prefW;
    e->m_FlexibleWidth = flexW;
    return e;
  }
  // x of the left edge and width, in the parent's top-left frame.
  static std::pair<float, float> XW(const RectTransform* r) {
    // anchoredPosition locates the pivot, so the pivot's share of the width is taken off to reach
    // the left edge. A child 10 wide with pivot 0.5 at x 10 starts at 5. This reads as a distance
    // from the parent's left side only once the group has placed the child.
    return {r->anchoredPosition.x - r->sizeDelta.x * r->pivot.x, r->sizeDelta.x};
  }
};

// The mins need 5 + 5 padding, 10 spacing and 10 + 20, which is 50; the preferred sizes need 70.
// At width 55 the row is (55 - 50) / (70 - 50) = 0.25 of the way, so the first child gets 10 +
// 0.25 * 20 = 15 and the second starts at 5 + 15 + 10 = 30. At 100 the surplus is 30: all of it
// goes to the second child, or 15 to each when expansion is forced.
TEST_F(LayoutTest, HorizontalGroupsShareTheWidthByMinPreferredAndFlexible) {
  struct Case {
    float width;
    bool expand;
    std::vector<std::pair<float, float>> expected;  // per child: left, width
  };
  // Children: (min 10, preferred 30, flexible 0), (min 20, preferred 20, flexible 1); padding 5 + 5, spacing 10.
  for (const Case& c : {Case{40, false, {{5, 10}, {25, 20}}},      // below the min: the mins
                        Case{70, false, {{5, 30}, {45, 20}}},      // exactly preferred
                        Case{55, false, {{5, 15}, {30, 20}}},      // a quarter of the way from min to preferred
                        Case{100, false, {{5, 30}, {45, 50}}},     // the surplus to the flexible one
                        Case{100, true, {{5, 45}, {60, 35}}}}) {   // forced expansion: flexible 1 each
    SCOPED_TRACE(c.width);
    RectTransform* root = Rect("row", nullptr, {c.width, 50});
    auto* group = root->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
    group->padding = {5, 5, 0, 0};
    group->spacing = 10;
    group->childForceExpandWidth = c.expand;
    // Both children start with no size, so every expected width has to come from the group.
    Element(Rect("a", root, {0, 0}), 10, 30, 0);
    Element(Rect("b", root, {0, 0}), 20, 20, 1);
    LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      auto [x, w] = XW(dynamic_cast<RectTransform*>(root->GetChild(i)));
      EXPECT_FLOAT_EQ(x, c.expected[i].first) << i;
      EXPECT_FLOAT_EQ(w, c.expected[i].second) << i;
    }
    // The totals come from the children, padding and spacing alone, so they hold for each row
    // width and for both expansion settings.
    EXPECT_FLOAT_EQ(group->minWidth(), 50);
    EXPECT_FLOAT_EQ(group->preferredWidth(), 70);
    SceneObject::DestroyImmediate(root->GetSceneObject());
  }
}

TEST_F(LayoutTest, GridsPlaceCellsFromTheirCornerAlongTheirAxis) {
  struct Case {
    GridLayoutGroup::Corner corner;
    GridLayoutGroup::Axis axis;
    std::vector<Vector2> cells;  // top-left of each child: x, y downwards
  };
  for (const Case& c : {Case{GridLayoutGroup::Corner::UpperLeft, GridLayoutGroup::Axis::Horizontal,
                             {{0, 0}, {12, 0}, {0, 22}}},
                        Case{GridLayoutGroup::Corner::UpperRight, GridLayoutGroup::Axis::Horizontal,
                             {{12, 0}, {0, 0}, {12, 22}}},
                        Case{GridLayoutGroup::Corner::UpperLeft, GridLayoutGroup::Axis::Vertical,
                             {{0, 0}, {0, 22}, {12, 0}}}}) {
    // Two columns take 10 + 2 + 10 = 22 and two rows 20 + 2 + 20 = 42, so the grid fills its rect
    // exactly and no spare space can shift the cells by alignment.
    RectTransform* root = Rect("grid", nullptr, {22, 42});
    auto* grid = root->GetSceneObject()->AddComponent<GridLayoutGroup>();
    grid->cellSize = {10, 20};
    grid->spacing = {2, 2};
    grid->startCorner = c.corner;
    grid->startAxis = c.axis;
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = 2;
    // Three cells leave one place of the two by two grid empty, which shows the fill order: the
    // third cell opens a second row on the horizontal axis and a second column on the vertical
    // one.
    for (int i = 0; i < 3; ++i) Rect("cell" + std::to_string(i), root, {1, 1});
    LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    for (size_t i = 0; i < 3; ++i) {
      const auto* cell = dynamic_cast<RectTransform*>(root->GetChild(i));
      EXPECT_EQ(cell->sizeDelta, Vector2(10, 20));
      // Goes from the centre pivot to the top left by half a cell, 5 and 10, and flips y so that
      // it counts downwards. A cell in the second row has anchoredPosition.y -32, which gives
      // -(-32 + 10) = 22.
      const Vector2 topLeft(cell->anchoredPosition.x - 5, -(cell->anchoredPosition.y + 10));
      EXPECT_EQ(topLeft, c.cells[i]) << static_cast<int>(c.corner) << " child " << i;
    }
    EXPECT_TRUE(grid->Tracker().Drives(dynamic_cast<RectTransform*>(root->GetChild(0))));
    SceneObject::DestroyImmediate(root->GetSceneObject());
  }
}

TEST_F(LayoutTest, BrokenGridsAndGroupsLayOutNothingAndLogOnce) {
  RectTransform* root = Rect("grid", nullptr, {100, 100});
  auto* grid = root->GetSceneObject()->AddComponent<GridLayoutGroup>();
  RectTransform* cell = Rect("cell", root, {7, 7});
  // Zero width, negative height and a column count of 0 are each refused. No valid setting comes
  // between them, so the six rebuilds form one unbroken refusal.
  for (auto [size, count] : {std::pair{Vector2(0, 10), 2}, {Vector2(10, -1), 2}, {Vector2(10, 10), 0}}) {
    grid->cellSize = size;
    grid->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    grid->constraintCount = count;
    LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    EXPECT_EQ(cell->sizeDelta, Vector2(7, 7));
  }
  EXPECT_EQ(CountLogged(LogType::Error), 1u);  // once while it stays broken

  RectTransform* row = Rect("row", nullptr, {100, 100});
  row->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
  RectTransform* child = Rect("nan", row, {7, 7});
  // The NaN is in the preferred width only; one size that is not finite is enough for the row to
  // leave the child as it was.
  Element(child, 0, std::numeric_limits<float>::quiet_NaN(), 0);
  LayoutRebuilder::ForceRebuildLayoutImmediate(row);
  LayoutRebuilder::ForceRebuildLayoutImmediate(row);
  EXPECT_EQ(child->sizeDelta, Vector2(7, 7));
  // The refusal flag belongs to each group, so the row's first refusal adds one error to the
  // grid's and its second adds none.
  EXPECT_EQ(CountLogged(LogType::Error), 2u);
}

TEST_F(LayoutTest, AFitterTakesATextsPreferredSize) {
  RectTransform* r = Rect("label", nullptr, {1, 1});
  auto* text = r->GetSceneObject()->AddComponent<Text>();
  text->font = Font::GetBuiltin();
  text->fontSize = 20;
  // With Overflow the text is not wrapped to the rect's starting width of 1, so the preferred
  // width is that of the whole line.
  text->horizontalOverflow = HorizontalWrapMode::Overflow;
  text->SetText("Hello");
  auto* fitter = r->GetSceneObject()->AddComponent<ContentSizeFitter>();
  // The fit modes are set after the component was added; they still count because the rebuild
  // waits for the canvas update.
  fitter->horizontalFit = ContentSizeFitter::FitMode::PreferredSize;
  fitter->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  player.Step(0.1);  // the canvas update rebuilds what was marked
  const float shortWidth = r->sizeDelta.x;
  EXPECT_GT(shortWidth, 20);
  EXPECT_GT(r->sizeDelta.y, 10);
  // Measuring again after the fit gives the same width: the preferred size depends on the text,
  // not on the rect that was fitted to it.
  EXPECT_FLOAT_EQ(LayoutUtility::GetPreferredSize(*r, 0), shortWidth);
  text->SetText("Hello, world");
  LayoutRebuilder::ForceRebuildLayoutImmediate(r);
  EXPECT_GT(r->sizeDelta.x, shortWidth);
}

struct SizeWatcher : Behaviour, IRectDimensionsReceiver {
  int calls = 0;
  bool remark = false;
  void OnRectTransformDimensionsChange() override {
    ++calls;
    if (remark) LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(GetTransform()->Parent()));
  }
};

// The first rebuild stretches the child from 0 to 100 wide and reports it in the horizontal pass.
// The vertical pass finds the height still 20 and stays silent. A different starting height would
// bring a second call, since each axis is set on its own.
TEST_F(LayoutTest, OneDimensionChangeCallPerSizeChange) {
  RectTransform* root = Rect("row", nullptr, {100, 20});
  root->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
  RectTransform* child = Rect("child", root, {0, 20});  // already as tall as the row
  auto* watcher = child->GetSceneObject()->AddComponent<SizeWatcher>();
  LayoutRebuilder::ForceRebuildLayoutImmediate(root);
  EXPECT_EQ(watcher->calls, 1);
  LayoutRebuilder::ForceRebuildLayoutImmediate(root);  // the same size
  EXPECT_EQ(watcher->calls, 1);
  // This direct write notifies nobody; the child hears of it when the rebuild narrows it from 100
  // to 60.
  root->sizeDelta = {60, 20};
  LayoutRebuilder::ForceRebuildLayoutImmediate(root);
  EXPECT_EQ(watcher->calls, 2);
  // Moving the top edge up by 5 makes the child 25 high, and the setter reports that itself
  // without a layout.
  child->SetOffsetMax(child->OffsetMax() + Vector2(0, 5));
  EXPECT_EQ(watcher->calls, 3);
}

// Each size change grows the child's preferred width and marks the layout again.
struct Grower : Behaviour, IRectDimensionsReceiver {
  LayoutElement* element = nullptr;
  int calls = 0;
  void OnRectTransformDimensionsChange() override {
    ++calls;
    // The next rebuild therefore finds another width to set, so this would go on without end if an
    // update did not limit its passes.
    element->m_PreferredWidth += 1;
    // The parent is marked because the group that sizes this rect sits there.
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(GetTransform()->Parent()));
  }
};

// In the first update the width becomes 1, which raises the preferred width to 2 and marks the
// row; the second pass sets 2 and marks it again. That mark stays pending, and the next update
// spends it on widths 3 and 4, hence four calls.
TEST_F(LayoutTest, ARebuildThatMarksItselfRunsOnceMorePerUpdate) {
  RectTransform* root = Rect("row", nullptr, {100, 20});
  auto* group = root->GetSceneObject()->AddComponent<HorizontalLayoutGroup>();
  // With forced expansion the child would fill all 100 units on each pass, and its growing
  // preferred width would change nothing.
  group->childForceExpandWidth = false;
  group->childControlHeight = false;
  RectTransform* child = Rect("child", root, {0, 20});
  auto* grower = child->GetSceneObject()->AddComponent<Grower>();
  grower->element = Element(child, 1, 1, 0);
  player.Step(0.1);
  EXPECT_EQ(grower->calls, 2);
  EXPECT_EQ(LayoutRebuilder::PendingCount(), 1u);  // waits for the next update
  player.Step(0.1);
  EXPECT_EQ(grower->calls, 4);
}

TEST_F(LayoutTest, OffsetsAndSizesWithTheCurrentAnchors) {
  RectTransform* parent = Rect("parent", nullptr, {200, 100});
  RectTransform* r = Rect("r", parent, {10, 10});
  // The anchors span half of the parent's width and all of its height, 100 by 100. A width of 150
  // thus needs a sizeDelta of 50, and a height of 80 needs -20: a negative value makes the rect
  // smaller than its span.
  r->anchorMin = {0, 0};
  r->anchorMax = {0.5f, 1};
  r->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 150);
  EXPECT_FLOAT_EQ(r->GetRect().width, 150);
  EXPECT_FLOAT_EQ(r->sizeDelta.x, 50);
  r->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 80);
  EXPECT_FLOAT_EQ(r->sizeDelta.y, -20);
  // The lower-left offset goes from (-25, 10) to (4, 6), so sizeDelta becomes (21, -16) and the
  // upper-right offset stays at (25, -10).
  r->SetOffsetMin({4, 6});
  EXPECT_EQ(r->OffsetMin(), Vector2(4, 6));
  const Vector2 max = r->OffsetMax();
  // Only the right edge moves, from 25 to 35; the lower-left offset must come out unchanged
  // although both size and position were rewritten.
  r->SetOffsetMax(max + Vector2(10, 0));
  EXPECT_EQ(r->OffsetMin(), Vector2(4, 6));
  EXPECT_EQ(r->OffsetMax(), max + Vector2(10, 0));
}

}  // namespace
}  // namespace engine
