/*
 * Loads behaviour trees from JSON and runs them one tick per frame. Two registries map names to
 * variable kinds and task types, and Parse uses them to build a prototype tree that the asset
 * holds. Each component copies the variables, clones the prototype and binds the clone to its own
 * copies, so components sharing an asset keep separate state. Update passes the root to Execute,
 * which calls the hooks, and parent tasks run their children through the same function. Kinds and
 * task types must be registered before an asset that names them is parsed.
 */
#include "engine/bt/BehaviorTree.h"

#include <initializer_list>
#include <map>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/NumberFormat.h"

namespace engine::bt {
namespace {

using prefab::DescriptionError;
using prefab::Json;

// Each kind has its own allocation so its address survives growth of the vector; every
// SharedVariable keeps a bare pointer to one.
struct Kinds {
  std::vector<std::unique_ptr<VariableKind>> all;
};
Kinds& K() {
  static Kinds k;
  return k;
}

std::string ObjectText(const Ref<SceneObject>& r) { return r ? r.Get()->Name() : std::string("null"); }
std::string F1(float v) { return text::FormatFloat(v, "F1"); }

// Runs once, at the first lookup by Find or Of. Add must not call either of them: that would
// re-enter the initialisation of done while it is still running.
void RegisterBuiltinKinds() {
  static const bool done = [] {
    VariableKinds::Register<Ref<SceneObject>>("object", ObjectText);
    VariableKinds::Register<std::vector<Ref<SceneObject>>>("objectList", [](const std::vector<Ref<SceneObject>>& v) {
      std::string out = "[";
      for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + ObjectText(v[i]);
      return out + "]";
    });
    // Appended piecewise: GCC 12 warns falsely (-Wrestrict) on "literal" + std::string&&.
    const auto tuple = [](std::initializer_list<float> parts) {
      std::string out = "(";
      for (float p : parts) {
        // The size is 1 while only the opening bracket is there, so the first number gets no
        // comma.
        if (out.size() > 1) out += ", ";
        out += F1(p);
      }
      return out + ")";
    };
    VariableKinds::Register<Vector3>("vector3", [tuple](const Vector3& v) { return tuple({v.x, v.y, v.z}); });
    VariableKinds::Register<Quaternion>("quaternion",
                                        [tuple](const Quaternion& q) { return tuple({q.x, q.y, q.z, q.w}); });
    VariableKinds::Register<float>("float", [](const float& v) { return text::ToString(v); });
    VariableKinds::Register<int>("int", [](const int& v) { return std::to_string(v); });
    VariableKinds::Register<bool>("bool", [](const bool& v) { return std::string(v ? "True" : "False"); });
    VariableKinds::Register<std::string>("string", [](const std::string& v) { return v; });
    VariableKinds::Register<LayerMask>("layerMask", [](const LayerMask& m) { return std::to_string(m.value); });
    return true;
  }();
  (void)done;
}

// AddField and AddBinder create an entry too, so one can exist without make; Has and Make
// therefore test make as well as the name.
struct TaskType {
  std::function<std::unique_ptr<Task>()> make;
  std::map<std::string, TaskTypes::Reader, std::less<>> fields;
  std::vector<TaskTypes::Binder> binders;
};
std::map<std::string, TaskType, std::less<>>& Types() {
  static std::map<std::string, TaskType, std::less<>> t;
  return t;
}

// Keeps an exception from a task's hook out of the frame loop: it is logged with the task's type
// and the hook's name, and the caller gets false.
template <class F>
bool Guarded(const Task& t, const char* hook, F f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    LogCaughtException(e, "the task " + t.TypeName() + " (" + hook + ")");
  } catch (...) {
    LogUnknownException("the task " + t.TypeName() + " (" + hook + ")");
  }
  return false;
}

struct EmptyAction : TaskOf<EmptyAction, Action> {};
struct PassDecorator : TaskOf<PassDecorator, Decorator> {};

}  // namespace

// ---- variables ----

void VariableKinds::Add(VariableKind kind) {
  // A kind registered again under the same name is assigned into the existing object, so variables
  // already pointing at it stay valid.
  for (auto& k : K().all)
    if (k->name == kind.name) {
      *k = std::move(kind);
      return;
    }
  K().all.push_back(std::make_unique<VariableKind>(std::move(kind)));
}

const VariableKind* VariableKinds::Find(std::string_view name) {
  RegisterBuiltinKinds();
  for (const auto& k : K().all)
    if (k->name == name) return k.get();
  return nullptr;
}

