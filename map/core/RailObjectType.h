#pragma once
#include <cstdint>

// Kind of rail object.
enum class RailObjectType : int32_t {
  Rail = 0,
  Tunnel = 1,
};
