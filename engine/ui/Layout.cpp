/*
 * Measures and places UI rects in two passes per axis. Changes are queued by LayoutRebuilder under
 * the topmost group of an unbroken chain, and PerformUpdate rebuilds each queued root. On each
 * axis CalcInputs first collects sizes from the leaves up, then SetLayouts applies them from the
 * root down. A group stores its totals in the first pass and relies on them in the second, so the
 * order can't be swapped. The horizontal axis is finished before the vertical one starts, because
 * a height may depend on the width just set.
 */
#include "engine/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"

namespace engine {

namespace {

// Gives null for a null transform as well as for one that is not a rect, so callers can pass a
// parent without testing it.
RectTransform* AsRect(Transform* t) { return dynamic_cast<RectTransform*>(t); }

// A disabled LayoutElement doesn't opt its rect out. A rect without a scene object counts as
// ignored, since it has no components to ask.
bool IgnoresLayout(const RectTransform& rect) {
  const SceneObject* o = rect.GetSceneObject();
  if (!o) return true;
  for (const auto& c : o->Components())
    if (auto* e = dynamic_cast<const LayoutElement*>(c.get()); e && e->IsActiveAndEnabled() && e->ignoreLayout)
      return true;
  return false;
}

// Collects references first and calls f afterwards, because f may change the component list, which
// would break a loop running over it. Each reference is resolved again just before its call, so a
// component that has gone in the meantime is skipped. The enabled state is tested only while
// collecting.
template <class F>
void ForEachEnabled(const RectTransform& rect, F f) {
  const SceneObject* o = rect.GetSceneObject();
  if (!o) return;
  std::vector<Ref<Behaviour>> found;
  for (const auto& c : o->Components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->IsActiveAndEnabled()) found.emplace_back(b);
  for (const auto& r : found)
    if (Behaviour* b = r.Get()) f(*b);
}

// The text's or image's own answer for a size kind: 0 min, 1 preferred, 2 flexible.
float GraphicAnswer(const Behaviour& b, int axis, int kind) {
  if (const auto* text = dynamic_cast<const Text*>(&b)) {
    // A negative answer means "no opinion", which LayoutProperty skips. A minimum of 0 is a real
    // answer.
    if (kind != 1) return kind == 0 ? 0.0f : -1.0f;
    return axis == 0 ? text->preferredWidth() : text->preferredHeight();
  }
  if (const auto* image = dynamic_cast<const Image*>(&b)) {
    if (kind != 1) return kind == 0 ? 0.0f : -1.0f;
    if (!image->sprite) return 0.0f;
    return axis == 0 ? image->sprite->GetRect().width : image->sprite->GetRect().height;
  }
  return -1.0f;
}

// The highest priority that has an answer wins, and equal priorities take the larger value. If an
// element of priority 1 prefers 80 and the text beside it measures 120, the result is 80. If that
// element answers -1, the text's 120 is used. The fallback stands only when nobody answers.
float LayoutProperty(const RectTransform& rect, int axis, int kind, float fallback) {
  float value = fallback;
  int best = -1000000;
  ForEachEnabled(rect, [&](Behaviour& b) {
    float v = -1;
    int priority = 1;
    if (const auto* e = dynamic_cast<const ILayoutElement*>(&b)) {
      priority = e->layoutPriority();
      v = axis == 0 ? (kind == 0 ? e->minWidth() : kind == 1 ? e->preferredWidth() : e->flexibleWidth())
                    : (kind == 0 ? e->minHeight() : kind == 1 ? e->preferredHeight() : e->flexibleHeight());
    } else {
      priority = 0;  // graphics answer under any element
      v = GraphicAnswer(b, axis, kind);
    }
    // NaN is not below 0, so it gets past this test and can reach the group, which then refuses
    // it.
    if (v < 0) return;
    if (priority > best) {
      best = priority;
      value = v;
    } else if (priority == best && v > value) {
      value = v;
    }
  });
  return value;
}

// Counts enabled components only, so a disabled group does not carry a rebuild mark up to its
// parent.
template <class T>
bool Has(const RectTransform& rect) {
  bool found = false;
  ForEachEnabled(rect, [&](Behaviour& b) { found = found || dynamic_cast<T*>(&b) != nullptr; });
  return found;
}

// Sizes from the leaves up, then layout from the root down, along one axis.
void CalcInputs(RectTransform& rect, int axis) {
  // Children go first, because a group on this rect adds up what they report. An inactive child is
  // left out with its whole subtree.
  for (size_t i = 0; i < rect.ChildCount(); ++i)
    if (RectTransform* child = AsRect(rect.GetChild(i)); child && child->GetSceneObject()->ActiveInHierarchy())
      CalcInputs(*child, axis);
  ForEachEnabled(rect, [&](Behaviour& b) {
    if (auto* e = dynamic_cast<ILayoutElement*>(&b))
      axis == 0 ? e->CalculateLayoutInputHorizontal() : e->CalculateLayoutInputVertical();
  });
}

void SetLayouts(RectTransform& rect, int axis) {
  // Fitters size the rect before groups place its children.
  for (bool groups : {false, true})
    ForEachEnabled(rect, [&](Behaviour& b) {
      auto* c = dynamic_cast<ILayoutController*>(&b);
      // The first round takes the controllers that are not groups, the second only the groups.
      if (!c || (dynamic_cast<LayoutGroup*>(&b) != nullptr) != groups) return;
      axis == 0 ? c->SetLayoutHorizontal() : c->SetLayoutVertical();
    });
  // Children come last: the groups above have just set their sizes, and their own controllers work
  // from those.
  for (size_t i = 0; i < rect.ChildCount(); ++i)
    if (RectTransform* child = AsRect(rect.GetChild(i)); child && child->GetSceneObject()->ActiveInHierarchy())
      SetLayouts(*child, axis);
}

// A flexible grid derives its row count from its width, so both horizontal passes must be done
// before any height is asked for.
void Rebuild(RectTransform& rect) {
  for (int axis : {0, 1}) {
    CalcInputs(rect, axis);
    SetLayouts(rect, axis);
  }
}

struct Queue {
  std::vector<Ref<RectTransform>> marked;
};
// One queue serves the whole program. It holds references, so a rect destroyed while waiting
// simply fails to resolve.
Queue& Q() {
  static Queue q;
  return q;
}

}  // namespace

void DrivenRectTransformTracker::Add(const Object* driver, RectTransform* rect) {
  (void)driver;
  // A rect is recorded once however many passes touch it, so the list doesn't grow with each
  // rebuild.
  if (rect && !Drives(rect)) driven_.emplace_back(rect);
}

bool DrivenRectTransformTracker::Drives(const RectTransform* rect) const {
  for (const auto& r : driven_)
    if (r.Get() == rect) return true;
  return false;
}

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) { return LayoutProperty(rect, axis, 0, 0); }
// The preferred size is never below the minimum: a minimum of 50 and a preference of 30 give 50.
// NaN needs its own branch because std::max(min, NaN) compares false and returns min, which would
// hide the bad value from ChildrenFinite.
float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
  const float preferred = LayoutProperty(rect, axis, 1, 0);
  // A size that is not a number stays one, so that the group can refuse it.
  return std::isnan(preferred) ? preferred : std::max(GetMinSize(rect, axis), preferred);
}
float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) { return LayoutProperty(rect, axis, 2, 0); }

