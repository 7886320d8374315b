#pragma once
// The rich-text markup the text generator reads (see TextGenerator.h).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

// A colour by name ("blue", "red", ...) or as #rrggbb or #rrggbbaa.
std::optional<Color32> ParseMarkupColor(std::string_view value);

// Marks the tags in `units` and applies them: markup units get zero advance,
// a quad tag's '<' its width in `advance` and its height in `quadHeight`
// (pixels, from sizes times pixelsPerUnit), and each unit its colour.
void ApplyMarkup(const std::u16string& units, Color32 base, float pixelsPerUnit, std::vector<uint8_t>& markup,
                 std::vector<float>& advance, std::vector<float>& quadHeight, std::vector<Color32>& colour);

}  // namespace engine
