// The act system for scenes and scripts: actors, their registry, effects,
// actor motion and sprite groups.
#include "act/ActExports.h"

#include <mutex>
#include <tuple>

#include "act/ActAssets.h"
#include "act/actor/Actor.h"
#include "act/actor/ActorMgr.h"
#include "act/actor/ActorMotion.h"
#include "act/actor/ActorSpriteAnim.h"
#include "act/actor/EffectMgr.h"
#include "engine/lua/Class.h"
#include "engine/lua/EventBinding.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"

// A sprite group as a description: {"m_Sprites": [{"asset": …}], "m_SpriteRenderer": {"ref": …}}.
template <>
struct engine::prefab::FieldCodec<KXW::Act::ActorSpriteGroup> {
  using Sprites = std::vector<std::shared_ptr<engine::Sprite>>;
  using Renderer = engine::Ref<engine::SpriteRenderer>;
  static void Read(const Json& j, KXW::Act::ActorSpriteGroup& out, const ReferenceMap& refs) {
    if (!j.is_object()) detail::BadValue("an object", j);
    if (auto it = j.find("m_Sprites"); it != j.end()) FieldCodec<Sprites>::Read(*it, out.m_Sprites, refs);
    if (auto it = j.find("m_SpriteRenderer"); it != j.end()) FieldCodec<Renderer>::Read(*it, out.m_SpriteRenderer, refs);
  }
  static Json Write(const KXW::Act::ActorSpriteGroup& v, const ReferenceMap& refs) {
    return Json{{"m_Sprites", FieldCodec<Sprites>::Write(v.m_Sprites, refs)},
                {"m_SpriteRenderer", FieldCodec<Renderer>::Write(v.m_SpriteRenderer, refs)}};
  }
};

