#pragma once
// A small behaviour-tree runtime. Tasks have start, tick (success, failure or
// running), end and reset hooks; actions and conditionals are leaves, a
// decorator has one child (by default it runs the child and returns its
// status), and the sequence and selector composites resume a running child at
// the next tick. Shared variables are named, typed values of a tree; a task
// field (Shared<T>) holds its own value or names one of the tree's variables.
//
// The asset format, a data-asset kind "btree" (JSON):
//   {"variables": [{"name": "condState", "type": "int", "value": 0}],
//    "root": {"type": "bt.Sequence", "children": [
//      {"type": "game.IsState", "fields": {"state": {"shared": "condState"}, "wanted": 2}}, ...]}}
// Task types are registered by name (game code registers its own), fields go
// through the component field codecs. Checked: depth <= 64, at most 10,000
// tasks, known types and variables of the fields' kinds; an error loads nothing.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/assets/DataAsset.h"
#include "engine/prefab/ComponentType.h"
#include "engine/scene/Behaviour.h"

namespace engine::bt {

enum class TaskStatus { Inactive = 0, Failure = 1, Success = 2, Running = 3 };

// ---- shared variables ----

struct VariableKind {
  std::string name;
  std::type_index type;
  std::function<std::string(const std::any&)> text;
  std::function<std::any(const prefab::Json&)> read;  // throws for a value of another kind
  std::function<std::any()> make;                     // the kind's default value
};

class VariableKinds {
 public:
  // Built in: "object", "objectList", "vector3", "quaternion", "float", "int",
  // "bool", "string", "layerMask". Game code adds its own with their text forms.
  template <class T>
  static void Register(const std::string& name, std::function<std::string(const T&)> text) {
    Add({name, typeid(T), [text](const std::any& v) { return text(std::any_cast<const T&>(v)); },
         [](const prefab::Json& j) {
           T v{};
           prefab::FieldCodec<T>::Read(j, v, prefab::ReferenceMap{});
           return std::any(std::move(v));
         },
         [] { return std::any(T{}); }});
  }
  static const VariableKind* Find(std::string_view name);
  static const VariableKind* Of(std::type_index type);

 private:
  static void Add(VariableKind kind);
};

// A layer mask is an int of its own kind.
struct LayerMask {
  int value = 0;
  bool operator==(const LayerMask&) const = default;
};

class SharedVariable {
 public:
  SharedVariable(std::string name, const VariableKind& kind, std::any value);
  const std::string& Name() const { return name_; }
  const VariableKind& Kind() const { return *kind_; }
  const std::any& Value() const { return value_; }
  // A value of another kind is refused (logged), never reinterpreted.
  bool SetValue(const std::any& v);
  template <class T>
  const T* As() const {
    return std::any_cast<T>(&value_);
  }
  // "null" for no object, shortest invariant numbers, "True"/"False", the engine's vector text.
  std::string ToString() const { return kind_->text(value_); }

 private:
  std::string name_;
  const VariableKind* kind_;
  std::any value_;
};

// A task field: its own value (a T converts to one) or a tree variable.
template <class T>
class Shared {
 public:
  using ValueType = T;
  Shared() = default;
  Shared(T v) : value_(std::move(v)) {}  // NOLINT: the wrap conversion
  T Value() const {
    if (bound_)
      if (const T* v = bound_->As<T>()) return *v;
    return value_;
  }
  void SetValue(T v) {
    if (bound_) bound_->SetValue(std::any(v));
    else value_ = std::move(v);
  }
  const std::string& VariableName() const { return variable_; }
  void Name(std::string variable) { variable_ = std::move(variable); }
  void Bind(SharedVariable* v) { bound_ = v; }
  bool IsShared() const { return !variable_.empty(); }

