#pragma once
// Timed and following UI actions: each changes one property of its target
// over time (anchored position, rotation, scale, skew offsets, the colour or
// alpha of a graphic or of a canvas group, a Bezier position); a track action
// replays a timed action along a track's curve, a follow action moves toward
// another object at a screen speed, an imitate action copies another
// object's transform changes. Progress is linear; values are read when the
// action starts.
#include <memory>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "ui/framework/UIAction.h"

class UISkewImage;

namespace KXW {

// The target's rect transform, read off the target again only once an
// engine object has been destroyed or freed (a replaced transform is
// destroyed), so a step reads no object but the rect it writes.
struct RectCache {
  static constexpr uint64_t kNever = ~uint64_t{0};
  engine::RectTransform* rect = nullptr;
  uint64_t at = kNever;  // ObjectChanges() when rect was read
  // Read again, off a new or unchecked target.
  engine::RectTransform* Of(const ActionTarget& target) {
    at = kNever;
    return Of(target.Get(), ObjectChanges());
  }
  // The target of this action's step, alive, with ObjectChanges() as the step read it.
  [[gnu::always_inline]] engine::RectTransform* Of(engine::SceneObject* o, uint64_t now) {
    if (at == now) return rect;
    at = now;
    if (!o) return rect = nullptr;
    if (o->GetTransform() != rect) rect = dynamic_cast<engine::RectTransform*>(o->GetTransform());
    return rect;
  }
};

// The graphic a colour or fade action writes: a sprite renderer's colour or a
// UI graphic's canvas renderer.
struct ActionGraphic {
  engine::Ref<engine::CanvasRenderer> render;
  engine::Ref<engine::SpriteRenderer> sprite;
  // Sprite renderer first, else the canvas renderer of a text, image or raw image.
  static ActionGraphic SpriteFirst(engine::SceneObject* o);
  // A text, image or raw image first, else a sprite renderer.
  static ActionGraphic UiFirst(engine::SceneObject* o);
  bool Found() const { return render || sprite; }
  float Alpha() const;
  // Only the alpha of a sprite renderer's colour changes.
  void SetAlpha(float a) const;
  engine::Color GetColor() const;
  // To the canvas renderer when there is one, else to the sprite renderer.
  void SetColor(const engine::Color& c) const;
};

class MoveTo : public UICostantAction {
 public:
  MoveTo(const engine::Vector3& desPos, float time) : MoveTo(engine::Vector2(desPos.x, desPos.y), time) {}
  MoveTo(const engine::Vector2& desPos, float time) : UICostantAction(time), mDestPos(desPos) {}
  void StartWithTarget(const ActionTarget& target) override;
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  engine::Vector2 mDestPos, mOriginPos;
  RectCache rect_;
};

class MoveBy : public UICostantAction {
 public:
  MoveBy(const engine::Vector2& movePos, float time) : UICostantAction(time), mMovePos(movePos) {}
  void StartWithTarget(const ActionTarget& target) override;
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  engine::Vector2 mMovePos, mOriginPos;
  RectCache rect_;
};

class RotateTo : public UICostantAction {
 public:
  RotateTo(const engine::Vector3& rotate, float time) : UICostantAction(time), mRotate(rotate) {}
  void StartWithTarget(const ActionTarget& target) override;
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  engine::Vector3 mRotate, mOriginRotate;
  RectCache rect_;
};

class RotateBy : public UICostantAction {
 public:
  RotateBy(const engine::Vector3& rotate, float time) : UICostantAction(time), mRotate(rotate) {}
  void StartWithTarget(const ActionTarget& target) override;
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  engine::Vector3 mRotate, mOriginRotate;
  RectCache rect_;
};

class ScaleTo : public UICostantAction {
 public:
  ScaleTo(const engine::Vector3& scale, float time) : UICostantAction(time), mScale(scale) {}
  void StartWithTarget(const ActionTarget& target) override;
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;

 protected:
  engine::Vector3 mScale, mOriginScale;
  engine::Ref<engine::Transform> m_transform;
};

// The amount is added to the start scale, not multiplied.
class ScaleBy : public ScaleTo {
 public:
  using ScaleTo::ScaleTo;
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;
};

class SkewTo : public UICostantAction {
 public:
  SkewTo(const engine::Vector3& leftPos, const engine::Vector3& rightPos, const engine::Vector3& leftBottom,
         const engine::Vector3& rightBottom, float time)
      : UICostantAction(time), mLeftTop(leftPos), mRightTop(rightPos), mLeftBottom(leftBottom), mRightBottom(rightBottom) {}
  void StartWithTarget(const ActionTarget& target) override;
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  engine::Vector3 mLeftTop, mRightTop, mLeftBottom, mRightBottom;
  engine::Vector3 mLeftTopOff, mRightTopOff, mLeftBottomOff, mRightBottomOff;
  engine::Ref<engine::Behaviour> image_;
};

class ColorTo : public UICostantAction {
 public:
  ColorTo(const engine::Color& targetColor, float time) : UICostantAction(time), m_TargetColor(targetColor) {}
  void StartWithTarget(const ActionTarget& target) override;
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  engine::Color m_TargetColor, m_OriginColor;
  ActionGraphic graphic_;
};

// Alpha from `from` (read at start, or set there) to `to`, on a graphic.
class FadeAction : public UICostantAction {
 public:
  bool Update(float dt) override;

