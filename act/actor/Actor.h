#pragma once
// The named model wrapper that acts play on and troop units are made of. The
// actor owns an empty node named after it; the model (a loaded template
// instance, an adopted object, or the node itself) hangs under the node.
// The node carries placement, the model carries the animation controllers,
// renderers and materials. Calls that need a node or a model they do not
// have do nothing and answer the neutral value. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "act/ActTypes.h"
#include "engine/anim/Animator.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "ui/framework/EventTriggerListener.h"

namespace KXW::Act {

// Several controllers of one model that must play together, listed in the editor.
class Animators : public engine::Component {
 public:
  static constexpr const char* kTypeName = "KXW.Act.Animators";
  std::vector<engine::Ref<engine::Animator>> animators;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Animators>(); }
  void RemapReferences(const engine::CloneMap& map) override {
    for (auto& a : animators) a = map.Map(a);
  }
};

class Actor {
 public:
  using LoadHandler = std::function<void(engine::SceneObject*)>;
  using TimeScales = std::map<SpeedControlType, float>;

  explicit Actor(std::string name);
  Actor(const Actor&) = delete;
  Actor& operator=(const Actor&) = delete;

  // Creates the node and loads the model at once or over frames; "" makes the node its own model.
  void Load(const std::string& assetPath, bool async);
  // Adopts an existing object as the model.
  void LoadWithModel(engine::SceneObject* obj);
  // Attaches a loaded object as the model (also the completion of loads over frames).
  void OnAssetLoaded(engine::SceneObject* obj);
  void Unload();
  void UnInit();
  void SetAssetLoadHandler(LoadHandler handler);

  const std::string& Name() const { return name_; }
  bool IsLoaded() const { return isLoaded_; }
  const engine::Vector3& CurrentLookAtPosition() const { return currentLookAtPosition_; }
  float BodyRadius = 2.5f;
  TimeScales& TimeScaleMap() { return m_TimeScaleMap; }

  engine::SceneObject* ActorNode() const { return m_ActorNode.Get(); }
  engine::SceneObject* Model() const { return m_Model.Get(); }
  engine::Transform* ActorTransform() const;
  // Nothing assigns an audio source: always null.
  engine::Component* ActorAudioSource() const { return nullptr; }
  engine::Animator* PrimaryAnimator() const { return m_Animator.Get(); }
  engine::Transform* FindTransformInChild(std::string_view name) const;
  engine::Vector3 ModelLocalScale() const;
  void SetActive(bool active);
  bool IsActive() const;
  void SetParent(engine::Transform* parent, bool worldPositionStays);
  void SetEntityIgnored(bool ignored) { m_IgnoredEntity = ignored; }

  // Components on the node or the model, by type or by registered full type name.
  template <class T>
  T* GetComponent() const {
    return ActorNode() ? ActorNode()->GetComponent<T>() : nullptr;
  }
  template <class T>
  T* AddComponent() {
    return Ensure<T>(ActorNode());
  }
  template <class T>
  T* GetModelComponent() const {
    return Model() ? Model()->GetComponent<T>() : nullptr;
  }
  template <class T>
  T* AddModelComponent() {
    return Ensure<T>(Model());
  }
  template <class T>
  void RemoveModelComponent() {
    if (Model()) engine::Object::Destroy(Model()->GetComponent<T>());
  }
  engine::Component* GetComponent(std::string_view typeName) const;
  engine::Component* AddComponent(std::string_view typeName);
  engine::Component* GetModelComponent(std::string_view typeName) const;
  engine::Component* AddModelComponent(std::string_view typeName);
  void RemoveModelComponent(std::string_view typeName);
  // The component of exactly that run-time type on the object, or null.
  static engine::Component* FindExact(const engine::SceneObject* o, const std::type_info& type);

  void AddListener(std::string_view eventType, UIEventHandler handler);
  void RemoveListener(std::string_view eventType, const UIEventHandler& handler);
  void RemoveAllListener(std::string_view eventType) { RemoveListener(eventType, {}); }
  void SetEventTriggerListenerEnable(bool enable);

  void SetAnimation(const std::string& aniName, SpeedControlType speedType, float t, float atd);
  void PlayAnimation(engine::Animator* controller, const std::string& animationName, SpeedControlType speedType,
                     float t, float atd);
  void PlayAnimation(const std::string& name) { SetAnimation(name, SpeedControlType::SCT_CONSTANT, 0, 0.05f); }
  void SetSpeedFactor(SpeedControlType type, float speedFactor);
  bool IsPlayingAnimation(std::string_view aniName) const;
  float GetCurrentNormalizedTime() const;
  void PauseAnimation();
  void ResumeAnimation();
  bool HasState(std::string_view name) const;
  std::vector<std::string> GetAnimationNames() const;
  std::vector<std::string> GetAllAnimationStateNames() const;
  float GetAnimatorValue(std::string_view name) const;
  void SetAnimatorValue(std::string_view name, float value);

