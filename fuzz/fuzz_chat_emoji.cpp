// The emoji tagger over arbitrary UTF-16 text, checked against the split that tries every length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "chat/StandardEmoji.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  auto& emoji = KXW::Chat::StandardEmoji::Instance();
  const std::u16string tagged = emoji.Replace(text, u"<", u">", true);
  // Without tags nothing is added: every unit of the text is kept or replaced by nothing.
  const std::u16string bare = emoji.Replace(text, u"", u"", false);
  if (bare.size() > text.size()) std::abort();
  // Short runs: the fast split equals the literal one.
  std::vector<KXW::Chat::EmojiCodePoint> run;
  for (size_t i = 0; i < text.size() && run.size() < 12; ++i) {
    const int32_t unit = text[i];
    if (emoji.SingleCodes().count(unit)) run.push_back({unit, -1, unit});
  }
  if (emoji.FilterCurrentSequence(run, u"<", u">", true) != emoji.FilterCurrentSequenceByTrial(run, u"<", u">", true))
    std::abort();
  (void)tagged;
  return 0;
}
