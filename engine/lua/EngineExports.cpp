/*
 * Describes the engine's scene, runtime and math types to the Lua binding, and decides whether a
 * component matches a type name given by a script. ExportEngineTypes runs the export steps once
 * per process; each step chains builder calls that pair a script-side name with a C++ function or
 * lambda, whose arguments and results cross as Stack<T> defines. Lookup by name happens later, at
 * call time: the GetComponent bindings go through FindComponent to ComponentIs, which tries the
 * exported descriptions first and the dotted C++ name second.
 */
#include "engine/lua/EngineExports.h"
#include "engine/lua/WordArray.h"

#include <mutex>

#include "engine/io/Preferences.h"
#include "engine/lua/Class.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Time.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine::lua {

namespace {

// "KXW::Map::Layer" -> "KXW.Map.Layer".
std::string Dotted(const std::string& name) {
  std::string out;
  // Each "::" shrinks to one character, so the result never outgrows the input and one reservation
  // is enough.
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    // The length test comes before the read of the next character, so a colon at the end is copied
    // as it is. A pair is consumed by this ++i plus the loop's own: in "KXW::Map" the dot is added
    // at 3, i becomes 4, and the loop resumes at 5 with 'M'. A single colon stays, so ":::" gives
    // ".:".
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      out += '.';
      ++i;
    } else {
      out += name[i];
    }
  }
  return out;
}

// Linear search by exact, case-sensitive name; the first match wins, and null means that no
// exported type has the name.
const TypeInfo* ExportedByName(std::string_view name) {
  for (const TypeInfo* t : detail::ExportedTypes()) {
    if (t->name == name) return t;
  }
  return nullptr;
}

// Returns the first match in the order of Components(), as a pointer the caller does not own.
// Destroyed components can still be in the list and are passed over. Null, for no match, reaches
// Lua as nil.
Component* FindComponent(const SceneObject& o, std::string_view typeName) {
  for (const auto& c : o.Components()) {
    if (!c->IsDestroyed() && ComponentIs(c.get(), typeName)) return c.get();
  }
  return nullptr;
}

