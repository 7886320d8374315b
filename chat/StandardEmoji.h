#pragma once
// Finds the standard emoji sequences of a text and wraps each in tags the
// script chooses, so the UI can draw a picture in its place. The emoji set is
// a fixed table (emoji of Unicode 8.0 and earlier) built once, at first use.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/dispatch/Singleton.h"

namespace KXW::Chat {

struct EmojiCodePoint {
  int32_t leadSurrogates = 0;
  int32_t trailSurrogates = -1;
  int32_t unicodePoint = 0;
};

struct Section {
  int32_t startIndex = 0;
  int32_t endIndex = 0;
  std::u16string value;
};

class StandardEmoji : public ::Singleton<StandardEmoji> {
 public:
  static constexpr const char* unicodeSeparator = "_";
  static constexpr int kMaxKeyLength = 8;  // code points of the longest key

  StandardEmoji();

  // Scripts: nothing stays nothing.
  static std::optional<std::string> ReplaceEmojiInStrWithTag(const std::optional<std::string>& str,
                                                            const std::string& startTag, const std::string& endTag,
                                                            bool keepCodePoint);
  // The same over UTF-16 units (what the scanning counts in).
  std::u16string Replace(std::u16string_view str, std::u16string_view startTag, std::u16string_view endTag,
                         bool keepCodePoint);

  void Init();
  void InitUnicodeSet();
  void AddUnicodeToSet(const std::vector<int32_t>& codes);

  // The replacement of one run: the longest known sequence of a stretch wins, the
  // leftmost among equals, and the parts before and after it are split again.
  std::u16string FilterCurrentSequence(const std::vector<EmojiCodePoint>& sequence, std::u16string_view startTag,
                                       std::u16string_view endTag, bool keepCodePoint) const;
  // The same split by trying every length and start in turn (cubic in the run's length).
  std::u16string FilterCurrentSequenceByTrial(const std::vector<EmojiCodePoint>& sequence,
                                              std::u16string_view startTag, std::u16string_view endTag,
                                              bool keepCodePoint) const;
  void FilterSequenceRecursively(const std::vector<EmojiCodePoint>& sequence, int startIndex, int endIndex,
                                 std::vector<Section>& validSequences, std::u16string_view startTag,
                                 std::u16string_view endTag, bool keepCodePoint) const;
  static void AddCodePointToStr(std::u16string& str, const EmojiCodePoint& codePoint);

  static std::string KeyOf(const std::vector<int32_t>& codes);

  const std::unordered_set<std::string>& EmojiUnicodeSet() const { return emojiUnicodeSet; }
  const std::unordered_set<int32_t>& SingleCodes() const { return singleCodes; }

 private:
  std::u16string Tag(std::string_view key, std::u16string_view startTag, std::u16string_view endTag,
                     bool keepCodePoint) const;
  std::string KeyOf(const std::vector<EmojiCodePoint>& sequence, int start, int length) const;

  std::unordered_set<std::string> emojiUnicodeSet;
  std::unordered_set<int32_t> singleCodes;
  std::vector<EmojiCodePoint> unicodeSequence;
  std::u16string outString;
};

}  // namespace KXW::Chat
