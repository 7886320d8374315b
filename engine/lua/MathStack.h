/*
 * Spreads each math type over consecutive stack slots, one number per member. NumbersStack does
 * the work from a list of member pointers, and the specializations only supply that list. Its
 * order is the slot order for Push, Check and Get alike, so changing it changes what scripts must
 * pass.
 */
#pragma once
// Math values cross as separate numbers: a Vector3 parameter takes three
// arguments, a Vector3 result gives three results.
#include <lua.hpp>

#include <type_traits>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector2Int.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector3Int.h"
#include "engine/math/Vector4.h"

namespace engine::lua {

// Through a const reference, v.*Members has a type such as const float&; stripping it selects
// Stack<float>.
template <class T>
using Bare = std::remove_cv_t<std::remove_reference_t<T>>;
template <class T, class Enable>
struct Stack;

namespace detail {
template <class T, auto... Members>
struct NumbersStack {
  static constexpr int kSlots = sizeof...(Members);
  static int Push(lua_State* L, const T& v) {
    (Stack<Bare<decltype(v.*Members)>, void>::Push(L, v.*Members), ...);
    return kSlots;
  }
  // lua_type tells a numeric string from a number, so '1' is refused, and a missing argument reads
  // as LUA_TNONE and fails too.
  static bool Check(lua_State* L, int i) {
    for (int k = 0; k < kSlots; ++k) {
      if (lua_type(L, i + k) != LUA_TNUMBER) return false;
    }
    return true;
  }
  // A comma fold runs left to right, so k++ matches members to slots: a Vector3 at i = 2 reads x,
  // y and z from 2, 3 and 4.
  static T Get(lua_State* L, int i) {
    T v;
    int k = i;
    ((v.*Members = Stack<Bare<decltype(v.*Members)>, void>::Get(L, k++)), ...);
    return v;
  }
};
}  // namespace detail

template <>
struct Stack<Vector2, void> : detail::NumbersStack<Vector2, &Vector2::x, &Vector2::y> {};
template <>
struct Stack<Vector3, void> : detail::NumbersStack<Vector3, &Vector3::x, &Vector3::y, &Vector3::z> {};
template <>
struct Stack<Vector4, void> : detail::NumbersStack<Vector4, &Vector4::x, &Vector4::y, &Vector4::z, &Vector4::w> {};
template <>
struct Stack<Vector2Int, void> : detail::NumbersStack<Vector2Int, &Vector2Int::x, &Vector2Int::y> {};
template <>
struct Stack<Vector3Int, void> : detail::NumbersStack<Vector3Int, &Vector3Int::x, &Vector3Int::y, &Vector3Int::z> {};
template <>
struct Stack<Quaternion, void>
    : detail::NumbersStack<Quaternion, &Quaternion::x, &Quaternion::y, &Quaternion::z, &Quaternion::w> {};
template <>
struct Stack<Color, void> : detail::NumbersStack<Color, &Color::r, &Color::g, &Color::b, &Color::a> {};
template <>
struct Stack<Color32, void> : detail::NumbersStack<Color32, &Color32::r, &Color32::g, &Color32::b, &Color32::a> {};
template <>
struct Stack<Rect, void> : detail::NumbersStack<Rect, &Rect::x, &Rect::y, &Rect::width, &Rect::height> {};

}  // namespace engine::lua
