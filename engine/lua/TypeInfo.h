#pragma once
// The process-wide description of the C++ types exported to scripts. Every
// environment builds its tables and metatables from these descriptions.
#include <lua.hpp>

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace engine::lua {

// One C++ signature of an exported function. Plain function pointers rather
// than virtual members: exports make thousands of these, and each virtual
// class costs a vtable and type information in every export file.
class Callable {
 public:
  using MatchFn = bool (*)(lua_State* L);
  using CallFn = int (*)(const void* target, lua_State* L);
  using DropFn = void (*)(void* target);
  Callable(void* target, MatchFn matches, CallFn call, DropFn drop)
      : target_(target), matches_(matches), call_(call), drop_(drop) {}
  Callable(const Callable&) = delete;
  Callable& operator=(const Callable&) = delete;
  ~Callable() { drop_(target_); }
  // Whether the arguments on the stack fit this signature (count and kinds).
  bool Matches(lua_State* L) const { return matches_(L); }
  // Reads the arguments, calls, pushes the results and returns their count.
  int Call(lua_State* L) const { return call_(target_, L); }

 private:
  void* target_;
  MatchFn matches_;
  CallFn call_;
  DropFn drop_;
};

// The signatures of one exported name; the first that matches is called.
struct Overloads {
  std::string name;  // for messages: "KXW.Foo.Bar"
  std::vector<std::unique_ptr<Callable>> list;
};

struct TypeInfo {
  struct Base {
    const TypeInfo* type;
    void* (*cast)(void*);
  };
  struct Member {
    std::string name;
    Overloads* call = nullptr;
  };
  struct Property {
    std::string name;
    Overloads* get = nullptr;
    Overloads* set = nullptr;
  };
  struct Constant {
    std::string name;
    std::function<void(lua_State*)> push;
  };

  explicit TypeInfo(std::type_index id) : id(id) {}
  std::type_index id;
  std::string name;  // dotted export name; empty while not exported
  std::vector<std::string> aliases;  // further dotted names of the same table
  int exportOrder = -1;
  std::vector<Base> bases;
  std::vector<Member> methods;
  std::vector<Member> statics;
  std::vector<Property> properties;
  std::vector<Property> staticProperties;
  std::vector<Constant> constants;
  Overloads* constructor = nullptr;
  // Instances used as arrays: raw Lua C functions for a[i] with a number key
  // (instance, key), a[i] = v (instance, key, value) and #a (instance); null: none.
  lua_CFunction indexNumber = nullptr;
  lua_CFunction newIndexNumber = nullptr;
  lua_CFunction length = nullptr;
  // Engine objects: the engine object at `object` as a pointer to this type,
  // null when it is not one.
  void* (*fromObject)(void* object) = nullptr;

  Overloads*& MethodSlot(const std::string& memberName);
  Overloads*& StaticSlot(const std::string& memberName);
  Property& PropertySlot(const std::string& memberName);
  Property& StaticPropertySlot(const std::string& memberName);
  std::string DisplayName() const;
};

namespace detail {
TypeInfo* InternType(std::type_index id);
// Marks a type exported under `name`; returns it.
TypeInfo* ExportType(std::type_index id, const std::string& name);
std::vector<TypeInfo*> ExportedTypes();  // in export order
TypeInfo* FindType(std::type_index id);  // null when never interned
}  // namespace detail

template <class T>
const TypeInfo* TypeOf() {
  static TypeInfo* info = detail::InternType(typeid(T));
  return info;
}

}  // namespace engine::lua
