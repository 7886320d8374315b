#include "engine/ui/TextGenerator.h"

#include <gtest/gtest.h>

#include "engine/text/Utf.h"
#include "engine/ui/Font.h"

namespace engine {
namespace {

// Advances straight from the font, for comparison.
float Advance(char32_t c, int size = 20) {
  auto font = Font::GetBuiltin();
  std::string s;
  text::AppendUtf8(s, c);
  font->RequestCharactersInTexture(s, size);
  return static_cast<float>(font->GetCharacterInfo(c, size)->advance);
}

float Width(std::string_view s, int size = 20) {
  float w = 0;
  for (char32_t c : text::CodePoints(s)) w += Advance(c, size);
  return w;
}

TextGenerationSettings Settings(float w, float h) {
  TextGenerationSettings s;
  s.font = Font::GetBuiltin();
  s.fontSize = 20;
  s.generationExtents = {w, h};
  s.pivot = {0, 1};  // local origin at the top left
  return s;
}

float LineHeight() { return static_cast<float>(Font::GetBuiltin()->LineHeight(20)); }

// A font keeps a size object for each pixel size it was asked for: what it
// measures at a size is what a fresh font measures there, whatever came before.
TEST(FontTest, MetricsAtASizeDoNotDependOnTheSizesMeasuredBefore) {
  const std::string file = std::string(Font::kSystemFontFolder) + "DejaVuSans.ttf";
  auto font = Font::FromFile(file);
  const struct {
    int size;
    const char* text;
  } steps[] = {{14, "Hello, commander!"}, {22, "Tap [Go] now"},      {14, "xyz 0123456789 AVAWAT"},
               {30, "Hello, commander!"}, {22, "WAVE fill; \u03a9\u03bc"}, {13, "Hi \u6218\u6597"},
               {30, "xyz"},               {14, "fifl Wo ."}};
  for (const auto& step : steps) {
    font->RequestCharactersInTexture(step.text, step.size);
    auto fresh = Font::FromFile(file);
    fresh->RequestCharactersInTexture(step.text, step.size);
    for (char32_t c : text::CodePoints(step.text)) {
      EXPECT_EQ(font->GetCharacterInfo(c, step.size)->advance, fresh->GetCharacterInfo(c, step.size)->advance)
          << "U+" << std::hex << static_cast<uint32_t>(c) << std::dec << " at " << step.size;
    }
    EXPECT_EQ(font->LineHeight(step.size), fresh->LineHeight(step.size)) << step.size;
    EXPECT_EQ(font->Ascent(step.size), fresh->Ascent(step.size)) << step.size;
  }
}

TEST(TextGeneratorTest, EveryUnitHasARecordAndAQuadAtFreeTypesAdvances) {
  TextGenerator g;
  const std::string text = "Hi 战斗\n😀!";  // the emoji is two UTF-16 units
  ASSERT_TRUE(g.Populate(text, Settings(1000, 1000)));
  ASSERT_EQ(g.characterCount(), 9);
  ASSERT_EQ(g.verts().size(), 36u);
  EXPECT_EQ(g.characterCountVisible(), 9);
  EXPECT_EQ(g.lineCount(), 2);
  float x = 0;
  const char32_t first[] = {U'H', U'i', U' ', U'战', U'斗'};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(g.characters()[i].cursorPos.x, x) << i;
    EXPECT_FLOAT_EQ(g.characters()[i].charWidth, Advance(first[i])) << i;
    x += Advance(first[i]);
  }
  // The space, the line break and the emoji's second unit draw nothing.
  for (int i : {2, 5, 7}) EXPECT_EQ(g.verts()[i * 4].position, g.verts()[i * 4 + 2].position) << i;
  EXPECT_NE(g.verts()[0].position, g.verts()[2].position);
  EXPECT_FLOAT_EQ(g.verts()[0 * 4 + 2].position.x, Advance(U'H'));
  // The second line starts at the left, one line down.
  EXPECT_FLOAT_EQ(g.characters()[6].cursorPos.x, 0);
  EXPECT_FLOAT_EQ(g.characters()[6].cursorPos.y, -LineHeight());
  EXPECT_FLOAT_EQ(g.characters()[8].cursorPos.x, Advance(U'😀'));
  EXPECT_FALSE(TextGenerator().Populate("x", TextGenerationSettings{}));
}

TEST(TextGeneratorTest, LinesWrapAtSpacesAndALongWordAtACharacter) {
  TextGenerator g;
  const float hello = Width("hello"), space = Width(" ");
  // Room for "hello wor" but not "hello world".
  auto s = Settings(hello + space + Width("wor") + 1, 1000);
  ASSERT_TRUE(g.Populate("hello world", s));
  ASSERT_EQ(g.lineCount(), 2);
  EXPECT_EQ(g.lines()[1].startCharIdx, 6);  // the space stays on the first line
  EXPECT_FLOAT_EQ(g.characters()[6].cursorPos.x, 0);

  s.generationExtents.x = Width("abc") + 1;
  ASSERT_TRUE(g.Populate("abcdefg", s));
  ASSERT_EQ(g.lineCount(), 3);
  EXPECT_EQ(g.lines()[1].startCharIdx, 3);
  EXPECT_EQ(g.lines()[2].startCharIdx, 6);
  EXPECT_FLOAT_EQ(g.GetPreferredWidth("abcdefg", s), Width("abcdefg"));
  EXPECT_FLOAT_EQ(g.GetPreferredHeight("abcdefg", s), 3 * LineHeight());

  // Without wrapping only line breaks end lines.
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  ASSERT_TRUE(g.Populate("abcdefg", s));
  EXPECT_EQ(g.lineCount(), 1);
}

TEST(TextGeneratorTest, TruncationKeepsWholeLinesAndCountsTheVisibleUnits) {
  TextGenerator g;
  auto s = Settings(Width("abc") + 1, LineHeight() * 2 + 0.5f);
  ASSERT_TRUE(g.Populate("abcdefghij", s));
  EXPECT_EQ(g.lineCount(), 2);
  EXPECT_EQ(g.characterCount(), 10);
  EXPECT_EQ(g.characterCountVisible(), 6);
  for (int i = 6; i < 10; ++i) EXPECT_EQ(g.verts()[i * 4].position, g.verts()[i * 4 + 2].position) << i;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  ASSERT_TRUE(g.Populate("abcdefghij", s));
  EXPECT_EQ(g.characterCountVisible(), 10);
  // A height below one line keeps nothing.
  s.verticalOverflow = VerticalWrapMode::Truncate;
  s.generationExtents.y = LineHeight() - 1;
  ASSERT_TRUE(g.Populate("abc", s));
  EXPECT_EQ(g.characterCountVisible(), 0);
}

TEST(TextGeneratorTest, AlignmentSpacingAndPixelsPerUnitPlaceLines) {
  TextGenerator g;
  auto s = Settings(200, 100);
  s.textAnchor = TextAnchor::MiddleCenter;
  ASSERT_TRUE(g.Populate("ab", s));
  EXPECT_FLOAT_EQ(g.characters()[0].cursorPos.x, (200 - Width("ab")) / 2);
  EXPECT_FLOAT_EQ(g.characters()[0].cursorPos.y, -(100 - LineHeight()) / 2);
  s.textAnchor = TextAnchor::UpperRight;
  s.lineSpacing = 2;
  ASSERT_TRUE(g.Populate("ab\nc", s));
  EXPECT_FLOAT_EQ(g.characters()[3].cursorPos.x, 200 - Width("c"));
  EXPECT_FLOAT_EQ(g.characters()[3].cursorPos.y, -2 * LineHeight());
  // At two pixels per unit the metrics come at size 40, halved.
  s = Settings(1000, 1000);
  s.pixelsPerUnit = 2;
  ASSERT_TRUE(g.Populate("M", s));
  EXPECT_FLOAT_EQ(g.characters()[0].charWidth, Advance(U'M', 40) / 2);
}

}  // namespace
}  // namespace engine
