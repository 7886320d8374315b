// Behaviour trees for scripts: the tree component, its status, and its
// variables read as copies and set by name.
#include <memory>
#include <string>

#include "engine/bt/BehaviorTree.h"
#include "engine/lua/Class.h"
#include "engine/runtime/StartupHooks.h"

namespace engine::bt {
namespace {

using ObjectRef = Ref<SceneObject>;
using ObjectList = std::vector<ObjectRef>;

// The value of a variable of a script-facing kind; nil for the others.
lua::LuaValue ValueOf(lua_State* L, const SharedVariable& v) {
  // The height on entry. The settop at the end returns to it, so the stack is left as it was
  // whichever branch pushed.
  const int top = lua_gettop(L);
  lua::detail::EnsureStack(L, 1);
  // As gives null when the variable holds another type, so the chain stops at the one that
  // matches. A vector3 or quaternion variable matches no branch and reads as nil.
  if (const auto* o = v.As<ObjectRef>()) {
    lua::Stack<ObjectRef>::Push(L, *o);
  } else if (const auto* list = v.As<ObjectList>()) {
    lua::Stack<ObjectList>::Push(L, *list);
  } else if (const auto* f = v.As<float>()) {
    lua_pushnumber(L, *f);
  } else if (const auto* i = v.As<int>()) {
    lua_pushinteger(L, *i);
  } else if (const auto* b = v.As<bool>()) {
    lua_pushboolean(L, *b);
  } else if (const auto* s = v.As<std::string>()) {
    lua::Stack<std::string>::Push(L, *s);
  } else if (const auto* m = v.As<LayerMask>()) {
    lua_pushinteger(L, m->value);
  } else {
    lua_pushnil(L);
  }
  // Taken while the value is still on the stack, because the settop below drops it.
  lua::LuaValue out = lua::LuaValue::FromStack(L, -1);
  lua_settop(L, top);
  return out;
}

// A script value as the variable's kind; a value of another kind is a Lua error.
std::any FromScript(const SharedVariable& v, const lua::LuaValue& value) {
  // The variable's kind picks the conversion, not the type of the script value. The result must
  // hold exactly that C++ type, since a tree refuses, say, an int for a float variable.
  const std::type_index type = v.Kind().type;
  // Nil clears the reference and skips the conversion.
  if (type == typeid(ObjectRef)) return value.IsNil() ? ObjectRef() : value.As<ObjectRef>();
  if (type == typeid(ObjectList)) return value.As<ObjectList>();
  if (type == typeid(float)) return value.As<float>();
  if (type == typeid(int)) return value.As<int>();
  if (type == typeid(bool)) return value.As<bool>();
  if (type == typeid(std::string)) return value.As<std::string>();
  if (type == typeid(LayerMask)) return LayerMask{value.As<int>()};
  // Reached for kinds such as vector3, which ValueOf reads as nil.
  throw lua::LuaError("the variable " + v.Name() + " is a " + v.Kind().name + ", which scripts cannot set");
}

void ExportBehaviorTreeTypes() {
  using lua::Class;
  lua::Enum<TaskStatus>("engine.TaskStatus")
      .Value("Inactive", TaskStatus::Inactive)
      .Value("Failure", TaskStatus::Failure)
      .Value("Success", TaskStatus::Success)
      .Value("Running", TaskStatus::Running);
  Class<SharedVariable>("engine.SharedVariable")
      .Property("Name", [](const SharedVariable& v) { return v.Name(); })
      .Property("Value", [](lua_State* L, const SharedVariable& v) { return ValueOf(L, v); })
      .Method("ToString", &SharedVariable::ToString);
  Class<BehaviorTree>(BehaviorTree::kTypeName)
      .Base<Behaviour>()
      .Field("restartWhenComplete", &BehaviorTree::restartWhenComplete)
      .Property("IsFinished", &BehaviorTree::IsFinished)
      .Property("LastStatus", &BehaviorTree::LastStatus)
      .Property("Ticks", &BehaviorTree::Ticks)
      // A copy of the variable; nil (logged) for an unknown name.
      .Method("GetVariable",
              [](BehaviorTree& t, const std::string& name) -> std::shared_ptr<SharedVariable> {
                // This points at the tree's own variable, so the script gets a copy that it can
                // keep and that later SetVariable calls don't change.
                SharedVariable* v = t.GetVariable(name);
                return v ? std::make_shared<SharedVariable>(*v) : nullptr;
              })
      .Method("SetVariable", [](BehaviorTree& t, const std::string& name, const lua::LuaValue& value) {
        // The conversion comes before SetValue, so a value of the wrong kind raises its error
        // while the old value is still in place.
        if (SharedVariable* v = t.GetVariable(name)) v->SetValue(FromScript(*v, value));
      });
}
// Constructing this global hands the export function over; nothing else in the file refers to it.
const lua::Exports kBehaviorTreeExports(&ExportBehaviorTreeTypes);
}  // namespace

}  // namespace engine::bt
