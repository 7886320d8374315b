#pragma once
// C++ callables as Lua functions: argument reading by signature, results and
// out-values pushed back, overload sets, and the trampoline that turns C++
// exceptions into Lua errors only after every C++ frame has unwound.
#include <array>
#include <lua.hpp>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/lua/Stack.h"

namespace engine::lua {

namespace detail {

// The lua_CFunction of every exported callable: upvalue 1 is its Overloads.
int Trampoline(lua_State* L);
// Returns the result count, or -1 after leaving an error message for
// Trampoline to raise. Never lets an exception or a Lua error out.
int Dispatch(lua_State* L, const Overloads* set) noexcept;
// Pushes a closure over a process-wide overload set.
void PushOverloads(lua_State* L, Overloads* set);

template <class... A>
struct TypeList {};

// Signature of any callable. Member functions take their object first.
template <class F>
struct Signature : Signature<decltype(&F::operator())> {
  static constexpr bool kFunctor = true;
};
template <class R, class... A>
struct Signature<R (*)(A...)> {
  using Ret = R;
  using Args = TypeList<A...>;
};
template <class R, class... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <class R, class... A>
struct Signature<R(A...)> : Signature<R (*)(A...)> {};
#define KXW_LUA_MEMBER_SIGNATURE(QUAL, SELF)                                                      \
  template <class R, class C, class... A>                                                          \
  struct Signature<R (C::*)(A...) QUAL> {                                                           \
    using Ret = R;                                                                                  \
    using Args = TypeList<SELF, A...>;                                                              \
    using Functor = TypeList<A...>;                                                                 \
  };
KXW_LUA_MEMBER_SIGNATURE(, C&)
KXW_LUA_MEMBER_SIGNATURE(const, const C&)
KXW_LUA_MEMBER_SIGNATURE(noexcept, C&)
KXW_LUA_MEMBER_SIGNATURE(const noexcept, const C&)
#undef KXW_LUA_MEMBER_SIGNATURE

template <class F, class = void>
struct CallableArgs {
  using Ret = typename Signature<F>::Ret;
  using Args = typename Signature<F>::Args;
};
// A lambda's operator() is a member function, but its object is the lambda.
template <class F>
struct CallableArgs<F, std::enable_if_t<std::is_class_v<F>>> {
  using Ret = typename Signature<decltype(&F::operator())>::Ret;
  using Args = typename Signature<decltype(&F::operator())>::Functor;
};

// How one parameter is read from the stack and handed to the callable.
template <class A, class = void>
struct Param {
  using S = Stack<Bare<A>>;
  using Storage = Bare<A>;
  static constexpr int kSlots = SlotsOf<S>();
  static bool Check(lua_State* L, int i) { return S::Check(L, i); }
  static Storage Read(lua_State* L, int i) { return S::Get(L, i); }
  static constexpr int kOutSlots = 0;
  static decltype(auto) Pass(Storage& s) {
    if constexpr (std::is_rvalue_reference_v<A>) {
      return std::move(s);
    } else {
      return (s);
    }
  }
  static int PushOut(lua_State*, Storage&) { return 0; }
};

// A bound object by reference: must be present.
template <class A>
struct Param<A, std::enable_if_t<std::is_reference_v<A> && IsBound<Bare<A>>()>> {
  using T = std::remove_reference_t<A>;
  using Storage = T*;
  static constexpr int kSlots = 1;
  static bool Check(lua_State* L, int i) { return Stack<T*>::Check(L, i) && !lua_isnoneornil(L, i); }
  static Storage Read(lua_State* L, int i) {
    T* p = Stack<T*>::Get(L, i);
    if (!p) {
      throw TypeError(i, lua_isnoneornil(L, i) ? Expected(L, i, TypeOf<Bare<A>>()->DisplayName().c_str())
                                               : TypeOf<Bare<A>>()->DisplayName() + " expected, got a destroyed object");
    }
    return p;
  }
  static constexpr int kOutSlots = 0;
  static T& Pass(Storage& s) { return *s; }
  static int PushOut(lua_State*, Storage&) { return 0; }
};

template <class A>
struct Param<A, std::enable_if_t<std::is_same_v<A, lua_State*>>> {
  using Storage = lua_State*;
  static constexpr int kSlots = 0;
  static bool Check(lua_State*, int) { return true; }
  static Storage Read(lua_State* L, int) { return L; }
  static constexpr int kOutSlots = 0;
  static Storage Pass(Storage s) { return s; }
  static int PushOut(lua_State*, Storage&) { return 0; }
};

template <class T>
struct IsOut : std::false_type {};
template <class T>
struct IsOut<Out<T>> : std::true_type {};
template <class T>
struct IsInOut : std::false_type {};
template <class T>
struct IsInOut<InOut<T>> : std::true_type {};

template <class A>
struct Param<A, std::enable_if_t<IsOut<Bare<A>>::value>> {
  using Storage = Bare<A>;
  static constexpr int kSlots = 0;
  static bool Check(lua_State*, int) { return true; }
  static Storage Read(lua_State*, int) { return Storage{}; }
  static constexpr int kOutSlots = SlotsOf<Stack<Bare<decltype(Storage::value)>>>();
  static Storage& Pass(Storage& s) { return s; }
  static int PushOut(lua_State* L, Storage& s) { return Stack<Bare<decltype(s.value)>>::Push(L, s.value); }
};

template <class A>
struct Param<A, std::enable_if_t<IsInOut<Bare<A>>::value>> {
  using Storage = Bare<A>;
  using V = Bare<decltype(Storage::value)>;
  static constexpr int kSlots = 1;
  static bool Check(lua_State* L, int i) { return lua_isnoneornil(L, i) || Stack<V>::Check(L, i); }
  static Storage Read(lua_State* L, int i) {
    Storage s;
    if (!lua_isnoneornil(L, i)) s.value = Stack<V>::Get(L, i);
    return s;
  }
  static constexpr int kOutSlots = SlotsOf<Stack<V>>();
  static Storage& Pass(Storage& s) { return s; }
  static int PushOut(lua_State* L, Storage& s) { return Stack<V>::Push(L, s.value); }
};

template <class R>
int PushResult(lua_State* L, R&& r) {
  if constexpr (std::is_lvalue_reference_v<R> && IsBound<Bare<R>>()) {
    return Stack<std::remove_reference_t<R>*>::Push(L, &r);
  } else {
    return Stack<Bare<R>>::Push(L, r);
  }
}

// The read arguments of one call, one base per parameter: cheaper to
// instantiate than a std::tuple, and braced initialisation still reads them
// left to right.
template <size_t I, class T>
struct ArgSlot {
  T value;
};
template <size_t I, class T>
T& SlotOf(ArgSlot<I, T>& slot) {
  return slot.value;
}
template <class Seq, class... S>
struct ArgPack;
template <size_t... I, class... S>
struct ArgPack<std::index_sequence<I...>, S...> : ArgSlot<I, S>... {};

// What depends on the parameter types alone, shared by every callable that
// takes the same ones.
template <class... A>
struct ArgList {
  using Pack = ArgPack<std::index_sequence_for<A...>, typename Param<A>::Storage...>;
  static constexpr std::array<int, sizeof...(A) + 1> kSlots{Param<A>::kSlots..., 0};
  static constexpr int Offset(size_t k) {
    int o = 1;
    for (size_t i = 0; i < k; ++i) o += kSlots[i];
    return o;
  }
  static constexpr int kTotal = Offset(sizeof...(A));
  static constexpr int kOutSlots = (0 + ... + Param<A>::kOutSlots);