void ExportObjects() {
  // A function pointer carries no default arguments, so a call that Lua may make with different
  // argument counts needs one lambda for each form, as with Destroy. The Name getter's lambda
  // returns by value, so the binding gets its own string even if the accessor returns a reference.
  Class<Object>("engine.Object")
      .Property("Name", [](const Object& o) { return o.Name(); }, [](Object& o, std::string n) { o.SetName(std::move(n)); })
      .Method("GetInstanceID", &Object::GetInstanceID)
      .Static("Destroy", [](Object* o) { Object::Destroy(o); })
      .Static("Destroy", [](Object* o, float delay) { Object::Destroy(o, delay); })
      .Static("DestroyImmediate", [](Object* o) { Object::DestroyImmediate(o); });

  // Overloads are told apart by Stack<T>::Check and the slots each parameter takes. A pointer
  // parameter accepts nil, so Instantiate(o, nil) fits the Transform* form and passes a null
  // parent. Names taken as string_view point into the Lua string and hold only for the call.
  // AddComponent hands the name on unchanged, without ComponentIs.
  Class<SceneObject>("engine.SceneObject")
      .Base<Object>()
      .Factory([](std::string name) { return SceneObject::Create(std::move(name)); })
      .Factory([] { return SceneObject::Create(); })
      .Static("Find", [](std::string_view path) { return SceneObject::Find(path); })
      .Static("FindWithTag", [](std::string_view tag) { return SceneObject::FindWithTag(tag); })
      .Static("Instantiate", [](const SceneObject& o) { return SceneObject::Instantiate(&o); })
      .Static("Instantiate", [](const SceneObject& o, Transform* parent) { return SceneObject::Instantiate(&o, parent); })
      .Static("Instantiate", [](const SceneObject& o, Vector3 p, Quaternion q) { return SceneObject::Instantiate(&o, p, q); })
      .Static("Instantiate", [](const SceneObject& o, Vector3 p, Quaternion q, Transform* parent) {
        return SceneObject::Instantiate(&o, p, q, parent);
      })
      .Property("Transform", &SceneObject::GetTransform)
      .Property("ActiveSelf", &SceneObject::ActiveSelf)
      .Property("ActiveInHierarchy", &SceneObject::ActiveInHierarchy)
      .Property("Layer", &SceneObject::Layer, &SceneObject::SetLayer)
      .Property("Tag", [](const SceneObject& o) { return o.Tag(); }, [](SceneObject& o, std::string t) { o.SetTag(std::move(t)); })
      .Method("SetActive", &SceneObject::SetActive)
      .Method("CompareTag", &SceneObject::CompareTag)
      .Method("GetComponent", [](const SceneObject& o, std::string_view type) { return FindComponent(o, type); })
      .Method("AddComponent", [](SceneObject& o, std::string_view type) { return o.AddComponent(type); })
      .Static("NameToLayer", &Layers::NameToLayer)
      .Static("LayerToName", &Layers::LayerToName);

  Class<Component>("engine.Component")
      .Base<Object>()
      .Property("SceneObject", &Component::GetSceneObject)
      .Property("Transform", &Component::GetTransform)
      .Property("Tag", [](const Component& c) { return c.Tag(); })
      .Method("CompareTag", &Component::CompareTag)
      .Method("GetComponent", [](const Component& c, std::string_view type) {
        // FindComponent takes a reference, so a component without a scene object must be caught
        // first; the script then gets nil.
        return c.GetSceneObject() ? FindComponent(*c.GetSceneObject(), type) : nullptr;
      });

  Class<Behaviour>("engine.Behaviour")
      .Base<Component>()
      .Property("Enabled", &Behaviour::Enabled, &Behaviour::SetEnabled)
      .Property("IsActiveAndEnabled", &Behaviour::IsActiveAndEnabled);
}

void ExportTransform() {
  using T = Transform;
  // Vectors cross as separate numbers, so the two Rotate forms differ by the extra angle, and
  // LookAt takes either numbers or a Transform. SetParent accepts nil as a null parent. GetChild
  // passes its index on without shifting it to Lua's count from 1, and rejects negatives before
  // the cast, since -1 as a size_t would become the largest index.
  Class<T>("engine.Transform")
      .Base<Component>()
      .Method("GetPosition", &T::Position)
      .Method("SetPosition", &T::SetPosition)
      .Method("GetLocalPosition", [](const T& t) { return t.LocalPosition(); })
      .Method("SetLocalPosition", &T::SetLocalPosition)
      .Method("GetRotation", &T::Rotation)
      .Method("SetRotation", &T::SetRotation)
      .Method("GetLocalRotation", [](const T& t) { return t.LocalRotation(); })
      .Method("SetLocalRotation", &T::SetLocalRotation)
      .Method("GetEulerAngles", &T::EulerAngles)
      .Method("SetEulerAngles", &T::SetEulerAngles)
      .Method("GetLocalEulerAngles", &T::LocalEulerAngles)
      .Method("SetLocalEulerAngles", &T::SetLocalEulerAngles)
      .Method("GetLocalScale", [](const T& t) { return t.LocalScale(); })
      .Method("SetLocalScale", &T::SetLocalScale)
      .Method("GetLossyScale", &T::LossyScale)
      .Method("GetForward", &T::Forward)
      .Method("SetForward", &T::SetForward)
      .Method("GetRight", &T::Right)
      .Method("GetUp", &T::Up)
      .Method("TransformPoint", &T::TransformPoint)
      .Method("InverseTransformPoint", &T::InverseTransformPoint)
      .Method("TransformDirection", &T::TransformDirection)
      .Method("InverseTransformDirection", &T::InverseTransformDirection)
      .Method("LookAt", [](T& t, Vector3 target) { t.LookAt(target); })
      .Method("LookAt", [](T& t, const T& target) { t.LookAt(target); })
      .Method("Rotate", [](T& t, Vector3 euler) { t.Rotate(euler); })
      .Method("Rotate", [](T& t, Vector3 axis, float angle) { t.Rotate(axis, angle); })
      .Method("Translate", [](T& t, Vector3 by) { t.Translate(by); })
      .Property("Parent", &T::Parent)
      .Method("SetParent", [](T& t, T* parent) { t.SetParent(parent); })
      .Method("SetParent", [](T& t, T* parent, bool keepWorld) { t.SetParent(parent, keepWorld); })
      .Property("Root", &T::Root)
      .Property("ChildCount", [](const T& t) { return static_cast<int64_t>(t.ChildCount()); })
      .Method("GetChild", [](const T& t, int64_t i) { return i < 0 ? nullptr : t.GetChild(static_cast<size_t>(i)); })
      .Method("GetSiblingIndex", &T::GetSiblingIndex)
      .Method("SetSiblingIndex", &T::SetSiblingIndex)
      .Method("SetAsFirstSibling", &T::SetAsFirstSibling)
      .Method("SetAsLastSibling", &T::SetAsLastSibling)
      .Method("IsChildOf", &T::IsChildOf)
      .Method("Find", &T::Find)
      .Method("DetachChildren", &T::DetachChildren);
}

