#pragma once
// The asset layer's component: the handle cache, the content-delivery base of
// remote bundles and the routines of the layer.
#include <string>

#include "engine/runtime/Routine.h"

namespace AB {

class Assets {
 public:
  // The content-delivery base address of remote bundles.
  static inline std::string AssetPath;
};

}  // namespace AB
