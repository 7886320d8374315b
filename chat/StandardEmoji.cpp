/*
 * Builds a table of known emoji and replaces those found in a text with tagged keys.
 * InitUnicodeSet expands the constant tables below into keys, which are upper-case hex code points
 * joined by a separator, and also records every code point that occurs in a key. Replace uses
 * those code points to cut the text into runs of possible emoji, and FilterCurrentSequence splits
 * a run into known keys and plain code points. Replace keeps its run and its output in members of
 * the single instance, so two calls must not overlap.
 */
#include "chat/StandardEmoji.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "engine/text/Utf.h"

namespace KXW::Chat {
namespace {

// Both ends are included: 0x2194 to 0x2199 stands for six code points.
struct Range {
  int32_t first, last;
};

// Single emoji: 163 in the basic plane (with U+00A9 and U+00AE), 855 above it,
// regional-indicator letters apart (below).
constexpr Range kSingles[] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23E9, 0x23F3}, {0x23F8, 0x23FA},
    {0x24C2, 0x24C2}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604},
    {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2648, 0x2653},
    {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267F, 0x267F},
    {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A1}, {0x26AA, 0x26AB},
    {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1},
    {0x26D3, 0x26D4}, {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702},
    {0x2705, 0x2705}, {0x2708, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716},
    {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747},
    {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2763, 0x2764}, {0x2795, 0x2797},
    {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F170, 0x1F171}, {0x1F17E, 0x1F17F}, {0x1F18E, 0x1F18E},
    {0x1F191, 0x1F19A}, {0x1F201, 0x1F202}, {0x1F21A, 0x1F21A}, {0x1F22F, 0x1F22F}, {0x1F232, 0x1F23A},
    {0x1F250, 0x1F251}, {0x1F300, 0x1F321}, {0x1F324, 0x1F393}, {0x1F396, 0x1F397}, {0x1F399, 0x1F39B},
    {0x1F39E, 0x1F3F0}, {0x1F3F3, 0x1F3F5}, {0x1F3F7, 0x1F4FD}, {0x1F4FF, 0x1F53D}, {0x1F549, 0x1F54E},
    {0x1F550, 0x1F567}, {0x1F56F, 0x1F570}, {0x1F573, 0x1F579}, {0x1F587, 0x1F587}, {0x1F58A, 0x1F58D},
    {0x1F595, 0x1F595}, {0x1F5A5, 0x1F5A5}, {0x1F5A8, 0x1F5A8}, {0x1F5B1, 0x1F5B2}, {0x1F5BC, 0x1F5BC},
    {0x1F5C2, 0x1F5C4}, {0x1F5D1, 0x1F5D3}, {0x1F5DC, 0x1F5DE}, {0x1F5E1, 0x1F5E1}, {0x1F5E3, 0x1F5E3},
    {0x1F5E8, 0x1F5E8}, {0x1F5EF, 0x1F5EF}, {0x1F5F3, 0x1F5F3}, {0x1F5FA, 0x1F64F}, {0x1F680, 0x1F6C5},
    {0x1F6CB, 0x1F6D0}, {0x1F6E0, 0x1F6E5}, {0x1F6EB, 0x1F6EC}, {0x1F6F0, 0x1F6F0}, {0x1F910, 0x1F918},
    {0x1F980, 0x1F984}, {0x1F9C0, 0x1F9C0},
};

// Regional-indicator letters that are emoji on their own.
constexpr const char* kLoneRegionalLetters = "CDEFGIJKRU";

// Flags: the regions of ISO 3166-1 and the eight codes reserved for flags.
constexpr const char* kFlagRegions =
    "AD AE AF AG AI AL AM AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BQ BR BS BT BV BW BY BZ "
    "CA CC CD CF CG CH CI CK CL CM CN CO CR CU CV CW CX CY CZ DE DJ DK DM DO DZ EC EE EG EH ER ES ET FI FJ FK FM FO FR "
    "GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR IS IT JE JM JO "
    "JP KE KG KH KI KM KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME MF MG MH MK ML MM MN MO MP MQ MR "
    "MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF PG PH PK PL PM PN PR PS PT PW PY QA RE RO "
    "RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR SS ST SV SX SY SZ TC TD TF TG TH TJ TK TL TM TN TO TR TT TV "
    "TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF WS YE YT ZA ZM ZW "
    "AC CP DG EA EU IC TA UN";

