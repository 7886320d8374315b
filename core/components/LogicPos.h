/*
 * A small value type for grid cells, with named unit steps for the eight neighbours, so a
 * neighbour is a position plus a step. Equality and std::hash both rest on x and y alone, which
 * lets it serve as a key in unordered containers.
 */
#pragma once
// A position on the logic grid. Arithmetic wraps around in 32 bits.
#include <cstdint>
#include <functional>
#include <string>

struct LogicPos {
  int32_t x = 0;
  int32_t y = 0;

  constexpr LogicPos() = default;
  constexpr LogicPos(int32_t inX, int32_t inY) : x(inX), y(inY) {}

  // Only declared here, because the type is still incomplete inside its own body; the values
  // follow below the struct.
  static const LogicPos zero, right, left, up, down, right_up, right_down, left_up, left_down;

  friend constexpr LogicPos operator+(LogicPos a, LogicPos b) { return {Wrap(a.x, b.x, 1), Wrap(a.y, b.y, 1)}; }
  friend constexpr LogicPos operator-(LogicPos a, LogicPos b) { return {Wrap(a.x, b.x, -1), Wrap(a.y, b.y, -1)}; }
  friend constexpr bool operator==(LogicPos a, LogicPos b) { return a.x == b.x && a.y == b.y; }
  friend constexpr bool operator!=(LogicPos a, LogicPos b) { return !(a == b); }

  bool Equals(const LogicPos& other) const { return *this == other; }
  // x XOR (y << 2), in 32 bits.
  int32_t GetHashCode() const {
    // For (3,-2): -2 shifted gives -8, and 3 XOR -8 is -5. Different cells can collide, as (4,0)
    // and (0,1) both give 4.
    return static_cast<int32_t>(static_cast<uint32_t>(x) ^ (static_cast<uint32_t>(y) << 2));
  }
  // "(3,-2)".
  std::string ToString() const {
    std::string text = "(";
    return ((text += std::to_string(x)) += ",") += std::to_string(y) + ")";
  }

 private:
  // Works in unsigned numbers because signed overflow is undefined: 2147483647 + 1 becomes
  // -2147483648.
  static constexpr int32_t Wrap(int32_t a, int32_t b, int sign) {
    const uint32_t ub = static_cast<uint32_t>(b);
    return static_cast<int32_t>(static_cast<uint32_t>(a) + (sign > 0 ? ub : 0u - ub));
  }
};

inline constexpr LogicPos LogicPos::zero{0, 0};
inline constexpr LogicPos LogicPos::right{1, 0};
inline constexpr LogicPos LogicPos::left{-1, 0};
inline constexpr LogicPos LogicPos::up{0, 1};
inline constexpr LogicPos LogicPos::down{0, -1};
inline constexpr LogicPos LogicPos::right_up{1, 1};
inline constexpr LogicPos LogicPos::right_down{1, -1};
inline constexpr LogicPos LogicPos::left_up{-1, 1};
inline constexpr LogicPos LogicPos::left_down{-1, -1};

template <>
struct std::hash<LogicPos> {
  size_t operator()(const LogicPos& p) const noexcept { return std::hash<int32_t>()(p.GetHashCode()); }
};
