#pragma once
// Component types by name for descriptions: game code registers each type
// with the fields that descriptions set, and the factory creates it by name.
//
//   prefab::ComponentType<KXW::Logo>("KXW.Logo")
//       .Field("m_Speed", &KXW::Logo::m_Speed)
//       .Field("target", &KXW::Logo::target);   // an engine::Ref<...>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/prefab/SceneDescription.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector2Int.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector3Int.h"
#include "engine/math/Vector4.h"
#include "engine/scene/ComponentFactory.h"
#include "engine/scene/SceneObject.h"

namespace engine::prefab {

using Json = nlohmann::ordered_json;

// Resolves references between the objects of one description, both ways.
class ReferenceMap {
 public:
  void Add(std::string path, SceneObject* object);
  SceneObject* Resolve(std::string_view path) const;  // null when none
  // The path of an object of the description; empty when it is outside.
  std::string PathOf(const SceneObject* object) const;

 private:
  std::map<std::string, SceneObject*, std::less<>> byPath_;
  std::map<const SceneObject*, std::string> byObject_;
};

// Reads and writes one C++ field type as JSON. Read throws
// DescriptionError for a value of the wrong kind.
template <class T, class Enable = void>
struct FieldCodec;

namespace detail {
[[noreturn]] void BadValue(const char* expected, const Json& got);
// The JSON number as T; a value T cannot hold is an error, not a wrapped or
// truncated value.
template <class T>
T NumberIn(const Json& j) {
  if constexpr (std::is_integral_v<T>) {
    if (!j.is_number_integer()) BadValue("an integer", j);
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<T>::max());
    bool fits;
    if (j.is_number_unsigned()) {
      fits = j.get<uint64_t>() <= kMax;
    } else {
      const int64_t v = j.get<int64_t>();
      fits = v < 0 ? v >= static_cast<int64_t>(std::numeric_limits<T>::min()) : static_cast<uint64_t>(v) <= kMax;
    }
    if (!fits) BadValue("an integer in the field's range", j);
  } else {
    if (!j.is_number()) BadValue("a number", j);
    if (!(std::fabs(j.get<double>()) <= std::numeric_limits<T>::max())) BadValue("a number in the field's range", j);
  }
  return j.get<T>();
}
template <class T, auto... Members>
struct NumbersCodec {
  static void Read(const Json& j, T& out, const ReferenceMap&) {
    if (!j.is_array() || j.size() != sizeof...(Members)) BadValue("an array of numbers", j);
    size_t i = 0;
    ((Element(j[i++], out.*Members)), ...);
  }
  static Json Write(const T& v, const ReferenceMap&) { return Json::array({v.*Members...}); }

 private:
  template <class E>
  static void Element(const Json& j, E& out) {
    if (!j.is_number()) BadValue("an array of numbers", j);
    out = NumberIn<E>(j);
  }
};
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static void Read(const Json& j, bool& out, const ReferenceMap&) {
    if (!j.is_boolean()) detail::BadValue("true or false", j);
    out = j.get<bool>();
  }
  static Json Write(bool v, const ReferenceMap&) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Read(const Json& j, T& out, const ReferenceMap&) {
    out = detail::NumberIn<T>(j);
  }
  static Json Write(T v, const ReferenceMap&) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Read(const Json& j, T& out, const ReferenceMap&) {
    out = detail::NumberIn<T>(j);
  }
  static Json Write(T v, const ReferenceMap&) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
  using U = std::underlying_type_t<T>;
  static void Read(const Json& j, T& out, const ReferenceMap& refs) {
    U v{};
    FieldCodec<U>::Read(j, v, refs);
    out = static_cast<T>(v);
  }
  static Json Write(T v, const ReferenceMap&) { return static_cast<U>(v); }
};

template <>
struct FieldCodec<std::string> {
  static void Read(const Json& j, std::string& out, const ReferenceMap&) {
    if (!j.is_string()) detail::BadValue("a string", j);
    out = j.get<std::string>();
  }
  static Json Write(const std::string& v, const ReferenceMap&) { return v; }
};

template <>
struct FieldCodec<Vector2> : detail::NumbersCodec<Vector2, &Vector2::x, &Vector2::y> {};
template <>
struct FieldCodec<Vector3> : detail::NumbersCodec<Vector3, &Vector3::x, &Vector3::y, &Vector3::z> {};
template <>
struct FieldCodec<Vector4> : detail::NumbersCodec<Vector4, &Vector4::x, &Vector4::y, &Vector4::z, &Vector4::w> {};
template <>
struct FieldCodec<Vector2Int> : detail::NumbersCodec<Vector2Int, &Vector2Int::x, &Vector2Int::y> {};
template <>
struct FieldCodec<Vector3Int> : detail::NumbersCodec<Vector3Int, &Vector3Int::x, &Vector3Int::y, &Vector3Int::z> {};
template <>
struct FieldCodec<Quaternion>
    : detail::NumbersCodec<Quaternion, &Quaternion::x, &Quaternion::y, &Quaternion::z, &Quaternion::w> {};
template <>
struct FieldCodec<Color> : detail::NumbersCodec<Color, &Color::r, &Color::g, &Color::b, &Color::a> {};
template <>
struct FieldCodec<Color32> : detail::NumbersCodec<Color32, &Color32::r, &Color32::g, &Color32::b, &Color32::a> {};
template <>
struct FieldCodec<Rect> : detail::NumbersCodec<Rect, &Rect::x, &Rect::y, &Rect::width, &Rect::height> {};

