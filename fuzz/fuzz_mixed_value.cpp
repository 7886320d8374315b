// Configuration text through the variant parsers, the vector Base64 decoder
// and the text-map splitters. Only the documented errors may come out, and a
// map that splits must concatenate back to text that splits the same way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "act/PropertiesParameter.h"
#include "core/common/Common.h"
#include "core/mixed/MixedValue.h"
#include "engine/collections/CollectionErrors.h"
#include "engine/text/TextError.h"

using KXW::Common;
using KXW::MixedValue;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const std::vector<std::string> words = [] {
    KXW::Act::AddMixedValueTypes();
    auto w = MixedValue::GetRegisteredTypes();
    w.push_back("unknown");
    return w;
  }();
  const std::string type = words[data[0] % words.size()];
  const char16_t sep = data[1] % 2 ? u';' : static_cast<char16_t>(data[1]);
  const char16_t kvSep = data[2] % 2 ? u'=' : static_cast<char16_t>(data[2]);
  const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);

  auto v = MixedValue::FromString(text, type);
  if (v && v->IsEmpty()) __builtin_trap();

  try {
    (void)Common::DecodeVec3Base64(text);
  } catch (const engine::ArgumentError&) {
    // more than twelve bytes
  }

  for (bool trim : {false, true}) {
    try {
      auto map = Common::SplitStringStringMap(text, sep, kvSep, trim);
      if (!trim && sep != kvSep && sep < 0xD800 && kvSep < 0xD800) {
        const std::string sepText = engine::text::ToUtf8(std::u16string(1, sep));
        const std::string kvText = engine::text::ToUtf8(std::u16string(1, kvSep));
        bool plain = true;  // values holding separators do not round trip
        for (const auto& [k, val] : map) {
          if (val.find(sepText) != std::string::npos || val.find(kvText) != std::string::npos) plain = false;
        }
        if (plain) {
          auto again = Common::SplitStringStringMap(Common::ConcatStringStringMap(map, sepText, kvText), sep, kvSep,
                                                    false);
          if (again.Count() != map.Count()) __builtin_trap();
        }
      }
    } catch (const engine::DuplicateKeyError&) {
    }
    try {
      (void)Common::SplitIntStringMap(text, sep, kvSep, trim);
    } catch (const engine::DuplicateKeyError&) {
    } catch (const engine::text::ParseError&) {
    }
  }
  return 0;
}