 private:
  T value_{};
  std::string variable_;
  SharedVariable* bound_ = nullptr;
};

// ---- tasks ----

class BehaviorTree;
class Task;

namespace detail {
TaskStatus Execute(Task& task, BehaviorTree* tree);
}

class Task {
 public:
  Task() = default;
  // A copy takes the fields, not the children nor the progress.
  Task(const Task& other) : typeName_(other.typeName_) {}
  Task& operator=(const Task&) = delete;
  virtual ~Task() = default;
  virtual void OnStart() {}
  virtual TaskStatus OnUpdate() { return TaskStatus::Success; }
  virtual void OnEnd() {}
  virtual void OnReset() {}

  const std::string& TypeName() const { return typeName_; }
  BehaviorTree* Owner() const { return owner_; }
  std::vector<std::unique_ptr<Task>>& Children() { return children_; }
  const std::vector<std::unique_ptr<Task>>& Children() const { return children_; }
  bool IsRunning() const { return running_; }

  // A deep copy with the children.
  std::unique_ptr<Task> CloneTree() const;
  virtual std::unique_ptr<Task> CloneSelf() const = 0;
  // Parent tasks run their children; leaves run OnUpdate.
  virtual TaskStatus Run();
  virtual size_t MaxChildren() const { return 0; }
  // Back to the start: OnReset here and below, and running children forgotten.
  void ResetTree();
  // Running children forgotten, without OnReset (a tree that starts over).
  void ForgetTree();

 protected:
  TaskStatus RunChild(Task& child) { return detail::Execute(child, owner_); }

 private:
  friend TaskStatus detail::Execute(Task&, BehaviorTree*);
  friend class TaskTypes;
  friend class BehaviorTree;
  virtual void ForgetProgress() {}
  std::string typeName_;
  BehaviorTree* owner_ = nullptr;
  bool running_ = false;
  std::vector<std::unique_ptr<Task>> children_;
};

template <class Self, class Base>
class TaskOf : public Base {
 public:
  std::unique_ptr<Task> CloneSelf() const override {
    auto copy = std::make_unique<Self>(static_cast<const Self&>(*this));
    copy->Children().clear();
    return copy;
  }
};

class Action : public Task {};
class Conditional : public Task {};

class ParentTask : public Task {};

class Decorator : public ParentTask {
 public:
  size_t MaxChildren() const override { return 1; }
  // Runs the child (success without one) and hands its status to Decorate.
  TaskStatus Run() override;
  virtual TaskStatus Decorate(TaskStatus childStatus) { return childStatus; }
};

class Composite : public ParentTask {
 public:
  size_t MaxChildren() const override { return static_cast<size_t>(-1); }

 protected:
  size_t current_ = 0;

 private:
  void ForgetProgress() override { current_ = 0; }
};

class Sequence : public TaskOf<Sequence, Composite> {
 public:
  TaskStatus Run() override;
};

class Selector : public TaskOf<Selector, Composite> {
 public:
  TaskStatus Run() override;
};

// Task types by name, with their described fields.
class TaskTypes {
 public:
  using Reader = std::function<void(Task&, const prefab::Json&)>;
  // Checks (decode) or binds (play) a Shared field against the variables.
  using Binder = std::function<void(Task&, std::vector<SharedVariable>&, bool bind)>;

  template <class T>
  class Type {
   public:
    explicit Type(const std::string& name) : name_(name) {
      Add(name, [name] {
        auto t = std::make_unique<T>();
        static_cast<Task&>(*t).typeName_ = name;
        return std::unique_ptr<Task>(std::move(t));
      });
    }
    template <class M, class C>
    Type& Field(const std::string& field, M C::*member) {
      AddField(name_, field, [member](Task& t, const prefab::Json& j) {
        prefab::FieldCodec<M>::Read(j, static_cast<T&>(t).*member, prefab::ReferenceMap{});
      });
      return *this;
    }
    template <class V, class C>
    Type& Field(const std::string& field, Shared<V> C::*member) {
      return SharedField<V>(field, [member](Task& t) -> Shared<V>& { return static_cast<T&>(t).*member; });
    }
    // A field of a game's own shared type, derived from Shared<V>.
    template <class M, class C>
      requires(std::is_base_of_v<Shared<typename M::ValueType>, M> && !std::is_same_v<M, Shared<typename M::ValueType>>)
    Type& Field(const std::string& field, M C::*member) {
      using V = typename M::ValueType;
      return SharedField<V>(field, [member](Task& t) -> Shared<V>& { return static_cast<T&>(t).*member; });
    }

