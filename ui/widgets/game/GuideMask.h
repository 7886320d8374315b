#pragma once
// The tutorial guide: a full-screen mask with a circular hole over the
// control the player must touch next, letting only the right touch through.
// `GuideTag` registers a target under a string tag in `GuideTagMgr`;
// `GuideMaskController` shrinks the hole on the mask's material;
// `PassPointEvent` takes the touches that land on the mask, passes a hit on to
// the target and reports success or miss of the step.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/assets/Material.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventHandlers.h"
#include "ui/framework/EventTriggerListener.h"

class GuideTag;

// The registry of tutorial targets by tag.
class GuideTagMgr {
 public:
  // A tag already present is refused with an error line; the first registration stays.
  static void InsertTag(const std::string& tag, GuideTag* go);
  // Whichever component registered it.
  static void RemoveTag(const std::string& tag);
  // Only when the entry is that component's own registration.
  static void RemoveOwnTag(const std::string& tag, const GuideTag* go);
  static bool ContainsTag(const std::string& tag);
  static GuideTag* GetTagComponent(const std::string& tag);
  static void ResetForTests() { table().clear(); }

 private:
  static std::unordered_map<std::string, engine::Ref<GuideTag>>& table();
};

class GuideTag : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "GuideTag";
  enum { kUiTarget = 1, kSceneTarget = 3 };

  std::string m_Tag;
  engine::Ref<KXW::EventTriggerListener> eventListener;
  engine::Ref<engine::SceneObject> targetObject;
  int tagType = kUiTarget;
  bool isInit = false;

  // Before the start step only stores the tag.
  void SetTag(const std::string& tag);

  void Start() override;
  void OnDestroy() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<GuideTag>(); }
  void RemapReferences(const engine::CloneMap& map) override {
    eventListener = map.Map(eventListener);
    targetObject = map.Map(targetObject);
  }
};

// The hole's animation on the mask image's material ("_Center", "_Radius").
class GuideMaskController : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "GuideMaskController";

  float change = 60;
  std::shared_ptr<engine::Material> material;
  float currRadius = 1000;
  float maxRadius = 1000;
  float minRadius = 200;
  float startTime = 0;
  bool initParam = false;

  // The third value is taken and unused.
  void PlayEffect(float x, float y, float r);
  void SetEffectParam(float x, float y, float r);
  // Restarts the shrinking when a position was set.
  void PlayEffect();
  void StopEffect();

  void Awake() override;
  void Update() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<GuideMaskController>(); }

 private:
  void SetRadius(float r);
  void SetCenter(float x, float y);
};

// Routes the pointer events that land on the mask.
class PassPointEvent : public engine::Behaviour,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler,
                       public engine::IPointerClickHandler {
 public:
  static constexpr const char* kTypeName = "PassPointEvent";
  static constexpr float kRepeatGuardSeconds = 0.5f;
  static constexpr float kSceneRayLength = 300;
  enum class Kind { Down, Up, Click };

  engine::Ref<GuideTag> target;
  std::function<void()> action;
  std::function<void()> missAction;
  bool forceClick = false;
  bool passAllClick = false;
  int _targetClickCount = 0;
  float _targetClickTime = 0;
  engine::Ref<GuideMaskController> maskMissController;

  void OnPointerDown(engine::PointerEventData& data) override { Route(Kind::Down, data); }
  void OnPointerUp(engine::PointerEventData& data) override { Route(Kind::Up, data); }
  void OnPointerClick(engine::PointerEventData& data) override { Route(Kind::Click, data); }
  void Route(Kind kind, engine::PointerEventData& data);

  void Start() override;
  void Update() override;
  PassPointEvent() = default;
  PassPointEvent(const PassPointEvent& o)
      : Behaviour(o), target(o.target), forceClick(o.forceClick), passAllClick(o.passAllClick),
        maskMissController(o.maskMissController) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<PassPointEvent>(); }
  void RemapReferences(const engine::CloneMap& map) override {
    target = map.Map(target);
    maskMissController = map.Map(maskMissController);
  }

 private:
  void UiPath(Kind kind, engine::PointerEventData& data, GuideTag& tag);
  void ScenePath(Kind kind, engine::PointerEventData& data, GuideTag& tag);
  void Pass(Kind kind, engine::PointerEventData& data, GuideTag& tag, bool normalClick);
  void Miss();
  void RestartHole();
};
