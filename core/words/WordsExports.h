#pragma once

namespace KXW {

// Exports KXW.DirtyWordsMgr, KXW.Emoji and KXW.EmojiInfo to scripts; once per
// process, before environments are built.
void ExportWords();

}  // namespace KXW