  static bool Matches(lua_State* L) {
    if (lua_gettop(L) != kTotal - 1) return false;
    return CheckAll(L, std::index_sequence_for<A...>{});
  }
  static Pack Read(lua_State* L) { return ReadAll(L, std::index_sequence_for<A...>{}); }
  static int PushOut(lua_State* L, Pack& args) { return PushOutAll(L, args, std::index_sequence_for<A...>{}); }

 private:
  template <size_t... I>
  static bool CheckAll([[maybe_unused]] lua_State* L, std::index_sequence<I...>) {
    return (true && ... && Param<A>::Check(L, Offset(I)));
  }
  template <size_t... I>
  static Pack ReadAll([[maybe_unused]] lua_State* L, std::index_sequence<I...>) {
    return Pack{{Param<A>::Read(L, Offset(I))}...};
  }
  template <size_t... I>
  static int PushOutAll([[maybe_unused]] lua_State* L, [[maybe_unused]] Pack& args, std::index_sequence<I...>) {
    return (0 + ... + Param<A>::PushOut(L, SlotOf<I>(args)));
  }
};

// Calls f with the passed arguments; a member function on its first.
template <class F, class Self, class... P>
decltype(auto) InvokeMember(const F& f, Self&& self, P&&... rest) {
  return (std::forward<Self>(self).*f)(std::forward<P>(rest)...);
}
template <class F, class... P>
decltype(auto) Invoke(const F& f, P&&... args) {
  if constexpr (std::is_member_function_pointer_v<F>) {
    return InvokeMember(f, std::forward<P>(args)...);
  } else {
    return f(std::forward<P>(args)...);
  }
}

// The call of one signature: reads the arguments, calls f and pushes the
// results and out-values.
template <class F, class R, class... A>
struct Bound {
  using Args = ArgList<A...>;
  static constexpr int ResultSlots() {
    if constexpr (std::is_void_v<R>) {
      return Args::kOutSlots;
    } else {
      return SlotsOf<Stack<Bare<R>>>() + Args::kOutSlots;
    }
  }
  static constexpr int kResultSlots = ResultSlots();

  static int Call(const void* target, lua_State* L) {
    typename Args::Pack args = Args::Read(L);
    // A C function is given LUA_MINSTACK free slots; more results need room made.
    if constexpr (kResultSlots > LUA_MINSTACK) EnsureStack(L, kResultSlots);
    int n = CallWith(*static_cast<const F*>(target), L, args, std::index_sequence_for<A...>{});
    return n + Args::PushOut(L, args);
  }

  template <size_t... I>
  static int CallWith(const F& f, [[maybe_unused]] lua_State* L, [[maybe_unused]] typename Args::Pack& args,
                      std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
      Invoke(f, Param<A>::Pass(SlotOf<I>(args))...);
      return 0;
    } else {
      return PushResult<R>(L, Invoke(f, Param<A>::Pass(SlotOf<I>(args))...));
    }
  }
};

template <class F>
void DropTarget(void* target) {
  delete static_cast<F*>(target);
}

template <class F, class R, class... A>
std::unique_ptr<Callable> MakeBound(F f, TypeList<A...>) {
  return std::unique_ptr<Callable>(
      new Callable(new F(std::move(f)), &ArgList<A...>::Matches, &Bound<F, R, A...>::Call, &DropTarget<F>));
}

}  // namespace detail

// Wraps any callable (function, member function, lambda) for the binder.
template <class F>
std::unique_ptr<Callable> MakeCallable(F f) {
  using Info = detail::CallableArgs<F>;
  return detail::MakeBound<F, typename Info::Ret>(std::move(f), typename Info::Args{});
}

// Pushes a C++ callable as a Lua function that owns it.
template <class F>
void PushFunction(lua_State* L, F f, std::string name) {
  detail::PushCallable(L, MakeCallable(std::move(f)), std::move(name));
}

}  // namespace engine::lua