// If two kinds share a C++ type, the one registered first is found. LayerMask is its own struct so
// that it is not taken for an int.
const VariableKind* VariableKinds::Of(std::type_index type) {
  RegisterBuiltinKinds();
  for (const auto& k : K().all)
    if (k->type == type) return k.get();
  return nullptr;
}

SharedVariable::SharedVariable(std::string name, const VariableKind& kind, std::any value)
    : name_(std::move(name)), kind_(&kind), value_(std::move(value)) {}

bool SharedVariable::SetValue(const std::any& v) {
  // The types must match exactly: an int is refused by a float variable, and an empty any by every
  // built-in kind. The kind's text function relies on this when it casts the value.
  if (std::type_index(v.type()) != kind_->type) {
    const VariableKind* other = VariableKinds::Of(v.type());
    Log::Error("the variable " + name_ + " is a " + kind_->name + "; a " + (other ? other->name : "value of another kind") +
               " is refused");
    return false;
  }
  value_ = v;
  return true;
}

// ---- tasks ----

TaskStatus detail::Execute(Task& t, BehaviorTree* tree) {
  // The owner is set before any hook runs, so OnStart can already use Owner(), and RunChild hands
  // the same tree on to the children.
  t.owner_ = tree;
  if (!t.running_) {
    t.running_ = true;
    // A task whose OnStart throws fails without a tick or an OnEnd, and its next run calls OnStart
    // again.
    if (!Guarded(t, "start", [&] { t.OnStart(); })) {
      t.running_ = false;
      return TaskStatus::Failure;
    }
  }
  // This value stands if Run throws, so the task counts as failed and still gets its OnEnd.
  TaskStatus s = TaskStatus::Failure;
  Guarded(t, "tick", [&] { s = t.Run(); });
  if (s != TaskStatus::Running) {
    Guarded(t, "end", [&] { t.OnEnd(); });
    t.running_ = false;
  }
  return s;
}

TaskStatus Task::Run() { return OnUpdate(); }

// CloneSelf returns a node without children, so each child is cloned and appended once. The type
// name comes along in Task's copy constructor; BindTree needs it to find the binders.
std::unique_ptr<Task> Task::CloneTree() const {
  std::unique_ptr<Task> copy = CloneSelf();
  for (const auto& c : children_) copy->children_.push_back(c->CloneTree());
  return copy;
}

void Task::ResetTree() {
  Guarded(*this, "reset", [&] { OnReset(); });
  running_ = false;
  ForgetProgress();
  for (auto& c : children_) c->ResetTree();
}

void Task::ForgetTree() {
  running_ = false;
  ForgetProgress();
  for (auto& c : children_) c->ForgetTree();
}

// Decorate is also called while the child is Running, so an override must deal with that status
// and not only with success and failure.
TaskStatus Decorator::Run() {
  if (Children().empty()) return Decorate(TaskStatus::Success);
  return Decorate(RunChild(*Children().front()));
}

// current_ keeps its place while a child is Running. If the second of three children is running,
// the next tick starts at index 1 and the first is not run again. Failure or completion sets it
// back to 0; an empty sequence succeeds.
TaskStatus Sequence::Run() {
  auto& kids = Children();
  for (; current_ < kids.size(); ++current_) {
    const TaskStatus s = RunChild(*kids[current_]);
    if (s == TaskStatus::Running) return s;
    if (s == TaskStatus::Failure) {
      current_ = 0;
      return s;
    }
  }
  current_ = 0;
  return TaskStatus::Success;
}

// The mirror of Sequence: success ends it, failure moves on to the next child, and an empty
// selector fails.
TaskStatus Selector::Run() {
  auto& kids = Children();
  for (; current_ < kids.size(); ++current_) {
    const TaskStatus s = RunChild(*kids[current_]);
    if (s == TaskStatus::Running) return s;
    if (s == TaskStatus::Success) {
      current_ = 0;
      return s;
    }
  }
  current_ = 0;
  return TaskStatus::Failure;
}

// ---- task types ----

void TaskTypes::Add(const std::string& name, std::function<std::unique_ptr<Task>()> make) {
  Types()[name].make = std::move(make);
}
void TaskTypes::AddField(const std::string& type, const std::string& field, Reader read) {
  Types()[type].fields[field] = std::move(read);
}
void TaskTypes::AddBinder(const std::string& type, Binder binder) { Types()[type].binders.push_back(std::move(binder)); }
bool TaskTypes::Has(std::string_view name) {
  auto it = Types().find(name);
  return it != Types().end() && it->second.make;
}