// ---- groups ----

std::vector<RectTransform*> LayoutGroup::RectChildren() const {
  std::vector<RectTransform*> out;
  const Transform* t = GetTransform();
  if (!t) return out;
  // Keeps sibling order. Inactive and opted-out children are dropped here, so they take up neither
  // a cell nor spacing in any group.
  for (size_t i = 0; i < t->ChildCount(); ++i)
    if (RectTransform* c = AsRect(t->GetChild(i)); c && c->GetSceneObject()->ActiveInHierarchy() && !IgnoresLayout(*c))
      out.push_back(c);
  return out;
}

void LayoutGroup::OnEnable() {
  if (auto* rect = AsRect(GetTransform())) LayoutRebuilder::MarkLayoutForRebuild(rect);
}

// The rect is marked on disabling too, so that a group above it lays out again without this one's
// totals.
void LayoutGroup::OnDisable() {
  tracker_.Clear();
  if (auto* rect = AsRect(GetTransform())) LayoutRebuilder::MarkLayoutForRebuild(rect);
}

float LayoutGroup::RectSize(int axis) const {
  const auto* rect = AsRect(GetTransform());
  if (!rect) return 0;
  return axis == 0 ? rect->GetRect().width : rect->GetRect().height;
}

// Reads the alignment as a 3 by 3 grid in row order and returns 0, 0.5 or 1. Value 5 gives 1
// across (5 % 3 = 2) and 0.5 down (5 / 3 = 1).
float LayoutGroup::AlignmentOnAxis(int axis) const {
  const int a = static_cast<int>(childAlignment);
  return axis == 0 ? static_cast<float>(a % 3) * 0.5f : static_cast<float>(a / 3) * 0.5f;
}

