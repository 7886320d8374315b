#pragma once
// A scrolling ticker line and a text centred once it is laid out. The
// marquee moves each message from the right edge of its viewport to the left
// past it, loopCount passes a message, fetching messages from a supplier
// until it answers nothing, then hides itself.
#include <functional>
#include <memory>
#include <string>

#include "engine/anim/Tween.h"
#include "engine/runtime/Routine.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace UI {

class UIMarquee : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "UI.UIMarquee";

  int loopCount = 1;
  float speed = 100;
  engine::Ref<engine::Text> mTxtMsg;
  engine::Ref<engine::SceneObject> goScrollRect;
  bool _isScrolling = false;
  std::function<std::string()> _mOnGetNextMsg;

  void InitMarquee(std::function<std::string()> onGetNextMsg) { _mOnGetNextMsg = std::move(onGetNextMsg); }
  void StartMarquee();
  // Stops the routine and its running pass, and hides the marquee.
  void StopMarquee();
  engine::Routine Scrolling();

  // The pass running now, if any.
  const std::shared_ptr<engine::anim::Tween>& CurrentTween() const { return tween_; }

  UIMarquee() = default;
  UIMarquee(const UIMarquee& o)
      : Behaviour(o), loopCount(o.loopCount), speed(o.speed), mTxtMsg(o.mTxtMsg), goScrollRect(o.goScrollRect) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UIMarquee>(); }
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  std::shared_ptr<engine::RoutineHandle> routine_;
  std::shared_ptr<engine::anim::Tween> tween_;
};

}  // namespace UI

// After layout, a text narrower than its box becomes middle-centre aligned
// and its target is lined up with the reference's world height.
class UICenteredText : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "UICenteredText";

  engine::Ref<engine::RectTransform> refer;
  engine::Ref<engine::RectTransform> target;
  engine::Ref<engine::Text> text;

  engine::RectTransform* Refer() const { return refer.Get(); }
  void SetRefer(engine::RectTransform* r) { refer = engine::Ref<engine::RectTransform>(r); }
  engine::RectTransform* Target() const { return target.Get(); }
  void SetTarget(engine::RectTransform* t) { target = engine::Ref<engine::RectTransform>(t); }
  // Runs the centring again, at the end of this frame.
  void Refresh();
  engine::Routine Begin();

  void Awake() override;
  void OnEnable() override;
  void Start() override;

  UICenteredText() = default;
  UICenteredText(const UICenteredText& o) : Behaviour(o), refer(o.refer), target(o.target), text(o.text) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UICenteredText>(); }
  void RemapReferences(const engine::CloneMap& map) override;
};
