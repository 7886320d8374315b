/*
 * Makes the skill tasks of the behavior trees known to the engine and to Lua, and implements the
 * ones that work on the scene here: a box search, a sphere search and reparenting. A task's fields
 * are listed once, in its Describe overload; RegisterTask and ExportTask are visitors that go
 * through that list, and AllTasks applies either one to the whole set of tasks. The codecs and
 * variable kinds let fields of the game's own types be read from JSON and shown as text.
 * RegisterSkillTasks and ExportSkillTasks are the entry points, and each does its work once per
 * process.
 */
#include "act/bt/SkillTasks.h"

#include <map>
#include <mutex>
#include <optional>

#include "engine/lua/Class.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/scene/Transform.h"

// Game objects without fields: null, or {} for a new one.
template <class T>
struct EmptyObjectCodec {
  // An object with members goes to BadValue like a number or a string would, so data meant for a
  // type with fields is not dropped silently. Each {} makes an object of its own; two fields never
  // end up sharing one.
  static void Read(const engine::prefab::Json& j, std::shared_ptr<T>& out, const engine::prefab::ReferenceMap&) {
    if (j.is_null()) {
      out = nullptr;
    } else if (j.is_object() && j.empty()) {
      out = std::make_shared<T>();
    } else {
      engine::prefab::detail::BadValue("null or {}", j);
    }
  }
  // A default-made Json is null, so a null pointer reads back as null. A set pointer is written as
  // {} and comes back as a new object, not the same one.
  static engine::prefab::Json Write(const std::shared_ptr<T>& v, const engine::prefab::ReferenceMap&) {
    return v ? engine::prefab::Json::object() : engine::prefab::Json();
  }
};
// An explicit specialisation has to be declared before the first use that would instantiate the
// general template, so these stay above the registration code.
template <>
struct engine::prefab::FieldCodec<std::shared_ptr<EffectObject>> : EmptyObjectCodec<EffectObject> {};
template <>
struct engine::prefab::FieldCodec<std::shared_ptr<SceneEntity>> : EmptyObjectCodec<SceneEntity> {};

// A list of shared variables as tree variables are written: [{"name", "type", "value"}, …].
template <>
struct engine::prefab::FieldCodec<std::vector<engine::bt::SharedVariable>> {
  static void Read(const Json& j, std::vector<engine::bt::SharedVariable>& out, const ReferenceMap&) {
    if (!j.is_array()) detail::BadValue("an array", j);
    // The list is built aside and moved into place at the end, so an entry that throws halfway
    // leaves the caller's list as it was.
    std::vector<engine::bt::SharedVariable> items;
    for (const Json& v : j) {
      if (!v.is_object() || !v.contains("type") || !v["type"].is_string())
        throw DescriptionError("a shared variable needs a \"type\"");
      // The kind must already be registered under this name, as RegisterSkillTasks does for
      // "SharedEffectObject".
      const engine::bt::VariableKind* kind = engine::bt::VariableKinds::Find(v["type"].get<std::string>());
      if (!kind) throw DescriptionError("unknown variable kind " + v["type"].get<std::string>());
      std::string name = v.contains("name") && v["name"].is_string() ? v["name"].get<std::string>() : std::string();
      // Only the type is required. A missing or non-string name becomes an empty one, and without
      // a "value" the variable starts as whatever the kind's make() returns.
      items.emplace_back(std::move(name), *kind, v.contains("value") ? kind->read(v["value"]) : kind->make());
    }
    out = std::move(items);
  }
};

std::string ToString(EBuffOverlapType t) {
  switch (t) {
    case EBuffOverlapType::none: return "none";
    case EBuffOverlapType::Overlap: return "Overlap";
    case EBuffOverlapType::Mutex: return "Mutex";
    case EBuffOverlapType::Detach: return "Detach";
    case EBuffOverlapType::Ignore: return "Ignore";
    case EBuffOverlapType::ResetTime: return "ResetTime";
    case EBuffOverlapType::SameCreatorOverlap: return "SameCreatorOverlap";
  }
  // Reached by a number outside the enum, for example one cast from data: 42 gives "42". The
  // switch has no default case, so a compiler that checks enum switches can point out a value
  // added without a name.
  return std::to_string(static_cast<int>(t));
}

