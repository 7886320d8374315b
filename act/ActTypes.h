#pragma once
// Enumerations of the act system that other areas read from configuration text.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace KXW {

// How a projectile faces along its track.
enum class TrackDirectionType : int32_t {
  Fixed = 0,
  Tangent = 1,
  Target = 2,
};

// Enumerator names, for parsing by name (found by argument-dependent lookup).
inline std::span<const std::pair<std::string_view, TrackDirectionType>> EnumNames(TrackDirectionType) {
  static constexpr std::array<std::pair<std::string_view, TrackDirectionType>, 3> kNames{{
      {"Fixed", TrackDirectionType::Fixed},
      {"Tangent", TrackDirectionType::Tangent},
      {"Target", TrackDirectionType::Target},
  }};
  return kNames;
}

namespace Act {

// How a rotation act turns an actor.
enum class RotationType : int32_t {
  LookDirection = 0,
  LookAt = 1,
  LookTarget = 2,
};

inline std::span<const std::pair<std::string_view, RotationType>> EnumNames(RotationType) {
  static constexpr std::array<std::pair<std::string_view, RotationType>, 3> kNames{{
      {"LookDirection", RotationType::LookDirection},
      {"LookAt", RotationType::LookAt},
      {"LookTarget", RotationType::LookTarget},
  }};
  return kNames;
}

// The speed channel of an actor's animation time scale.
enum class SpeedControlType : int32_t {
  SCT_CONSTANT = 0,
  SCT_SHOW_TIME = 1,
};

inline std::span<const std::pair<std::string_view, SpeedControlType>> EnumNames(SpeedControlType) {
  static constexpr std::array<std::pair<std::string_view, SpeedControlType>, 2> kNames{{
      {"SCT_CONSTANT", SpeedControlType::SCT_CONSTANT},
      {"SCT_SHOW_TIME", SpeedControlType::SCT_SHOW_TIME},
  }};
  return kNames;
}

}  // namespace Act
}  // namespace KXW
