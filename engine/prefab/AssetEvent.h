#pragma once
// An event that templates can set: besides listeners added in code it holds
// persistent listeners, each naming an object of the template, a component
// type registered by name and a method that type registers for the purpose:
//
//   AssetEventMethods<int>::Register<MyPanel>("OnTab", &MyPanel::OnTab);
//
// In a description: "onViewSwitched": [{"target": {"ref": "Root/Panel"},
//   "component": "KXW.MyPanel", "method": "OnTab"}]. Invoke calls the
// persistent listeners in order, then the code's; a persistent listener whose
// object, component or method is gone is skipped.
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/prefab/ComponentType.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace engine::prefab {

// The methods persistent listeners of one signature may name, by component type name.
template <class... A>
class AssetEventMethods {
 public:
  using Method = std::function<void(Component&, A...)>;
  // T names itself by its kTypeName, the name it is registered under.
  template <class T>
  static void Register(const std::string& method, void (T::*fn)(A...)) {
    Table()[{std::string(T::kTypeName), method}] = [fn](Component& c, A... args) {
      if (auto* t = dynamic_cast<T*>(&c)) (t->*fn)(args...);
    };
  }
  // The method of the named component type; null when not registered.
  static const Method* Find(const std::string& component, const std::string& method) {
    auto it = Table().find({component, method});
    return it == Table().end() ? nullptr : &it->second;
  }

 private:
  static std::map<std::pair<std::string, std::string>, Method>& Table() {
    static std::map<std::pair<std::string, std::string>, Method> t;
    return t;
  }
};

template <class... A>
class AssetEvent {
 public:
  struct Persistent {
    Ref<SceneObject> target;
    std::string component;  // the registered type name
    std::string method;
  };

  AssetEvent() = default;
  // A copy keeps the persistent listeners; listeners added in code stay with the original.
  AssetEvent(const AssetEvent& o) : persistent(o.persistent) {}
  AssetEvent& operator=(const AssetEvent& o) {
    persistent = o.persistent;
    return *this;
  }

  std::vector<Persistent> persistent;

  EventToken AddListener(std::function<void(A...)> fn) { return runtime_.Add(std::move(fn)); }
  bool RemoveListener(EventToken token) { return runtime_.Remove(token); }
  void RemoveAllListeners() { runtime_.RemoveAll(); }
  int ListenerCount() const { return runtime_.Count() + static_cast<int>(persistent.size()); }
  // The listeners added in code, as an event (scripts add theirs here).
  Event<A...>& Runtime() { return runtime_; }

  void Invoke(A... args) const {
    for (const Persistent& p : persistent) {
      SceneObject* o = p.target.Get();
      if (!o) continue;
      for (const auto& c : o->Components()) {
        const ComponentTypeInfo* info = FindComponentType(*c);
        if (!info || info->name != p.component) continue;
        if (const auto* m = AssetEventMethods<A...>::Find(p.component, p.method)) {
          try {
            (*m)(*c, args...);
          } catch (const std::exception& e) {
            LogCaughtException(e, p.component + "." + p.method);
          }
        }
        break;
      }
    }
    runtime_.Invoke(args...);
  }

  void RemapReferences(const CloneMap& map) {
    for (Persistent& p : persistent) p.target = map.Map(p.target);
  }

 private:
  Event<A...> runtime_;
};

template <class... A>
struct FieldCodec<AssetEvent<A...>> {
  static void Read(const Json& j, AssetEvent<A...>& out, const ReferenceMap& refs) {
    if (!j.is_array()) detail::BadValue("an array of listeners", j);
    out.persistent.clear();
    for (const Json& l : j) {
      if (!l.is_object() || !l.contains("target") || !l.contains("method") || !l.contains("component"))
        detail::BadValue("{\"target\": {\"ref\": ...}, \"component\": ..., \"method\": ...}", l);
      typename AssetEvent<A...>::Persistent p;
      FieldCodec<Ref<SceneObject>>::Read(l["target"], p.target, refs);
      FieldCodec<std::string>::Read(l["component"], p.component, refs);
      FieldCodec<std::string>::Read(l["method"], p.method, refs);
      out.persistent.push_back(std::move(p));
    }
  }
  static Json Write(const AssetEvent<A...>& e, const ReferenceMap& refs) {
    Json out = Json::array();
    for (const auto& p : e.persistent)
      out.push_back({{"target", FieldCodec<Ref<SceneObject>>::Write(p.target, refs)},
                     {"component", p.component},
                     {"method", p.method}});
    return out;
  }
};

}  // namespace engine::prefab
