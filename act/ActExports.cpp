// The act system for scenes and scripts: the act manager and running sets,
// actors, their registry, effects, actor motion and sprite groups.
#include "act/ActExports.h"

#include <map>
#include <tuple>

#include "act/ActAssets.h"
#include "act/ActMgr.h"
#include "act/acts/ActKinds.h"
#include "act/location/LocationMgr.h"
#include "act/test/BattleTestManager.h"
#include "act/track/TrackAction.h"
#include "act/track/TrackMgr.h"
#include "act/utils/LightningChain.h"
#include "act/actor/Actor.h"
#include "act/actor/ActorMgr.h"
#include "act/actor/ActorMotion.h"
#include "act/actor/ActorSpriteAnim.h"
#include "act/actor/EffectMgr.h"
#include "engine/lua/Class.h"
#include "engine/lua/EventBinding.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/DynamicType.h"
#include "engine/runtime/StartupHooks.h"

// A sprite group as a description: {"m_Sprites": [{"asset": …}], "m_SpriteRenderer": {"ref": …}}.
template <>
struct engine::prefab::FieldCodec<KXW::Act::ActorSpriteGroup> {
  using Sprites = std::vector<std::shared_ptr<engine::Sprite>>;
  using Renderer = engine::Ref<engine::SpriteRenderer>;
  // A key that is absent leaves its member as it was. The reference map is passed on to both
  // codecs, because the renderer is held as a reference to another object and not as a value of
  // the group.
  static void Read(const Json& j, KXW::Act::ActorSpriteGroup& out, const ReferenceMap& refs) {
    if (!j.is_object()) detail::BadValue("an object", j);
    if (auto it = j.find("m_Sprites"); it != j.end()) FieldCodec<Sprites>::Read(*it, out.m_Sprites, refs);
    if (auto it = j.find("m_SpriteRenderer"); it != j.end()) FieldCodec<Renderer>::Read(*it, out.m_SpriteRenderer, refs);
  }
  // Writes both keys each time, even for an empty sprite list, and uses the same names as Read. A
  // key renamed in one of the two methods must be renamed in the other, or a written group no
  // longer reads back.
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
// Turns a script function into a listener that an Actor can hold. AddListener and RemoveListener
// both come through here and build a new lambda each time, and two such lambdas can't be compared,
// so the key is carried along to identify the script function. An empty script handler gives an
// empty listener.
KXW::UIEventHandler FromScript(const ScriptHandler& h) {
  if (!h) return {};
  // Copied into a local so that the lambda owns the function; capturing h would leave it with a
  // reference that may be gone when the event arrives.
  auto fn = h.fn;
  return {[fn](SceneObject* o, engine::PointerEventData& d) {
            // The script may keep the event data after the handler returns, while d is only a
            // reference to the caller's object. The price of the copy is that changes a script
            // makes to it don't reach d.
            fn(Ref<SceneObject>(o), std::make_shared<engine::PointerEventData>(d));
          },
          h.key};
}

// A vector property as a method: no arguments read it (three numbers), three set it.
template <class G, class S>
void VectorMethod(Class<Actor>& c, const std::string& name, G get, S set) {
  // Both closures are registered under one name and told apart by their arguments. The member
  // pointers are captured by value, so the closures stay valid after this function has returned.
  c.Method(name, [get](const Actor& a) { return (a.*get)(); }).Method(name, [set](Actor& a, Vector3 v) { (a.*set)(v); });
}

// The component of the exported type on o: an exact run-time type match.
engine::Component* FindByToken(const SceneObject* o, const Token& type) {
  // A null object gives null, so callers can pass an actor's node or model without checking it
  // first.
  if (!o) return nullptr;
  // The first match in component order wins, and components already destroyed but still listed are
  // passed over. Because the match is exact, asking for a base type doesn't find a component of a
  // derived type.
  for (const auto& c : o->Components())
    if (c && !c->IsDestroyed() && type.Is(engine::DynamicType(*c))) return c.get();
  return nullptr;
}

// Exports the actor class. Member pointers serve where one C++ method fits as it is; lambdas pick
// one overload, fix the argument types or adapt a result. The component methods come in pairs, one
// taking a type name and one taking an exported type. The type form of the two add methods passes
// the type's name on and so ends in the same call as the name form, while the get and remove forms
// search with FindByToken.
void ExportActor() {
  using A = Actor;
  // Kept in a variable, not a temporary, because VectorMethod adds more methods to the same class
  // after the chain below.
  Class<A> c("KXW.Act.Actor");
  c.Factory([](std::string name) { return std::make_shared<A>(std::move(name)); })
      .Property("Name", [](const A& a) { return a.Name(); })
      .Property("IsLoaded", &A::IsLoaded)
      .Field("BodyRadius", &A::BodyRadius)
      .Property("ActorNode", &A::ActorNode)
      .Property("ActorTransform", &A::ActorTransform)
      .Property("ActorAudioSource", &A::ActorAudioSource)
      .Property("TimeScaleMap", [](A& a) { return a.TimeScaleMap(); })
      .Field("onShown", &A::onShown)
      .Field("onHidden", &A::onHidden)
      .Field("onInitialized", &A::onInitialized)
      .Field("onZoomChanged", &A::onZoomChanged)
      .Method("Unload", &A::Unload)
      .Method("UnInit", &A::UnInit)
      .Method("SetAssetLoadHandler", &A::SetAssetLoadHandler)
      .Method("FindTransformInChild", &A::FindTransformInChild)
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
  // One script name covers both directions: position() returns x, y and z, and position(1, 2, 3)
  // calls set_position with the vector (1, 2, 3). G and S are deduced from the member pointers, so
  // neither of the two C++ methods may become overloaded without a cast here.
  VectorMethod(c, "position", &A::position, &A::set_position);
  VectorMethod(c, "localPosition", &A::localPosition, &A::set_localPosition);
  VectorMethod(c, "internalPosition", &A::internalPosition, &A::set_internalPosition);
  VectorMethod(c, "internalLocalPosition", &A::internalLocalPosition, &A::set_internalLocalPosition);
}

// Exports the actor registry and the effect manager, whose entries are static and need no
// instance, and the motion component. The two CreateActor forms differ after the name: a path with
// an async flag loads the actor's asset, while a scene object is handed over as it is.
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
                // LoadEffect reports the instance through an out parameter, which scripts don't
                // have, so it becomes a second result. Starting from null makes that result nil
                // when the call leaves it unset.
                SceneObject* o = nullptr;
                const int id = EffectMgr::LoadEffect(path, o);
                return std::make_tuple(id, o);
              })
      .Static("GetEffect", &EffectMgr::GetEffect)
      .Static("DestroyEffect", &EffectMgr::DestroyEffect);

  Class<ActorMotion>("ActorMotion")
      .Base<engine::Behaviour>()
      .Method("SetMoveDirection", &ActorMotion::SetMoveDirection)
      .Method("SetFireDirection", &ActorMotion::SetFireDirection);
}

