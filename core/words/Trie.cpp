/*
 * Stores words as paths of UTF-16 units and masks their occurrences in a text. AddWord grows the
 * tree from the root; CheckDirtyWorlds walks it from successive starts in the text and leaves it
 * unchanged.
 */
#include "core/words/Trie.h"

#include "engine/text/Utf.h"

namespace KXW {

Trie& Trie::Instance() {
  // Never deleted, so the reference stays valid even while other statics are destroyed at exit.
  static Trie* instance = new Trie();
  return *instance;
}

void Trie::AddWord(const std::string& word) {
  Node* node = &root;
  for (char16_t c : engine::text::ToUtf16(word)) {
    auto& child = node->children[c];
    if (!child) {
      child = std::make_unique<Node>();
      child->val = c;
    }
    node = child.get();
  }
  node->isEnd = true;
}

bool Trie::CheckDirtyWorlds(const std::string& str, std::string& cleanStr) const {
  const std::u16string text = engine::text::ToUtf16(str);
  // Matching reads text while the masks go into out, which has the same length, so one index
  // serves both.
  std::u16string out = text;
  bool dirty = false;
  size_t s = 0;
  while (s < text.size()) {
    const Node* node = &root;
    size_t next = s + 1;
    for (size_t e = s; e < text.size(); ++e) {
      auto it = node->children.find(text[e]);
      if (it == node->children.end()) break;
      node = it->second.get();
      if (node->isEnd) {
        for (size_t i = s; i <= e; ++i) out[i] = u'*';
        dirty = true;
        // Resumes after the masked word, so matches never overlap: with "ab" and "bc" listed,
        // "abc" becomes "**c".
        next = e + 1;
        break;
      }
    }
    s = next;
  }
  cleanStr = dirty ? engine::text::ToUtf8(out) : str;
  return dirty;
}

}  // namespace KXW
