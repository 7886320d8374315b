/*
 * Builds an actor's node, attaches a model to it and forwards animation, placement, look-at and
 * material calls to the two. Load and LoadWithModel both create the node first and meet in
 * OnAssetLoaded, which parents the model, picks the primary controller, gathers the renderers and
 * then calls the load handler; an empty path skips that step. Speed factors are shared state:
 * PlayAnimation records the type it played, and SetSpeedFactor uses that record to decide whether
 * a new factor takes effect at once. After Unload both ActorNode() and Model() answer null.
 */
#include "act/actor/Actor.h"

#include <algorithm>
#include <map>
#include <optional>
#include <typeindex>

#include "boot/resources/ResourceMgr.h"
#include "core/audio/SDKWwiseMgr.h"
#include "core/common/Common.h"
#include "core/log/D.h"
#include "engine/runtime/DynamicType.h"
#include "engine/scene/ComponentFactory.h"

namespace KXW::Act {

using engine::Animator;
using engine::Ref;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

namespace {

// The run-time type that a registered name makes, probed once per name.
std::optional<std::type_index> TypeOfName(std::string_view typeName) {
  if (!engine::ComponentFactory::Has(typeName)) return std::nullopt;
  // The transparent comparator lets find() take the string_view without building a string. The map
  // has no lock, so it relies on calls from one thread.
  static std::map<std::string, std::type_index, std::less<>> known;
  if (auto it = known.find(typeName); it != known.end()) return it->second;
  // The instance is made just to read its dynamic type and is dropped on return. A failed probe is
  // not remembered, so the next call tries again.
  auto probe = engine::ComponentFactory::Make(typeName);
  if (!probe) return std::nullopt;
  return known.emplace(std::string(typeName), std::type_index(engine::DynamicType(*probe))).first->second;
}

// The model and its descendants that are active themselves (an inactive one hides its subtree).
template <class F>
void VisitActive(SceneObject* model, F&& f) {
  const Transform* root = model->GetTransform();
  root->VisitDepthFirst([&](const Transform* t) {
    SceneObject* o = t->GetSceneObject();
    // The root is visited even when it is inactive itself; the test starts with its children. With
    // an inactive child, its active grandchildren are left out too.
    if (t != root && !o->ActiveSelf()) return false;
    f(o);
    return true;
  });
}

// A disabled controller, or one on an inactive object, is left out of playback and parameter
// writes.
bool Usable(const Animator* a) { return a && a->IsActiveAndEnabled(); }

}  // namespace

Actor::Actor(std::string name) : name_(std::move(name)) {}

SceneObject* Actor::CreateNode() {
  SceneObject* node = SceneObject::Create(name_);
  m_ActorNode = Ref<SceneObject>(node);
  // Set as soon as the node exists, so during a load over frames IsLoaded() is already true while
  // Model() is still null.
  isLoaded_ = true;
  return node;
}

void Actor::Load(const std::string& assetPath, bool async) {
  CreateNode();
  m_AssetPath = assetPath;
  if (assetPath.empty()) {
    // OnAssetLoaded does not run on this path: no controllers or renderers are gathered and a
    // stored load handler is not called. A handler set afterwards fires at once, because Model()
    // is now the node.
    m_Model = m_ActorNode;
    return;
  }
  if (!async) {
    auto obj = ResourceMgr::LoadResource<SceneObject>(assetPath);
    OnAssetLoaded(obj.get());
    return;
  }
  // The callback holds a raw this, so it may touch the actor only after this weak pointer shows
  // that life_, and with it the actor, still exists. An actor that was unloaded but not deleted
  // passes that test and is dealt with in OnAssetLoaded.
  std::weak_ptr<int> life = life_;
  ResourceMgr::LoadResourceAsync(
      assetPath,
      [this, life](const std::shared_ptr<engine::Object>& o) {
        // The cast relies on SceneObject being the type requested in the last argument. A null
        // result stays null and ends in the error branch of OnAssetLoaded.
        auto* obj = static_cast<SceneObject*>(o.get());
        if (life.expired()) {
          engine::Object::Destroy(obj);  // nobody is left to take it
          return;
        }
        OnAssetLoaded(obj);
      },
      engine::AssetType::Of<SceneObject>());
}

// The node moves to the object before adopting it, so the object keeps its place when
// OnAssetLoaded zeroes its local position: an object at (4, 0, 2) puts the node at (4, 0, 2) and
// ends at local zero, which is the same spot. A null object still creates the node, then logs the
// error and leaves the actor without a model.
void Actor::LoadWithModel(SceneObject* obj) {
  SceneObject* node = CreateNode();
  if (obj) node->GetTransform()->SetPosition(obj->GetTransform()->Position());
  m_Model = Ref<SceneObject>(obj);
  if (obj) obj->GetTransform()->SetParent(node->GetTransform(), true);
  m_AssetPath.clear();
  OnAssetLoaded(obj);
}

void Actor::OnAssetLoaded(SceneObject* obj) {
  // A null or dead object changes nothing but the log: the model stays as it was and the handler
  // is not called.
  if (!engine::Object::IsAlive(obj)) {
    D::Error("[Actor] Failed to load game object '" + m_AssetPath + "'");
    return;
  }
  SceneObject* node = ActorNode();
  // The actor was unloaded while its load was running. The object that arrived has no node to hang
  // under, so it is destroyed here instead of staying in the scene.
  if (!node) {
    engine::Object::Destroy(obj);
    return;
  }
  m_Model = Ref<SceneObject>(obj);
  // With false the model keeps its local values under the new parent. Only the position is then
  // zeroed, so the rotation and scale of the template remain.
  obj->GetTransform()->SetParent(node->GetTransform(), false);
  obj->GetTransform()->SetLocalPosition(Vector3::Zero());
  // Arrival switches both objects on, whatever SetActive was told while the load was running.
  node->SetActive(true);
  obj->SetActive(true);

  m_Animator = Ref<Animator>(obj->GetComponent<Animator>());
  m_Animators.clear();
  hasAnimators_ = false;
  if (auto* list = obj->GetComponent<Animators>()) {
    m_Animators = list->animators;
    hasAnimators_ = true;
    // The model's own controller has priority; the head of the list steps in only when there is
    // none. SetAnimation later compares the primary with that head, so this choice also decides
    // which controllers play.
    if (!m_Animator && !m_Animators.empty()) m_Animator = m_Animators.front();
  }
  m_Renderers.clear();
  // Gathered once, at arrival. Parts that are inactive now stay out of later SetRimColor and
  // SetEnergy calls even if they are switched on afterwards.
  VisitActive(obj, [&](SceneObject* o) {
    for (auto* r : o->GetComponents<engine::Renderer>()) m_Renderers.emplace_back(r);
  });
  hasRenderers_ = true;
  // Called last, so the handler can already use the controllers and renderers. It stays stored and
  // runs again if another model arrives.
  if (m_OnAssetLoadHandler) m_OnAssetLoadHandler(obj);
}

// A second call returns at the first test. Sounds are stopped while the node still exists, because
// the node identifies what to stop. Resetting the node reference is what makes OnAssetLoaded
// discard a load that finishes later.
void Actor::Unload() {
  if (!isLoaded_) return;
  SceneObject* node = ActorNode();
  SDKWwiseMgr::StopAll(Ref<SceneObject>(node));
  engine::Object::Destroy(node);
  m_ActorNode.Reset();
  m_Model.Reset();
  isLoaded_ = false;
}

// Drops just the event listeners; node and model stay, which lets a pooled actor be handed out
// again.
void Actor::UnInit() {
  if (auto* l = m_EventTriggerListener.Get()) l->RemoveAllListeners();
}

// Works in either order with Load. If a model is present the handler runs at once and is not
// stored; otherwise it waits for OnAssetLoaded.
void Actor::SetAssetLoadHandler(LoadHandler handler) {
  if (SceneObject* model = Model()) {
    if (handler) handler(model);
    return;
  }
  m_OnAssetLoadHandler = std::move(handler);
}

// ---- node and model ----

Transform* Actor::ActorTransform() const { return Model() ? Model()->GetTransform() : nullptr; }

Transform* Actor::FindTransformInChild(std::string_view name) const {
  return Model() ? Common::FindTransformInChild(Model()->GetTransform(), name) : nullptr;
}

Vector3 Actor::ModelLocalScale() const { return Model() ? Model()->GetTransform()->LocalScale() : Vector3::One(); }

void Actor::SetActive(bool active) {
  if (SceneObject* node = ActorNode()) node->SetActive(active);
}

// Answers for the model's own switch, whereas SetActive works on the node. The two are the same
// object only when the actor was loaded with an empty path.
bool Actor::IsActive() const { return Model() && Model()->ActiveSelf(); }

void Actor::SetParent(Transform* parent, bool worldPositionStays) {
  if (SceneObject* node = ActorNode()) node->GetTransform()->SetParent(parent, worldPositionStays);
}

// ---- components ----

engine::Component* Actor::FindExact(const SceneObject* o, const std::type_info& type) {
  if (!o) return nullptr;
  for (const auto& c : o->Components())
    if (c && !c->IsDestroyed() && !c->IsBeingDestroyed() && engine::DynamicType(*c) == type) return c.get();
  return nullptr;
}

engine::Component* Actor::FindByName(const SceneObject* o, std::string_view typeName) {
  if (!o) return nullptr;
  auto type = TypeOfName(typeName);
  if (!type) return nullptr;
  for (const auto& c : o->Components())
    if (c && !c->IsDestroyed() && !c->IsBeingDestroyed() && std::type_index(engine::DynamicType(*c)) == *type) return c.get();
  return nullptr;
}

// The name is checked first, so an unregistered one never reaches AddComponent. Since FindByName
// matches exact types, a derived component does not count as present and one of the named type is
// added beside it.
engine::Component* Actor::EnsureByName(SceneObject* o, std::string_view typeName) {
  if (!o || !TypeOfName(typeName)) return nullptr;
  if (engine::Component* have = FindByName(o, typeName)) return have;
  return o->AddComponent(typeName);
}

engine::Component* Actor::GetComponent(std::string_view typeName) const { return FindByName(ActorNode(), typeName); }
engine::Component* Actor::AddComponent(std::string_view typeName) { return EnsureByName(ActorNode(), typeName); }
engine::Component* Actor::GetModelComponent(std::string_view typeName) const { return FindByName(Model(), typeName); }
engine::Component* Actor::AddModelComponent(std::string_view typeName) { return EnsureByName(Model(), typeName); }
void Actor::RemoveModelComponent(std::string_view typeName) { engine::Object::Destroy(FindByName(Model(), typeName)); }

// ---- listeners ----

void Actor::AddListener(std::string_view eventType, UIEventHandler handler) {
  // The trigger component is looked up on the node, not on the model, and cached at the first
  // success. It has to be on the node before this call; without it the handler is dropped with a
  // warning.
  if (!m_EventTriggerListener) {
    auto* l = ActorNode() ? ActorNode()->GetComponent<EventTriggerListener>() : nullptr;
    if (!l) {
      D::Warning("Failed to add listener: EventTriggerListener not found.");
      return;
    }
    m_EventTriggerListener = Ref<EventTriggerListener>(l);
  }
  m_EventTriggerListener->AddListener(eventType, std::move(handler));
}

void Actor::RemoveListener(std::string_view eventType, const UIEventHandler& handler) {
  // Looks at the cached reference only, so it works after an AddListener call that found the
  // component.
  if (!m_EventTriggerListener) {
    D::Warning("Failed to remove listener: EventTriggerListener not found.");
    return;
  }
  m_EventTriggerListener->RemoveListener(eventType, handler);
}

void Actor::SetEventTriggerListenerEnable(bool enable) {
  if (auto* l = m_EventTriggerListener.Get()) l->SetEnabled(enable);
}

// ---- animation ----

void Actor::PlayAnimation(Animator* controller, const std::string& animationName, SpeedControlType speedType, float t,
                          float atd) {
  if (!Usable(controller)) return;
  D::Assert(controller->HasState(animationName), "模型 {0} 中缺少 {1} 动画.", name_, animationName);
  // The order changes here: atd goes before the layer index and t after it.
  controller->CrossFade(animationName, atd, 0, t);
  m_SpeedControlType = speedType;
  // The speed is the product of two factors: 2 for the played type and 0.5 for SCT_SHOW_TIME give
  // 1. Only SCT_CONSTANT and SCT_SHOW_TIME start with an entry of 1; any other type needs its
  // factor set before it is played, since operator[] creates a missing one as 0.
  controller->speed = m_TimeScaleMap[speedType] * m_TimeScaleMap[SpeedControlType::SCT_SHOW_TIME];
}

// A list headed by the primary controller plays the primary alone, while a list headed by another
// plays each usable entry. In that second case the primary takes part only if it is listed too.
void Actor::SetAnimation(const std::string& aniName, SpeedControlType speedType, float t, float atd) {
  Animator* primary = m_Animator.Get();
  // An empty list has no first element to match: the primary controller plays alone.
  if (primary && hasAnimators_ && !m_Animators.empty()) {
    if (m_Animators.front().Get() == primary) {
      PlayAnimation(primary, aniName, speedType, t, atd);
    } else {
      for (const auto& a : m_Animators) PlayAnimation(a.Get(), aniName, speedType, t, atd);
    }
    return;
  }
  if (primary) PlayAnimation(primary, aniName, speedType, t, atd);
  for (const auto& a : m_Animators) PlayAnimation(a.Get(), aniName, speedType, t, atd);
}

// Needs a primary controller: without one the factor is not even stored, so call it after the
// model has arrived. A factor for a type that is neither SCT_CONSTANT nor the last one played is
// stored and waits for the next PlayAnimation.
void Actor::SetSpeedFactor(SpeedControlType type, float speedFactor) {
  Animator* primary = m_Animator.Get();
  if (!primary) return;
  m_TimeScaleMap[type] = speedFactor;
  if (type == SpeedControlType::SCT_CONSTANT || type == m_SpeedControlType)
    primary->speed = m_TimeScaleMap[SpeedControlType::SCT_SHOW_TIME] * speedFactor;
}

bool Actor::IsPlayingAnimation(std::string_view aniName) const {
  const Animator* a = m_Animator.Get();
  if (!a) return false;
  // The next state counts as well, so during a cross-fade both the outgoing and the incoming name
  // answer true.
  return a->GetCurrentAnimatorStateInfo(0).IsName(aniName) || a->GetNextAnimatorStateInfo(0).IsName(aniName);
}

float Actor::GetCurrentNormalizedTime() const {
  const Animator* a = m_Animator.Get();
  return a ? a->GetCurrentAnimatorStateInfo(0).normalizedTime : 0.0f;
}

// Writes the speed of the primary controller and leaves the factor map alone, so a later
// PlayAnimation on it or an effective SetSpeedFactor sets it moving again.
void Actor::PauseAnimation() {
  if (Animator* a = m_Animator.Get()) a->speed = 0;
}

void Actor::ResumeAnimation() {
  if (Animator* a = m_Animator.Get()) a->speed = 1;
}

bool Actor::HasState(std::string_view name) const {
  const Animator* a = m_Animator.Get();
  return a && a->HasState(name);
}

std::vector<std::string> Actor::GetAnimationNames() const {
  const Animator* a = m_Animator.Get();
  return a ? a->GetAnimationClipNames() : std::vector<std::string>{};
}

std::vector<std::string> Actor::GetAllAnimationStateNames() const {
  std::vector<std::string> out;
  // Keeps the order of first appearance: idle, run, idle gives idle, run. The names come from a
  // temporary list, so they can be moved out.
  for (std::string& n : GetAnimationNames())
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(std::move(n));
  return out;
}

float Actor::GetAnimatorValue(std::string_view name) const {
  const Animator* a = m_Animator.Get();
  D::Assert(a != nullptr, "");
  return a ? a->GetFloat(name) : 0.0f;
}

void Actor::SetAnimatorValue(std::string_view name, float value) {
  Animator* a = m_Animator.Get();
  D::Assert(a != nullptr, "");
  // Writing needs an enabled controller on an active object, while GetAnimatorValue reads from one
  // in any state.
  if (Usable(a)) a->SetFloat(name, value);
}

// ---- placement ----

Vector3 Actor::position() const { return ActorNode() ? ActorNode()->GetTransform()->Position() : Vector3::Zero(); }
void Actor::set_position(const Vector3& p) {
  if (SceneObject* node = ActorNode()) node->GetTransform()->SetPosition(p);
}
Vector3 Actor::localPosition() const {
  return ActorNode() ? ActorNode()->GetTransform()->LocalPosition() : Vector3::Zero();
}
void Actor::set_localPosition(const Vector3& p) {
  if (SceneObject* node = ActorNode()) node->GetTransform()->SetLocalPosition(p);
}
// The internal accessors address the model, the plain ones the node. Moving the model this way
// shifts it against its node and leaves the actor's own placement as it was.
Vector3 Actor::internalPosition() const { return Model() ? Model()->GetTransform()->Position() : Vector3::Zero(); }
void Actor::set_internalPosition(const Vector3& p) {
  if (SceneObject* model = Model()) model->GetTransform()->SetPosition(p);
}
Vector3 Actor::internalLocalPosition() const {
  return Model() ? Model()->GetTransform()->LocalPosition() : Vector3::Zero();
}
void Actor::set_internalLocalPosition(const Vector3& p) {
  if (SceneObject* model = Model()) model->GetTransform()->SetLocalPosition(p);
}

void Actor::SetPositionXYZ(float x, float y, float z) {
  SceneObject* node = ActorNode();
  if (!node) return;
  // Recorded here only; set_position does not update it, so ActorNodePos() gives the last position
  // set through this method.
  m_ActorNodePos = {x, y, z};
  node->GetTransform()->SetPosition(m_ActorNodePos);
}

engine::Quaternion Actor::GetRotation() const {
  return ActorNode() ? ActorNode()->GetTransform()->LocalRotation() : engine::Quaternion::Identity();
}

void Actor::SetRotation(const engine::Quaternion& q) {
  if (SceneObject* node = ActorNode()) node->GetTransform()->SetLocalRotation(q);
}

void Actor::SetDirection(const Vector3& direction) {
  SceneObject* node = ActorNode();
  const Vector3 d = direction.Normalized();
  // A zero vector has no facing, so the current rotation is kept.
  if (!node || d == Vector3::Zero()) return;
  node->GetTransform()->SetLocalRotation(engine::Quaternion::LookRotation(d, Vector3::Up()));
}

// The target is in the space of the node's parent, matching the local rotation that SetDirection
// writes. From local (1, 0, 0), a target of (1, 0, 5) gives (0, 0, 5), normalized to (0, 0, 1).
// The node's own position as target changes nothing.
void Actor::SetRotationLookAt(const Vector3& pos) { SetDirection(pos - localPosition()); }

Vector3 Actor::GetScale() const { return ActorNode() ? ActorNode()->GetTransform()->LocalScale() : Vector3::One(); }

void Actor::SetScale(const Vector3& scale, bool ignoreModelScale) {
  (void)ignoreModelScale;  // the flag never changed the result
  if (SceneObject* node = ActorNode()) node->GetTransform()->SetLocalScale(scale);
}

// ---- look-at ----

void Actor::SetLookAtPosition(const Vector3& lookAtPosition) {
  SceneObject* model = Model();
  D::Assert(model != nullptr, "");
  // Stored before the model test, so CurrentLookAtPosition() reports the request even when there
  // is no model to turn.
  currentLookAtPosition_ = lookAtPosition;
  if (!model) return;
  const Transform* t = model->GetTransform();
  const engine::Quaternion q = engine::Quaternion::LookRotation(lookAtPosition - t->Position());
  // Both angle sets are in world space, so the difference is how far the look turns away from the
  // model's facing: y becomes the yaw and x the pitch.
  const Vector3 e = q.EulerAngles() - t->EulerAngles();
  SetLookAtPosition(Common::SimplifyDegree_360(e.y), Common::SimplifyDegree_90(e.x));
}

void Actor::SetLookAtPosition(float yaw, float pitch) {
  const Animator* a = m_Animator.Get();
  D::Assert(a != nullptr, "");
  // The two parameters are written only when the controller has more than one layer.
  if (!a || a->LayerCount() <= 1) return;
  SetAnimatorValue("LookAtYaw", yaw);
  SetAnimatorValue("LookAtPitch", pitch);
}

// ---- materials and layers ----

template <class F>
void Actor::ForEachMaterial(F&& f) {
  for (const auto& r : m_Renderers) {
    engine::Renderer* renderer = r.Get();
    if (!renderer) continue;
    for (const auto& m : renderer->GetMaterials())
      if (m) f(*m);
  }
}

void Actor::SetRimColor(const engine::Color& c, float range, float power) {
  if (!Model()) return;
  ForEachMaterial([&](engine::Material& m) {
    m.SetFloat("_rimRange", range);
    m.SetColor("_rimColor", c);
    m.SetFloat("_rimPower", power);
  });
}

void Actor::SetEnergy(float value) {
  // Input is clamped before scaling: 0.5 gives 2.5, 2 gives 5 and -1 gives 0.
  const float v = std::clamp(value, 0.0f, 1.0f) * 5.0f;
  ForEachMaterial([&](engine::Material& m) { m.SetFloat("_PowerColorPower", v); });
}

void Actor::SetBrightness(float brightness) {
  SceneObject* model = Model();
  if (!model) return;
  // Walks the model afresh instead of using the gathered renderers, so parts switched on since
  // arrival are reached. Only skinned renderers are touched, and those without a material are
  // skipped.
  VisitActive(model, [&](SceneObject* o) {
    for (auto* r : o->GetComponents<engine::SkinnedMeshRenderer>())
      if (r->SharedMaterial()) r->GetMaterial()->SetFloat("_LightMix", brightness);
  });
}

void Actor::SetLayer(std::string_view layerName) {
  SceneObject* model = Model();
  if (!model) return;
  const int layer = engine::Layers::NameToLayer(layerName);
  // An unknown name leaves all layers as they were. A known one is set on the model's active
  // parts, not on the actor's node.
  if (layer < 0) {
    D::Warning("[Actor] No layer named '" + std::string(layerName) + "'");
    return;
  }
  VisitActive(model, [&](SceneObject* o) { o->SetLayer(layer); });
}

// ---- map-entity hooks ----

void Actor::OnHide() {
  // Calling an empty std::function throws, so each hook tests its callback first.
  if (onHidden) onHidden();
}

void Actor::OnShow() {
  if (onShown) onShown();
}

void Actor::OnInit(SceneObject* parent) {
  // A null parent detaches the node. Parenting comes before the callback, which therefore sees the
  // actor in its final place.
  SetParent(parent ? parent->GetTransform() : nullptr, true);
  if (onInitialized) onInitialized();
}

void Actor::OnZoomChange(float zoom) {
  if (onZoomChanged) onZoomChanged(zoom);
}

}  // namespace KXW::Act