std::unique_ptr<Task> TaskTypes::Make(const std::string& name, const Json& fields) {
  auto it = Types().find(name);
  if (it == Types().end() || !it->second.make) throw DescriptionError("unknown task type " + name);
  std::unique_ptr<Task> t = it->second.make();
  if (!fields.is_null() && !fields.is_object()) throw DescriptionError("\"fields\" must be an object");
  if (fields.is_object())
    for (const auto& [key, value] : fields.items()) {
      auto f = it->second.fields.find(key);
      if (f == it->second.fields.end()) throw DescriptionError("a " + name + " has no field " + key);
      // Codec errors of other types are turned into DescriptionError here, because ParseTask
      // catches only that type to add the task's place in the tree.
      try {
        f->second(*t, value);
      } catch (const std::exception& e) {
        throw DescriptionError("field " + key + ": " + e.what());
      }
    }
  return t;
}

// The name and kind are checked in both modes, but set is called only to bind. It receives the
// address of an element of vars, so that vector must not reallocate while the tasks are in use.
void TaskTypes::BindShared(const std::string& field, const std::string& variable, std::type_index type,
                           std::vector<SharedVariable>& vars, bool bind, const std::function<void(SharedVariable*)>& set) {
  for (SharedVariable& v : vars) {
    if (v.Name() != variable) continue;
    if (v.Kind().type != type) {
      const VariableKind* wanted = VariableKinds::Of(type);
      throw DescriptionError("field " + field + ": the variable " + variable + " is a " + v.Kind().name + ", not a " +
                             (wanted ? wanted->name : "value of the field's kind"));
    }
    if (bind) set(&v);
    return;
  }
  throw DescriptionError("field " + field + " names no variable " + variable);
}

void TaskTypes::BindTree(Task& root, std::vector<SharedVariable>& vars, bool bind) {
  auto it = Types().find(root.TypeName());
  if (it != Types().end())
    for (const Binder& b : it->second.binders) b(root, vars, bind);
  for (auto& c : root.Children()) BindTree(*c, vars, bind);
}

void TaskTypes::RegisterBuiltins() {
  static const bool done = [] {
    Type<Sequence>("bt.Sequence");
    Type<Selector>("bt.Selector");
    Type<EmptyAction>("bt.Action");
    Type<PassDecorator>("bt.Decorator");
    return true;
  }();
  (void)done;
}

// ---- the asset ----

namespace {

// count is shared by the whole recursion and limits the total, while depth starts at 1 for the
// root and limits one branch. Both are tested before the task is made, and the depth limit also
// bounds the recursion of CloneTree and BindTree.
std::unique_ptr<Task> ParseTask(const Json& j, const std::string& where, int depth, size_t& count) {
  if (depth > BehaviorTreeAsset::kMaxDepth) throw DescriptionError(where + ": the tree is deeper than 64");
  if (++count > BehaviorTreeAsset::kMaxTasks) throw DescriptionError("more than 10000 tasks");
  if (!j.is_object()) throw DescriptionError(where + " is not an object");
  for (const auto& item : j.items())
    if (item.key() != "type" && item.key() != "fields" && item.key() != "children")
      throw DescriptionError(where + ": unknown key \"" + item.key() + "\"");
  if (!j.contains("type") || !j["type"].is_string()) throw DescriptionError(where + ": \"type\" must be a text");
  const std::string type = j["type"].get<std::string>();
  // The type is added for messages only; children extend where, which gives paths such as
  // "root.children[0].children[2]".
  const std::string at = where + " (" + type + ")";
  std::unique_ptr<Task> t;
  try {
    t = TaskTypes::Make(type, j.contains("fields") ? j["fields"] : Json());
  } catch (const DescriptionError& e) {
    throw DescriptionError(at + ": " + e.what());
  }
  if (j.contains("children")) {
    const Json& kids = j["children"];
    if (!kids.is_array()) throw DescriptionError(at + ": \"children\" must be a list");
    // A leaf's limit is 0, so it accepts an empty list but no child.
    if (kids.size() > t->MaxChildren())
      throw DescriptionError(at + ": takes at most " + std::to_string(t->MaxChildren()) + " children");
    for (size_t i = 0; i < kids.size(); ++i)
      t->Children().push_back(ParseTask(kids[i], where + ".children[" + std::to_string(i) + "]", depth + 1, count));
  }
  return t;
}

}  // namespace

