/*
 * Turns the stored bytes into a string, skipping the first three only when they are exactly EF BB
 * BF; shorter or empty data is returned whole.
 */
#include "engine/assets/TextAsset.h"

namespace engine {

std::string TextAsset::Text() const {
  size_t skip = bytes_.size() >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF ? 3 : 0;
  return std::string(bytes_.begin() + static_cast<std::ptrdiff_t>(skip), bytes_.end());
}

}  // namespace engine
