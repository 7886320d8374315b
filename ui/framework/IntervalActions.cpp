/*
 * Implements the UI actions that move, turn, scale, skew, recolour or fade an object over time, or
 * tie it to another object. StartWithTarget binds the target through StartBase and captures the
 * starting value; for the timed actions, Update then has TimedStep call a lambda with the progress
 * p, which writes a value computed from that start. FollowAction and ImitateAction instead work
 * from the current state of a second object on each Update. Clone builds a fresh action from the
 * same settings, and some clones also carry captured state. ColorInferer, a component, recolours a
 * graphic on selection events.
 */
#include "ui/framework/IntervalActions.h"

#include <cmath>

#include "core/components/Bezier.h"
#include "engine/math/Mathf.h"
#include "engine/runtime/Log.h"
#include "ui/framework/EventTriggerListener.h"
#include "ui/framework/UIMgr.h"
#include "ui/widgets/UISkewImage.h"

namespace KXW {
namespace {

using engine::Color;
using engine::Vector2;
using engine::Vector3;

// The texts all say MoveTo, but they are shared: the first is logged by the move and rotate
// actions, the second by SkewTo, the third by ColorTo and the fades that work on a single graphic.
constexpr const char* kNeedRect = "MoveTo Action Need RectTransform component.";
constexpr const char* kNeedSkew = "MoveTo Action Need UISkewImage component.";
constexpr const char* kNeedGraphic = "MoveTo Action Need Text ,Image,RawImage component.";

// Null both for a target that is gone and for an object whose transform is a plain one.
engine::RectTransform* RectOf(const ActionTarget& t) {
  engine::SceneObject* o = t.Get();
  return o ? dynamic_cast<engine::RectTransform*>(o->GetTransform()) : nullptr;
}

// The target's rect transform, or the warning and a stop.
engine::RectTransform* NeedRect(UIAction& a, RectCache& cache, const ActionTarget& t) {
  engine::RectTransform* rt = cache.Of(t);
  if (!rt) {
    engine::Log::Warning(kNeedRect);
    a.Stop();
  }
  // Null tells the caller that the action has already been stopped, so it only has to skip
  // capturing the origin.
  return rt;
}

// The two overloads give the step lambdas one name for both vector types.
Vector2 Lerp(const Vector2& a, const Vector2& b, float p) { return Vector2::Lerp(a, b, p); }
Vector3 Lerp(const Vector3& a, const Vector3& b, float p) { return Vector3::Lerp(a, b, p); }

// The first of Text, Image and RawImage found on the object decides; an object with none of them
// yields null. The object itself must not be null.
engine::CanvasRenderer* UiRenderer(engine::SceneObject* o) {
  engine::Graphic* g = o->GetComponent<engine::Text>();
  if (!g) g = o->GetComponent<engine::Image>();
  if (!g) g = o->GetComponent<engine::RawImage>();
  return g ? g->GetCanvasRenderer() : nullptr;
}

}  // namespace

// ---- graphics ----

ActionGraphic ActionGraphic::SpriteFirst(engine::SceneObject* o) {
  // At most one of sprite and render gets set. The order matters only for an object that has both
  // kinds: here the sprite renderer wins, in UiFirst the UI graphic does.
  ActionGraphic g;
  if (!o) return g;
  if (auto* s = o->GetComponent<engine::SpriteRenderer>()) g.sprite = engine::Ref<engine::SpriteRenderer>(s);
  else g.render = engine::Ref<engine::CanvasRenderer>(UiRenderer(o));
  return g;
}

ActionGraphic ActionGraphic::UiFirst(engine::SceneObject* o) {
  ActionGraphic g;
  if (!o) return g;
  if (auto* r = UiRenderer(o)) g.render = engine::Ref<engine::CanvasRenderer>(r);
  else g.sprite = engine::Ref<engine::SpriteRenderer>(o->GetComponent<engine::SpriteRenderer>());
  return g;
}

// With neither renderer the alpha reads as 0, and the setters below do nothing, so callers may go
// on using an empty ActionGraphic.
float ActionGraphic::Alpha() const { return render ? render->GetAlpha() : sprite ? sprite->color.a : 0.0f; }

void ActionGraphic::SetAlpha(float a) const {
  if (auto* r = render.Get()) r->SetAlpha(a);
  else if (auto* s = sprite.Get()) s->color.a = a;
}

Color ActionGraphic::GetColor() const { return render ? render->GetColor() : sprite ? sprite->color : Color(); }

void ActionGraphic::SetColor(const Color& c) const {
  if (auto* r = render.Get()) r->SetColor(c);
  else if (auto* s = sprite.Get()) s->color = c;
}

// ---- moves ----

void MoveTo::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  if (auto* rt = NeedRect(*this, rect_, target)) mOriginPos = rt->anchoredPosition;
}

