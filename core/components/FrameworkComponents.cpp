/*
 * Makes the framework's components readable from and writable to JSON descriptions.
 * RegisterFrameworkComponents ties field names to members, and a startup hook calls it before the
 * first scene. DelayActivate's nested records need codecs of their own: these check the keys, read
 * each one that is present and resolve object references through the ReferenceMap. Behaviour
 * references get separate helpers because they can also name a component type.
 */
#include "core/components/FrameworkComponents.h"

#include "core/components/Delay.h"
#include "core/components/DelayActivate.h"
#include "core/components/DelayDestory.h"
#include "core/components/DelayShow.h"
#include "core/components/Move.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"

// Description forms of DelayActivate's records:
//   {"Delay": 0.5, "SceneObjects": [{"ref": "Root/Fx"}], "AudioEvent": "Play_hit",
//    "Behaviours": [{"ref": "Root/Fx", "component": "Move"}],
//    "Animations": [{"Animator": {"ref": "Root/Unit"}, "StateName": "attack"}]}
// Each key is optional. A behaviour reference without "component" is the
// object's first behaviour.
namespace engine::prefab {
namespace {

// Turns a misspelled key into an error instead of a silently kept default: {"Dely": 0.5} fails
// with: a delay item has no key "Dely".
void OnlyKeys(const Json& j, std::initializer_list<std::string_view> keys, const char* what) {
  if (!j.is_object()) detail::BadValue("an object", j);
  for (const auto& [key, value] : j.items()) {
    bool known = false;
    for (std::string_view k : keys) known = known || key == k;
    if (!known) throw DescriptionError(std::string(what) + " has no key \"" + key + "\"");
  }
}

// An absent key leaves `out` as it was, so a new item without "Delay" keeps 0. A failure is thrown
// again with the key in front, so nested records build up a path to the bad value, such as
// "Animations: Animator: ...".
template <class T>
void ReadKey(const Json& j, const char* key, T& out, const ReferenceMap& refs) {
  auto it = j.find(key);
  if (it == j.end()) return;
  try {
    FieldCodec<T>::Read(*it, out, refs);
  } catch (const DescriptionError& e) {
    throw DescriptionError(std::string(key) + ": " + e.what());
  }
}

// With "component", picks the behaviour by its registered type name; otherwise the general
// reference codec reads the value. A path that resolves to no object, or an object without that
// type, throws rather than giving an empty reference.
Ref<Behaviour> ReadBehaviour(const Json& j, const ReferenceMap& refs) {
  if (j.is_object() && j.contains("component")) {
    OnlyKeys(j, {"ref", "component"}, "a behaviour reference");
    const Json& path = j["ref"];
    const Json& type = j["component"];
    if (!path.is_string() || !type.is_string()) detail::BadValue("{\"ref\": \"path\", \"component\": \"type\"}", j);
    SceneObject* o = refs.Resolve(path.get<std::string>());
    if (!o) throw DescriptionError("no object at \"" + path.get<std::string>() + "\"");
    for (const auto& c : o->Components()) {
      const ComponentTypeInfo* info = FindComponentType(*c);
      auto* b = dynamic_cast<Behaviour*>(c.get());
      // The first match in component order wins. Components that are not behaviours, or whose type
      // is not registered, are passed over.
      if (b && info && info->name == type.get<std::string>()) return Ref<Behaviour>(b);
    }
    throw DescriptionError("\"" + path.get<std::string>() + "\" has no " + type.get<std::string>());
  }
  Ref<Behaviour> out;
  FieldCodec<Ref<Behaviour>>::Read(j, out, refs);
  return out;
}

// Adds the registered type name to the plain reference, so that reading it back looks for this
// type and not just the object's first behaviour. An unregistered type is written without the
// name.
Json WriteBehaviour(const Ref<Behaviour>& b, const ReferenceMap& refs) {
  Json j = FieldCodec<Ref<Behaviour>>::Write(b, refs);
  // An empty reference must stay null; assigning a key would turn the null into an object.
  if (j.is_null()) return j;
  if (const ComponentTypeInfo* info = FindComponentType(*b)) j["component"] = info->name;
  return j;
}

}  // namespace

// This specialization has to stand before the DelayItem codec, whose use of the vector codec needs
// it for the elements.
template <>
struct FieldCodec<::AnimationState> {
  static void Read(const Json& j, ::AnimationState& out, const ReferenceMap& refs) {
    OnlyKeys(j, {"Animator", "StateName"}, "an animation state");
    ReadKey(j, "Animator", out.Animator, refs);
    ReadKey(j, "StateName", out.StateName, refs);
  }
  static Json Write(const ::AnimationState& v, const ReferenceMap& refs) {
    return Json{{"Animator", FieldCodec<Ref<Animator>>::Write(v.Animator, refs)}, {"StateName", v.StateName}};
  }
};

template <>
struct FieldCodec<DelayItem> {
  static void Read(const Json& j, DelayItem& out, const ReferenceMap& refs) {
    OnlyKeys(j, {"Delay", "SceneObjects", "Behaviours", "Animations", "AudioEvent"}, "a delay item");
    ReadKey(j, "Delay", out.Delay, refs);
    ReadKey(j, "SceneObjects", out.SceneObjects, refs);
    ReadKey(j, "Animations", out.Animations, refs);
    ReadKey(j, "AudioEvent", out.AudioEvent, refs);
    // Read by hand because the elements may carry "component", which ReadBehaviour handles.
    // Clearing first makes the array replace the old list instead of adding to it; an absent key
    // leaves the list alone.
    if (auto it = j.find("Behaviours"); it != j.end()) {
      if (!it->is_array()) detail::BadValue("an array", *it);
      out.Behaviours.clear();
      for (const Json& b : *it) out.Behaviours.push_back(ReadBehaviour(b, refs));
    }
  }
  static Json Write(const DelayItem& v, const ReferenceMap& refs) {
    // Starts as an explicit array so that an item without behaviours writes [] and not null, which
    // the array check in Read would not accept.
    Json behaviours = Json::array();
    for (const auto& b : v.Behaviours) behaviours.push_back(WriteBehaviour(b, refs));
    return Json{{"Delay", v.Delay},
                {"SceneObjects", FieldCodec<std::vector<Ref<SceneObject>>>::Write(v.SceneObjects, refs)},
                {"Behaviours", std::move(behaviours)},
                {"Animations", FieldCodec<std::vector<::AnimationState>>::Write(v.Animations, refs)},
                {"AudioEvent", v.AudioEvent}};
  }
};

}  // namespace engine::prefab

