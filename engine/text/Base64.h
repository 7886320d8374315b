#pragma once
// Standard Base64 with padding, as key texts and script arguments carry it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::text {

// The bytes of the text (white space ignored, padding only at the end);
// nothing when the text is not Base64.
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text);
// One line, "=" padded.
std::string EncodeBase64(const std::vector<uint8_t>& bytes);

}  // namespace engine::text
