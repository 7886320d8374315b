#pragma once
// Automatic layout: elements say their min, preferred and flexible sizes;
// groups place their children from them; fitters size a rect to them. A
// rebuild runs at the canvas update for the rects marked since the last one,
// or at once when forced: per axis, sizes are gathered from the leaves up,
// then set from the root down, horizontal first.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// What a component tells the layout of its rect; a size below 0 says nothing.
class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual void CalculateLayoutInputHorizontal() {}
  virtual void CalculateLayoutInputVertical() {}
  virtual float minWidth() const { return -1; }
  virtual float preferredWidth() const { return -1; }
  virtual float flexibleWidth() const { return -1; }
  virtual float minHeight() const { return -1; }
  virtual float preferredHeight() const { return -1; }
  virtual float flexibleHeight() const { return -1; }
  virtual int layoutPriority() const { return 1; }
};

// A component that drives rects: groups and fitters.
class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayoutHorizontal() = 0;
  virtual void SetLayoutVertical() = 0;
};

// Behaviours on a rect's object that hear once per change of its rect's size.
class IRectDimensionsReceiver {
 public:
  virtual ~IRectDimensionsReceiver() = default;
  virtual void OnRectTransformDimensionsChange() = 0;
};

// Which rects a layout drives, so that they can be let go together.
class DrivenRectTransformTracker {
 public:
  void Add(const Object* driver, RectTransform* rect);
  void Clear() { driven_.clear(); }
  bool Drives(const RectTransform* rect) const;
  size_t Count() const { return driven_.size(); }

 private:
  std::vector<Ref<RectTransform>> driven_;
};

class LayoutElement : public Behaviour, public ILayoutElement {
 public:
  static constexpr const char* kTypeName = "engine.LayoutElement";
  bool ignoreLayout = false;
  float m_MinWidth = -1, m_MinHeight = -1, m_PreferredWidth = -1, m_PreferredHeight = -1;
  float m_FlexibleWidth = -1, m_FlexibleHeight = -1;
  int m_LayoutPriority = 1;

  float minWidth() const override { return m_MinWidth; }
  float preferredWidth() const override { return m_PreferredWidth; }
  float flexibleWidth() const override { return m_FlexibleWidth; }
  float minHeight() const override { return m_MinHeight; }
  float preferredHeight() const override { return m_PreferredHeight; }
  float flexibleHeight() const override { return m_FlexibleHeight; }
  int layoutPriority() const override { return m_LayoutPriority; }
  std::shared_ptr<Component> Clone() const override { return CloneAs<LayoutElement>(); }
};

class LayoutUtility {
 public:
  // The highest-priority element of the rect that answers; among equals the
  // largest. Texts answer their text's preferred size and images their
  // sprite's; 0 (1 for nothing flexible: 0) when none answers.
  static float GetMinSize(const RectTransform& rect, int axis);
  static float GetPreferredSize(const RectTransform& rect, int axis);  // never below the min
  static float GetFlexibleSize(const RectTransform& rect, int axis);
};

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  int horizontal() const { return left + right; }
  int vertical() const { return top + bottom; }
};

class LayoutGroup : public Behaviour, public ILayoutElement, public ILayoutController {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  float minWidth() const override { return totalMin_[0]; }
  float preferredWidth() const override { return totalPreferred_[0]; }
  float flexibleWidth() const override { return totalFlexible_[0]; }
  float minHeight() const override { return totalMin_[1]; }
  float preferredHeight() const override { return totalPreferred_[1]; }
  float flexibleHeight() const override { return totalFlexible_[1]; }
  int layoutPriority() const override { return 0; }
  // Active rect children that take part, in sibling order.
  std::vector<RectTransform*> RectChildren() const;
  const DrivenRectTransformTracker& Tracker() const { return tracker_; }