 protected:
  FadeAction(float time, bool uiFirst, bool startAtZero, float to)
      : UICostantAction(time), uiFirst_(uiFirst), startAtZero_(startAtZero), to_(to) {}
  void StartWithTarget(const ActionTarget& target) override;
  bool uiFirst_, startAtZero_;
  float from_ = 0, to_;
  ActionGraphic graphic_;
};

class FadeIn : public FadeAction {
 public:
  explicit FadeIn(float time) : FadeAction(time, false, true, 1) {}
  std::shared_ptr<UIAction> Clone() const override;
};
class FadeOut : public FadeAction {
 public:
  explicit FadeOut(float time) : FadeAction(time, false, false, 0) {}
  std::shared_ptr<UIAction> Clone() const override;
};
class FadeTo : public FadeAction {
 public:
  FadeTo(float time, float fadeValue) : FadeAction(time, true, true, fadeValue) {}
  std::shared_ptr<UIAction> Clone() const override;
};

// The alpha of a canvas group on the target (added when missing).
class GroupFade : public UICostantAction {
 public:
  bool Update(float dt) override;

 protected:
  GroupFade(float time, bool startAtZero, float to) : UICostantAction(time), startAtZero_(startAtZero), to_(to) {}
  void StartWithTarget(const ActionTarget& target) override;
  bool startAtZero_;
  float from_ = 0, to_;
  engine::Ref<engine::CanvasGroup> m_CanvasGroup;
};

class FadeInAll : public GroupFade {
 public:
  explicit FadeInAll(float time) : GroupFade(time, true, 1) {}
  std::shared_ptr<UIAction> Clone() const override;
};
class FadeOutAll : public GroupFade {
 public:
  explicit FadeOutAll(float time) : GroupFade(time, false, 0) {}
  std::shared_ptr<UIAction> Clone() const override;
};
class AlphaAllTo : public GroupFade {
 public:
  AlphaAllTo(float alpha, float time) : GroupFade(time, false, alpha) {}
  std::shared_ptr<UIAction> Clone() const override;
};

class BezirAction : public UICostantAction {
 public:
  BezirAction(const engine::Vector3& startPos, const engine::Vector3& targetPos, float time, bool isWorldPos);
  BezirAction(const engine::Vector3& startPos, const engine::Vector3& targetPos, const engine::Vector3& conPos,
              float time, bool isWorldPos);
  BezirAction(const engine::Vector3& startPos, const engine::Vector3& targetPos, const engine::Vector3& conPos,
              const engine::Vector3& conPos2, float time, bool isWorldPos);
  void StartWithTarget(const ActionTarget& target) override;
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  engine::Vector3 mStartPos, mTargetPos, mControlPos_1, mControlPos_2;
  int32_t mControlCount = 0;
  bool mIsWorldPos = false;
};

class FollowAction : public UIAction {
 public:
  FollowAction(const ActionTarget& target, float speed) : mSpeed(speed), mTarget(target) {}
  void StartWithTarget(const ActionTarget& target) override;
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  float mSpeed;
  ActionTarget mTarget;
};

class ImitateAction : public UIAction {
 public:
  explicit ImitateAction(const ActionTarget& target) : mTarget(target) {}
  void StartWithTarget(const ActionTarget& target) override;
  bool Update(float dt) override;
  std::shared_ptr<UIAction> Clone() const override;

 private:
  void Record();
  ActionTarget mTarget;
  engine::Vector3 mLastRoate, mLastPosition, mLastScale;
};

// Tints a graphic when its object's listener is selected and deselected.
class ColorInferer : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.ColorInferer";
  engine::Ref<engine::Graphic> target;
  engine::Color onSelectColor = engine::Color::White();
  engine::Color deSelectColor = engine::Color::White();

  void Start() override;
  void OnSelect(engine::SceneObject* sender, engine::BaseEventData& args);
  void OnDeselect(engine::SceneObject* sender, engine::BaseEventData& args);

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ColorInferer>(); }
  void RemapReferences(const engine::CloneMap& map) override { target = map.Map(target); }
};

}  // namespace KXW