std::shared_ptr<BehaviorTreeAsset> BehaviorTreeAsset::Parse(std::string_view source) {
  // Makes Parse usable before the startup hook has run; repeated calls do nothing.
  TaskTypes::RegisterBuiltins();
  // With exceptions switched off, malformed text gives a discarded value, which the next line
  // reports as a DescriptionError like the other faults.
  const Json j = Json::parse(source.begin(), source.end(), nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw DescriptionError("a behaviour tree is a JSON object");
  for (const auto& item : j.items())
    if (item.key() != "variables" && item.key() != "root")
      throw DescriptionError("a behaviour tree has no key \"" + item.key() + "\"");
  auto asset = std::make_shared<BehaviorTreeAsset>();
  const Json vars = j.value("variables", Json::array());
  if (!vars.is_array()) throw DescriptionError("\"variables\" must be a list");
  for (size_t i = 0; i < vars.size(); ++i) {
    const Json& v = vars[i];
    const std::string where = "variable " + std::to_string(i);
    if (!v.is_object() || !v.contains("name") || !v["name"].is_string() || !v.contains("type") || !v["type"].is_string())
      throw DescriptionError(where + ": needs a \"name\" and a \"type\"");
    const std::string name = v["name"].get<std::string>();
    if (name.empty()) throw DescriptionError(where + ": a variable without a name");
    for (const SharedVariable& other : asset->variables)
      if (other.Name() == name) throw DescriptionError(where + ": the variable " + name + " is named twice");
    const VariableKind* kind = VariableKinds::Find(v["type"].get<std::string>());
    if (!kind) throw DescriptionError(where + " (" + name + "): unknown kind " + v["type"].get<std::string>());
    std::any value = kind->make();
    if (v.contains("value")) {
      try {
        value = kind->read(v["value"]);
      } catch (const std::exception& e) {
        throw DescriptionError(where + " (" + name + "): " + e.what());
      }
    }
    asset->variables.emplace_back(name, *kind, std::move(value));
  }
  if (!j.contains("root")) throw DescriptionError("a behaviour tree needs a \"root\"");
  size_t count = 0;
  asset->root = ParseTask(j["root"], "root", 1, count);
  // Only checks, so a wrong name or kind is reported at load and the prototype never points into
  // the asset's variables.
  TaskTypes::BindTree(*asset->root, asset->variables, false);
  return asset;
}

void BehaviorTreeAsset::RegisterAssetKind() {
  TaskTypes::RegisterBuiltins();
  DataAssetKinds::Register("btree", [](std::span<const uint8_t> bytes) -> std::shared_ptr<Object> {
    return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  });
}

// ---- the component ----

BehaviorTree::BehaviorTree(const BehaviorTree& other)
    : Behaviour(other), asset(other.asset), restartWhenComplete(other.restartWhenComplete) {}

// The variables are copied before binding because the cloned tasks keep pointers to elements of
// variables_, which must not be resized afterwards. An existing root_ ends the call early, so
// enabling again keeps values and progress, and a later change of asset has no effect.
void BehaviorTree::Instantiate() {
  if (root_ || !asset || !asset->root) return;
  variables_ = asset->variables;
  root_ = asset->root->CloneTree();
  TaskTypes::BindTree(*root_, variables_, true);
}

void BehaviorTree::OnEnable() { Instantiate(); }

SharedVariable* BehaviorTree::GetVariable(std::string_view name) {
  // Lets a caller read or set variables before the component is first enabled.
  Instantiate();
  for (SharedVariable& v : variables_)
    if (v.Name() == name) return &v;
  Log::Warning("BehaviorTree " + Name() + ": no variable " + std::string(name));
  return nullptr;
}

void BehaviorTree::SetVariableValue(std::string_view name, const std::any& value) {
  if (SharedVariable* v = GetVariable(name)) v->SetValue(value);
}

void BehaviorTree::Update() {
  if (!root_ || finished_) return;
  ++ticks_;
  last_ = detail::Execute(*root_, this);
  // A task may destroy this component during its tick, so nothing further is done unless it is
  // still alive.
  if (last_ == TaskStatus::Running || !Object::IsAlive(this)) return;
  if (restartWhenComplete) {
    // The next run starts in the next Update, not in this one. Shared variables keep their values,
    // and OnReset is not called.
    root_->ForgetTree();
  } else {
    // Nothing clears this flag, so a completed tree stays idle even after the component is
    // disabled and enabled again.
    finished_ = true;
  }
}

void RegisterBehaviorTreeTypes() {
  BehaviorTreeAsset::RegisterAssetKind();
  prefab::ComponentType<BehaviorTree>(BehaviorTree::kTypeName)
      .Field("asset", &BehaviorTree::asset)
      .Field("restartWhenComplete", &BehaviorTree::restartWhenComplete);
}

namespace {
const StartupHook kTreeTypesHook(StartupPhase::BeforeFirstScene, "Behaviour trees", [] { RegisterBehaviorTreeTypes(); });
}  // namespace

}  // namespace engine::bt