// Takes the content size without padding and adds the padding itself. With a width of 200, padding
// of 10 on both sides and content of 100, 80 is left over, so centred content starts at 10 + 40 =
// 50. Content that is too large makes the surplus negative and sticks out by the same rule.
float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
  const float required =
      requiredSpaceWithoutPadding + static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  const float surplus = RectSize(axis) - required;
  return static_cast<float>(axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
}

// pos is the distance from the parent's left or top edge to the child's near edge, while
// anchoredPosition places the pivot. For pos 10, size 40 and a pivot of 0.5, x becomes 30 and y
// becomes -30, as y grows upwards. Both anchors sit on one point, which makes sizeDelta the
// child's actual size. A negative size keeps the size the child has.
void LayoutGroup::SetChildAlongAxis(RectTransform& child, int axis, float pos, float size) {
  tracker_.Add(this, &child);
  // Placed from the parent's top left.
  child.anchorMin = child.anchorMax = {0, 1};
  if (size < 0) size = axis == 0 ? child.sizeDelta.x : child.sizeDelta.y;
  if (axis == 0) {
    child.sizeDelta.x = size;
    child.anchoredPosition.x = pos + size * child.pivot.x;
  } else {
    child.sizeDelta.y = size;
    child.anchoredPosition.y = -pos - size * (1 - child.pivot.y);
  }
  child.SendDimensionsChangeIfChanged();
}

void LayoutGroup::SetLayoutInputForAxis(float min, float preferred, float flexible, int axis) {
  totalMin_[axis] = min;
  totalPreferred_[axis] = preferred;
  totalFlexible_[axis] = flexible;
}

// Logs once until ClearRefusal, since a group with bad input comes through here on every pass of
// every rebuild.
void LayoutGroup::Refuse(const std::string& why) {
  if (!refused_) Log::Error("layout group on " + (GetSceneObject() ? GetSceneObject()->Name() : std::string()) +
                            " lays out nothing: " + why);
  refused_ = true;
}

// A child whose size is not controlled reports its current size as both minimum and preferred, so
// the group never plans to shrink it. Forced expansion raises the flexible share to at least 1: 0
// becomes 1, while 3 stays 3. For an uncontrolled child this widens only its cell, not the child.
HorizontalOrVerticalLayoutGroup::ChildSizes HorizontalOrVerticalLayoutGroup::GetChildSizes(const RectTransform& child,
                                                                                           int axis) const {
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  ChildSizes s{};
  if (control) {
    s.min = LayoutUtility::GetMinSize(child, axis);
    s.preferred = LayoutUtility::GetPreferredSize(child, axis);
    s.flexible = LayoutUtility::GetFlexibleSize(child, axis);
  } else {
    s.min = s.preferred = axis == 0 ? child.sizeDelta.x : child.sizeDelta.y;
    s.flexible = 0;
  }
  if (expand) s.flexible = std::max(s.flexible, 1.0f);
  return s;
}

// Checks both axes whichever pass is running, so a bad height also stops the horizontal layout and
// the children aren't left half placed. One bad child is enough to refuse the whole group.
bool HorizontalOrVerticalLayoutGroup::ChildrenFinite() {
  for (RectTransform* c : RectChildren()) {
    for (int axis : {0, 1}) {
      const ChildSizes s = GetChildSizes(*c, axis);
      if (!std::isfinite(s.min) || !std::isfinite(s.preferred) || !std::isfinite(s.flexible)) {
        Refuse("the sizes of " + c->GetSceneObject()->Name() + " are not finite");
        return false;
      }
    }
  }
  if (!std::isfinite(spacing)) {
    Refuse("its spacing is not finite");
    return false;
  }
  return true;
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
  const float pad = static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
  if (!ChildrenFinite()) {
    // A refused group still reports its padding as a finite size, so the bad value doesn't spread
    // to the group above.
    SetLayoutInputForAxis(pad, pad, 0, axis);
    return;
  }
  float totalMin = pad, totalPreferred = pad, totalFlexible = 0;
  // True on the axis the children are lined up on: sizes add up there, while on the other axis the
  // largest child decides.
  const bool along = isVertical == (axis == 1);
  const std::vector<RectTransform*> children = RectChildren();
  for (RectTransform* c : children) {
    const ChildSizes s = GetChildSizes(*c, axis);
    if (along) {
      totalMin += s.min + spacing;
      totalPreferred += s.preferred + spacing;
      totalFlexible += s.flexible;
    } else {
      totalMin = std::max(s.min + pad, totalMin);
      totalPreferred = std::max(s.preferred + pad, totalPreferred);
      totalFlexible = std::max(s.flexible, totalFlexible);
    }
  }
  // The loop adds spacing after each child, one more than there are gaps. Three children of 50
  // with spacing 10 and padding 20 give 20 + 180 - 10 = 190. Without children nothing was added,
  // so nothing is taken off.
  if (along && !children.empty()) {
    totalMin -= spacing;
    totalPreferred -= spacing;
  }
  SetLayoutInputForAxis(totalMin, std::max(totalMin, totalPreferred), totalFlexible, axis);
}