// Emoji that take a skin-tone modifier.
constexpr Range kModifierBases[] = {
    {0x261D, 0x261D},   {0x26F9, 0x26F9},   {0x270A, 0x270D},   {0x1F385, 0x1F385}, {0x1F3C3, 0x1F3C4},
    {0x1F3CA, 0x1F3CB}, {0x1F442, 0x1F443}, {0x1F446, 0x1F450}, {0x1F466, 0x1F469}, {0x1F46E, 0x1F46E},
    {0x1F470, 0x1F478}, {0x1F47C, 0x1F47C}, {0x1F481, 0x1F483}, {0x1F485, 0x1F487}, {0x1F4AA, 0x1F4AA},
    {0x1F575, 0x1F575}, {0x1F590, 0x1F590}, {0x1F595, 0x1F596}, {0x1F645, 0x1F647}, {0x1F64B, 0x1F64F},
    {0x1F6A3, 0x1F6A3}, {0x1F6B4, 0x1F6B6}, {0x1F6C0, 0x1F6C0}, {0x1F918, 0x1F918},
};
// The five skin tones. They also lie inside a range of kSingles, so a modifier with no base before
// it is still tagged as an emoji of its own.
constexpr int32_t kFirstModifier = 0x1F3FB, kLastModifier = 0x1F3FF;

constexpr int32_t ZWJ = 0x200D, VS16 = 0xFE0F, MAN = 0x1F468, WOMAN = 0x1F469, BOY = 0x1F466, GIRL = 0x1F467,
                  HEART = 0x2764, KISS = 0x1F48B;

// Builds the 22 sequences held together by joiners: 3 parent pairs times 5 sets of children, 3
// kisses, 3 couples and the eye in a speech bubble. The longest, the kiss, has 8 code points,
// which is the value of kMaxKeyLength; a longer sequence added here would never be found by
// FilterCurrentSequence unless that limit and its 8-bit masks grow too.
const std::vector<std::vector<int32_t>>& JoinerSequences() {
  static const std::vector<std::vector<int32_t>> sequences = [] {
    std::vector<std::vector<int32_t>> out;
    const std::array<std::array<int32_t, 2>, 3> parents = {{{MAN, WOMAN}, {MAN, MAN}, {WOMAN, WOMAN}}};
    const std::vector<std::vector<int32_t>> children = {{BOY}, {GIRL}, {GIRL, BOY}, {BOY, BOY}, {GIRL, GIRL}};
    for (const auto& p : parents) {
      for (const auto& kids : children) {
        std::vector<int32_t> family = {p[0], ZWJ, p[1]};
        // Each child brings its own joiner, so a family has 5 code points with one child and 7
        // with two.
        for (int32_t kid : kids) family.insert(family.end(), {ZWJ, kid});
        out.push_back(std::move(family));
      }
    }
    // The order inside a pair matters because keys are compared code by code: mixed couples start
    // with the woman, while the mixed families above start with the man.
    const std::array<std::array<int32_t, 2>, 3> couples = {{{WOMAN, MAN}, {MAN, MAN}, {WOMAN, WOMAN}}};
    for (const auto& c : couples) out.push_back({c[0], ZWJ, HEART, VS16, ZWJ, KISS, ZWJ, c[1]});
    for (const auto& c : couples) out.push_back({c[0], ZWJ, HEART, VS16, ZWJ, c[1]});
    out.push_back({0x1F441, ZWJ, 0x1F5E8});
    return out;
  }();
  return sequences;
}

// Takes upper-case letters only: 'U' is 20 places after 'A', so it gives 0x1F1E6 + 20 = 0x1F1FA.
int32_t RegionalIndicator(char letter) { return 0x1F1E6 + (letter - 'A'); }

// The table and the scan both build their keys here, so the format can change in one place without
// breaking the look-ups. The separator is added only to a key that already has content, which lets
// a caller grow a key one code at a time: "1F1FA" becomes "1F1FA_1F1F8".
void AppendHex(std::string& key, int32_t code) {
  char buf[12];
  std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(code));
  if (!key.empty()) key += StandardEmoji::unicodeSeparator;
  key += buf;
}

}  // namespace

StandardEmoji::StandardEmoji() { Init(); }

void StandardEmoji::Init() {
  outString.clear();
  unicodeSequence.clear();
  InitUnicodeSet();
}

