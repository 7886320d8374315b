#pragma once
// The resource facade: typed loads by asset path, texts, bytes, scripts and
// instantiation, over the asset layer.
#include <cstdint>

class ResourceMgr {
 public:
  // Slow-load threshold in milliseconds; negative: no warnings.
  static inline int32_t WarningLoadUseTime = -1;
  // Scripts come from raw files under the data folder first.
  static inline bool LoadLuaCodeFromRawFile = false;
  // Catalogue and bundles come from the versioned layout of the content-delivery address.
  static inline bool UseLocalCDN = false;
};
