
#include <optional>
#include <string>

#include "core/words/DirtyWordsMgr.h"
#include "core/words/Emoji.h"
#include "engine/lua/Class.h"

namespace KXW {
namespace {

using Code = std::optional<std::string>;

// A code that is not given (nil) matches nothing, like one not in the index.
bool MatchGiven(const Code& value, EmojiInfo& info) {
  if (value) return Emoji::Match(*value, info);
  info = Emoji::Empty;
  return false;
}

void ExportWords() {
  using engine::lua::InOut;
  using engine::lua::Out;
  // The masked text and the entry come back as second results; the
  // argument in their place may be given or left out.
  engine::lua::Class<DirtyWordsMgr>("KXW.DirtyWordsMgr")
      .Static("Init", &DirtyWordsMgr::Init)
      .Static("LoadDirtyWords", &DirtyWordsMgr::LoadDirtyWords)
      .Static("BuildDirtyWordsTrie", &DirtyWordsMgr::BuildDirtyWordsTrie)
      .Static("CheckDirtyWords",
              [](const std::string& str, Out<std::string>& clean) { return DirtyWordsMgr::CheckDirtyWords(str, *clean); })
      .Static("CheckDirtyWords", [](const std::string& str, InOut<std::string>& clean) {
        return DirtyWordsMgr::CheckDirtyWords(str, *clean);
      });
  engine::lua::Class<EmojiInfo>("KXW.EmojiInfo")
      .Field("x", &EmojiInfo::x)
      .Field("y", &EmojiInfo::y)
      .Field("size", &EmojiInfo::size)
      .Field("length", &EmojiInfo::length);
  engine::lua::Class<Emoji>("KXW.Emoji")
      .StaticProperty("Empty", [] { return Emoji::Empty; })
      .Static("Init", &Emoji::Init)
      .Static("Match", [](const Code& value, Out<EmojiInfo>& info) { return MatchGiven(value, *info); })
      .Static("Match", [](const Code& value, InOut<EmojiInfo>& info) { return MatchGiven(value, *info); });
}
const engine::lua::Exports kWordsExports(&ExportWords);
}  // namespace

}  // namespace KXW