bool MoveTo::Update(float dt) {
  // Each step is computed from the captured origin, not from the current position, so rounding
  // does not build up and a position set from outside is overwritten. From (0, 0) to (100, 40), p
  // = 0.25 gives (25, 10).
  return TimedStep(dt, [&](float p, engine::SceneObject* o, uint64_t changes) {
    if (auto* rt = rect_.Of(o, changes)) rt->anchoredPosition = Lerp(mOriginPos, mDestPos, p);
  });
}

// A step reads the action's first line and its last, which holds the whole
// step state (see UIAction).
static_assert(sizeof(MoveTo) == 192);

// The copy takes over the elapsed time and the origin, which MoveBy's clone does not. Starting the
// copy on a target with a rect transform captures the origin anew.
std::shared_ptr<UIAction> MoveTo::Clone() const {
  auto c = std::make_shared<MoveTo>(mDestPos, mDuration);
  c->mCurTime = mCurTime;
  c->mOriginPos = mOriginPos;
  return CloneBase(c);
}

void MoveBy::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  if (auto* rt = NeedRect(*this, rect_, target)) mOriginPos = rt->anchoredPosition;
}

bool MoveBy::Update(float dt) {
  // mMovePos is an offset scaled by p: from (10, 0) with a move of (50, 20), p = 0.5 gives (35,
  // 10).
  return TimedStep(dt, [&](float p, engine::SceneObject* o, uint64_t changes) {
    if (auto* rt = rect_.Of(o, changes)) rt->anchoredPosition = mOriginPos + mMovePos * p;
  });
}

std::shared_ptr<UIAction> MoveBy::Clone() const { return CloneBase(std::make_shared<MoveBy>(mMovePos, mDuration)); }

void RotateTo::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  if (auto* rt = NeedRect(*this, rect_, target)) mOriginRotate = rt->LocalEulerAngles();
}

bool RotateTo::Update(float dt) {
  // The Euler angles are interpolated one by one, not along the shortest turn: from 350 to 10
  // degrees, p = 0.5 gives 180.
  return TimedStep(dt, [&](float p, engine::SceneObject* o, uint64_t changes) {
    if (auto* rt = rect_.Of(o, changes)) rt->SetLocalEulerAngles(Lerp(mOriginRotate, mRotate, p));
  });
}

std::shared_ptr<UIAction> RotateTo::Clone() const { return CloneBase(std::make_shared<RotateTo>(mRotate, mDuration)); }

void RotateBy::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  if (auto* rt = NeedRect(*this, rect_, target)) mOriginRotate = rt->LocalEulerAngles();
}

bool RotateBy::Update(float dt) {
  // The turn is added to the starting angles, so it may exceed a full circle: 720 degrees about
  // one axis makes two turns, and p = 0.25 is half a turn.
  return TimedStep(dt, [&](float p, engine::SceneObject* o, uint64_t changes) {
    if (auto* rt = rect_.Of(o, changes)) rt->SetLocalEulerAngles(mOriginRotate + mRotate * p);
  });
}

std::shared_ptr<UIAction> RotateBy::Clone() const {
  auto c = std::make_shared<RotateBy>(mRotate, mDuration);
  c->mOriginRotate = mOriginRotate;
  return CloneBase(c);
}

void ScaleTo::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  // Scaling needs only a transform, so unlike the moves there is no rect check and no warning.
  m_transform = engine::Ref<engine::Transform>(target ? target->GetTransform() : nullptr);
  if (m_transform) mOriginScale = m_transform->LocalScale();
}

bool ScaleTo::Update(float dt) {
  return TimedStep(dt, [&](float p) {
    // Fetches the transform again if the reference is empty while the object is still there, so a
    // step does not depend on the one taken at the start.
    if (!m_transform && mObj) m_transform = engine::Ref<engine::Transform>(mObj->GetTransform());
    if (auto* t = m_transform.Get()) t->SetLocalScale(mOriginScale + (mScale - mOriginScale) * p);
  });
}

std::shared_ptr<UIAction> ScaleTo::Clone() const {
  auto c = std::make_shared<ScaleTo>(mScale, mDuration);
  c->mCurTime = mCurTime;
  c->mOriginScale = mOriginScale;
  return CloneBase(c);
}

