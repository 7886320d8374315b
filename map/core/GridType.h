#pragma once
#include <cstdint>

// Grid shape of a layer.
enum class GridType : int32_t {
  Rectangle = 0,
  Hexagonal = 1,
};