namespace {

// Serves both the registered kinds and the ToString methods below, so an unset object reads "null"
// in either place.
template <class T>
std::string ObjectText(const std::shared_ptr<T>& v) {
  return v ? v->ToString() : std::string("null");
}
std::string MaskText(const engine::bt::LayerMask& m) { return std::to_string(m.value); }

using engine::bt::TaskStatus;
using skill::ObjectList;
using skill::ObjectRef;

// Keeps the order of the hits and makes one entry per collider, so an object hit through two
// colliders is listed twice.
ObjectList ObjectsOf(const std::vector<engine::Collider*>& hits) {
  ObjectList out;
  out.reserve(hits.size());
  for (engine::Collider* c : hits) out.emplace_back(c->GetSceneObject());
  return out;
}

}  // namespace

std::string SharedEffectObject::ToString() const { return ObjectText(Value()); }
std::string SharedSceneEntity::ToString() const { return ObjectText(Value()); }
std::string SharedLayerMask::ToString() const { return MaskText(Value()); }

// Turns the optional result of a script call into a task status. No result gives the caller's
// fallback, and just the exact strings "Failure" and "Running" have a meaning of their own.
// Whatever else comes back counts as Success, including false, a number or "failure" in lower
// case.
TaskStatus skill::StatusOf(const std::optional<engine::lua::LuaValue>& result, TaskStatus otherwise) {
  if (!result) return otherwise;
  if (result->IsString()) {
    const std::string& s = result->AsString();
    if (s == "Failure") return TaskStatus::Failure;
    if (s == "Running") return TaskStatus::Running;
  }
  return TaskStatus::Success;
}

// ---- the working tasks ----

TaskStatus SearchTargetRect::OnUpdate() {
  engine::Vector3 origin;
  engine::Quaternion orientation;
  // An origin object takes precedence: originPosition and originRotation are read only when the
  // reference is empty. The object's scale plays no part in the box.
  if (const ObjectRef o = originSceneObject.Value()) {
    origin = o->GetTransform()->Position();
    orientation = o->GetTransform()->Rotation();
  } else {
    origin = originPosition.Value();
    orientation = engine::Quaternion::Euler(originRotation.Value());
  }
  // The offset is turned with the box, so it is measured along the box's own axes. With the origin
  // at (10, 0, 0) and a quarter turn about y, an offset of (0, 0, 2) puts the centre at (12, 0,
  // 0).
  const engine::Vector3 centre = origin + orientation * offsetPosition.Value();
  const std::vector<engine::Collider*> hits =
      engine::Physics::OverlapBox(centre, halfExtents.Value(), orientation, layerMask.Value().value);
  // A miss returns before the stores are written, so they still hold the hits of an earlier
  // search. Read them only after Success.
  if (hits.empty()) return TaskStatus::Failure;
  // This is the hit the query lists first; nothing here sorts by distance, so it need not be the
  // nearest.
  storeHitObject.SetValue(ObjectRef(hits.front()->GetSceneObject()));
  storeHitObjectList.SetValue(ObjectsOf(hits));
  return TaskStatus::Success;
}

TaskStatus SearchTargetSphere::OnUpdate() {
  const ObjectRef o = originSceneObject.Value();
  // The object's position wins over originPosition, as in the box search, but a sphere needs no
  // orientation and this task applies no offset.
  const engine::Vector3 centre = o ? o->GetTransform()->Position() : originPosition.Value();
  const std::vector<engine::Collider*> hits = engine::Physics::OverlapSphere(centre, radius.Value(), layerMask.value);
  // Here too a miss leaves both stores untouched.
  if (hits.empty()) return TaskStatus::Failure;
  storeHitObject.SetValue(ObjectRef(hits.front()->GetSceneObject()));
  storeHitObjectList.SetValue(ObjectsOf(hits));
  return TaskStatus::Success;
}

