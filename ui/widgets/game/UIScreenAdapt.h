#pragma once
// Components that fit UI rectangles to the screen's shape (designed for
// 16:9, 1920 x 1080) and to their content: stretch or heighten a rect,
// narrow the safe span on wide screens, keep aspect ratios, scale by a
// reference, spread grid cells over the width, and size chat bubbles.
#include <memory>

#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/runtime/Routine.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"

class UIAutoResize : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "UIAutoResize";
  enum class Constraint : int32_t { None = 0, Horizontal = 1, Vertical = 2 };
  enum class AnchorHorizontal : int32_t { Center = 0, Left = 1, Right = 2 };
  enum class AnchorVertical : int32_t { Center = 0, Top = 1, Bottom = 2 };

  engine::Vector2 designResolution{1920, 1080};
  Constraint constraint = Constraint::None;
  AnchorHorizontal anchorHorizontal = AnchorHorizontal::Center;
  AnchorVertical anchorVertical = AnchorVertical::Center;
  engine::Vector2 position;
  engine::Vector2 mOrigPos, mCurtPos;
  engine::Ref<engine::RectTransform> mRectTransform;
  engine::Vector2 mOrigSize{1, 1};
  int mWidth = 0, mHeight = 0;

  void AutoResize();
  static int GetSignOfAnchor(AnchorHorizontal anchor);
  static int GetSignOfAnchor(AnchorVertical anchor);

  // Records the base values, then fits; every frame after, fits again when the screen or `position` changed.
  void Start() override;
  void Update() override;

  UIAutoResize() = default;
  UIAutoResize(const UIAutoResize& o)
      : Behaviour(o), designResolution(o.designResolution), constraint(o.constraint),
        anchorHorizontal(o.anchorHorizontal), anchorVertical(o.anchorVertical) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UIAutoResize>(); }
};

// On very wide screens, the anchors narrow to the safe span (once, at start).
class UIScreenScale : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "UIScreenScale";
  engine::Ref<engine::RectTransform> target;
  bool SimIphoneX = false;
  void Start() override;
  UIScreenScale() = default;
  UIScreenScale(const UIScreenScale& o) : Behaviour(o), target(o.target), SimIphoneX(o.SimIphoneX) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UIScreenScale>(); }
  void RemapReferences(const engine::CloneMap& map) override { target = map.Map(target); }
};

// Keeps the width-to-height ratio of its start size: a changed side sets the other.
class UISizeRelateLock : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "UISizeRelateLock";
  engine::Ref<engine::RectTransform> m_rt;
  float w = 0, h = 0;
  float m_relateRate = 0;  // 0: the start height was not positive, and sizes are only recorded
  void Start() override;
  void Update() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UISizeRelateLock>(); }
};

// Grows its start size by the screen's departure from 16:9.
class UISizeRelateLockAnchor : public engine::Behaviour, public engine::IRectDimensionsReceiver {
 public:
  static constexpr const char* kTypeName = "UISizeRelateLockAnchor";
  static constexpr float R = 1.7777778f;
  engine::Ref<engine::RectTransform> m_rt;
  engine::Vector2 sizeDelta;
  engine::Vector3 anchoredPosition;

  void UpdateSizeDelta();
  void UpdateSizeDeltaAnchor();
  void UpdateSizeDeltaStretch();
  void Start() override;
  void OnRectTransformDimensionsChange() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UISizeRelateLockAnchor>(); }

 private:
  bool RestoreAtDesignAspect(engine::RectTransform& rt, float a) const;
  bool started_ = false;
  bool updating_ = false;
};

// One frame after it starts, scales itself by another rect's size over defaultSize.
class UIScaleAdapteByAnother : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "UIScaleAdapteByAnother";
  engine::Ref<engine::RectTransform> another;
  engine::Vector2 defaultSize;

  engine::RectTransform* Another() const { return another.Get(); }
  // A reference that exists also sets defaultSize to its size.
  void SetAnother(engine::RectTransform* r);
  void Start() override;

  UIScaleAdapteByAnother() = default;
  UIScaleAdapteByAnother(const UIScaleAdapteByAnother& o) : Behaviour(o), another(o.another), defaultSize(o.defaultSize) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UIScaleAdapteByAnother>(); }
  void RemapReferences(const engine::CloneMap& map) override { another = map.Map(another); }

 private:
  engine::Routine Adapt();
};

// As many grid columns as fit the width, the spare width going into the gaps.
class UIGridLayoutAutoSpacing : public engine::Behaviour, public engine::IRectDimensionsReceiver {
 public:
  static constexpr const char* kTypeName = "UIGridLayoutAutoSpacing";
  engine::Ref<engine::GridLayoutGroup> gridlayout;
  engine::Ref<engine::RectTransform> rectTransform;
  engine::Vector2 gridSpacing;

  void UpdateCellSize();
  void Start() override;
  void OnRectTransformDimensionsChange() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UIGridLayoutAutoSpacing>(); }

 private:
  bool started_ = false;
};

// Chat bubbles: their texts grow with the message up to a width, then wrap.
class UIChatHelper {
 public:
  static inline int maxWidthOfMessageItem = 500;
  static void InitOtherMsgItem(engine::SceneObject* messageItem);
  static void InitSelfMsgItem(engine::SceneObject* messageItem);
  static void SetMsgItemLayout(engine::Text* textComponent);
};