// Exports the act data, the running sets and their manager. Scripts get the records' simple fields
// and counts, but not the lists of acts, raw properties or filter entries, so those can't be
// changed from here.
void ExportActMgr() {
  using KXW::ActData;
  using KXW::ActSetData;
  using KXW::Act::Act;
  using KXW::Act::ActAssetFilter;
  using KXW::Act::ActMgr;
  using KXW::Act::ActSet;
  using KXW::Act::PropertiesParameter;
  using KXW::Act::TimeDeltaInfo;
  using Args = ActMgr::Args;
  using SetPtr = std::shared_ptr<ActSet>;
  // Scripts see the table as name to act set.
  auto table = [](const std::shared_ptr<ActMgr::ActSetDataTable>& t) {
    // A snapshot ordered by name: adding or removing entries in it doesn't touch the manager's
    // table. The act sets themselves are shared, not copied, so a field changed through an entry
    // changes the record the manager uses. A null table, as after ActMgr::Clear, gives an empty
    // map.
    std::map<std::string, std::shared_ptr<ActSetData>> out;
    if (t)
      for (const auto& [name, data] : *t) out[name] = data;
    return out;
  };

  Class<ActSetData>("KXW.ActSetData")
      .Field("Name", &ActSetData::Name)
      .Field("Description", &ActSetData::Description)
      .Field("SCType", &ActSetData::SCType)
      .Property("ActCount", [](const ActSetData& d) { return static_cast<int>(d.AllActData.size()); })
      .Method("GetAllExternalPropertyKeys", &ActSetData::GetAllExternalPropertyKeys);
  Class<ActData>("KXW.ActData")
      .Field("type", &ActData::type)
      .Field("RawStartTime", &ActData::RawStartTime)
      .Field("HideZoom", &ActData::HideZoom)
      .Field("Enable", &ActData::Enable)
      .Field("StopWhenCancel", &ActData::StopWhenCancel)
      .Field("CreateWhenCanceled", &ActData::CreateWhenCanceled);
  Class<ActAssetFilter>("KXW.Act.ActAssetFilter")
      .Property("Count", [](const ActAssetFilter& f) { return static_cast<int>(f.assets.size()); });
  // The three numbers are taken as given: the delta isn't worked out from the source time and the
  // factor, so a script that builds a step has to keep them consistent itself.
  Class<TimeDeltaInfo>("KXW.Act.TimeDeltaInfo")
      .Factory([](float source, float factor, float delta) { return std::make_shared<TimeDeltaInfo>(source, factor, delta); })
      .Field("SourceDeltaTime", &TimeDeltaInfo::SourceDeltaTime)
      .Field("ScalFactor", &TimeDeltaInfo::ScalFactor)
      .Field("DeltaTime", &TimeDeltaInfo::DeltaTime)
      .StaticProperty("ZERO", [] { return std::make_shared<TimeDeltaInfo>(TimeDeltaInfo::ZERO); });
  Class<PropertiesParameter>("KXW.Act.PropertiesParameter")
      .Factory([](Args args) { return std::make_shared<PropertiesParameter>(std::move(args)); })
      .Method("GetKeys", [](const PropertiesParameter& p) {
        // Held in a local so that begin and end come from the same container, even if GetKeys
        // returns a new one on each call. The keys are then copied into strings that don't depend
        // on the parameters' lifetime.
        const auto keys = p.GetKeys();
        return std::vector<std::string>(keys.begin(), keys.end());
      });
  // The flags are read-only for scripts, since they record how far an act has come through Start,
  // Update and End; writing them would put the record out of step with the calls really made.
  Class<Act>("KXW.Act.Act")
      .ReadOnlyField("StopWhenCancel", &Act::StopWhenCancel)
      .ReadOnlyField("IsStarted", &Act::IsStarted)
      .ReadOnlyField("IsFinished", &Act::IsFinished)
      .ReadOnlyField("IsEnded", &Act::IsEnded)
      .Property("NodeType", [](const Act& a) { return a.NodeType(); });
  // Cookie has to be settled before the set joins the main map. The map files the set under the
  // cookie it has at that moment, so a later change leaves it under the old key and
  // ActMgr.CancelActSet finds it only by that one. TriggerEvent passes null as its second
  // argument, so a script can send only the event's name.
  Class<ActSet>("KXW.Act.ActSet")
      .Field("Cookie", &ActSet::Cookie)
      .Field("IsCanceled", &ActSet::IsCanceled)
      .Field("LiveTime", &ActSet::LiveTime)
      .Property("TimeType", &ActSet::TimeType)
      .Property("ActSetDataName", [](const ActSet& s) { return s.ActSetDataName(); })
      .Method("Start", &ActSet::Start)
      .Method("Update", [](ActSet& s, const TimeDeltaInfo& step) { s.Update(step); })
      .Method("ShouldEnded", &ActSet::ShouldEnded)
      .Method("End", &ActSet::End)
      .Method("Cancel", &ActSet::Cancel)
      .Method("TriggerEvent", [](ActSet& s, Str name) { s.TriggerEvent(name, nullptr); })
      .Method("SetTriggerEventMaxCount", &ActSet::SetTriggerEventMaxCount);

  using SoundFn = std::function<void(std::string, float, float)>;
  // CreateActSet only builds a set, so a script that uses it has to queue it with AddActSetDrive
  // and call Start itself; StartActSet does both, cancels the cookie's running set and returns
  // true or false. LoadActAssets returns a new table without making it the manager's current one.
  // CreateAct and DestroyAct are to be called in pairs, since one raises and the other lowers the
  // count of live acts.
  Class<ActMgr>("KXW.Act.ActMgr")
      .Static("Init", [](Str path) { ActMgr::Init(path, nullptr); })
      .Static("Init",
              [](Str path, SoundFn fn) {
                // An empty function is passed on as null. Wrapping it in the lambda would give a
                // callback that looks set but throws std::bad_function_call on the first sound.
                ActMgr::Init(path, fn ? ActMgr::ActSoundPlayFn([fn](const std::string& n, float a, float b) { fn(n, a, b); })
                                      : nullptr);
              })
      .Static("LoadActAssets", [table](const std::shared_ptr<ActAssetFilter>& f) { return table(ActMgr::LoadActAssets(f)); })
      .Static("ReloadSkillActionData", &ActMgr::ReloadSkillActionData)
      .Static("Refresh", [](ActSetData* d) { ActMgr::Refresh(d); })
      .Static("Clear", &ActMgr::Clear)
      .StaticProperty("ActSetDataMap", [table] { return table(ActMgr::ActSetDataMap()); })
      .Static("GetActSetData", &ActMgr::GetActSetData)
      .Static("ContainsActSetData", &ActMgr::ContainsActSetData)
      .Static("GetAllActSetDataName", &ActMgr::GetAllActSetDataName)
      .Static("GetAllAssetPaths", &ActMgr::GetAllAssetPaths)
      .Static("CreateActSet", [](Str name, Str cookie) { return ActMgr::CreateActSet(name, cookie, {}); })
      .Static("CreateActSet", [](Str name, Str cookie, Args args) { return ActMgr::CreateActSet(name, cookie, std::move(args)); })
      .Static("StartActSet", [](Str name, Str cookie) { return ActMgr::StartActSet(name, cookie); })
      .Static("StartActSet", [](Str name, Str cookie, Args args) { return ActMgr::StartActSet(name, cookie, std::move(args)); })
      .Static("CancelActSet", &ActMgr::CancelActSet)
      .Static("AddActSetDrive", [](const SetPtr& s) { ActMgr::AddActSetDrive(s); })
      .Static("DestroyAllActSet", &ActMgr::DestroyAllActSet)
      .Static("CreateAct",
              [](ActSet* s, ActData* d, PropertiesParameter* p) { return ActMgr::CreateAct(s, d, p); })
      .Static("DestroyAct", [](Act* a) { ActMgr::DestroyAct(a); })
      .Static("Update", &ActMgr::Update);
}