// Rebuilds both sets from nothing, so it can be run again. The preference for long keys is applied
// when a run is split and does not depend on the order of insertion here.
void StandardEmoji::InitUnicodeSet() {
  emojiUnicodeSet.clear();
  singleCodes.clear();
  // Longest first, as the table is read.
  std::vector<std::vector<int32_t>> joined = JoinerSequences();
  std::stable_sort(joined.begin(), joined.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  for (const auto& codes : joined) AddUnicodeToSet(codes);
  // Codes are two letters with exactly one space between them. The step is 3 while a space follows
  // and 2 after the last pair, which lands on the terminator instead of jumping over it.
  for (const char* r = kFlagRegions; *r; r += (r[2] ? 3 : 2)) AddUnicodeToSet({RegionalIndicator(r[0]), RegionalIndicator(r[1])});
  // 64 bases times 5 tones give 320 keys. A base need not be an emoji alone: 0x1F590 and 0x1F596
  // are missing from kSingles, so without a modifier they are copied as plain text.
  for (const Range& range : kModifierBases)
    for (int32_t base = range.first; base <= range.last; ++base)
      for (int32_t modifier = kFirstModifier; modifier <= kLastModifier; ++modifier) AddUnicodeToSet({base, modifier});
  for (const Range& range : kSingles)
    for (int32_t code = range.first; code <= range.last; ++code) AddUnicodeToSet({code});
  for (const char* letter = kLoneRegionalLetters; *letter; ++letter) AddUnicodeToSet({RegionalIndicator(*letter)});
}

// singleCodes receives the parts and emojiUnicodeSet the whole. A joiner or variation selector can
// therefore keep a run going in Replace although it is no key itself.
void StandardEmoji::AddUnicodeToSet(const std::vector<int32_t>& codes) {
  for (int32_t code : codes) singleCodes.insert(code);
  emojiUnicodeSet.insert(KeyOf(codes));
}

std::string StandardEmoji::KeyOf(const std::vector<int32_t>& codes) {
  std::string key;
  for (int32_t code : codes) AppendHex(key, code);
  return key;
}

// The caller must keep start and start + length within the sequence; nothing is checked here.
std::string StandardEmoji::KeyOf(const std::vector<EmojiCodePoint>& sequence, int start, int length) const {
  std::string key;
  for (int i = start; i < start + length; ++i) AppendHex(key, sequence[static_cast<size_t>(i)].unicodePoint);
  return key;
}

// Writes back the original UTF-16 units, with -1 marking a missing one, so text that is not
// replaced comes out unchanged.
void StandardEmoji::AddCodePointToStr(std::u16string& str, const EmojiCodePoint& codePoint) {
  if (codePoint.leadSurrogates != -1) str += static_cast<char16_t>(codePoint.leadSurrogates);
  if (codePoint.trailSurrogates != -1) str += static_cast<char16_t>(codePoint.trailSurrogates);
}

std::u16string StandardEmoji::Tag(std::string_view key, std::u16string_view startTag, std::u16string_view endTag,
                                  bool keepCodePoint) const {
  // With keepCodePoint and the tags "[" and "]", the key 1F600 gives "[1F600]"; without it the
  // tags stand side by side as "[]".
  std::u16string out(startTag);
  if (keepCodePoint) out.append(key.begin(), key.end());  // keys are ASCII
  out += endTag;
  return out;
}

std::optional<std::string> StandardEmoji::ReplaceEmojiInStrWithTag(const std::optional<std::string>& str,
                                                                  const std::string& startTag,
                                                                  const std::string& endTag, bool keepCodePoint) {
  // A missing string stays missing, while an empty one goes through the scan and comes back empty.
  if (!str) return std::nullopt;
  using engine::text::ToUtf16;
  return engine::text::ToUtf8(Instance().Replace(ToUtf16(*str), ToUtf16(startTag), ToUtf16(endTag), keepCodePoint));
}

std::u16string StandardEmoji::Replace(std::u16string_view str, std::u16string_view startTag,
                                      std::u16string_view endTag, bool keepCodePoint) {
  // Both buffers outlive the call, so leftovers from the previous text must go first.
  outString.clear();
  unicodeSequence.clear();
  auto flush = [&] {
    if (unicodeSequence.empty()) return;
    outString += FilterCurrentSequence(unicodeSequence, startTag, endTag, keepCodePoint);
    unicodeSequence.clear();
  };
  for (size_t i = 0; i < str.size();) {
    EmojiCodePoint cp;
    const char16_t unit = str[i];
    if (engine::text::IsHighSurrogate(unit) && i + 1 < str.size()) {
      const char16_t next = str[i + 1];  // taken whatever its value
      // For the pair D83D DE00 this is 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600.
      cp = {unit, next, ((unit - 0xD800) * 0x400) + (next - 0xDC00) + 0x10000};
      i += 2;
    } else {
      cp = {unit, -1, unit};
      i += 1;
    }
    if (singleCodes.count(cp.unicodePoint)) {
      unicodeSequence.push_back(cp);
    } else {
      // The pending run stands before this code point in the text, so it has to be written first
      // to keep the order.
      flush();
      AddCodePointToStr(outString, cp);
    }
  }
  // A text that ends in an emoji has no later code point to trigger the flush, so its last run is
  // written here.
  flush();
  return outString;
}

// Finds the key lengths possible at each start, then cuts the run with a stack of stretches
// instead of recursion. The sparse table answers which start has the longest key without a rescan
// of the stretch, which keeps long runs cheap. The result must equal that of
// FilterCurrentSequenceByTrial.
std::u16string StandardEmoji::FilterCurrentSequence(const std::vector<EmojiCodePoint>& sequence,
                                                    std::u16string_view startTag, std::u16string_view endTag,
                                                    bool keepCodePoint) const {
  const int n = static_cast<int>(sequence.size());
  // For each position, the lengths (bit L-1) of the keys that start there.
  std::vector<uint8_t> lengths(static_cast<size_t>(n), 0);
  std::vector<int8_t> longest(static_cast<size_t>(n), 0);
  for (int s = 0; s < n; ++s) {
    std::string key;
    for (int len = 1; len <= kMaxKeyLength && s + len <= n; ++len) {
      // The key grows by one code per step, so a start costs at most 8 look-ups. Man, joiner,
      // woman, joiner, girl, joiner, boy has keys of lengths 1, 5 and 7 at its first position:
      // lengths becomes 0x51 and longest 7.
      AppendHex(key, sequence[static_cast<size_t>(s + len - 1)].unicodePoint);
      if (emojiUnicodeSet.count(key)) {
        lengths[static_cast<size_t>(s)] |= static_cast<uint8_t>(1u << (len - 1));
        longest[static_cast<size_t>(s)] = static_cast<int8_t>(len);
      }
    }
  }
  // Sparse table of the leftmost position of the longest key over 2^k positions.
  std::vector<std::vector<int>> best{std::vector<int>(static_cast<size_t>(n))};
  for (int s = 0; s < n; ++s) best[0][static_cast<size_t>(s)] = s;
  // A tie goes to the first argument, so callers must pass the position further left first; this
  // is what makes the leftmost key win.
  auto better = [&](int a, int b) { return longest[static_cast<size_t>(b)] > longest[static_cast<size_t>(a)] ? b : a; };
  for (int k = 1; (1 << k) <= n; ++k) {
    std::vector<int> row(static_cast<size_t>(n - (1 << k) + 1));
    for (size_t s = 0; s < row.size(); ++s)
      row[s] = better(best[static_cast<size_t>(k - 1)][s], best[static_cast<size_t>(k - 1)][s + (1u << (k - 1))]);
    best.push_back(std::move(row));
  }
  auto leftmostLongest = [&](int a, int b) {  // over [a, b], a <= b
    // Two windows of 2^k positions cover the stretch and may overlap, which does no harm to a
    // maximum. For [2, 7] there are 6 positions, k is 2, and the windows are 2 to 5 and 4 to 7.
    int k = 31 - __builtin_clz(static_cast<unsigned>(b - a + 1));
    return better(best[static_cast<size_t>(k)][static_cast<size_t>(a)],
                  best[static_cast<size_t>(k)][static_cast<size_t>(b - (1 << k) + 1)]);
  };
  // Longest key within [s, b] starting at s.
  auto fitting = [&](int s, int b) {
    const int room = std::min(kMaxKeyLength, b - s + 1);
    // Drops the lengths that would run past b. With a mask of 0x51 and room for 6, 0x11 is left
    // and the answer is 5. Zero is handled apart because __builtin_clz is undefined for it.
    const unsigned mask = lengths[static_cast<size_t>(s)] & ((1u << room) - 1);
    return mask ? 32 - __builtin_clz(mask) : 0;
  };

  std::vector<Section> sections;
  std::vector<std::pair<int, int>> stretches{{0, n - 1}};
  while (!stretches.empty()) {
    auto [a, b] = stretches.back();
    stretches.pop_back();
    // A key that touches the edge of its stretch leaves an empty part on that side.
    if (a > b) continue;
    // Keys starting at or before b-7 fit whole; the last seven starts are checked against b.
    int where = -1, length = 0;
    // For the stretch [0, 9] this is 2: starts 0 to 2 come from the table, and 3 to 9 are tested
    // one by one. In a stretch shorter than 8 it falls below a, and every start is tested.
    const int freeEnd = b - kMaxKeyLength + 1;
    if (freeEnd >= a) {
      where = leftmostLongest(a, freeEnd);
      length = longest[static_cast<size_t>(where)];
    }
    for (int s = std::max(a, freeEnd + 1); s <= b; ++s) {
      const int len = fitting(s, b);
      // Only a strictly longer key replaces the current one, so the earlier start wins a tie.
      if (len > length) {
        length = len;
        where = s;
      }
    }
    if (length > 1) {
      sections.push_back({where, where + length - 1,
                          Tag(KeyOf(sequence, where, length), startTag, endTag, keepCodePoint)});
      // Both remaining parts are searched again within their new bounds, so no later key can reach
      // into the section just taken.
      stretches.push_back({where + length, b});
      stretches.push_back({a, where - 1});
      continue;
    }
    for (int s = a; s <= b; ++s) {
      Section single{s, s, {}};
      // Bit 0 is tested rather than longest, because the longest key at s may reach beyond b while
      // the single code point is still a key.
      if (lengths[static_cast<size_t>(s)] & 1u) {
        single.value = Tag(KeyOf(sequence, s, 1), startTag, endTag, keepCodePoint);
      } else {
        AddCodePointToStr(single.value, sequence[static_cast<size_t>(s)]);
      }
      sections.push_back(std::move(single));
    }
  }
  // Sections are added in the order of their discovery. They never overlap, so the start index
  // alone restores the order of the text.
  std::sort(sections.begin(), sections.end(),
            [](const Section& x, const Section& y) { return x.startIndex < y.startIndex; });
  std::u16string out;
  for (const Section& s : sections) out += s.value;
  return out;
}

std::u16string StandardEmoji::FilterCurrentSequenceByTrial(const std::vector<EmojiCodePoint>& sequence,
                                                           std::u16string_view startTag, std::u16string_view endTag,
                                                           bool keepCodePoint) const {
  std::vector<Section> sections;
  FilterSequenceRecursively(sequence, 0, static_cast<int>(sequence.size()) - 1, sections, startTag, endTag,
                            keepCodePoint);
  std::sort(sections.begin(), sections.end(),
            [](const Section& x, const Section& y) { return x.startIndex < y.startIndex; });
  std::u16string out;
  for (const Section& s : sections) out += s.value;
  return out;
}

// Tries lengths from the whole stretch downwards and starts from left to right, so the first hit
// is the leftmost longest key. Sections arrive out of order, since a match is stored before the
// part to its left; the caller sorts them.
void StandardEmoji::FilterSequenceRecursively(const std::vector<EmojiCodePoint>& sequence, int startIndex,
                                              int endIndex, std::vector<Section>& validSequences,
                                              std::u16string_view startTag, std::u16string_view endTag,
                                              bool keepCodePoint) const {
  const int a = startIndex, b = endIndex;
  // Ends the recursion: a match at the very start or end of a stretch passes on an empty range.
  if (a < 0 || a > b || b > static_cast<int>(sequence.size()) - 1) return;
  for (int len = b - a + 1; len >= 1; --len) {
    for (int s = a; s <= b - len + 1; ++s) {
      const std::string key = KeyOf(sequence, s, len);
      if (emojiUnicodeSet.count(key)) {
        validSequences.push_back({s, s + len - 1, Tag(key, startTag, endTag, keepCodePoint)});
        // A longer match splits the stretch and ends this call. At length 1 the loop goes on
        // instead, so each remaining position is stored exactly once, tagged or plain.
        if (len > 1) {
          FilterSequenceRecursively(sequence, a, s - 1, validSequences, startTag, endTag, keepCodePoint);
          FilterSequenceRecursively(sequence, s + len, b, validSequences, startTag, endTag, keepCodePoint);
          return;
        }
      } else if (len == 1) {
        Section plain{s, s, {}};
        AddCodePointToStr(plain.value, sequence[static_cast<size_t>(s)]);
        validSequences.push_back(std::move(plain));
      }
    }
  }
}

}  // namespace KXW::Chat