void ExportRuntime() {
  // A property given only a getter has no setter bound here; of these, TimeScale alone can be
  // assigned by scripts.
  Class<Time>("engine.Time")
      .StaticProperty("DeltaTime", &Time::DeltaTime)
      .StaticProperty("UnscaledDeltaTime", &Time::UnscaledDeltaTime)
      .StaticProperty("FixedDeltaTime", &Time::FixedDeltaTime)
      .StaticProperty("GameTime", &Time::GameTime)
      .StaticProperty("UnscaledTime", &Time::UnscaledTime)
      .StaticProperty("RealtimeSinceStartup", &Time::RealtimeSinceStartup)
      .StaticProperty("FrameCount", &Time::FrameCount)
      .StaticProperty("TimeScale", &Time::TimeScale, &Time::SetTimeScale)
      .StaticProperty("TimeSinceLevelLoad", &Time::TimeSinceLevelLoad);

  // An enum crosses as its underlying integer, so a platform without a name here would still reach
  // scripts, as a bare number.
  Enum<RuntimePlatform>("engine.RuntimePlatform")
      .Value("OSXEditor", RuntimePlatform::OSXEditor)
      .Value("WindowsEditor", RuntimePlatform::WindowsEditor)
      .Value("IPhonePlayer", RuntimePlatform::IPhonePlayer)
      .Value("Android", RuntimePlatform::Android);
  Class<Application>("engine.Application")
      .StaticProperty("PersistentDataPath", &Application::PersistentDataPath)
      .StaticProperty("PackagePath", &Application::PackagePath)
      .StaticProperty("DataPath", &Application::DataPath)
      .StaticProperty("Platform", &Application::Platform)
      .StaticProperty("IsEditor", &Application::IsEditor)
      .StaticProperty("IsPlaying", &Application::IsPlaying)
      .StaticProperty("Version", &Application::Version)
      .StaticProperty("TargetFrameRate", &Application::TargetFrameRate, &Application::SetTargetFrameRate)
      .StaticProperty("RunInBackground", &Application::RunInBackground, &Application::SetRunInBackground)
      .StaticProperty("SleepTimeout", &Application::SleepTimeout, &Application::SetSleepTimeout)
      .Static("Quit", &Application::Quit)
      .Static("OpenURL", &Application::OpenURL);

  using P = Preferences;
  // The key-only lambdas leave the fallback value to C++; the plain function pointers need every
  // argument passed.
  Class<P>("engine.Preferences")
      .Static("GetString", [](const std::string& k) { return P::GetString(k); })
      .Static("GetString", &P::GetString)
      .Static("GetInt", [](const std::string& k) { return P::GetInt(k); })
      .Static("GetInt", &P::GetInt)
      .Static("GetFloat", [](const std::string& k) { return P::GetFloat(k); })
      .Static("GetFloat", &P::GetFloat)
      .Static("SetString", &P::SetString)
      .Static("SetInt", &P::SetInt)
      .Static("SetFloat", &P::SetFloat)
      .Static("HasKey", &P::HasKey)
      .Static("DeleteKey", &P::DeleteKey)
      .Static("DeleteAll", &P::DeleteAll)
      .Static("Save", &P::Save);
}

