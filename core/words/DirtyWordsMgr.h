#pragma once
// Masks forbidden words in player-written text. The word list (one word or
// phrase per line) is read on first use into the shared trie.
#include <optional>
#include <string>
#include <vector>

#include "core/words/Trie.h"

namespace KXW {

class DirtyWordsMgr {
 public:
  static constexpr const char* kWordListPath = "Assets/Res/config/dirty_words.txt";

  // Lines of the list as read (empty ones too); none until it is read. A list
  // that cannot be read counts as read and empty.
  static inline std::optional<std::vector<std::string>> m_DirtyWords;
  static Trie& m_Trie() { return Trie::Instance(); }

  static void Init();
  static void LoadDirtyWords();
  // Adds every line, trimmed of white space at both ends.
  static void BuildDirtyWordsTrie();
  // Reads the list first when it has not been read yet.
  static bool CheckDirtyWords(const std::string& str, std::string& cleanStr);

  static void ResetForTests();
};

}  // namespace KXW