namespace KXW {

void RegisterFrameworkComponents() {
  using engine::prefab::ComponentType;
  ComponentType<Delay>(Delay::kTypeName)
      .Field("delayTime", &Delay::delayTime)
      .Field("rePlay", &Delay::rePlay)
      .Field("rePlayTime", &Delay::rePlayTime);
  ComponentType<DelayActivate>(DelayActivate::kTypeName)
      .Field("DelayItems", &DelayActivate::DelayItems)
      .Field("LoopInterval", &DelayActivate::LoopInterval);
  // Running counters such as currentTime are not registered, here or for the other types:
  // descriptions carry settings, not progress.
  ComponentType<DelayDestory>(DelayDestory::kTypeName).Field("time", &DelayDestory::time);
  ComponentType<DelayShow>(DelayShow::kTypeName)
      .Field("targetSceneObject", &DelayShow::targetSceneObject)
      .Field("delayTime", &DelayShow::delayTime)
      .Field("repeat", &DelayShow::repeat);
  ComponentType<Move>(Move::kTypeName)
      .Field("start", &Move::start)
      .Field("end", &Move::end)
      .Field("time", &Move::time)
      .Field("isLoop", &Move::isLoop)
      .Field("start_cam", &Move::start_cam)
      .Field("end_cam", &Move::end_cam);
}

namespace {
// Scenes name these types, so they are known before the first one loads.
const engine::StartupHook kRegisterHook(engine::StartupPhase::BeforeFirstScene, "FrameworkComponents",
                                        [] { RegisterFrameworkComponents(); });
}  // namespace

}  // namespace KXW