// Needs the totals that CalcAlongAxis stored for this axis, but reads each child's sizes afresh.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
  if (!ChildrenFinite()) return;
  ClearRefusal();
  const float size = RectSize(axis);
  const bool control = axis == 0 ? childControlWidth : childControlHeight;
  const float alignment = AlignmentOnAxis(axis);
  const bool along = isVertical == (axis == 1);
  const std::vector<RectTransform*> children = RectChildren();
  if (!along) {
    const float inner = size - static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical());
    for (RectTransform* c : children) {
      const ChildSizes s = GetChildSizes(*c, axis);
      // A child with a flexible share fills the inner size, others stop at their preferred size.
      // With inner 180, minimum 50 and preferred 80, the result is 80, or 180 if flexible. The
      // inner std::max keeps the upper bound at or above the minimum, which std::clamp requires.
      const float required = std::clamp(inner, s.min, std::max(s.min, s.flexible > 0 ? size : s.preferred));
      const float start = GetStartOffset(axis, required);
      if (control) {
        SetChildAlongAxis(*c, axis, start, required);
      } else {
        const float offsetInCell = (required - (axis == 0 ? c->sizeDelta.x : c->sizeDelta.y)) * alignment;
        SetChildAlongAxis(*c, axis, start + offsetInCell);
      }
    }
    return;
  }
  const float totalMin = axis == 0 ? minWidth() : minHeight();
  const float totalPreferred = axis == 0 ? preferredWidth() : preferredHeight();
  const float totalFlexible = axis == 0 ? flexibleWidth() : flexibleHeight();
  float pos = static_cast<float>(axis == 0 ? padding.left : padding.top);
  float flexibleMultiplier = 0;
  // Space beyond the preferred total goes to the flexible shares: 300 against 240 with a total
  // share of 3 is 20 a share. If no child is flexible, the whole row is moved by the alignment
  // instead. GetStartOffset adds the padding again, so it is subtracted from the total first.
  const float surplus = size - totalPreferred;
  if (surplus > 0) {
    if (totalFlexible == 0)
      pos = GetStartOffset(axis, totalPreferred - static_cast<float>(axis == 0 ? padding.horizontal() : padding.vertical()));
    else
      flexibleMultiplier = surplus / totalFlexible;
  }
  float lerp = 0;
  // Below the preferred total, all children shrink by the same fraction. Size 150 between 100 and
  // 200 gives 0.5, so a child with minimum 20 and preferred 60 gets 40. Below the minimum the
  // fraction stays at 0 and the children run over the edge. The test avoids dividing by zero.
  if (totalMin != totalPreferred) lerp = std::clamp((size - totalMin) / (totalPreferred - totalMin), 0.0f, 1.0f);
  for (RectTransform* c : children) {
    const ChildSizes s = GetChildSizes(*c, axis);
    const float childSize = s.min + (s.preferred - s.min) * lerp + s.flexible * flexibleMultiplier;
    if (control) {
      SetChildAlongAxis(*c, axis, pos, childSize);
    } else {
      // The child keeps its size and is aligned inside its cell: 60 in a cell of 100, centred,
      // moves by 20. pos still advances by the full cell.
      const float offsetInCell = (childSize - (axis == 0 ? c->sizeDelta.x : c->sizeDelta.y)) * alignment;
      SetChildAlongAxis(*c, axis, pos + offsetInCell);
    }
    pos += childSize + spacing;
  }
}