bool ScaleBy::Update(float dt) {
  // The scale is added, not multiplied: an origin of 1 with mScale 0.5 ends at 1.5, where ScaleTo
  // would end at 0.5.
  return TimedStep(dt, [&](float p) {
    if (!m_transform && mObj) m_transform = engine::Ref<engine::Transform>(mObj->GetTransform());
    if (auto* t = m_transform.Get()) t->SetLocalScale(mOriginScale + mScale * p);
  });
}

std::shared_ptr<UIAction> ScaleBy::Clone() const {
  auto c = std::make_shared<ScaleBy>(mScale, mDuration);
  c->mCurTime = mCurTime;
  c->mOriginScale = mOriginScale;
  return CloneBase(c);
}

// ---- skew ----

void SkewTo::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  auto* image = target ? target->GetComponent<UISkewImage>() : nullptr;
  // The reference is kept as the base type Behaviour. Both places that fill it in this code store
  // a UISkewImage, which is what the static_cast in Update relies on; storing another type would
  // break it.
  image_ = engine::Ref<engine::Behaviour>(image);
  if (!image) {
    engine::Log::Warning(kNeedSkew);
    Stop();
    return;
  }
  // All four corners are captured before the first step, so each one moves from its own starting
  // offset to its own goal.
  mLeftTopOff = image->OffsetLeftTop();
  mRightTopOff = image->OffsetRightTop();
  mLeftBottomOff = image->OffsetLeftButtom();
  mRightBottomOff = image->OffsetRightButtom();
}

bool SkewTo::Update(float dt) {
  return TimedStep(dt, [&](float p) {
    if (!image_ && mObj) image_ = engine::Ref<engine::Behaviour>(mObj->GetComponent<UISkewImage>());
    auto* image = static_cast<UISkewImage*>(image_.Get());
    if (!image) return;
    image->SetOffsetLeftButtom(Lerp(mLeftBottomOff, mLeftBottom, p));
    image->SetOffsetRightButtom(Lerp(mRightBottomOff, mRightBottom, p));
    image->SetOffsetLeftTop(Lerp(mLeftTopOff, mLeftTop, p));
    image->SetOffsetRightTop(Lerp(mRightTopOff, mRightTop, p));
  });
}

// Only the goals and the duration are passed on; the starting offsets are read when the copy is
// started.
std::shared_ptr<UIAction> SkewTo::Clone() const {
  return CloneBase(std::make_shared<SkewTo>(mLeftTop, mRightTop, mLeftBottom, mRightBottom, mDuration));
}

// ---- colours and fades ----

void ColorTo::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  graphic_ = ActionGraphic::SpriteFirst(target.Get());
  // Unlike the moves, a missing graphic does not stop the action here: later steps find nothing to
  // write to.
  if (!graphic_.Found()) engine::Log::Warning(kNeedGraphic);
  else m_OriginColor = graphic_.GetColor();
}

bool ColorTo::Update(float dt) {
  return TimedStep(dt, [&](float p) {
    graphic_.SetColor(Color::Lerp(m_OriginColor, m_TargetColor, p));
  });
}

std::shared_ptr<UIAction> ColorTo::Clone() const {
  return CloneWithTime(std::make_shared<ColorTo>(m_TargetColor, mDuration));
}

void FadeAction::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  // uiFirst_ decides which renderer is faded on an object that has both a sprite and a UI graphic.
  graphic_ = uiFirst_ ? ActionGraphic::UiFirst(target.Get()) : ActionGraphic::SpriteFirst(target.Get());
  if (!graphic_.Found()) {
    engine::Log::Warning(kNeedGraphic);
    return;
  }
  // The alpha is set to 0 at the start, not at the first step, so the object does not show at its
  // old alpha in between.
  if (startAtZero_) graphic_.SetAlpha(0);
  from_ = startAtZero_ ? 0.0f : graphic_.Alpha();
}

bool FadeAction::Update(float dt) {
  // From 0.8 to 0.2, p = 0.5 gives 0.5.
  return TimedStep(dt, [&](float p) { graphic_.SetAlpha(engine::Mathf::Lerp(from_, to_, p)); });
}

std::shared_ptr<UIAction> FadeIn::Clone() const {
  return CloneWithTime(std::make_shared<FadeIn>(mDuration));
}
std::shared_ptr<UIAction> FadeOut::Clone() const {
  return CloneWithTime(std::make_shared<FadeOut>(mDuration));
}
std::shared_ptr<UIAction> FadeTo::Clone() const {
  // The duration comes first here, while AlphaAllTo takes the alpha first; mixing up the two
  // orders would still compile.
  return CloneWithTime(std::make_shared<FadeTo>(mDuration, to_));
}

