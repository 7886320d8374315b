#pragma once
// Tolerant number parsers of the map: plain decimal numbers with optional
// surrounding white space and sign, invariant culture.
#include <cstdint>
#include <optional>
#include <string_view>

namespace KXW::Map::Utils {

// val is 0 unless the text (not null, not empty) parses.
bool ParseFloat(std::optional<std::string_view> text, float& val);
bool ParseInt(std::optional<std::string_view> text, int32_t& val);

}  // namespace KXW::Map::Utils
