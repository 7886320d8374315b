/*
 * Checks the emoji table, the tagging of whole strings and the fast splitting of runs. The first
 * test takes the keys apart again and compares their counts with the expected make-up of the
 * table. The second sends strings through the public entry point, with and without the key between
 * the tags. The third uses the slow trial split as the reference for the fast one on random runs.
 */
#include "chat/StandardEmoji.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "engine/text/Utf.h"

namespace KXW::Chat {
namespace {

std::string U8(std::initializer_list<char32_t> cps) {
  std::string s;
  for (char32_t c : cps) engine::text::AppendUtf8(s, c);
  return s;
}

std::string Tagged(const std::string& text, bool keep = true) {
  return StandardEmoji::ReplaceEmojiInStrWithTag(text, "[", "]", keep).value();
}

TEST(StandardEmojiTest, TheTableHasTheCompositionOfTheEmojiOfUnicodeEightAndEarlier) {
  const StandardEmoji& emoji = StandardEmoji::Instance();
  const auto& keys = emoji.EmojiUnicodeSet();
  EXPECT_EQ(keys.size(), 1617u);
  std::map<size_t, int> byLength;
  int basic = 0, flags = 0, modified = 0, loneRegional = 0;
  for (const std::string& key : keys) {
    std::vector<int32_t> codes;
    // Reads the hex parts between separators. After the last part end is key.size(), so start
    // becomes one more than that and the loop stops.
    for (size_t start = 0; start <= key.size();) {
      size_t end = key.find('_', start);
      if (end == std::string::npos) end = key.size();
      codes.push_back(static_cast<int32_t>(std::stoul(key.substr(start, end - start), nullptr, 16)));
      start = end + 1;
    }
    ++byLength[codes.size()];
    for (int32_t c : codes) EXPECT_LE(c, 0x1F9C0) << key;
    if (codes.size() == 1) {
      basic += codes[0] <= 0xFFFF;
      loneRegional += codes[0] >= 0x1F1E6 && codes[0] <= 0x1F1FF;
      EXPECT_TRUE(codes[0] == 0xA9 || codes[0] == 0xAE || codes[0] >= 0x203C) << key;
    } else if (codes.size() == 2) {
      const bool regional = codes[0] >= 0x1F1E6 && codes[0] <= 0x1F1FF && codes[1] >= 0x1F1E6 && codes[1] <= 0x1F1FF;
      flags += regional;
      modified += codes[1] >= 0x1F3FB && codes[1] <= 0x1F3FF;
    } else {
      EXPECT_GE(codes.size(), 3u);
      EXPECT_LE(codes.size(), 8u);
    }
  }
  EXPECT_EQ(byLength[1], 1018);
  EXPECT_EQ(basic, 163);
  EXPECT_EQ(loneRegional, 10);
  EXPECT_EQ(byLength[2], 577);
  EXPECT_EQ(flags, 257);
  EXPECT_EQ(modified, 320);
  // 15 families, 3 kisses, 3 couples and the eye in a speech bubble.
  EXPECT_EQ(keys.size() - byLength[1] - byLength[2], 22u);
  // The 1018 single emoji, the 16 regional letters that are emoji only in pairs, the joiner, the
  // variation selector, and the bases 0x1F590 and 0x1F596.
  EXPECT_EQ(emoji.SingleCodes().size(), 1038u);
  for (const char* named : {"A9", "1F468_200D_1F469_200D_1F467_200D_1F466", "1F469_200D_2764_FE0F_200D_1F48B_200D_1F468",
                            "1F468_200D_2764_FE0F_200D_1F468", "1F441_200D_1F5E8", "1F1FA_1F1F8", "1F44D_1F3FB",
                            "1F3FB", "1F3FF", "1F1E8", "1F1FA", "1F9C0"})
    EXPECT_TRUE(keys.count(named)) << named;
  // Most of these are parts of keys without being keys: bases that need a modifier, a letter that
  // needs a partner, the joiner and the selector. The last two, "23" and "1F9C1", occur in no key.
  for (const char* absent : {"1F590", "1F596", "1F1E6", "2764_FE0F", "200D", "FE0F", "23", "1F9C1"})
    EXPECT_FALSE(keys.count(absent)) << absent;
}

TEST(StandardEmojiTest, SequencesAreTaggedLongestFirstAndEverythingElseIsCopied) {
  struct Case {
    std::string in, keep, bare;
  };
  // In the heart case the selector belongs to the run but to no key there, so it is copied behind
  // the tag. A lone 0x1F1E8 is tagged, while a lone 0x1F1E6 passes through.
  const Case cases[] = {
      {"plain text #1", "plain text #1", "plain text #1"},
      {"", "", ""},
      {U8({0x1F600}), "[1F600]", "[]"},
      {U8({0x1F44D, 0x1F3FC, 0x1F600}), "[1F44D_1F3FC][1F600]", "[][]"},
      {U8({0x2764, 0xFE0F}), "[2764]" + U8({0xFE0F}), "[]" + U8({0xFE0F})},
      {U8({0x1F1FA, 0x1F1F8}), "[1F1FA_1F1F8]", "[]"},
      {U8({0x1F1E8}), "[1F1E8]", "[]"},
      {U8({0x1F1E6}), U8({0x1F1E6}), U8({0x1F1E6})},
      {U8({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467, 0x200D, 0x1F466}), "[1F468_200D_1F469_200D_1F467_200D_1F466]", "[]"},
      {"a" + U8({0x1F600}) + " b " + U8({0x1F601}) + "c", "a[1F600] b [1F601]c", "a[] b []c"},
      {U8({0xA9, 0x200D}), "[A9]" + U8({0x200D}), "[]" + U8({0x200D})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Tagged(c.in, true), c.keep);
    EXPECT_EQ(Tagged(c.in, false), c.bare);
  }
  EXPECT_EQ(StandardEmoji::ReplaceEmojiInStrWithTag(std::nullopt, "[", "]", true), std::nullopt);
  // A lone high surrogate at the end is copied as it stood.
  std::u16string lone = u"x";
  lone += static_cast<char16_t>(0xD83D);
  EXPECT_EQ(StandardEmoji::Instance().Replace(lone, u"[", u"]", true), lone);
}

TEST(StandardEmojiTest, TheFastSplitAgreesWithTryingEveryLengthOnRandomRuns) {
  StandardEmoji& emoji = StandardEmoji::Instance();
  // Code points that build known sequences often: joiners, hearts, people, flags, modifiers.
  const std::vector<int32_t> alphabet = {0x200D, 0xFE0F, 0x2764, 0x1F48B, 0x1F468, 0x1F469, 0x1F466, 0x1F467,
                                         0x1F441, 0x1F5E8, 0x1F1FA, 0x1F1F8, 0x1F1E8, 0x1F1E6, 0x1F44D, 0x1F3FB,
                                         0x1F3FF, 0x1F590, 0x261D, 0x1F600};
  // The fixed seed gives the same runs every time, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    std::vector<EmojiCodePoint> run;
    // Lengths from 1 to 24 lie on both sides of the 8 code points of the longest key, so the fast
    // split goes through its table as well as its check near the end of a stretch.
    const int n = 1 + static_cast<int>(random() % 24);
    for (int i = 0; i < n; ++i) {
      const int32_t cp = alphabet[random() % alphabet.size()];
      std::u16string units;
      engine::text::AppendUtf16(units, static_cast<char32_t>(cp));
      // Same form as Replace builds: -1 stands for the missing second unit of a code point in the
      // basic plane.
      run.push_back({units[0], units.size() > 1 ? units[1] : -1, cp});
    }
    ASSERT_EQ(emoji.FilterCurrentSequence(run, u"<", u">", true), emoji.FilterCurrentSequenceByTrial(run, u"<", u">", true))
        << "round " << round;
  }
}

}  // namespace
}  // namespace KXW::Chat
