#include "core/words/DirtyWordsMgr.h"

#include "core/tables/TextSource.h"
#include "engine/runtime/Log.h"
#include "engine/text/StringUtil.h"

namespace KXW {

void DirtyWordsMgr::Init() {
  LoadDirtyWords();
  BuildDirtyWordsTrie();
}

void DirtyWordsMgr::LoadDirtyWords() {
  auto text = TextSource::LoadText(kWordListPath);
  // Without a list the filter has no words; it is not asked for again on every check.
  m_DirtyWords = text ? engine::text::Split(*text, '\n') : std::vector<std::string>();
}

void DirtyWordsMgr::BuildDirtyWordsTrie() {
  if (!m_DirtyWords) return;
  for (const auto& line : *m_DirtyWords) m_Trie().AddWord(std::string(engine::text::Trim(line)));
}

bool DirtyWordsMgr::CheckDirtyWords(const std::string& str, std::string& cleanStr) {
  if (!m_DirtyWords) {
    engine::Log::Info("DirtyWordMgrInit");
    Init();
  }
  return m_Trie().CheckDirtyWorlds(str, cleanStr);
}

void DirtyWordsMgr::ResetForTests() {
  m_DirtyWords.reset();
  m_Trie().root = Trie::Node();
}

}  // namespace KXW
