/*
 * Lays out text into lines, character positions and one quad per UTF-16 unit. Measure turns the
 * string into units with pixel advances, BreakLines groups them into lines, and Populate aligns
 * the lines and writes the vertices; the two preferred-size calls stop after the lines. A Layout
 * carries the state between the steps and must pass through them in that order. Work is done in
 * pixels and divided by pixelsPerUnit on the way out.
 */
#include "engine/ui/TextGenerator.h"

#include <algorithm>
#include <cmath>

#include "engine/text/Utf.h"
#include "engine/ui/TextMarkup.h"

namespace engine {
namespace {

// These are the only places a wrapped line may break between words; a no-break space is not among
// them and holds its neighbours together.
bool IsSpace(char16_t u) { return u == u' ' || u == u'\t' || u == 0x3000; }
bool IsBreak(char16_t u) { return u == u'\n'; }
bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// One line as ranges of units, in pixels.
struct Line {
  size_t start = 0, end = 0;  // units [start, end), the terminating "\n" included
  float width = 0;            // without trailing spaces and the break
};

// The per-unit vectors run parallel to units and share its indices; colour stays empty without
// rich text.
struct Layout {
  std::u16string units;
  std::vector<float> advance;  // pixels per unit
  std::vector<uint8_t> markup;      // 1 for a unit inside a tag
  std::vector<float> quadHeight;    // pixels, for the '<' of a quad tag
  std::vector<Color32> colour;      // per unit, with rich text
  std::vector<Line> lines;
  float lineHeight = 0;  // pixels, spacing applied
  float pixelSize = 0;
};

// A space inside a tag doesn't count, so a line is never broken between words in the middle of
// markup.
bool SpaceAt(const Layout& l, size_t i) { return !l.markup[i] && IsSpace(l.units[i]); }

float TrimmedWidth(const Layout& l, size_t start, size_t end) {
  while (end > start && (SpaceAt(l, end - 1) || IsBreak(l.units[end - 1]))) --end;
  float w = 0;
  for (size_t i = start; i < end; ++i) w += l.advance[i];
  return w;
}

// Breaks the units into lines; maxWidth <= 0 or no wrapping breaks at "\n" only.
void BreakLines(Layout& l, bool wrap, float maxWidth) {
  const size_t n = l.units.size();
  size_t lineStart = 0;
  float width = 0;  // of the current line, spaces included
  // Ends the current line before `end` and starts the next one there, so the lines cover the units
  // without gaps or overlaps.
  auto close = [&](size_t end) {
    l.lines.push_back({lineStart, end, TrimmedWidth(l, lineStart, end)});
    lineStart = end;
    width = 0;
  };
  wrap = wrap && maxWidth > 0;
  size_t i = 0;
  while (i < n) {
    const char16_t u = l.units[i];
    if (IsBreak(u)) {
      close(i + 1);
      ++i;
      continue;
    }
    if (SpaceAt(l, i)) {
      // Spaces are added without a width test, so they may hang past the edge instead of opening
      // the next line.
      width += l.advance[i++];
      continue;
    }
    size_t wordEnd = i;
    float wordWidth = 0;
    while (wordEnd < n && !SpaceAt(l, wordEnd) && !IsBreak(l.units[wordEnd])) wordWidth += l.advance[wordEnd++];
    // With advances of 10 and a limit of 50, "aaa bbb" stands at 40 before the second word, which
    // would reach 70, so the line closes at unit 4 with a trimmed width of 30. The test for width
    // > 0 avoids an empty line before a word that opens one.
    if (wrap && width > 0 && width + wordWidth > maxWidth) close(i);
    if (!wrap || width + wordWidth <= maxWidth) {
      width += wordWidth;
      i = wordEnd;
      continue;
    }
    // Longer than a line: break at characters, keeping surrogate pairs together.
    while (i < wordEnd) {
      size_t step = i + 1 < wordEnd && IsHighSurrogate(l.units[i]) && IsLowSurrogate(l.units[i + 1]) ? 2 : 1;
      float w = l.advance[i] + (step == 2 ? l.advance[i + 1] : 0);
      // A line takes at least one character, even one wider than the limit. A word of 8 units at
      // 10 each in a limit of 50 splits into 5 and 3.
      if (width > 0 && width + w > maxWidth) close(i);
      width += w;
      i += step;
    }
  }
  // Empty text still gets one line, while a final "\n" doesn't open another: "a\n" is one line.
  if (lineStart < n || l.lines.empty()) close(n);
}

bool Measure(std::string_view text, const TextGenerationSettings& s, Layout& l) {
  if (!s.font) return false;
  const float ppu = s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 1.0f;
  // Rounded to whole pixels and at least 1: size 14 at 1.5 pixels per unit gives 21.
  const int size = std::max(1, static_cast<int>(std::lround(static_cast<float>(s.fontSize) * ppu)));
  l.pixelSize = static_cast<float>(size);
  s.font->RequestCharactersInTexture(text, size, s.fontStyle);
  l.units = text::ToUtf16(text);
  l.advance.assign(l.units.size(), 0.0f);
  for (size_t i = 0; i < l.units.size(); ++i) {
    char32_t cp = l.units[i];
    // Breaks and low surrogates keep an advance of 0; a pair's whole advance sits on its high
    // unit. For D83D DE00 the code point comes out as 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (IsBreak(l.units[i]) || IsLowSurrogate(l.units[i])) continue;
    if (IsHighSurrogate(l.units[i]) && i + 1 < l.units.size() && IsLowSurrogate(l.units[i + 1]))
      cp = 0x10000 + ((static_cast<char32_t>(l.units[i]) - 0xD800) << 10) + (l.units[i + 1] - 0xDC00);
    // A character the font has no information for keeps advance 0 and so draws nothing.
    if (auto info = s.font->GetCharacterInfo(cp, size, s.fontStyle)) l.advance[i] = static_cast<float>(info->advance);
  }
  l.markup.assign(l.units.size(), 0);
  l.quadHeight.assign(l.units.size(), 0.0f);
  if (s.richText) {
    l.colour.assign(l.units.size(), s.color);
    ApplyMarkup(l.units, s.color, ppu, l.markup, l.advance, l.quadHeight, l.colour);
  } else {
    l.colour.clear();
  }
  l.lineHeight = static_cast<float>(s.font->LineHeight(size, s.fontStyle)) * s.lineSpacing;
  return true;
}

}  // namespace

bool TextGenerator::Populate(std::string_view text, const TextGenerationSettings& s) {
  // Cleared before measuring, so a call that fails for lack of a font leaves no results of the
  // last one.
  characters_.clear();
  lines_.clear();
  verts_.clear();
  visible_ = 0;
  extents_ = {};
  Layout l;
  if (!Measure(text, s, l)) return false;
  const float ppu = s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 1.0f;
  const float w = s.generationExtents.x * ppu, h = s.generationExtents.y * ppu;
  BreakLines(l, s.horizontalOverflow == HorizontalWrapMode::Wrap, w);

  size_t kept = l.lines.size();
  // A height of 50 with lines of 20 keeps 2, as a line that fits only in part is dropped. The
  // lower bound on the line height prevents a division by zero.
  if (s.verticalOverflow == VerticalWrapMode::Truncate) {
    // A little slack, so a height computed from the same metrics keeps its last line.
    kept = static_cast<size_t>(std::max(0.0f, std::floor((h + 0.001f) / std::max(l.lineHeight, 1e-6f))));
    kept = std::min(kept, l.lines.size());
  }
  // Counts units, so tags and breaks up to the end of the last kept line are included.
  visible_ = kept ? static_cast<int>(l.lines[kept - 1].end) : 0;

  const int anchor = static_cast<int>(s.textAnchor);
  // The anchor numbers run in rows of three, and anchor / 3 is an integer division: 5 gives column
  // 2 and row 1, so right-aligned and vertically centred.
  const float hAlign = (anchor % 3) * 0.5f, vAlign = (anchor / 3) * 0.5f;
  // The origin is the pivot and y points up. For 200 by 100 with a centred pivot, left is -100 and
  // top is 50; two kept lines of 20, centred, then start at 50 - 60 * 0.5 = 20.
  const float left = -s.pivot.x * w, top = (1 - s.pivot.y) * h;
  const float blockTop = top - (h - l.lineHeight * static_cast<float>(kept)) * vAlign;

  characters_.resize(l.units.size());
  // Unit i owns vertices 4i to 4i + 3 whether or not it draws; an undrawn one gets four coinciding
  // corners, which keeps the indexing fixed.
  verts_.resize(l.units.size() * 4);
  const Color32 plain = s.color;
  bool any = false;
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (size_t li = 0; li < l.lines.size(); ++li) {
    const Line& line = l.lines[li];
    const bool keep = li < kept;
    const float y = blockTop - l.lineHeight * static_cast<float>(li);
    // The width leaves out trailing spaces, so they don't push right-aligned or centred text
    // aside.
    float x = left + (w - line.width) * hAlign;
    if (keep) lines_.push_back({static_cast<int>(line.start), l.lineHeight / ppu, y / ppu});
    for (size_t i = line.start; i < line.end; ++i) {
      characters_[i] = {{x / ppu, y / ppu}, l.advance[i] / ppu};
      const bool draws = (keep || s.generateOutOfBounds) && l.advance[i] > 0 && !l.markup[i] && !IsSpace(l.units[i]) && !IsBreak(l.units[i]);
      float x1 = draws ? x + l.advance[i] : x, y0 = y, y1 = draws ? y - l.lineHeight : y;
      // A quad stands on the line's bottom, as high as its tag says.
      if (draws && l.quadHeight[i] > 0) y0 = y1 + l.quadHeight[i];
      const Color32 colour = l.colour.empty() ? plain : l.colour[i];
      const Vector3 corners[4] = {{x / ppu, y0 / ppu, 0}, {x1 / ppu, y0 / ppu, 0}, {x1 / ppu, y1 / ppu, 0}, {x / ppu, y1 / ppu, 0}};
      const Vector2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
      for (int k = 0; k < 4; ++k) verts_[i * 4 + static_cast<size_t>(k)] = {corners[k], colour, uvs[k]};
      if (draws) {
        // The first drawn quad seeds the bounds, otherwise the origin would be counted in.
        if (!any) minX = x, maxX = x1, minY = y1, maxY = y0;
        minX = std::min(minX, x), maxX = std::max(maxX, x1), minY = std::min(minY, y1), maxY = std::max(maxY, y0);
        any = true;
      }
      x += l.advance[i];
    }
  }
  if (any) extents_ = Rect::MinMaxRect(minX / ppu, minY / ppu, maxX / ppu, maxY / ppu);
  return true;
}

float TextGenerator::GetPreferredWidth(std::string_view text, const TextGenerationSettings& s) {
  Layout l;
  if (!Measure(text, s, l)) return 0;
  // Without wrapping only "\n" ends a line, so this is the width at which nothing would need to
  // wrap.
  BreakLines(l, false, 0);
  float widest = 0;
  for (const Line& line : l.lines) widest = std::max(widest, line.width);
  return widest / (s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 1.0f);
}

float TextGenerator::GetPreferredHeight(std::string_view text, const TextGenerationSettings& s) {
  Layout l;
  if (!Measure(text, s, l)) return 0;
  const float ppu = s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 1.0f;
  BreakLines(l, s.horizontalOverflow == HorizontalWrapMode::Wrap, s.generationExtents.x * ppu);
  // Counts every line, whatever the vertical overflow mode, and empty text is one line high.
  return l.lineHeight * static_cast<float>(l.lines.size()) / ppu;
}

}  // namespace engine
