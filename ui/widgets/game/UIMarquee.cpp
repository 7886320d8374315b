/*
 * Scrolls messages across a viewport, and centres a text narrower than its rect. StartMarquee
 * starts one Scrolling routine, which pulls messages from the callback and tweens the text; an
 * empty message or StopMarquee ends it and hides the object. UICenteredText does its work in
 * Begin, at the end of the frame.
 */
#include "ui/widgets/game/UIMarquee.h"

#include <utility>

namespace UI {

void UIMarquee::StartMarquee() {
  if (_isScrolling) return;
  _isScrolling = true;
  if (!GetSceneObject()->ActiveSelf()) GetSceneObject()->SetActive(true);
  routine_ = StartCoroutine(Scrolling());
}

void UIMarquee::StopMarquee() {
  if (!_isScrolling) return;
  _isScrolling = false;
  if (routine_) StopCoroutine(std::exchange(routine_, nullptr));
  if (tween_) std::exchange(tween_, nullptr)->Kill();
  if (GetSceneObject()->ActiveSelf()) GetSceneObject()->SetActive(false);
}

engine::Routine UIMarquee::Scrolling() {
  engine::Rect view;
  if (engine::SceneObject* o = goScrollRect.Get())
    if (auto* rt = dynamic_cast<engine::RectTransform*>(o->GetTransform())) view = rt->GetRect();
  // Read once per run, so a resized viewport counts only from the next start.
  const float beginX = view.x + view.width, leftX = view.x;
  for (;;) {
    const std::string message = _mOnGetNextMsg ? _mOnGetNextMsg() : std::string();
    engine::Text* txt = mTxtMsg.Get();
    if (message.empty() || !txt) {
      _isScrolling = false;
      routine_ = nullptr;
      GetSceneObject()->SetActive(false);
      co_return;
    }
    txt->SetText(message);
    const float w = txt->preferredWidth();
    const engine::Vector3 at = txt->GetTransform()->LocalPosition();
    // A text 300 wide in a view 400 wide gives d = 300 + 200 = 500: it ends at x = -500, and at
    // speed 100 t is 5 s.
    const float d = w + (beginX - leftX) * 0.5f;
    const float t = d / speed;
    for (int i = 0; i < loopCount; ++i) {
      // The tween takes its start from the present position, so the text has to be at the right
      // edge first.
      txt->GetTransform()->SetLocalPosition({beginX, at.y, at.z});
      tween_ = engine::anim::Tween::LocalMoveX(txt->GetTransform(), -d, t);
      co_yield engine::Seconds(t);
    }
    tween_ = nullptr;
    // Without this yield a loopCount of 0 would run through the messages in one step.
    co_yield nullptr;
  }
}

void UIMarquee::RemapReferences(const engine::CloneMap& map) {
  mTxtMsg = map.Map(mTxtMsg);
  goScrollRect = map.Map(goScrollRect);
}

}  // namespace UI

void UICenteredText::Awake() {
  if (!target) target = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(GetTransform()));
  text = engine::Ref<engine::Text>(GetSceneObject()->GetComponent<engine::Text>());
}

void UICenteredText::OnEnable() { StartCoroutine(Begin()); }
void UICenteredText::Start() { StartCoroutine(Begin()); }
void UICenteredText::Refresh() { StartCoroutine(Begin()); }

engine::Routine UICenteredText::Begin() {
  co_yield engine::EndOfFrame();
  engine::Text* label = text.Get();
  auto* own = dynamic_cast<engine::RectTransform*>(GetTransform());
  if (!label || !own) co_return;
  // A text exactly as wide as the rect is left alone. Only y can change, and without a refer it
  // stays too.
  if (label->preferredWidth() < own->sizeDelta.x) {
    if (engine::RectTransform* t = target.Get()) {
      const engine::Vector3 p = t->Position();
      t->SetPosition({p.x, refer ? refer->Position().y : p.y, p.z});
    }
    label->alignment = engine::TextAnchor::MiddleCenter;
    label->SetVerticesDirty();
  }
}

void UICenteredText::RemapReferences(const engine::CloneMap& map) {
  refer = map.Map(refer);
  target = map.Map(target);
  text = map.Map(text);
}