void ExportMath() {
  // Vectors reach Lua as plain numbers, with no userdata to call a method on, so their operations
  // are statics.
  Class<Vector3>("engine.Vector3")
      .Static("Dot", &Vector3::Dot)
      .Static("Cross", &Vector3::Cross)
      .Static("Magnitude", [](Vector3 v) { return v.Magnitude(); })
      .Static("Normalize", [](Vector3 v) { return Vector3::Normalize(v); })
      .Static("Distance", &Vector3::Distance)
      .Static("Angle", &Vector3::Angle)
      .Static("Lerp", &Vector3::Lerp)
      .Static("MoveTowards", &Vector3::MoveTowards);
  Class<Vector2>("engine.Vector2")
      .Static("Dot", &Vector2::Dot)
      .Static("Magnitude", [](Vector2 v) { return v.Magnitude(); })
      .Static("Normalize", [](Vector2 v) { return Vector2::Normalize(v); })
      .Static("Distance", &Vector2::Distance)
      .Static("Angle", &Vector2::Angle)
      .Static("Lerp", &Vector2::Lerp);
  // Multiply and Rotate give scripts the two uses of operator*. Order matters: Multiply(a, b) is a
  // * b, and quaternion products do not commute.
  Class<Quaternion>("engine.Quaternion")
      .Static("Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); })
      .Static("EulerAngles", [](Quaternion q) { return q.EulerAngles(); })
      .Static("AngleAxis", &Quaternion::AngleAxis)
      .Static("Inverse", &Quaternion::Inverse)
      .Static("Slerp", &Quaternion::Slerp)
      .Static("Multiply", [](Quaternion a, Quaternion b) { return a * b; })
      .Static("Rotate", [](Quaternion q, Vector3 v) { return q * v; });
  Class<Color>("engine.Color").Static("Lerp", &Color::Lerp);
}

}  // namespace

void ExportEngineTypes() {
  static std::once_flag once;
  // Concurrent callers wait here until the first run has finished. If a step throws, the flag
  // stays unset and the next call starts again from the first step.
  std::call_once(once, [] {
    // Runs before ExportTransform, which names Component as its base.
    ExportObjects();
    ExportTransform();
    ExportRuntime();
    ExportMath();
    ExportWordArray();
  });
}

// An exported type's own conversion gives the final answer, with no second try by name. Only a
// name that is not exported, or whose description has no fromObject, falls through to the text
// comparison. A null component matches nothing.
bool ComponentIs(const Component* c, std::string_view typeName) {
  if (!c) return false;
  if (const TypeInfo* t = ExportedByName(typeName); t && t->fromObject) {
    // The void* loses the static type, so the pointer must first become an Object*, the type
    // fromObject starts from; this cast also adjusts the address if the base sits at an offset.
    // The const_cast only fits the signature, as the result is just compared with null.
    void* object = static_cast<Object*>(const_cast<Component*>(c));
    return t->fromObject(object) != nullptr;
  }
  // Compares the whole dotted name: a component whose TypeName() is "KXW::Map::Layer" matches
  // "KXW.Map.Layer", but not "Layer", the form with colons, or the name of a base class.
  return Dotted(c->TypeName()) == typeName;
}

}  // namespace engine::lua