void GroupFade::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  engine::SceneObject* o = target.Get();
  auto* group = o ? o->GetComponent<engine::CanvasGroup>() : nullptr;
  // A missing CanvasGroup is added to the object, and nothing here removes it when the fade ends.
  if (o && !group) group = o->AddComponent<engine::CanvasGroup>();
  m_CanvasGroup = engine::Ref<engine::CanvasGroup>(group);
  if (!group) return;
  if (startAtZero_) group->alpha = 0;
  // Read after the line above, so from_ is 0 when the fade starts at zero and the group's current
  // alpha otherwise.
  from_ = group->alpha;
}

bool GroupFade::Update(float dt) {
  return TimedStep(dt, [&](float p) {
    if (auto* g = m_CanvasGroup.Get()) g->alpha = engine::Mathf::Lerp(from_, to_, p);
  });
}

std::shared_ptr<UIAction> FadeInAll::Clone() const {
  return CloneWithTime(std::make_shared<FadeInAll>(mDuration));
}
std::shared_ptr<UIAction> FadeOutAll::Clone() const {
  return CloneWithTime(std::make_shared<FadeOutAll>(mDuration));
}
std::shared_ptr<UIAction> AlphaAllTo::Clone() const {
  return CloneWithTime(std::make_shared<AlphaAllTo>(to_, mDuration));
}

// ---- Bezier ----

BezirAction::BezirAction(const Vector3& startPos, const Vector3& targetPos, float time, bool isWorldPos)
    : UICostantAction(time), mStartPos(startPos), mTargetPos(targetPos), mIsWorldPos(isWorldPos) {}
// The number of control points given to the constructor is kept in mControlCount, which selects
// the curve in Update.
BezirAction::BezirAction(const Vector3& startPos, const Vector3& targetPos, const Vector3& conPos, float time,
                         bool isWorldPos)
    : UICostantAction(time), mStartPos(startPos), mTargetPos(targetPos), mControlPos_1(conPos), mControlCount(1),
      mIsWorldPos(isWorldPos) {}
BezirAction::BezirAction(const Vector3& startPos, const Vector3& targetPos, const Vector3& conPos,
                         const Vector3& conPos2, float time, bool isWorldPos)
    : UICostantAction(time), mStartPos(startPos), mTargetPos(targetPos), mControlPos_1(conPos), mControlPos_2(conPos2),
      mControlCount(2), mIsWorldPos(isWorldPos) {}

// No origin is captured, because the curve starts at mStartPos wherever the object stands; the
// first steps may therefore make it jump there.
void BezirAction::StartWithTarget(const ActionTarget& target) { StartBase(target); }

bool BezirAction::Update(float dt) {
  return TimedStep(dt, [&](float p) {
    const Vector3 point = mControlCount == 0   ? Bezier::BezierCurve(mStartPos, mTargetPos, p)
                          : mControlCount == 1 ? Bezier::BezierCurve(mStartPos, mControlPos_1, mTargetPos, p)
                                               : Bezier::BezierCurve(mStartPos, mControlPos_1, mControlPos_2, mTargetPos, p);
    // World mode sets the full position. Otherwise x and y become the anchored position, z is
    // dropped, and an object without a rect transform is left where it is.
    if (mIsWorldPos) mObj->GetTransform()->SetPosition(point);
    else if (auto* rt = RectOf(mObj)) rt->anchoredPosition = {point.x, point.y};
  });
}

// Copies the whole action and then resets its run state. unScaleTime is cleared too, so a caller
// that wants it must set it again on the copy.
std::shared_ptr<UIAction> BezirAction::Clone() const {
  auto c = std::make_shared<BezirAction>(*this);
  c->mCurTime = 0;
  c->mPause = false;
  c->unScaleTime = false;
  return c;
}

// ---- follow and imitate ----

namespace {

// Without a UI camera both conversions hand back their input, so going to screen space and back
// still agrees and the following runs in world units.
Vector3 ToScreen(const Vector3& world) {
  engine::Camera* cam = UIMgr::UICamera();
  return cam ? cam->WorldToScreenPoint(world) : world;
}
Vector3 ToWorld(const Vector3& screen) {
  engine::Camera* cam = UIMgr::UICamera();
  return cam ? cam->ScreenToWorldPoint(screen) : screen;
}

}  // namespace

