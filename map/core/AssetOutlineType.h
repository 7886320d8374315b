#pragma once
#include <cstdint>

// Kind of obstacle outline.
enum class AssetOutlineType : int32_t {
  NavMeshObstacle = 0,
  ObjectPlacementObstacle = 1,
};