  engine::Vector3 position() const;
  void set_position(const engine::Vector3& p);
  engine::Vector3 localPosition() const;
  void set_localPosition(const engine::Vector3& p);
  engine::Vector3 internalPosition() const;
  void set_internalPosition(const engine::Vector3& p);
  engine::Vector3 internalLocalPosition() const;
  void set_internalLocalPosition(const engine::Vector3& p);
  engine::Vector3 GetPosition() const { return position(); }
  void SetPosition(const engine::Vector3& p) { set_position(p); }
  void SetPositionXYZ(float x, float y, float z);
  void SetLocalPosition(const engine::Vector3& p) { set_localPosition(p); }
  void SetPositionOffset(const engine::Vector3& offset) { set_internalLocalPosition(offset); }
  engine::Quaternion GetRotation() const;
  void SetRotation(const engine::Quaternion& q);
  void SetDirection(const engine::Vector3& direction);
  void SetRotationLookAt(const engine::Vector3& pos);
  engine::Vector3 GetScale() const;
  void SetScale(const engine::Vector3& scale, bool ignoreModelScale);

  void SetLookAtPosition(const engine::Vector3& lookAtPosition);
  void SetLookAtPosition(float yaw, float pitch);

  void SetRimColor(const engine::Color& c, float range, float power);
  void SetEnergy(float value);
  void SetBrightness(float brightness);
  void SetLayer(std::string_view layerName);

  // Answers to the world map's object interface.
  bool IsDynamicEntity() const { return true; }
  int32_t GetEntityID() const { return m_EntityId; }
  void OnHide();
  void OnShow();
  void OnInit(engine::SceneObject* parent);
  void OnZoomChange(float zoom);
  bool IgnoreViewport() const { return m_IgnoredEntity; }
  std::string GetAssetPath() const { return {}; }
  engine::Bounds GetBounds() const { return engine::Bounds({0, 0, 0}, {3, 0, 3}); }
  bool IsLocalBounds() const { return true; }

  std::function<void()> onShown;
  std::function<void()> onHidden;
  std::function<void()> onInitialized;
  std::function<void(float)> onZoomChanged;

  // What the model gathered when it arrived, for tests and acts.
  const std::vector<engine::Ref<engine::Animator>>* AnimatorList() const {
    return hasAnimators_ ? &m_Animators : nullptr;
  }
  const std::vector<engine::Ref<engine::Renderer>>* Renderers() const {
    return hasRenderers_ ? &m_Renderers : nullptr;
  }
  SpeedControlType LastSpeedControlType() const { return m_SpeedControlType; }
  const std::string& AssetPath() const { return m_AssetPath; }
  const engine::Vector3& ActorNodePos() const { return m_ActorNodePos; }

 private:
  template <class T>
  static T* Ensure(engine::SceneObject* o) {
    if (!o) return nullptr;
    if (T* have = o->GetComponent<T>()) return have;
    return o->AddComponent<T>();
  }
  static engine::Component* FindByName(const engine::SceneObject* o, std::string_view typeName);
  static engine::Component* EnsureByName(engine::SceneObject* o, std::string_view typeName);
  engine::SceneObject* CreateNode();
  // Every live material instance of the gathered renderers.
  template <class F>
  void ForEachMaterial(F&& f);

  std::string name_;
  // Loads over frames finish after the actor may be gone: they watch this.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  engine::Ref<engine::SceneObject> m_ActorNode;
  engine::Ref<engine::SceneObject> m_Model;
  engine::Ref<engine::Animator> m_Animator;
  std::vector<engine::Ref<engine::Animator>> m_Animators;
  bool hasAnimators_ = false;
  SpeedControlType m_SpeedControlType = SpeedControlType::SCT_CONSTANT;
  std::vector<engine::Ref<engine::Renderer>> m_Renderers;
  bool hasRenderers_ = false;
  engine::Ref<EventTriggerListener> m_EventTriggerListener;
  TimeScales m_TimeScaleMap{{SpeedControlType::SCT_CONSTANT, 1.0f}, {SpeedControlType::SCT_SHOW_TIME, 1.0f}};
  int32_t m_EntityId = 0;
  bool m_IgnoredEntity = true;
  LoadHandler m_OnAssetLoadHandler;
  std::string m_AssetPath;
  bool isLoaded_ = false;
  engine::Vector3 currentLookAtPosition_;
  engine::Vector3 m_ActorNodePos;
};

}  // namespace KXW::Act
