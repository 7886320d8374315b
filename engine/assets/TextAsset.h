#pragma once
// Text or bytes from a bundle: scripts, tables, protocol texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Object.h"

namespace engine {

class TextAsset : public Object {
 public:
  TextAsset(std::string name, std::vector<uint8_t> bytes) : Object(std::move(name)), bytes_(std::move(bytes)) {}
  TextAsset(std::string name, std::string_view text)
      : Object(std::move(name)), bytes_(text.begin(), text.end()) {}

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // The bytes as UTF-8 text, without a leading byte-order mark.
  std::string Text() const;

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace engine