void SearchTargetSphere::OnReset() {
  originSceneObject = skill::Shared<ObjectRef>();
  originPosition = skill::Shared<engine::Vector3>();
  radius = skill::Shared<float>();
  // -1 has every bit set, so after a reset the search covers all layers.
  layerMask = engine::bt::LayerMask{-1};
}

TaskStatus SetParent::OnUpdate() {
  const ObjectRef target = targetSceneObject.Value();
  if (!target) return TaskStatus::Failure;
  const ObjectRef parent = parentSceneObject.Value();
  // An empty parent is a request to detach, not an error: the target is moved out from under its
  // current parent and the task succeeds. An empty target has already failed above.
  if (!parent) {
    target->GetTransform()->SetParent(nullptr, true);
    return TaskStatus::Success;
  }
  // The target is attached to the named child, not to the parent itself. The lookup comes before
  // any change, so when the child is not found the task fails and the target stays where it was.
  engine::Transform* under = parent->GetTransform()->Find(parentChildName);
  if (!under) return TaskStatus::Failure;
  target->GetTransform()->SetParent(under, true);
  return TaskStatus::Success;
}

// ---- the types' fields, for the runtime and for scripts ----

namespace {

// The Describe overloads are told apart by the type of the second argument, a null pointer that is
// never dereferenced. F has to offer Name and a call taking a field name and a member pointer.
// Name must come first, because both visitors create in it the object that the field calls then
// use. The strings are the names data and scripts go by, so changing one breaks what already uses
// it.
template <class F>
void Describe(F& f, AddShieldValue*) {
  using T = AddShieldValue;
  f.Name("AddShieldValue");
  f("operation", &T::operation);
  f("value", &T::value);
  f("isRollback", &T::isRollback);
}
template <class F>
void Describe(F& f, AttachBuff*) {
  using T = AttachBuff;
  f.Name("AttachBuff");
  f("targetSceneObject", &T::targetSceneObject);
  f("targetObjectList", &T::targetObjectList);
  f("behaviorTree", &T::behaviorTree);
  f("valueList", &T::valueList);
  f("isRollback", &T::isRollback);
}
template <class F>
void Describe(F& f, ChangeMakeDamage*) {
  using T = ChangeMakeDamage;
  f.Name("ChangeMakeDamage");
  f("operation", &T::operation);
  f("value", &T::value);
  f("isRollback", &T::isRollback);
}
template <class F>
void Describe(F& f, ChangeSkillCD*) {
  using T = ChangeSkillCD;
  f.Name("ChangeSkillCD");
  f("skillID", &T::skillID);
  f("newCD", &T::newCD);
  f("isRollback", &T::isRollback);
}
template <class F>
void Describe(F& f, CreateEffect*) {
  using T = CreateEffect;
  f.Name("CreateEffect");
  f("effectId", &T::effectId);
  f("behaviorTree", &T::behaviorTree);
  f("valueList", &T::valueList);
  f("effectPos", &T::effectPos);
  f("effectRot", &T::effectRot);
  f("storeEffectObj", &T::storeEffectObj);
  f("storeEffect", &T::storeEffect);
}
template <class F>
void Describe(F& f, FindChildPosAndRot*) {
  using T = FindChildPosAndRot;
  f.Name("FindChildPosAndRot");
  f("childName", &T::childName);
  f("storePos", &T::storePos);
  f("storeRot", &T::storeRot);
}
template <class F>
void Describe(F& f, LookAtTarget*) {
  using T = LookAtTarget;
  f.Name("LookAtTarget");
  f("childPath", &T::childPath);
  f("lookAtTarget", &T::lookAtTarget);
  f("targetChildPath", &T::targetChildPath);
  f("targetLookAtPos", &T::targetLookAtPos);
  f("passTime", &T::passTime);
  f("waitEnd", &T::waitEnd);
}
template <class F>
void Describe(F& f, MakeDamage*) {
  using T = MakeDamage;
  f.Name("MakeDamage");
  f("damageType", &T::damageType);
  f("value", &T::value);
  f("showDamge", &T::showDamge);
}
template <class F>
void Describe(F& f, PlayAudio*) {
  using T = PlayAudio;
  f.Name("PlayAudio");
  f("audioID", &T::audioID);
  f("isFollow", &T::isFollow);
  f("autoStop", &T::autoStop);
}
template <class F>
void Describe(F& f, QuaternionRotation*) {
  using T = QuaternionRotation;
  f.Name("QuaternionRotation");
  f("target", &T::target);
  f("angle", &T::angle);
  f("result", &T::result);
}
template <class F>
void Describe(F& f, RunAnimation*) {
  f.Name("RunAnimation");
  f("animName", &RunAnimation::animName);
}
template <class F>
void Describe(F& f, RunEffect*) {
  using T = RunEffect;
  f.Name("RunEffect");
  f("effectId", &T::effectId);
  f("pos", &T::pos);
  f("isLocal", &T::isLocal);
  f("childNodeName", &T::childNodeName);
  f("isChild", &T::isChild);
  f("isRollBack", &T::isRollBack);
  f("storeEffect", &T::storeEffect);
}
template <class F>
void Describe(F& f, SetEffectNodeActive*) {
  using T = SetEffectNodeActive;
  f.Name("SetEffectNodeActive");
  f("effect", &T::effect);
  f("childPath", &T::childPath);
  f("isActive", &T::isActive);
}
template <class F>
void Describe(F& f, TranslateTime*) {
  f.Name("TranslateTime");
  f("translation", &TranslateTime::translation);
  f("relativeTo", &TranslateTime::relativeTo);
}
template <class F>
void Describe(F& f, HasBuff*) {
  f.Name("HasBuff");
  f("target", &HasBuff::target);
  f("buffName", &HasBuff::buffName);
}
template <class F>
void Describe(F& f, IsCollisionCar*) {
  using T = IsCollisionCar;
  f.Name("IsCollisionCar");
  f("isEnemy", &T::isEnemy);
  f("target", &T::target);
  f("hitPoint", &T::hitPoint);
}
template <class F>
void Describe(F& f, RepeaterTime*) {
  f.Name("RepeaterTime");
  f("time", &RepeaterTime::time);
  f("endOnFailure", &RepeaterTime::endOnFailure);
}
template <class F>
void Describe(F& f, SearchTargetRect*) {
  using T = SearchTargetRect;
  f.Name("SearchTargetRect");
  f("originSceneObject", &T::originSceneObject);
  f("originPosition", &T::originPosition);
  f("originRotation", &T::originRotation);
  f("offsetPosition", &T::offsetPosition);
  f("halfExtents", &T::halfExtents);
  f("layerMask", &T::layerMask);
  f("storeHitObject", &T::storeHitObject);
  f("storeHitObjectList", &T::storeHitObjectList);
}
template <class F>
void Describe(F& f, SearchTargetSphere*) {
  using T = SearchTargetSphere;
  f.Name("SearchTargetSphere");
  f("originSceneObject", &T::originSceneObject);
  f("originPosition", &T::originPosition);
  f("radius", &T::radius);
  // A plain mask here, while SearchTargetRect holds a shared one. The two take different branches
  // in ExportField, yet scripts see an integer in both cases.
  f("layerMask", &T::layerMask);
  f("isEnemy", &T::isEnemy);
  f("storeHitObject", &T::storeHitObject);
  f("storeHitObjectList", &T::storeHitObjectList);
}
template <class F>
void Describe(F& f, SetParent*) {
  using T = SetParent;
  f.Name("SetParent");
  f("targetSceneObject", &T::targetSceneObject);
  f("parentSceneObject", &T::parentSceneObject);
  f("parentChildName", &T::parentChildName);
}

// A list of types known at compile time. ForEach calls Each<T>::Run() for them from left to right,
// where Each is a visitor template such as RegisterTask. A new task needs a Describe overload and
// an entry in AllTasks: without the entry it is neither registered nor exported, and without the
// overload Run does not compile.
template <class... T>
struct TaskList {
  template <template <class> class Each>
  static void ForEach() {
    (Each<T>::Run(), ...);
  }
};
using AllTasks = TaskList<AddShieldValue, AttachBuff, ChangeMakeDamage, ChangeSkillCD, CreateEffect, FindChildPosAndRot,
                          LookAtTarget, MakeDamage, PlayAudio, QuaternionRotation, RunAnimation, RunEffect,
                          SetEffectNodeActive, TranslateTime, HasBuff, IsCollisionCar, RepeaterTime, SearchTargetRect,
                          SearchTargetSphere, SetParent>;

// Passes a task's Describe on to the engine's task registry. The builder is optional because it
// needs the task's name, which arrives only with the call to Name. For SetParent,
// Name("SetParent") creates it and three field calls then add targetSceneObject, parentSceneObject
// and parentChildName.
template <class T>
struct RegisterTask {
  std::optional<engine::bt::TaskTypes::Type<T>> type;
  void Name(const char* name) { type.emplace(name); }
  // C is deduced apart from T because a pointer to an inherited member has the base class's type.
  template <class M, class C>
  void operator()(const char* field, M C::*member) {
    type->Field(field, member);
  }
  static void Run() {
    RegisterTask r;
    Describe(r, static_cast<T*>(nullptr));
  }
};

// ---- script exports ----

using engine::lua::Class;

// True for Shared<V> itself and for classes derived from it, so the named shared types are
// exported in the same way as plain ones.
template <class M>
concept SharedField = requires { typename M::ValueType; } && std::is_base_of_v<engine::bt::Shared<typename M::ValueType>, M>;

template <class T, class M, class C>
void ExportField(Class<T>& c, const char* name, M C::*member) {
  // Picks at compile time how a field crosses to Lua. The special types are tested first, since
  // the last branch binds whatever is left directly as a member.
  if constexpr (std::is_same_v<M, engine::bt::LayerMask>) {
    c.Property(name, [member](const T& t) { return (t.*member).value; },
               [member](T& t, int v) { (t.*member).value = v; });
  } else if constexpr (std::is_same_v<M, std::vector<engine::bt::SharedVariable>>) {
    // Scripts read the variables' texts by name.
    c.Property(name, [member](const T& t) {
      // Each read builds a new map, and no setter is given, so a script that changes the result
      // does not change the task. If two variables share a name, the later one wins.
      std::map<std::string, std::string> out;
      for (const engine::bt::SharedVariable& v : t.*member) out[v.Name()] = v.ToString();
      return out;
    });
  } else if constexpr (SharedField<M>) {
    using V = typename M::ValueType;
    // A shared mask is unwrapped to its integer, like a plain one. This test comes before the slot
    // count so that the mask type itself is never handed to Lua.
    if constexpr (std::is_same_v<V, engine::bt::LayerMask>) {
      c.Property(name, [member](const T& t) { return (t.*member).Value().value; },
                 [member](T& t, int v) { (t.*member).SetValue(engine::bt::LayerMask{v}); });
    } else if constexpr (engine::lua::SlotsOf<engine::lua::Stack<V>>() == 1) {
      // A value that fits one Lua stack slot can be an ordinary property. Writing goes through
      // SetValue, which changes the shared variable's value and does not replace the Shared object
      // in the task.
      c.Property(name, [member](const T& t) { return (t.*member).Value(); },
                 [member](T& t, V v) { (t.*member).SetValue(std::move(v)); });
    } else {
      // Vectors and rotations cross as numbers: read with no arguments, set with them.
      c.Method(name, [member](const T& t) { return (t.*member).Value(); })
          .Method(name, [member](T& t, V v) { (t.*member).SetValue(std::move(v)); });
    }
  } else {
    c.Field(name, member);
  }
}

// Has the same shape as RegisterTask, but fills a Lua class. Unlike EffectObject and SceneEntity
// below, tasks are exported without a constructor here.
template <class T>
struct ExportTask {
  std::optional<Class<T>> c;
  void Name(const char* name) { c.emplace(name); }
  template <class M, class C>
  void operator()(const char* field, M C::*member) {
    ExportField(*c, field, member);
  }
  static void Run() {
    ExportTask e;
    Describe(e, static_cast<T*>(nullptr));
  }
};

}  // namespace

