#pragma once
// Stanzas for the chat benchmarks: parsed once into copies, or only counted.
#include <memory>
#include <string>
#include <vector>

#include <gloox/parser.h>
#include <gloox/taghandler.h>

namespace chat_bench {

struct Collect : gloox::TagHandler {
  std::vector<std::unique_ptr<gloox::Tag>> tags;
  void handleTag(gloox::Tag* tag) override { tags.emplace_back(tag->clone()); }
};

struct Count : gloox::TagHandler {
  int n = 0;
  void handleTag(gloox::Tag*) override { ++n; }
};

inline std::vector<std::unique_ptr<gloox::Tag>> ParseAll(std::string xml) {
  Collect collect;
  gloox::Parser parser(&collect);
  parser.feed(xml);
  return std::move(collect.tags);
}

// The library's own parse of the stream text: the comparison point.
inline int CountParsed(std::string xml) {
  Count count;
  gloox::Parser parser(&count);
  parser.feed(xml);
  return count.n;
}

}  // namespace chat_bench