namespace {

using engine::Ref;
using engine::SceneObject;
using engine::Vector3;
using engine::lua::Class;
using KXW::Act::Actor;
using KXW::Act::ActorMgr;
using KXW::Act::SpeedControlType;
using ActorPtr = std::shared_ptr<Actor>;
using Str = const std::string&;
using Token = engine::lua::TypeToken;

// A script handler gets the source object and its own copy of the event data.
using ScriptHandler = engine::lua::Handler<void(Ref<SceneObject>, std::shared_ptr<engine::PointerEventData>)>;
KXW::UIEventHandler FromScript(const ScriptHandler& h) {
  if (!h) return {};
  auto fn = h.fn;
  return {[fn](SceneObject* o, engine::PointerEventData& d) {
            fn(Ref<SceneObject>(o), std::make_shared<engine::PointerEventData>(d));
          },
          h.key};
}

// A vector property as a method: no arguments read it (three numbers), three set it.
template <class G, class S>
void VectorMethod(Class<Actor>& c, const std::string& name, G get, S set) {
  c.Method(name, [get](const Actor& a) { return (a.*get)(); }).Method(name, [set](Actor& a, Vector3 v) { (a.*set)(v); });
}

// The component of the exported type on o: an exact run-time type match.
engine::Component* FindByToken(const SceneObject* o, const Token& type) {
  if (!o) return nullptr;
  for (const auto& c : o->Components())
    if (c && !c->IsDestroyed() && type.Is(typeid(*c))) return c.get();
  return nullptr;
}

void ExportActor() {
  using A = Actor;
  Class<A> c("KXW.Act.Actor");
  c.Factory([](std::string name) { return std::make_shared<A>(std::move(name)); })
      .Property("Name", [](const A& a) { return a.Name(); })
      .Property("IsLoaded", &A::IsLoaded)
      .Field("BodyRadius", &A::BodyRadius)
      .Property("ActorNode", [](const A& a) { return Ref<SceneObject>(a.ActorNode()); })
      .Property("ActorTransform", [](const A& a) { return Ref<engine::Transform>(a.ActorTransform()); })
      .Property("ActorAudioSource", [](const A& a) { return Ref<engine::Component>(a.ActorAudioSource()); })
      .Property("TimeScaleMap", [](A& a) { return a.TimeScaleMap(); })
      .Field("onShown", &A::onShown)
      .Field("onHidden", &A::onHidden)
      .Field("onInitialized", &A::onInitialized)
      .Field("onZoomChanged", &A::onZoomChanged)
      .Method("Unload", &A::Unload)
      .Method("UnInit", &A::UnInit)
      .Method("SetAssetLoadHandler",
              [](A& a, std::function<void(Ref<SceneObject>)> f) {
                a.SetAssetLoadHandler(f ? A::LoadHandler([f](SceneObject* o) { f(Ref<SceneObject>(o)); }) : nullptr);
              })
      .Method("FindTransformInChild", [](const A& a, Str name) { return Ref<engine::Transform>(a.FindTransformInChild(name)); })
      .Method("SetActive", &A::SetActive)
      .Method("IsActive", &A::IsActive)
      .Method("SetParent", [](A& a, engine::Transform* parent, bool stays) { a.SetParent(parent, stays); })
      .Method("SetEntityIgnored", &A::SetEntityIgnored)
      .Method("GetComponent", [](const A& a, Str type) { return a.GetComponent(type); })
      .Method("GetComponent", [](const A& a, Token type) { return FindByToken(a.ActorNode(), type); })
      .Method("AddComponent", [](A& a, Str type) { return a.AddComponent(type); })
      .Method("AddComponent", [](A& a, Token type) { return a.AddComponent(type.type->name); })
      .Method("GetModelComponent", [](const A& a, Str type) { return a.GetModelComponent(type); })
      .Method("GetModelComponent", [](const A& a, Token type) { return FindByToken(a.Model(), type); })
      .Method("AddModelComponent", [](A& a, Str type) { return a.AddModelComponent(type); })
      .Method("AddModelComponent", [](A& a, Token type) { return a.AddModelComponent(type.type->name); })
      .Method("RemoveModelComponent", [](A& a, Str type) { a.RemoveModelComponent(type); })
      .Method("RemoveModelComponent",
              [](A& a, Token type) { engine::Object::Destroy(FindByToken(a.Model(), type)); })
      .Method("AddListener", [](A& a, Str type, const ScriptHandler& h) { a.AddListener(type, FromScript(h)); })
      .Method("RemoveListener", [](A& a, Str type, const ScriptHandler& h) { a.RemoveListener(type, FromScript(h)); })
      .Method("RemoveAllListener", [](A& a, Str type) { a.RemoveAllListener(type); })
      .Method("SetEventTriggerListenerEnable", &A::SetEventTriggerListenerEnable)
      .Method("SetAnimation", &A::SetAnimation)
      .Method("PlayAnimation", [](A& a, Str name) { a.PlayAnimation(name); })
      .Method("PlayAnimation",
              [](A& a, engine::Animator* controller, Str name, SpeedControlType type, float t, float atd) {
                a.PlayAnimation(controller, name, type, t, atd);
              })
      .Method("SetSpeedFactor", &A::SetSpeedFactor)
      .Method("IsPlayingAnimation", [](const A& a, Str name) { return a.IsPlayingAnimation(name); })
      .Method("GetCurrentNormalizedTime", &A::GetCurrentNormalizedTime)
      .Method("PauseAnimation", &A::PauseAnimation)
      .Method("ResumeAnimation", &A::ResumeAnimation)
      .Method("HasState", [](const A& a, Str name) { return a.HasState(name); })
      .Method("GetAnimationNames", &A::GetAnimationNames)
      .Method("GetAllAnimationStateNames", &A::GetAllAnimationStateNames)
      .Method("GetAnimatorValue", [](const A& a, Str name) { return a.GetAnimatorValue(name); })
      .Method("SetAnimatorValue", [](A& a, Str name, float v) { a.SetAnimatorValue(name, v); })
      .Method("GetPosition", &A::GetPosition)
      .Method("SetPosition", [](A& a, Vector3 p) { a.SetPosition(p); })
      .Method("SetPositionXYZ", &A::SetPositionXYZ)
      .Method("SetLocalPosition", [](A& a, Vector3 p) { a.SetLocalPosition(p); })
      .Method("SetPositionOffset", [](A& a, Vector3 p) { a.SetPositionOffset(p); })
      .Method("GetRotation", &A::GetRotation)
      .Method("SetRotation", [](A& a, engine::Quaternion q) { a.SetRotation(q); })
      .Method("SetDirection", [](A& a, Vector3 d) { a.SetDirection(d); })
      .Method("SetRotationLookAt", [](A& a, Vector3 p) { a.SetRotationLookAt(p); })
      .Method("GetScale", &A::GetScale)
      .Method("SetScale", [](A& a, Vector3 s, bool ignoreModelScale) { a.SetScale(s, ignoreModelScale); })
      .Method("SetLookAtPosition", [](A& a, Vector3 p) { a.SetLookAtPosition(p); })
      .Method("SetLookAtPosition", [](A& a, float yaw, float pitch) { a.SetLookAtPosition(yaw, pitch); })
      .Method("CurrentLookAtPosition", [](const A& a) { return a.CurrentLookAtPosition(); })
      .Method("ModelLocalScale", &A::ModelLocalScale)
      .Method("SetRimColor", [](A& a, engine::Color c, float range, float power) { a.SetRimColor(c, range, power); })
      .Method("SetEnergy", &A::SetEnergy)
      .Method("SetBrightness", &A::SetBrightness)
      .Method("SetLayer", [](A& a, Str name) { a.SetLayer(name); })
      .Method("IsDynamicEntity", &A::IsDynamicEntity)
      .Method("GetEntityID", &A::GetEntityID)
      .Method("OnHide", &A::OnHide)
      .Method("OnShow", &A::OnShow)
      .Method("OnInit", [](A& a, SceneObject* parent) { a.OnInit(parent); })
      .Method("OnZoomChange", &A::OnZoomChange)
      .Method("IgnoreViewport", &A::IgnoreViewport)
      .Method("GetAssetPath", &A::GetAssetPath)
      .Method("IsLocalBounds", &A::IsLocalBounds);
  VectorMethod(c, "position", &A::position, &A::set_position);
  VectorMethod(c, "localPosition", &A::localPosition, &A::set_localPosition);
  VectorMethod(c, "internalPosition", &A::internalPosition, &A::set_internalPosition);
  VectorMethod(c, "internalLocalPosition", &A::internalLocalPosition, &A::set_internalLocalPosition);
}

void ExportRegistry() {
  using M = ActorMgr;
  Class<M>("KXW.Act.ActorMgr")
      .StaticField("ActorCount", &M::ActorCount)
      .Static("Init", &M::Init)
      .Static("GetActor", &M::GetActor)
      .Static("CreateActor", [](Str name, Str path, bool async) { return M::CreateActor(name, path, async); })
      .Static("CreateActor", [](Str name, SceneObject* obj) { return M::CreateActor(name, obj); })
      .Static("CreateActorUsePool", &M::CreateActorUsePool)
      .Static("DeleteActorToPool", &M::DeleteActorToPool)
      .Static("DestroyActor", &M::DestroyActor)
      .Static("DestroyActorImmediate", &M::DestroyActorImmediate)
      .Static("SetConstSpeed", &M::SetConstSpeed)
      .Static("Update", &M::Update)
      .Static("DestroyAllActors", &M::DestroyAllActors)
      .Static("Destroy", &M::Destroy);

  Class<EffectMgr>("EffectMgr")
      .StaticField("EffectRoot", &EffectMgr::EffectRoot)
      .Static("Init", &EffectMgr::Init)
      // The id, then the instance (nil when the load failed).
      .Static("LoadEffect",
              [](Str path) {
                SceneObject* o = nullptr;
                const int id = EffectMgr::LoadEffect(path, o);
                return std::make_tuple(id, Ref<SceneObject>(o));
              })
      .Static("GetEffect", [](int id) { return Ref<SceneObject>(EffectMgr::GetEffect(id)); })
      .Static("DestroyEffect", &EffectMgr::DestroyEffect);

  Class<ActorMotion>("ActorMotion")
      .Base<engine::Behaviour>()
      .Method("SetMoveDirection", &ActorMotion::SetMoveDirection)
      .Method("SetFireDirection", &ActorMotion::SetFireDirection);
}

const engine::StartupHook kActTypesHook(engine::StartupPhase::BeforeFirstScene, "Act types", [] {
  RegisterActTypes();
  engine::lua::AddExports(&ExportActTypes);
});

}  // namespace

void RegisterActTypes() {
  KXW::Act::RegisterActAssetTypes();
  using engine::prefab::ComponentType;
  ComponentType<KXW::Act::Animators>(KXW::Act::Animators::kTypeName).Field("animators", &KXW::Act::Animators::animators);
  ComponentType<ActorMotion> motion{ActorMotion::kTypeName};
  ComponentType<KXW::Act::ActorSpriteAnim>(KXW::Act::ActorSpriteAnim::kTypeName)
      .Field("m_SpriteGroups", &KXW::Act::ActorSpriteAnim::m_SpriteGroups);
}

void ExportActTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    engine::lua::Enum<SpeedControlType>("KXW.Act.SpeedControlType")
        .Value("SCT_CONSTANT", SpeedControlType::SCT_CONSTANT)
        .Value("SCT_SHOW_TIME", SpeedControlType::SCT_SHOW_TIME);
    ExportActor();
    ExportRegistry();
  });
}