template <class T, class A>
struct FieldCodec<std::vector<T, A>> {
  static void Read(const Json& j, std::vector<T, A>& out, const ReferenceMap& refs) {
    if (!j.is_array()) detail::BadValue("an array", j);
    std::vector<T, A> items(j.size());
    for (size_t i = 0; i < j.size(); ++i) FieldCodec<T>::Read(j[i], items[i], refs);
    out = std::move(items);
  }
  static Json Write(const std::vector<T, A>& v, const ReferenceMap& refs) {
    Json out = Json::array();
    for (const auto& item : v) out.push_back(FieldCodec<T>::Write(item, refs));
    return out;
  }
};

// {"ref": "Root/Child"}: the object at that path of the same description, its
// transform, or its first component of the field's type; null for none.
template <class T>
struct FieldCodec<Ref<T>> {
  static void Read(const Json& j, Ref<T>& out, const ReferenceMap& refs) {
    if (j.is_null()) {
      out = Ref<T>();
      return;
    }
    auto path = j.is_object() && j.size() == 1 ? j.find("ref") : j.end();
    if (path == j.end() || !path->is_string()) detail::BadValue("{\"ref\": \"path\"} or null", j);
    SceneObject* o = refs.Resolve(path->template get<std::string>());
    if (!o) throw DescriptionError("no object at \"" + path->template get<std::string>() + "\"");
    T* target = nullptr;
    if constexpr (std::is_same_v<T, SceneObject>) {
      target = o;
    } else if constexpr (std::is_same_v<T, Transform>) {
      target = o->GetTransform();
    } else {
      target = o->template GetComponent<T>();
    }
    if (!target) throw DescriptionError("\"" + path->template get<std::string>() + "\" has no component of the field's type");
    out = Ref<T>(target);
  }
  static Json Write(const Ref<T>& v, const ReferenceMap& refs) {
    T* target = v.Get();
    if (!target) return nullptr;
    const SceneObject* o = nullptr;
    if constexpr (std::is_same_v<T, SceneObject>) {
      o = target;
    } else {
      o = target->GetSceneObject();
    }
    std::string path = refs.PathOf(o);
    if (path.empty()) return nullptr;  // outside the description: nothing to point at
    return Json{{"ref", path}};
  }
};

// Loaded assets that described fields name by path; the asset layer installs
// the look-up when it loads its first bundle.
class AssetReferences {
 public:
  using Resolver = std::function<std::shared_ptr<Object>(const std::string& path)>;
  using PathFinder = std::function<std::string(const Object& asset)>;
  static void Install(Resolver resolve, PathFinder pathOf);
  // Null when nothing is installed or no loaded asset has that path.
  static std::shared_ptr<Object> Resolve(const std::string& path);
  // Empty for an object that no loaded bundle gave.
  static std::string PathOf(const Object& asset);
};

// {"asset": "Assets/Res/x.controller"}: the loaded asset at that path (any
// letter case), which must be of the field's type; null for none.
template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Object, T> && !std::is_base_of_v<Component, T> &&
                                                        !std::is_base_of_v<SceneObject, T>>> {
  static void Read(const Json& j, std::shared_ptr<T>& out, const ReferenceMap&) {
    if (j.is_null()) {
      out = nullptr;
      return;
    }
    auto path = j.is_object() && j.size() == 1 ? j.find("asset") : j.end();
    if (path == j.end() || !path->is_string()) detail::BadValue("{\"asset\": \"path\"} or null", j);
    const std::string p = path->template get<std::string>();
    auto asset = std::dynamic_pointer_cast<T>(AssetReferences::Resolve(p));
    if (!asset) throw DescriptionError("no loaded asset of the field's type at \"" + p + "\"");
    out = std::move(asset);
  }
  static Json Write(const std::shared_ptr<T>& v, const ReferenceMap&) {
    if (!v) return nullptr;
    std::string path = AssetReferences::PathOf(*v);
    if (path.empty()) return nullptr;
    return Json{{"asset", std::move(path)}};
  }
};

// A registered component type and its described fields.
struct ComponentTypeInfo {
  struct Field {
    std::string name;
    std::function<void(Component&, const Json&, const ReferenceMap&)> read;
    std::function<Json(const Component&, const ReferenceMap&)> write;
  };
  std::string name;
  std::vector<Field> fields;

  const Field* FindField(std::string_view fieldName) const;
};

namespace detail {
ComponentTypeInfo& RegisterType(std::type_index type, const std::string& name);
}

// Null for a type (or name) that no one registered.
const ComponentTypeInfo* FindComponentType(std::string_view name);
const ComponentTypeInfo* FindComponentType(const Component& c);

template <class T>
class ComponentType {
  static_assert(std::is_base_of_v<Component, T>, "ComponentType needs a component type");

 public:
  // Registers T with the component factory under `name`.
  explicit ComponentType(const std::string& name) : info_(&detail::RegisterType(typeid(T), name)) {
    if constexpr (std::is_default_constructible_v<T>) ComponentFactory::Register<T>(name);
  }

  template <class M, class C>
  ComponentType& Field(const std::string& name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    return Property(
        name, [member](const T& c) -> const M& { return c.*member; },
        [member](T& c, M v) { c.*member = std::move(v); });
  }

  // A field read and written through accessors.
  template <class G, class S>
  ComponentType& Property(const std::string& name, G getter, S setter) {
    using V = std::remove_cvref_t<std::invoke_result_t<G, const T&>>;
    info_->fields.push_back(
        {name,
         [setter](Component& c, const Json& j, const ReferenceMap& refs) {
           V v{};
           FieldCodec<V>::Read(j, v, refs);
           std::invoke(setter, static_cast<T&>(c), std::move(v));
         },
         [getter](const Component& c, const ReferenceMap& refs) {
           return FieldCodec<V>::Write(std::invoke(getter, static_cast<const T&>(c)), refs);
         }});
    return *this;
  }

 private:
  ComponentTypeInfo* info_;
};

}  // namespace engine::prefab
