#pragma once
// A small map from names (exact, case-sensitive) to variants, with typed set,
// get and test. It holds shared variants: one added as a variant stays shared
// with the caller, and enumeration hands out the stored ones.
#include <string>

#include "core/mixed/MixedValue.h"
#include "engine/collections/Dictionary.h"

namespace KXW {

class MixedValueMap {
 public:
  using Data = engine::Dictionary<std::string, MixedValuePtr>;

  MixedValueMap() = default;

  // The last value wins, always in a fresh variant.
  template <class T>
  void SetValue(const std::string& name, T&& value) {
    mData.Remove(name);
    mData.Add(name, MixedValue::New(std::forward<T>(value)));
  }
  // Adds this very variant; a name already present throws DuplicateKeyError.
  void SetValue(const std::string& name, MixedValuePtr value) { mData.Add(name, std::move(value)); }

  template <class T>
  bool TryGetValue(const std::string& name, T& value) const {
    const MixedValuePtr* v = mData.Find(name);
    if (v && *v && (*v)->Holds<T>()) {
      value = (*v)->GetValue<T>(true);
      return true;
    }
    value = T{};
    return false;
  }
  template <class T>
  T GetValue(const std::string& name, T defaultValue) const {
    T value;
    return TryGetValue(name, value) ? value : defaultValue;
  }
  template <class T>
  bool HasValue(const std::string& name) const {
    const MixedValuePtr* v = mData.Find(name);
    return v && *v && (*v)->Holds<T>();
  }

  int Count() const { return mData.Count(); }
  Data::const_iterator begin() const { return mData.begin(); }
  Data::const_iterator end() const { return mData.end(); }

  Data mData;
};

}  // namespace KXW