 protected:
  LayoutGroup() = default;
  LayoutGroup(const LayoutGroup& o) : Behaviour(o), padding(o.padding), childAlignment(o.childAlignment) {}
  void OnEnable() override;
  void OnDisable() override;
  float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
  float AlignmentOnAxis(int axis) const;
  // Places a child from the top left of this rect; size < 0 keeps its size.
  void SetChildAlongAxis(RectTransform& child, int axis, float pos, float size = -1);
  void SetLayoutInputForAxis(float min, float preferred, float flexible, int axis);
  // Logs once per group that it lays out nothing, and why.
  void Refuse(const std::string& why);
  void ClearRefusal() { refused_ = false; }
  float RectSize(int axis) const;

  DrivenRectTransformTracker tracker_;

 private:
  float totalMin_[2]{0, 0}, totalPreferred_[2]{0, 0}, totalFlexible_[2]{0, 0};
  bool refused_ = false;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
  bool childControlWidth = true;
  bool childControlHeight = true;

  void CalculateLayoutInputHorizontal() override { CalcAlongAxis(0, vertical_); }
  void CalculateLayoutInputVertical() override { CalcAlongAxis(1, vertical_); }
  void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, vertical_); }
  void SetLayoutVertical() override { SetChildrenAlongAxis(1, vertical_); }

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}
  HorizontalOrVerticalLayoutGroup(const HorizontalOrVerticalLayoutGroup&) = default;

 private:
  struct ChildSizes {
    float min, preferred, flexible;
  };
  ChildSizes GetChildSizes(const RectTransform& child, int axis) const;
  // False (after logging once) when a child's sizes are not finite.
  bool ChildrenFinite();
  void CalcAlongAxis(int axis, bool isVertical);
  void SetChildrenAlongAxis(int axis, bool isVertical);
  bool vertical_;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  static constexpr const char* kTypeName = "engine.HorizontalLayoutGroup";
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
  std::shared_ptr<Component> Clone() const override { return CloneAs<HorizontalLayoutGroup>(); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  static constexpr const char* kTypeName = "engine.VerticalLayoutGroup";
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
  std::shared_ptr<Component> Clone() const override { return CloneAs<VerticalLayoutGroup>(); }
};

class GridLayoutGroup : public LayoutGroup {
 public:
  static constexpr const char* kTypeName = "engine.GridLayoutGroup";
  enum class Corner : int32_t { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis : int32_t { Horizontal = 0, Vertical = 1 };
  enum class Constraint : int32_t { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
  Vector2 cellSize{100, 100};
  Vector2 spacing;
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  void CalculateLayoutInputHorizontal() override;
  void CalculateLayoutInputVertical() override;
  void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
  void SetLayoutVertical() override { SetCellsAlongAxis(1); }
  std::shared_ptr<Component> Clone() const override { return CloneAs<GridLayoutGroup>(); }

 private:
  // False (after logging once) for a cell size of 0 or less or a count below 1.
  bool Valid();
  void SetCellsAlongAxis(int axis);
};

class ContentSizeFitter : public Behaviour, public ILayoutController, public IRectDimensionsReceiver {
 public:
  static constexpr const char* kTypeName = "engine.ContentSizeFitter";
  enum class FitMode : int32_t { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
  void SetLayoutHorizontal() override { Fit(0); }
  void SetLayoutVertical() override { Fit(1); }
  // Its rect's size changed: a layout is due; subclasses may react otherwise.
  void OnRectTransformDimensionsChange() override;
  std::shared_ptr<Component> Clone() const override { return CloneAs<ContentSizeFitter>(); }

 protected:
  void OnEnable() override;

 private:
  void Fit(int axis);
  DrivenRectTransformTracker tracker_;
};

class LayoutRebuilder {
 public:
  // Rebuilds at the next canvas update, from the highest ancestor whose
  // layout group lays out this rect.
  static void MarkLayoutForRebuild(RectTransform* rect);
  static void ForceRebuildLayoutImmediate(RectTransform* rect);
  // The canvas update: the marked rects; a rebuild that marks again runs once
  // more, and what it marks after that waits for the next update.
  static void PerformUpdate();
  static size_t PendingCount();
  static void ResetForTests();
};

}  // namespace engine
