/*
 * Turns rich-text tags into per-unit layout data in one forward pass over UTF-16 text. ApplyMarkup
 * finds each tag, narrows its contents to ASCII and hands them to the small parsers for colours,
 * attributes and numbers, while a stack carries the colours of nested tags. The caller must size
 * the four output vectors to the text beforehand, since they are written by index and never
 * resized. No state survives a call.
 */
#include "engine/ui/TextMarkup.h"

#include <array>
#include <charconv>
#include <string>

namespace engine {
namespace {

struct NamedColor {
  std::string_view name;
  uint32_t rgba;
};
constexpr std::array<NamedColor, 22> kNamed{{
    {"aqua", 0x00ffffff},      {"black", 0x000000ff},   {"blue", 0x0000ffff},    {"brown", 0xa52a2aff},
    {"cyan", 0x00ffffff},      {"darkblue", 0x0000a0ff}, {"fuchsia", 0xff00ffff}, {"green", 0x008000ff},
    {"grey", 0x808080ff},      {"lightblue", 0xadd8e6ff}, {"lime", 0x00ff00ff},   {"magenta", 0xff00ffff},
    {"maroon", 0x800000ff},    {"navy", 0x000080ff},    {"olive", 0x808000ff},   {"orange", 0xffa500ff},
    {"purple", 0x800080ff},    {"red", 0xff0000ff},     {"silver", 0xc0c0c0ff},  {"teal", 0x008080ff},
    {"white", 0xffffffff},     {"yellow", 0xffff00ff},
}};

Color32 FromRgba(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}

// The value of `key=` in a tag's attributes, up to a space or '/'.
std::string_view Attribute(std::string_view tag, std::string_view key) {
  // A match counts only at the start or after a space, so looking for "width=" in "linewidth=3
  // width=2" skips the first hit and returns "2".
  for (size_t at = tag.find(key); at != std::string_view::npos; at = tag.find(key, at + 1)) {
    if (at > 0 && tag[at - 1] != ' ') continue;
    size_t start = at + key.size();
    size_t end = tag.find_first_of(" /", start);
    return tag.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  }
  return {};
}

float Number(std::string_view text) {
  float v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && v > 0 ? v : 0.0f;
}

}  // namespace

std::optional<Color32> ParseMarkupColor(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  if (!value.empty() && value[0] == '#') {
    std::string_view hex = value.substr(1);
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    uint32_t v = 0;
    auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
    if (ec != std::errc() || ptr != hex.data() + hex.size()) return std::nullopt;
    // Six digits are shifted up to make room for an opaque alpha: #ff8000 becomes 0xff8000ff.
    return FromRgba(hex.size() == 6 ? (v << 8) | 0xff : v);
  }
  for (const NamedColor& c : kNamed)
    if (c.name == value) return FromRgba(c.rgba);
  return std::nullopt;
}

void ApplyMarkup(const std::u16string& units, Color32 base, float pixelsPerUnit, std::vector<uint8_t>& markup,
                 std::vector<float>& advance, std::vector<float>& quadHeight, std::vector<Color32>& colour) {
  std::vector<Color32> stack;
  std::string tag;
  const size_t n = units.size();
  for (size_t i = 0; i < n; ++i) {
    const Color32 current = stack.empty() ? base : stack.back();
    if (units[i] != u'<') {
      colour[i] = current;
      continue;
    }
    // The scan also stops at another '<', so in "a < b <color=red>" the first '<' stays ordinary
    // text and the second can still open a tag.
    size_t end = i + 1;
    while (end < n && units[end] != u'>' && units[end] != u'<' && units[end] != u'\n') ++end;
    if (end >= n || units[end] != u'>') {
      colour[i] = current;
      continue;
    }
    tag.clear();
    for (size_t k = i + 1; k < end; ++k) tag += units[k] < 0x80 ? static_cast<char>(units[k]) : '?';
    for (size_t k = i; k <= end; ++k) {
      markup[k] = 1;
      advance[k] = 0;
      colour[k] = current;
    }
    const std::string_view t = tag;
    if (t.starts_with("color=")) {
      // An unknown colour still pushes an entry, so that its closing tag pops its own and not an
      // outer one.
      Color32 c = ParseMarkupColor(t.substr(6)).value_or(current);
      c.a = static_cast<uint8_t>(c.a * base.a / 255);  // a fading text fades its coloured runs too
      stack.push_back(c);
    } else if (t == "/color") {
      if (!stack.empty()) stack.pop_back();
    } else if (t.starts_with("quad")) {
      // A missing size counts as 0 and a missing width as 1. With size=20 width=0.5 at 2 pixels
      // per unit, the advance is 20 and the height 40.
      const float size = Number(Attribute(t, "size="));
      std::string_view w = Attribute(t, "width=");
      const float width = w.empty() ? 1.0f : Number(w);
      markup[i] = 0;
      advance[i] = size * width * pixelsPerUnit;
      quadHeight[i] = size * pixelsPerUnit;
    }
    // The loop's increment then steps past the '>'.
    i = end;
  }
}

}  // namespace engine
