#pragma once
// The one object through which act kinds read their properties: the value
// of property N of the act being created, as T, from its static value, the
// caller's argument (or a triggered event's parameter) for an external one,
// or the dynamic evaluator; else the caller's default. One per running set.
#include <map>
#include <set>
#include <string>
#include <type_traits>

#include "act/ActSetData.h"
#include "core/mixed/MixedValue.h"
#include "engine/collections/Dictionary.h"

namespace KXW::Act {

class ActSet;

// Adds the act system's enumerations to the variant's type words; done at
// start-up, and by programs that parse act texts without linking the act
// system whole.
void AddMixedValueTypes();

namespace detail {
// The held value as T; enumerations are held as int.
template <class T>
T ValueAs(const MixedValue& v, bool ignoreError) {
  if constexpr (std::is_enum_v<T>) {
    return static_cast<T>(v.GetValue<int32_t>(ignoreError));
  } else {
    return v.GetValue<T>(ignoreError);
  }
}
}  // namespace detail

// Dynamic formulas are not evaluated in this build: every read gives the zero of its type.
class DynamicPropertyMgr {
 public:
  template <class T>
  static T GetProperty(const ActData* actData, const ActSet* actSet, const std::string& formula,
                       const std::string& typeWord, const T& defaultValue) {
    (void)actData, (void)actSet, (void)typeWord, (void)defaultValue;
    WarnOnce(formula);
    return T{};
  }
  static void ResetForTests();

 private:
  // One warning per formula text, so that a dynamic property does not fail unseen.
  static void WarnOnce(const std::string& formula);
};

class PropertiesParameter {
 public:
  using Args = std::map<std::string, std::string>;

  explicit PropertiesParameter(Args args) : mExternalArgs(std::move(args)) {}

  const ActData* CurrentRefActData = nullptr;
  ActSet* BindActSet = nullptr;
  engine::Dictionary<std::string, MixedValuePtr> ExternalParameter;

  const Args& ExternalArgs() const { return mExternalArgs; }

  template <class T>
  T GetProperty(const std::string& name, const T& defaultValue, bool ignoreError = false) {
    const ActData* act = CurrentRefActData;
    if (!act) return defaultValue;
    if (const MixedValuePtr* v = act->StaticProperties.Find(name)) return detail::ValueAs<T>(**v, ignoreError);
    if (const auto* ext = act->ExternalProperties.Find(name)) {
      MixedValuePtr v = GetExternalParameter(ext->first, ext->second, name);
      return v ? detail::ValueAs<T>(*v, ignoreError) : defaultValue;
    }
    if (const auto* dyn = act->DynamicProperties.Find(name))
      return DynamicPropertyMgr::GetProperty<T>(act, BindActSet, dyn->first, dyn->second, defaultValue);
    return defaultValue;
  }

  // For a given act: its arguments are read silently, ExternalParameter is not used.
  template <class T>
  T GetProperty(const ActData* refActData, const std::string& name, const T& defaultValue) const {
    if (!refActData) return defaultValue;
    if (const MixedValuePtr* v = refActData->StaticProperties.Find(name)) return detail::ValueAs<T>(**v, false);
    if (const auto* ext = refActData->ExternalProperties.Find(name)) {
      auto arg = mExternalArgs.find(ext->first);
      if (arg == mExternalArgs.end()) return defaultValue;
      MixedValuePtr v = MixedValue::FromString(arg->second, ext->second);
      return v ? detail::ValueAs<T>(*v, false) : defaultValue;
    }
    if (const auto* dyn = refActData->DynamicProperties.Find(name))
      return DynamicPropertyMgr::GetProperty<T>(CurrentRefActData, BindActSet, dyn->first, dyn->second, defaultValue);
    return defaultValue;
  }

  template <class T>
  bool TryGetProperty(const std::string& name, T& prop) {
    prop = T{};
    const ActData* act = CurrentRefActData;
    if (!act) return false;
    if (const MixedValuePtr* v = act->StaticProperties.Find(name)) {
      prop = detail::ValueAs<T>(**v, false);
      return true;
    }
    if (const auto* ext = act->ExternalProperties.Find(name)) {
      MixedValuePtr v = GetExternalParameter(ext->first, ext->second, name);
      if (!v) return false;
      prop = detail::ValueAs<T>(*v, false);
      return true;
    }
    if (const auto* dyn = act->DynamicProperties.Find(name)) {
      prop = DynamicPropertyMgr::GetProperty<T>(act, BindActSet, dyn->first, dyn->second, prop);
      return true;
    }
    return false;
  }

  // An event's parameter or the caller's argument for the key, parsed with the type word; null when missing.
  MixedValuePtr GetExternalParameter(const std::string& key, const std::string& typeWord, const std::string& name);
  // Every property name of the current act.
  std::set<std::string> GetKeys() const;

 private:
  Args mExternalArgs;
};

}  // namespace KXW::Act
