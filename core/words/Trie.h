#pragma once
// A character trie over UTF-16 units: the forbidden words, and the masking
// pass over a text.
#include <map>
#include <memory>
#include <string>

namespace KXW {

class Trie {
 public:
  struct Node {
    char16_t val = u' ';
    bool isEnd = false;
    std::map<char16_t, std::unique_ptr<Node>> children;
  };

  // The shared trie, made on first use.
  static Trie& Instance();

  // The empty word marks only the root, which matching never consults.
  void AddWord(const std::string& word);
  // cleanStr gets the text with each unit of every match turned into '*';
  // true when anything was masked. From each start, the shortest listed word
  // there is the one masked.
  bool CheckDirtyWorlds(const std::string& str, std::string& cleanStr) const;

  Node root;
};

}  // namespace KXW
