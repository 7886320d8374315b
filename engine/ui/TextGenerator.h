#pragma once
// Lays a text out in a rectangle with a font's metrics. The rules, which the
// character and quad indices of callers rely on:
// - The text is read as UTF-16 units. Every unit gets one character record
//   (cursor position at the top left of its cell, and width) and one quad of
//   four vertices, so character i and quad i agree.
// - A quad spans the unit's advance and the line's height. It has zero size
//   (all four vertices at the cursor) when the unit draws nothing: spaces,
//   line breaks, the second unit of a surrogate pair, characters of zero
//   advance, and units on lines dropped by truncation.
// - "\n" ends a line and belongs to the line it ends. With wrapping, a line
//   breaks before a word that would pass the width; spaces stay at the end
//   of the line they follow and never start a break; a word longer than the
//   width breaks at a character (at least one per line).
// - Lines are LineHeight x lineSpacing apart. With truncation, only the lines
//   that fit the height whole are kept; the visible characters run to the end
//   of the last kept line (0 when none fits).
// - Alignment places each line by its width without trailing spaces, and the
//   block of kept lines within the height.
// - Metrics come at round(fontSize x pixelsPerUnit) pixels and are divided by
//   pixelsPerUnit again, so positions are in the rectangle's units, relative
//   to its pivot.
// - With rich text, "<color=name|#rrggbb[aa]>" ... "</color>" colours the
//   enclosed units, and "<quad size=S width=W />" makes its '<' an empty quad
//   S high and S x W wide standing on the line's bottom. Every other run from
//   '<' to the next '>' on the line is markup too. Markup units keep their
//   records and quads, of zero width and zero size.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIVertex.h"

namespace engine {

struct TextGenerationSettings {
  std::shared_ptr<Font> font;
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1.0f;
  bool richText = true;
  TextAnchor textAnchor = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  Vector2 generationExtents;
  Vector2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 1.0f;
  Color color = Color::White();
  // Lines past a truncating height still get their quads (the kept lines
  // and the visible count stay those that fit).
  bool generateOutOfBounds = false;
};

struct UICharInfo {
  Vector2 cursorPos;
  float charWidth = 0;
};

struct UILineInfo {
  int startCharIdx = 0;
  float height = 0;
  float topY = 0;
};

class TextGenerator {
 public:
  // Lays the text out; false (and nothing laid out) without a font.
  bool Populate(std::string_view text, const TextGenerationSettings& settings);

  const std::vector<UICharInfo>& characters() const { return characters_; }
  const std::vector<UILineInfo>& lines() const { return lines_; }  // kept lines only
  const std::vector<UIVertex>& verts() const { return verts_; }
  int characterCount() const { return static_cast<int>(characters_.size()); }
  int characterCountVisible() const { return visible_; }
  int lineCount() const { return static_cast<int>(lines_.size()); }
  // The box of the drawn quads.
  Rect rectExtents() const { return extents_; }

  // Width of the longest line laid out without wrapping.
  float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
  // Height of every line laid out at the settings' width, without truncation.
  float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);

 private:
  std::vector<UICharInfo> characters_;
  std::vector<UILineInfo> lines_;
  std::vector<UIVertex> verts_;
  int visible_ = 0;
  Rect extents_;
};

}  // namespace engine
