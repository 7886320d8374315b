/*
 * Holds colours in float and byte form, with implicit conversion both ways. Float arithmetic works
 * on alpha like the other channels and does not clamp, so a sum may leave 0..1 until narrowing to
 * Color32 clamps it. Equality has a tolerance for floats but is exact for bytes.
 */
#pragma once
// Colours as four floats (nominally 0..1) and as four bytes.
#include <cstdint>

#include "engine/math/Mathf.h"
#include "engine/math/Vector4.h"

namespace engine {

// Declared early so that Color can name it; the converting constructor is defined once Color32 is
// complete.
struct Color32;

struct Color {
  // Alpha also starts at 0, so a default Color equals Clear(), while the three-channel constructor
  // gives alpha 1.
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  Color(const Color32& c);  // NOLINT: bytes widen to floats without loss

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Blue() { return {0, 0, 1, 1}; }
  // Not pure (1, 1, 0): the channels equal the bytes 255, 235, 4.
  static constexpr Color Yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
  static constexpr Color Cyan() { return {0, 1, 1, 1}; }
  static constexpr Color Magenta() { return {1, 0, 1, 1}; }
  static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }

  constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Color operator/(float s) const { return {r / s, g / s, b / s, a / s}; }
  friend constexpr Color operator*(float s, const Color& c) { return c * s; }

  // Compared as four-vectors: squared distance below 1e-10.
  bool operator==(const Color& o) const { return ToVector4() == o.ToVector4(); }
  bool operator!=(const Color& o) const { return !(*this == o); }

  constexpr Vector4 ToVector4() const { return {r, g, b, a}; }
  static constexpr Color FromVector4(const Vector4& v) { return {v.x, v.y, v.z, v.w}; }

  static constexpr Color Lerp(const Color& x, const Color& y, float t) { return LerpUnclamped(x, y, Mathf::Clamp01(t)); }
  // A t outside 0..1 extrapolates past x or y.
  static constexpr Color LerpUnclamped(const Color& x, const Color& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }
};

struct Color32 {
  uint8_t r = 0, g = 0, b = 0, a = 0;

  constexpr Color32() = default;
  constexpr Color32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  // Each channel clamped to [0, 1], scaled by 255 and rounded half to even.
  Color32(const Color& c);  // NOLINT: the usual conversion from float colours
  constexpr bool operator==(const Color32& o) const = default;

  static Color32 Lerp(const Color32& x, const Color32& y, float t);
};

inline Color::Color(const Color32& c)
    : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

namespace detail {
// NaN counts as 0, so no channel value can make the conversion undefined.
inline uint8_t ChannelToByte(float f) {
  // Negated so that NaN, for which an ordered comparison is false, returns here too.
  if (!(f > 0.0f)) return 0;
  // Returning before the scaling keeps infinity and large values away from the cast.
  if (f >= 1.0f) return 255;
  return static_cast<uint8_t>(Mathf::Round(f * 255.0f));
}
}  // namespace detail

inline Color32::Color32(const Color& c)
    : r(detail::ChannelToByte(c.r)), g(detail::ChannelToByte(c.g)), b(detail::ChannelToByte(c.b)),
      a(detail::ChannelToByte(c.a)) {}

inline Color32 Color32::Lerp(const Color32& x, const Color32& y, float t) {
  t = Mathf::Clamp01(t);
  // The bytes promote to int, so q - p may be negative without wrapping. The cast drops the
  // fraction instead of rounding: 0 to 255 at 0.5 gives 127.5, stored as 127.
  auto mix = [t](uint8_t p, uint8_t q) { return static_cast<uint8_t>(p + (q - p) * t); };
  return {mix(x.r, y.r), mix(x.g, y.g), mix(x.b, y.b), mix(x.a, y.a)};
}

}  // namespace engine
