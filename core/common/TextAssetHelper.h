#pragma once
// Text and bytes of any text asset: those from bundles and those the scripts
// make and fill (ABTextAsset), which answer only their own fields.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/TextAsset.h"

class ABTextAsset : public engine::TextAsset {
 public:
  explicit ABTextAsset(std::string name = {}) : engine::TextAsset(std::move(name), std::vector<uint8_t>{}) {}

  std::string ABText;
  std::vector<uint8_t> ABBytes;
};

class TextAssetHelper {
 public:
  // Empty for an absent asset.
  static std::vector<uint8_t> GetBytes(const engine::TextAsset* asset) {
    if (!asset) return {};
    if (const auto* ab = dynamic_cast<const ABTextAsset*>(asset)) return ab->ABBytes;
    return asset->Bytes();
  }
  static std::string GetText(const engine::TextAsset* asset) {
    if (!asset) return {};
    if (const auto* ab = dynamic_cast<const ABTextAsset*>(asset)) return ab->ABText;
    return asset->Text();
  }
};