   private:
    template <class V, class Get>
    Type& SharedField(const std::string& field, Get get) {
      AddField(name_, field, [get](Task& t, const prefab::Json& j) {
        Shared<V>& s = get(t);
        if (j.is_object() && j.size() == 1 && j.contains("shared") && j["shared"].is_string()) {
          s.Name(j["shared"].get<std::string>());
          return;
        }
        V v{};
        prefab::FieldCodec<V>::Read(j, v, prefab::ReferenceMap{});
        s = Shared<V>(std::move(v));
      });
      AddBinder(name_, [get, field](Task& t, std::vector<SharedVariable>& vars, bool bind) {
        Shared<V>& s = get(t);
        if (!s.IsShared()) return;
        BindShared(field, s.VariableName(), typeid(V), vars, bind, [&s](SharedVariable* v) { s.Bind(v); });
      });
      return *this;
    }

    std::string name_;
  };

  static bool Has(std::string_view name);
  // A task of the type with the fields set; throws DescriptionError.
  static std::unique_ptr<Task> Make(const std::string& name, const prefab::Json& fields);
  // Checks (bind false) or binds every Shared field of the tree to the variables.
  static void BindTree(Task& root, std::vector<SharedVariable>& vars, bool bind);
  static void RegisterBuiltins();

 private:
  static void Add(const std::string& name, std::function<std::unique_ptr<Task>()> make);
  static void AddField(const std::string& type, const std::string& field, Reader read);
  static void AddBinder(const std::string& type, Binder binder);
  static void BindShared(const std::string& field, const std::string& variable, std::type_index type,
                         std::vector<SharedVariable>& vars, bool bind, const std::function<void(SharedVariable*)>& set);
};

class BehaviorTreeAsset : public DataAsset {
 public:
  static constexpr int kMaxDepth = 64;
  static constexpr size_t kMaxTasks = 10000;

  std::vector<SharedVariable> variables;
  std::unique_ptr<Task> root;

  // Throws prefab::DescriptionError.
  static std::shared_ptr<BehaviorTreeAsset> Parse(std::string_view json);
  static void RegisterAssetKind();  // also done before the first scene
};

// The component that ticks a tree each frame in Update while enabled.
class BehaviorTree : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.BehaviorTree";

  BehaviorTree() = default;
  BehaviorTree(const BehaviorTree& other);

  std::shared_ptr<BehaviorTreeAsset> asset;
  // Run again from the start once the root has finished.
  bool restartWhenComplete = false;

  // The tree's own copy of the variables; null (logged) for an unknown name.
  SharedVariable* GetVariable(std::string_view name);
  // Unknown names and values of another kind are logged and ignored.
  void SetVariableValue(std::string_view name, const std::any& value);
  template <class T>
  void SetVariable(std::string_view name, T value) {
    SetVariableValue(name, std::any(std::move(value)));
  }

  bool IsFinished() const { return finished_; }
  TaskStatus LastStatus() const { return last_; }
  int Ticks() const { return ticks_; }

  void Update() override;
  std::shared_ptr<Component> Clone() const override { return CloneAs<BehaviorTree>(); }

 protected:
  void OnEnable() override;

 private:
  void Instantiate();
  std::vector<SharedVariable> variables_;
  std::unique_ptr<Task> root_;
  bool finished_ = false;
  TaskStatus last_ = TaskStatus::Inactive;
  int ticks_ = 0;
};

void RegisterBehaviorTreeTypes();

}  // namespace engine::bt

namespace engine::prefab {
template <>
struct FieldCodec<bt::LayerMask> {
  static void Read(const Json& j, bt::LayerMask& out, const ReferenceMap& refs) {
    FieldCodec<int>::Read(j, out.value, refs);
  }
  static Json Write(const bt::LayerMask& v, const ReferenceMap&) { return v.value; }
};
}  // namespace engine::prefab