void RegisterSkillTasks() {
  static std::once_flag once;
  // Later calls return at once, and a call from another thread waits until the first has finished.
  // Should the body throw, the flag stays unset and the next call starts again from the top.
  std::call_once(once, [] {
    using engine::bt::VariableKinds;
    // The variable kinds go in before the tasks, so they are known by the time tasks with fields
    // of these types are registered.
    VariableKinds::Register<std::shared_ptr<EffectObject>>("SharedEffectObject", ObjectText<EffectObject>);
    VariableKinds::Register<std::shared_ptr<SceneEntity>>("SharedSceneEntity", ObjectText<SceneEntity>);
    VariableKinds::Register<engine::bt::LayerMask>("SharedLayerMask", MaskText);
    VariableKinds::Register<EBuffOverlapType>("SharedOverlapType", [](const EBuffOverlapType& t) { return ToString(t); });
    AllTasks::ForEach<RegisterTask>();
  });
}

void ExportSkillTasks() {
  // This flag is separate from the one in RegisterSkillTasks, so running one function does not
  // mark the other as done.
  static std::once_flag once;
  std::call_once(once, [] {
    using engine::lua::Enum;
    Class<EffectObject>("EffectObject").Constructor<>().Method("ToString", &EffectObject::ToString);
    Class<SceneEntity>("SceneEntity").Constructor<>().Method("ToString", &SceneEntity::ToString);
    Class<XMLVariableConverter>{"XMLVariableConverter"};
    Enum<EBuffOverlapType>("EBuffOverlapType")
        .Value("none", EBuffOverlapType::none)
        .Value("Overlap", EBuffOverlapType::Overlap)
        .Value("Mutex", EBuffOverlapType::Mutex)
        .Value("Detach", EBuffOverlapType::Detach)
        .Value("Ignore", EBuffOverlapType::Ignore)
        .Value("ResetTime", EBuffOverlapType::ResetTime)
        .Value("SameCreatorOverlap", EBuffOverlapType::SameCreatorOverlap);
    using AT = AddShieldValue::AddType;
    // Nested enums are exported with their task's name in front. AddShieldValue.AddType and
    // MakeDamage.EDamageType both have Formula and Absolute, and the prefix keeps them apart in
    // scripts.
    Enum<AT>("AddShieldValue.AddType")
        .Value("MaxHp", AT::MaxHp)
        .Value("CurHp", AT::CurHp)
        .Value("Formula", AT::Formula)
        .Value("Absolute", AT::Absolute);
    using CT = ChangeMakeDamage::ChangeType;
    Enum<CT>("ChangeMakeDamage.ChangeType").Value("Value", CT::Value).Value("AddScale", CT::AddScale).Value("Scale", CT::Scale);
    using DT = MakeDamage::EDamageType;
    Enum<DT>("MakeDamage.EDamageType").Value("Formula", DT::Formula).Value("Absolute", DT::Absolute);
    using SP = TranslateTime::Space;
    Enum<SP>("TranslateTime.Space").Value("World", SP::World).Value("Self", SP::Self);
    // Comes last, so the object types and enums that task fields refer to have been exported
    // before the tasks themselves.
    AllTasks::ForEach<ExportTask>();
  });
}