// Exports move tracks, the timed transform controllers, the lightning components and the battle
// test classes. Where a C++ call takes an optional handler or argument map, scripts get a shorter
// overload that fills in null or an empty map.
void ExportTracksAndTweens() {
  Class<TrackInfo>("TrackInfo")
      .Field("TrackTime", &TrackInfo::TrackTime)
      .Field("randomOffsetX", &TrackInfo::randomOffsetX)
      .Field("randomOffsetY", &TrackInfo::randomOffsetY)
      .Field("randomOffsetZ", &TrackInfo::randomOffsetZ)
      .Method("Evaluate", [](const TrackInfo& t, float f) { return t.Evaluate(f); })
      .Method("Evaluate", [](const TrackInfo& t, float f, Vector3 start, Vector3 end) { return t.Evaluate(f, start, end); })
      .Method("Evaluate", [](TrackInfo& t, float f, Vector3 start, Vector3 end, bool random) {
        // This form takes the track non-const, unlike the two shorter ones, so it can't be offered
        // on a const track and may change the one it is called on.
        return t.Evaluate(f, start, end, random);
      })
      .Method("GetRandomTrack", &TrackInfo::GetRandomTrack)
      .Method("UpdateMoveCurvesWithOffset", &TrackInfo::UpdateMoveCurvesWithOffset);
  Class<KXW::TrackAssetList>("KXW.TrackAssetList")
      .Field("directory", &KXW::TrackAssetList::directory)
      .Method("Contains", &KXW::TrackAssetList::Contains);
  Class<KXW::TrackMgr>("KXW.TrackMgr")
      .Static("Init", &KXW::TrackMgr::Init)
      .Static("LoadTrackResource", &KXW::TrackMgr::LoadTrackResource)
      .Static("ReloadTrackResource", &KXW::TrackMgr::ReloadTrackResource)
      .Static("Reload", &KXW::TrackMgr::Reload)
      .Static("GetTrack", &KXW::TrackMgr::GetTrack);

  using Handler = std::function<void()>;
  // Progress is read-only here, so a script follows a controller through these fields and stops it
  // with End or with LocationMgr.RemoveController.
  Class<LocationController>("LocationController")
      .ReadOnlyField("time", &LocationController::time)
      .ReadOnlyField("timeLapsed", &LocationController::timeLapsed)
      .ReadOnlyField("IsFinished", &LocationController::IsFinished)
      .Property("bindTransform", [](const LocationController& c) { return c.bindTransform; })
      .Method("End", &LocationController::End);
  // The derived controllers add nothing of their own but are exported so that a script can hold
  // them by their own type. Each names its direct base, which gives the same chain as in C++:
  // MoveRootPositionController reaches IsFinished through MoveController and LocationController.
  Class<MoveController>("MoveController").Base<LocationController>();
  Class<MoveRootPositionController>("MoveRootPositionController").Base<MoveController>();
  Class<ScaleController>("ScaleController").Base<LocationController>();
  Class<RotationController>("RotationController").Base<LocationController>();
  // The overloads are told apart by the number of arguments: three for Move without a handler,
  // four with one. ScaleTo, LookRotation and LookAt have no handler form.
  Class<LocationMgr>("LocationMgr")
      .Static("Move", [](engine::Transform* t, Vector3 to, float time) { return LocationMgr::Move(t, to, time, nullptr); })
      .Static("Move", [](engine::Transform* t, Vector3 to, float time, Handler h) { return LocationMgr::Move(t, to, time, h); })
      .Static("MoveTargetPosition",
              [](engine::Transform* t, Vector3 to, float time) { return LocationMgr::MoveTargetPosition(t, to, time, nullptr); })
      .Static("MoveTargetPosition", [](engine::Transform* t, Vector3 to, float time, Handler h) {
        return LocationMgr::MoveTargetPosition(t, to, time, h);
      })
      .Static("ScaleTo", [](engine::Transform* t, Vector3 to, float time) { return LocationMgr::ScaleTo(t, to, time); })
      .Static("LookRotation", [](engine::Transform* t, Vector3 d, float time) { return LocationMgr::LookRotation(t, d, time); })
      .Static("LookAt", [](engine::Transform* t, Vector3 p, float time) { return LocationMgr::LookAt(t, p, time); })
      .Static("RemoveController",
              [](const std::shared_ptr<LocationController>& c) { LocationMgr::RemoveController(c); })
      .Static("Update", &LocationMgr::Update);

  using KXW::Utils::LightningChain;
  // Scripts can tune the shape and read how many points there are, but the points and the end
  // transforms aren't exported.
  Class<LightningChain>("KXW.Utils.LightningChain")
      .Base<engine::Behaviour>()
      .Field("detail", &LightningChain::detail)
      .Field("displacement", &LightningChain::displacement)
      .Field("yOffset", &LightningChain::yOffset)
      .Property("PointCount", [](const LightningChain& c) { return static_cast<int>(c.keyPoints.size()); });
  Class<V7::SkillLightningChain>("V7.SkillLightningChain")
      .Base<engine::Behaviour>()
      .Method("SetStartEndPoint", &V7::SkillLightningChain::SetStartEndPoint)
      .Method("SetStartEndPos", [](V7::SkillLightningChain& c, Vector3 a, Vector3 b) { c.SetStartEndPos(a, b); });

  using KXW::Act::Test::BattleTestManager;
  using KXW::Act::Test::TroopController;
  // Read through a lambda, so each access gives the value instance holds at that time and not the
  // one it had when the class was exported.
  Class<BattleTestManager>("KXW.Act.Test.BattleTestManager")
      .Base<engine::Behaviour>()
      .StaticProperty("instance", [] { return BattleTestManager::instance; })
      .StaticProperty("active", &BattleTestManager::active)
      .StaticProperty("battleCamera", &BattleTestManager::battleCamera)
      .Static("Init", &BattleTestManager::Init)
      .Static("PlayTimeline", &BattleTestManager::PlayTimeline)
      .Static("PlayActSet", [](Str name) { BattleTestManager::PlayActSet(name, {}); })
      .Static("PlayActSet", [](Str name, std::map<std::string, std::string> args) { BattleTestManager::PlayActSet(name, std::move(args)); });
  using KXW::TrackAction;
  Class<TrackAction>("KXW.TrackAction")
      .Base<KXW::UIAction>()
      .Factory([] { return std::make_shared<TrackAction>(); })
      .Factory([](const std::shared_ptr<KXW::UICostantAction>& ac, Str name) {
        return std::make_shared<TrackAction>(ac, name);
      });
  Class<TroopController>("KXW.Act.Test.TroopController")
      .Base<engine::Behaviour>()
      .Method("GenerateActor", &TroopController::GenerateActor)
      .Method("NormalizeName", &TroopController::NormalizeName)
      .Method("MoveToViewCenter", &TroopController::MoveToViewCenter)
      .Method("GetChild", &TroopController::GetChild);
}