void FollowAction::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  if (!mTarget) Stop();
}

bool FollowAction::Update(float dt) {
  if (!UIAction::Update(dt)) return false;
  if (!mTarget) {
    Stop();
    return true;
  }
  // Distance and direction are measured in screen space, so depth plays no part in the chase.
  const Vector3 goal = ToScreen(mTarget->GetTransform()->Position());
  const Vector3 own = ToScreen(mObj->GetTransform()->Position());
  const Vector2 d{goal.x - own.x, goal.y - own.y};
  const float len = d.Magnitude();
  // Already there: stopping here also avoids dividing by zero below.
  if (len == 0) {
    Stop();
    return true;
  }
  // The step has length mSpeed for each Update, whatever dt is. With d = (30, 40) the length is
  // 50, and a speed of 5 gives a step of (3, 4).
  const Vector2 step = d / len * mSpeed;
  // Each axis is cut to the remaining distance so that it cannot overshoot. With d = (3, 4) and a
  // speed of 10 the step would be (6, 8), so the move becomes (3, 4) and the action stops.
  const Vector2 move{std::fabs(d.x) < std::fabs(step.x) ? d.x : step.x, std::fabs(d.y) < std::fabs(step.y) ? d.y : step.y};
  // The object's own screen depth is kept for the way back to world space.
  mObj->GetTransform()->SetPosition(ToWorld({own.x + move.x, own.y + move.y, own.z}));
  // An axis that was cut holds d's own value, so the exact comparison succeeds once both axes are
  // cut.
  if (move.x == d.x && move.y == d.y) Stop();
  return true;
}

std::shared_ptr<UIAction> FollowAction::Clone() const {
  return CloneBase(std::make_shared<FollowAction>(mTarget, mSpeed));
}

// Dereferences mTarget unchecked; both callers test it first.
void ImitateAction::Record() {
  engine::Transform* t = mTarget->GetTransform();
  mLastRoate = t->LocalEulerAngles();
  mLastPosition = t->LocalPosition();
  mLastScale = t->LocalScale();
}

void ImitateAction::StartWithTarget(const ActionTarget& target) {
  if (!StartBase(target)) return;
  if (!mTarget) Stop();
  else Record();
}

bool ImitateAction::Update(float dt) {
  if (!UIAction::Update(dt)) return false;
  if (!mTarget) {
    Stop();
    return true;
  }
  // The old values must be saved before Record overwrites them, or every difference below would be
  // zero.
  const Vector3 rotate = mLastRoate, position = mLastPosition, scale = mLastScale;
  Record();
  engine::Transform* own = mObj->GetTransform();
  // Only the target's change since the last step is added, so the object keeps its own offset: if
  // the target's local x goes from 10 to 14, an object at 100 moves to 104.
  own->SetLocalEulerAngles(own->LocalEulerAngles() + (mLastRoate - rotate));
  own->SetLocalPosition(own->LocalPosition() + (mLastPosition - position));
  own->SetLocalScale(own->LocalScale() + (mLastScale - scale));
  return true;
}

std::shared_ptr<UIAction> ImitateAction::Clone() const { return CloneBase(std::make_shared<ImitateAction>(mTarget)); }

// ---- ColorInferer ----

void ColorInferer::Start() {
  auto* listener = GetComponent<EventTriggerListener>();
  // Without a listener on the same object when Start runs, nothing is subscribed and the colours
  // do not change.
  if (!listener) return;
  // The callbacks hold a Ref instead of this, because the listener may still call them after the
  // component is gone; they then do nothing.
  engine::Ref<ColorInferer> self(this);
  listener->onSelect().Add([self](engine::SceneObject* s, engine::BaseEventData& a) {
    if (ColorInferer* c = self.Get()) c->OnSelect(s, a);
  });
  listener->onDeselect().Add([self](engine::SceneObject* s, engine::BaseEventData& a) {
    if (ColorInferer* c = self.Get()) c->OnDeselect(s, a);
  });
}

void ColorInferer::OnSelect(engine::SceneObject*, engine::BaseEventData&) {
  // The graphic is looked up at each event, so one that is unset or gone is skipped.
  if (engine::Graphic* g = target.Get()) g->color = onSelectColor;
}

void ColorInferer::OnDeselect(engine::SceneObject*, engine::BaseEventData&) {
  if (engine::Graphic* g = target.Get()) g->color = deSelectColor;
}

}  // namespace KXW
