#pragma once
// The framework's variant: at most one typed value, whose kind is its exact
// C++ type (an int and an enumeration are different kinds; nothing converts).
// Configuration text becomes a variant through FromString and a type word.
// Texts and arrays are held by value; other objects by shared_ptr.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/collections/Dictionary.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace KXW {

class MixedValue;
using MixedValuePtr = std::shared_ptr<MixedValue>;

namespace detail {
// The name of a kind in messages.
std::string KindName(const std::type_info& type);
void LogKindError(const std::type_info* held, const std::type_info& wanted);
// Texts are kept as std::string whatever form they were given in.
template <class T>
using MixedStored = std::conditional_t<std::is_convertible_v<T, std::string_view> && !std::is_same_v<T, std::nullptr_t>,
                                       std::string, std::remove_cvref_t<T>>;
}  // namespace detail

class MixedValue {
 public:
  using IntArray = std::vector<int32_t>;
  using FloatArray = std::vector<float>;
  using StringArray = std::vector<std::string>;
  using Vector3Array = std::vector<engine::Vector3>;
  using Parser = std::function<MixedValuePtr(const std::string& value)>;

  class IMixedValue {
   public:
    virtual ~IMixedValue() = default;
    virtual const std::type_info& GetValueType() const = 0;
  };

  template <class T>
  class MixedValueImpl final : public IMixedValue {
   public:
    explicit MixedValueImpl(T v) : Value(std::move(v)) {}
    const std::type_info& GetValueType() const override { return typeid(T); }
    T Value;
  };

  MixedValue() = default;
  MixedValue(const MixedValue&) = delete;
  MixedValue& operator=(const MixedValue&) = delete;

  // Null while empty.
  const std::type_info* GetValueType() const { return mValue ? &mValue->GetValueType() : nullptr; }
  bool IsEmpty() const { return !mValue; }

  // Overwrites a box of exactly this kind in place, otherwise replaces the box.
  template <class T>
  void SetValue(T&& value) {
    using S = detail::MixedStored<T>;
    if (auto* box = Box<S>()) {
      box->Value = S(std::forward<T>(value));
    } else {
      mValue = std::make_unique<MixedValueImpl<S>>(S(std::forward<T>(value)));
    }
  }

  // The value when the kind is exactly T, else T's default; a wrong kind is
  // logged unless ignoreError.
  template <class T>
  T GetValue(bool ignoreError = false) const {
    if (const auto* box = Box<T>()) return box->Value;
    if (!ignoreError) detail::LogKindError(GetValueType(), typeid(T));
    return T{};
  }
  template <class T>
  bool Holds() const {
    return Box<T>() != nullptr;
  }

  template <class T>
  static MixedValuePtr New(T&& value) {
    auto v = std::make_shared<MixedValue>();
    v->SetValue(std::forward<T>(value));
    return v;
  }

  // Null for a type word that is not registered (logged) and for malformed
  // vector, quaternion and colour texts (not logged).
  static MixedValuePtr FromString(const std::string& value, const std::string& type);
  // The registered type words, in registration order.
  static std::vector<std::string> GetRegisteredTypes();
  static const engine::Dictionary<std::string, Parser>& StringParserMap();
  // A type word of an area above the framework (the act system adds its
  // enumerations at start-up), with the name of its kind in messages. A word
  // already registered keeps its parser.
  static void AddParser(const std::string& word, Parser parser, const std::type_info& kind, const char* kindName);

  // "x,y,z", the inverse of "vector3".
  static std::string ToString(const engine::Vector3& v);
  // "r,g,b,a" each times 255, the inverse of "color_rgba255".
  static std::string ToString(const engine::Color& c);

  static MixedValuePtr MVParser_bool(const std::string& value);
  static MixedValuePtr MVParser_int(const std::string& value);
  static MixedValuePtr MVParser_float(const std::string& value);
  static MixedValuePtr MVParser_string(const std::string& value);
  static MixedValuePtr MVParser_vector2(const std::string& value);
  static MixedValuePtr MVParser_vector3(const std::string& value);
  static MixedValuePtr MVParser_quaternion(const std::string& value);
  static MixedValuePtr MVParser_color_rgba(const std::string& value);
  static MixedValuePtr MVParser_color_rgba255(const std::string& value);
  static MixedValuePtr MVParser_color_rgb255(const std::string& value);
  static MixedValuePtr MVParser_int_array(const std::string& value);
  static MixedValuePtr MVParser_string_array(const std::string& value);
  static MixedValuePtr MVParser_float_array(const std::string& value);
  static MixedValuePtr MVParser_vector3_array(const std::string& value);
  // Defined and registered by the act system, which owns the enumerations.
  static MixedValuePtr MVParser_track_direction_type(const std::string& value);
  static MixedValuePtr MVParser_rotation_type(const std::string& value);

 private:
  template <class T>
  MixedValueImpl<T>* Box() const {
    if (!mValue || mValue->GetValueType() != typeid(T)) return nullptr;
    return static_cast<MixedValueImpl<T>*>(mValue.get());
  }

  std::unique_ptr<IMixedValue> mValue;
};

}  // namespace KXW
