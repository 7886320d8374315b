#pragma once
// Where text sits in its box: shared by the UI text and the world-space text mesh.
#include <cstdint>

namespace engine {

enum class TextAnchor : int32_t {
  UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight
};

}  // namespace engine
