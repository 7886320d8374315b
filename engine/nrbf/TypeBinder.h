#pragma once
// Turns class objects of a document into C++ values by type name. The library
// a stream names plays no part, so a stream written by a tool whose library
// name differs still binds to our types; library names inside generic
// arguments are ignored the same way.
#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "engine/nrbf/Document.h"

namespace engine::nrbf {

class TypeBinder {
 public:
  template <class T>
  using ReadFn = std::function<T(const ClassObject&, const TypeBinder&)>;

  template <class T>
  void Bind(std::string_view typeName, ReadFn<T> read) {
    bindings_.insert_or_assign(StripLibraries(typeName), Binding{
        std::type_index(typeid(T)),
        [read = std::move(read)](const ClassObject& c, const TypeBinder& b) -> std::any { return read(c, b); }});
  }

  bool IsBound(std::string_view typeName) const { return bindings_.count(StripLibraries(typeName)) != 0; }

  // The value as T: it must be an object of a type bound to T. An unbound type
  // or one bound to another C++ type raises FormatError.
  template <class T>
  T Read(const Value& value) const {
    const ClassObject& obj = value.AsClass();
    const Binding& b = Find(obj, std::type_index(typeid(T)));
    return std::any_cast<T>(b.read(obj, *this));
  }

  // "Dictionary`2[[System.String, mscorlib, ...],[AB.BundleData, Framework, ...]]"
  // -> "Dictionary`2[[System.String],[AB.BundleData]]".
  static std::string StripLibraries(std::string_view typeName);

 private:
  struct Binding {
    std::type_index type;
    std::function<std::any(const ClassObject&, const TypeBinder&)> read;
  };
  const Binding& Find(const ClassObject& obj, std::type_index wanted) const;

  std::unordered_map<std::string, Binding> bindings_;
};

}  // namespace engine::nrbf