bool GridLayoutGroup::Valid() {
  // Written as a negated comparison so that NaN fails as well.
  if (!(cellSize.x > 0) || !(cellSize.y > 0) || !std::isfinite(cellSize.x) || !std::isfinite(cellSize.y)) {
    Refuse("its cell size is not above 0");
    return false;
  }
  // The count is used as a divisor later, so it has to be at least 1 unless the grid is flexible.
  if (constraint != Constraint::Flexible && constraintCount < 1) {
    Refuse("its column or row count is below 1");
    return false;
  }
  if (!std::isfinite(spacing.x) || !std::isfinite(spacing.y)) {
    Refuse("its spacing is not finite");
    return false;
  }
  ClearRefusal();
  return true;
}

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
  const float pad = static_cast<float>(padding.horizontal());
  if (!Valid()) {
    SetLayoutInputForAxis(pad, pad, 0, 0);
    return;
  }
  const int n = static_cast<int>(RectChildren().size());
  int minColumns = 1, preferredColumns = 1;
  if (constraint == Constraint::FixedColumnCount) {
    minColumns = preferredColumns = constraintCount;
  } else if (constraint == Constraint::FixedRowCount) {
    // Division rounded up: 7 children in 3 rows need (7 + 2) / 3 = 3 columns.
    minColumns = preferredColumns = (n + constraintCount - 1) / constraintCount;
  } else {
    // A flexible grid asks for a roughly square block, 3 columns for 7 children, but accepts a
    // single column as its minimum.
    preferredColumns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
  }
  // The last column has no spacing after it: 3 columns of 100 with spacing 10 and padding 20 give
  // 20 + 330 - 10 = 340.
  auto width = [&](int columns) { return pad + (cellSize.x + spacing.x) * static_cast<float>(columns) - spacing.x; };
  SetLayoutInputForAxis(width(minColumns), width(preferredColumns), -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
  const float pad = static_cast<float>(padding.vertical());
  if (!Valid()) {
    SetLayoutInputForAxis(pad, pad, 0, 1);
    return;
  }
  const int n = static_cast<int>(RectChildren().size());
  int rows = 1;
  if (constraint == Constraint::FixedColumnCount) {
    rows = (n + constraintCount - 1) / constraintCount;
  } else if (constraint == Constraint::FixedRowCount) {
    rows = constraintCount;
  } else {
    // This width was set by the horizontal pass. At 340, with padding 20, cells of 100 and spacing
    // 10, (340 - 20 + 10) / 110 gives 3 columns. The added 0.001 keeps a rounding error from
    // turning an exact fit into 2, and a width too small for one cell still gives 1.
    const float width = RectSize(0);
    const int columns = std::max(
        1, static_cast<int>(std::floor((width - static_cast<float>(padding.horizontal()) + spacing.x + 0.001f) /
                                       (cellSize.x + spacing.x))));
    rows = (n + columns - 1) / columns;
  }
  const float h = pad + (cellSize.y + spacing.y) * static_cast<float>(rows) - spacing.y;
  SetLayoutInputForAxis(h, h, -1, 1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
  if (!Valid()) return;
  const std::vector<RectTransform*> children = RectChildren();
  const int n = static_cast<int>(children.size());
  if (axis == 0) {
    // Sizes only; both positions come with the vertical pass, when both counts are known.
    for (RectTransform* c : children) {
      tracker_.Add(this, c);
      c->anchorMin = c->anchorMax = {0, 1};
      c->sizeDelta = cellSize;
      c->SendDimensionsChangeIfChanged();
    }
    return;
  }
  const float width = RectSize(0), height = RectSize(1);
  int cellsX = 1, cellsY = 1;
  if (constraint == Constraint::FixedColumnCount) {
    cellsX = constraintCount;
    cellsY = std::max(1, (n + cellsX - 1) / cellsX);
  } else if (constraint == Constraint::FixedRowCount) {
    cellsY = constraintCount;
    cellsX = std::max(1, (n + cellsY - 1) / cellsY);
  } else {
    cellsX = std::max(1, static_cast<int>(std::floor((width - static_cast<float>(padding.horizontal()) + spacing.x +
                                                      0.001f) / (cellSize.x + spacing.x))));
    cellsY = std::max(1, static_cast<int>(std::floor((height - static_cast<float>(padding.vertical()) + spacing.y +
                                                      0.001f) / (cellSize.y + spacing.y))));
  }
  // Splits the corner into two flags: an odd value mirrors the columns, and a value of 2 or more
  // mirrors the rows.
  const int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
  int perMainAxis, actualX, actualY;
  // The counts are cut down to the cells really filled, so that alignment moves the visible block
  // and not empty columns. With room for 5 columns and 3 children, actualX is 3 and actualY is 1,
  // while perMainAxis stays 5 for the wrapping.
  if (startAxis == Axis::Horizontal) {
    perMainAxis = cellsX;
    actualX = std::clamp(cellsX, 1, std::max(n, 1));
    actualY = std::clamp(cellsY, 1, std::max(1, (n + perMainAxis - 1) / perMainAxis));
  } else {
    perMainAxis = cellsY;
    actualY = std::clamp(cellsY, 1, std::max(n, 1));
    actualX = std::clamp(cellsX, 1, std::max(1, (n + perMainAxis - 1) / perMainAxis));
  }
  const Vector2 required((cellSize.x + spacing.x) * static_cast<float>(actualX) - spacing.x,
                         (cellSize.y + spacing.y) * static_cast<float>(actualY) - spacing.y);
  const float startX = GetStartOffset(0, required.x), startY = GetStartOffset(1, required.y);
  for (int i = 0; i < n; ++i) {
    // Filling by rows of 3, child 3 lands at x 0, y 1. With mirrored columns and actualX 3, its x
    // becomes 3 - 1 - 0 = 2.
    int x = startAxis == Axis::Horizontal ? i % perMainAxis : i / perMainAxis;
    int y = startAxis == Axis::Horizontal ? i / perMainAxis : i % perMainAxis;
    if (cornerX == 1) x = actualX - 1 - x;
    if (cornerY == 1) y = actualY - 1 - y;
    SetChildAlongAxis(*children[static_cast<size_t>(i)], 0, startX + (cellSize.x + spacing.x) * static_cast<float>(x),
                      cellSize.x);
    SetChildAlongAxis(*children[static_cast<size_t>(i)], 1, startY + (cellSize.y + spacing.y) * static_cast<float>(y),
                      cellSize.y);
  }
}

// ---- fitter ----

void ContentSizeFitter::OnEnable() {
  if (auto* rect = AsRect(GetTransform())) LayoutRebuilder::MarkLayoutForRebuild(rect);
}

void ContentSizeFitter::OnRectTransformDimensionsChange() {
  // The notification may reach a fitter that is switched off, which must not cause rebuilds.
  if (!IsActiveAndEnabled()) return;
  if (auto* rect = AsRect(GetTransform())) LayoutRebuilder::MarkLayoutForRebuild(rect);
}

// An unconstrained axis is left alone and not tracked. The size comes from the rect's own
// components, so CalcInputs has to have run on this axis before.
void ContentSizeFitter::Fit(int axis) {
  auto* rect = AsRect(GetTransform());
  const FitMode mode = axis == 0 ? horizontalFit : verticalFit;
  if (!rect || mode == FitMode::Unconstrained) return;
  tracker_.Add(this, rect);
  const float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(*rect, axis)
                                              : LayoutUtility::GetPreferredSize(*rect, axis);
  rect->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

// ---- rebuilds ----

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
  if (!rect) return;
  // The highest ancestor chain of layout groups lays this rect out.
  RectTransform* root = rect;
  // Climbs only while each parent has an enabled group. A plain rect in between ends the chain,
  // even if there is another group above it.
  for (RectTransform* p = AsRect(rect->Parent()); p && Has<LayoutGroup>(*p); p = AsRect(p->Parent())) root = p;
  for (const auto& r : Q().marked)
    if (r.Get() == root) return;
  Q().marked.emplace_back(root);
}

// Starts at the given rect without climbing to a group above, and leaves any queued mark in place.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
  if (rect) Rebuild(*rect);
}

// Marks made during a rebuild get a second round in the same call. Those made in the second round
// wait for the next call, so two layouts that keep marking each other can't hang the update.
void LayoutRebuilder::PerformUpdate() {
  for (int round = 0; round < 2 && !Q().marked.empty(); ++round) {
    // The list is moved out first, since a rebuild may add marks to the queue while this loop
    // runs. The clear is needed because a moved-from vector has no guaranteed content.
    std::vector<Ref<RectTransform>> now = std::move(Q().marked);
    Q().marked.clear();
    // Rects that are gone or inactive lose their mark here and are not queued again.
    for (const auto& r : now)
      if (RectTransform* rect = r.Get(); rect && rect->GetSceneObject() && rect->GetSceneObject()->ActiveInHierarchy())
        Rebuild(*rect);
  }
}

size_t LayoutRebuilder::PendingCount() { return Q().marked.size(); }

// The queue is static and outlives a single test, so leftover marks would otherwise carry over
// into the next one.
void LayoutRebuilder::ResetForTests() { Q() = Queue(); }

}  // namespace engine
