#pragma once
// The index of emoji codes read from a comma-separated table: for a code, the
// x, y and size the table gives and the code's length in UTF-16 units.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace KXW {

struct EmojiInfo {
  float x = 0;
  float y = 0;
  float size = 0;
  int32_t length = 0;
  bool operator==(const EmojiInfo&) const = default;
};

class Emoji {
 public:
  // None until Init.
  static inline std::optional<std::unordered_map<std::string, EmojiInfo>> EmojiIndex;
  static inline const EmojiInfo Empty{};

  // Builds the index once from the table at asset path `cvs` (code in cell 1,
  // x, y and size in cells 3 to 5); later calls keep the first index. Rows
  // that lack a cell or a number, and repeated codes, are warned about and left out.
  static void Init(const std::string& cvs);
  // Sets info to the code's entry, or to Empty when it is not indexed.
  static bool Match(const std::string& value, EmojiInfo& info);

  static void ResetForTests() { EmojiIndex.reset(); }
};

}  // namespace KXW
