#pragma once
#include <cstdint>

// A bit mask of layer kinds, for the obstacle and navigation-mesh builders.
enum class LayerTypeMask : int32_t {
  kNoneLayer = 0,
  kModelLayer = 1,
  kGridModelLayer = 2,
  kRailwayLayer = 4,
  kCollisionLayer = 8,
  kAllLayers = -1,
};