// Constructing this object registers the hook. Nothing refers to it by name, yet without it the
// act types would be unknown when the first scene is built from its description.
const engine::StartupHook kActTypesHook(engine::StartupPhase::BeforeFirstScene, "Act types", [] { RegisterActTypes(); });

}  // namespace

// Registers what descriptions may name: the act and track assets, the act kinds, the test
// components and the components below. This is separate from the script exports, so a member added
// to one of these classes has to be listed in both places if both scenes and scripts need it.
void RegisterActTypes() {
  KXW::Act::RegisterActAssetTypes();
  KXW::Act::RegisterActKinds();
  using engine::prefab::ComponentType;
  KXW::TrackMgr::RegisterTrackAssetTypes();
  KXW::Act::Test::RegisterActTestComponents();
  // The scene description can set more than scripts can: the end transforms, positions, offsets
  // and line renderer appear here and not in the script class.
  ComponentType<KXW::Utils::LightningChain>(KXW::Utils::LightningChain::kTypeName)
      .Field("detail", &KXW::Utils::LightningChain::detail)
      .Field("displacement", &KXW::Utils::LightningChain::displacement)
      .Field("start", &KXW::Utils::LightningChain::start)
      .Field("target", &KXW::Utils::LightningChain::target)
      .Field("startPosition", &KXW::Utils::LightningChain::startPosition)
      .Field("targetPosition", &KXW::Utils::LightningChain::targetPosition)
      .Field("startOffset", &KXW::Utils::LightningChain::startOffset)
      .Field("targetOffset", &KXW::Utils::LightningChain::targetOffset)
      .Field("yOffset", &KXW::Utils::LightningChain::yOffset)
      .Field("lineRenderer", &KXW::Utils::LightningChain::lineRenderer);
  ComponentType<V7::SkillLightningChain>(V7::SkillLightningChain::kTypeName)
      .Field("lightningChainList", &V7::SkillLightningChain::lightningChainList);
  ComponentType<KXW::Act::Animators>(KXW::Act::Animators::kTypeName).Field("animators", &KXW::Act::Animators::animators);
  // A named variable because no Field call follows. Written like its neighbours but without the
  // chained call, the statement would be parsed as a declaration of kTypeName and not as the
  // creation of a temporary.
  ComponentType<ActorMotion> motion{ActorMotion::kTypeName};
  // The groups are read and written by the ActorSpriteGroup codec at the top, which must therefore
  // be specialised before this point.
  ComponentType<KXW::Act::ActorSpriteAnim>(KXW::Act::ActorSpriteAnim::kTypeName)
      .Field("m_SpriteGroups", &KXW::Act::ActorSpriteAnim::m_SpriteGroups);
}

namespace {
void ExportActTypes() {
  // Actor's longer PlayAnimation takes this type, so scripts choose the speed control by these two
  // names.
  engine::lua::Enum<SpeedControlType>("KXW.Act.SpeedControlType")
      .Value("SCT_CONSTANT", SpeedControlType::SCT_CONSTANT)
      .Value("SCT_SHOW_TIME", SpeedControlType::SCT_SHOW_TIME);
  ExportActor();
  ExportRegistry();
  ExportActMgr();
  ExportTracksAndTweens();
}
// Hands ExportActTypes over as a function pointer while statics are being constructed; nothing
// else here refers to that function.
const engine::lua::Exports kActExports(&ExportActTypes);
}  // namespace
