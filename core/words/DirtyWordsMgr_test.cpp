/*
 * Checks the masking of listed words and when the list is read. Each list is written as a real
 * asset and loaded through the text source by the first check or by Init. List and trie are shared
 * static state, so they are reset around each test and before each masking case.
 */
#include "core/words/DirtyWordsMgr.h"

#include <gtest/gtest.h>

#include "core/tables/TableTesting.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/text/Utf.h"

namespace KXW {
namespace {

struct DirtyWordsTest : engine::testing::EngineTest {
  testing::AssetFolder assets;
  void SetUp() override { DirtyWordsMgr::ResetForTests(); }
  void TearDown() override { DirtyWordsMgr::ResetForTests(); }

  // Only writes the file; a list already loaded stays in use until Init or a reset.
  void List(const std::string& text) const { assets.Write(DirtyWordsMgr::kWordListPath, text); }
};

TEST_F(DirtyWordsTest, Masking) {
  struct Case {
    std::string words;
    std::string text;
    std::string clean;
    bool dirty;
  };
  // With "aa" on "aaa" the first two units are masked and the one left is too short to match. The
  // list with blank lines shows that they add no word, which might otherwise match everywhere.
  const Case cases[] = {
      {"ab\nabc", "abcd", "**cd", true},  // the shortest word from a start is masked
      {"ab", "xab", "x**", true},
      {"ab", "aab", "a**", true},
      {"ab", "ab ab", "** **", true},
      {"aa", "aaa", "**a", true},
      {"abc\nbcd", "abcd", "***d", true},  // masked units start no new match
      {"bcd\nab", "abcd", "**cd", true},
      {"ab", "no match here", "no match here", false},
      {"ab", "", "", false},
      {"AB", "ab", "ab", false},
      {"  ab \r\n\n\r\n", "xaby", "x**y", true},
      {"\n\n", "anything", "anything", false},
      {"bad word", "a bad word!", "a ********!", true},
      {"坏蛋", "你是坏蛋吗", "你是**吗", true},
      {"\U0001F600", "x\U0001F600y", "x**y", true},  // one mask per UTF-16 unit
  };
  for (const Case& c : cases) {
    DirtyWordsMgr::ResetForTests();
    List(c.words);
    // Shows that the output is overwritten even when no word is found.
    std::string clean = "stale";
    EXPECT_EQ(DirtyWordsMgr::CheckDirtyWords(c.text, clean), c.dirty) << c.words << " / " << c.text;
    EXPECT_EQ(clean, c.clean) << c.words << " / " << c.text;
    EXPECT_EQ(engine::text::Utf16Length(clean), engine::text::Utf16Length(c.text));
  }
}

TEST_F(DirtyWordsTest, ListIsReadOnFirstCheck) {
  List("ab\n");
  std::string clean;
  EXPECT_FALSE(DirtyWordsMgr::m_DirtyWords.has_value());
  EXPECT_TRUE(DirtyWordsMgr::CheckDirtyWords("ab", clean));
  EXPECT_TRUE(DirtyWordsMgr::CheckDirtyWords("ab", clean));
  EXPECT_EQ(CountLogged(engine::LogType::Log), 1u);
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "DirtyWordMgrInit"));
  // The line break at the end leaves an empty last entry, kept in the list as read.
  EXPECT_EQ(*DirtyWordsMgr::m_DirtyWords, (std::vector<std::string>{"ab", ""}));

  List("cd\n");
  EXPECT_FALSE(DirtyWordsMgr::CheckDirtyWords("cd", clean)) << "read once";
  // Init reads the file again without emptying the trie, so "cd" is added and "ab" still matches.
  DirtyWordsMgr::Init();
  EXPECT_TRUE(DirtyWordsMgr::CheckDirtyWords("cd", clean));
  EXPECT_TRUE(DirtyWordsMgr::CheckDirtyWords("ab", clean)) << "the trie only grows";
}

TEST_F(DirtyWordsTest, MissingListMeansNoWords) {
  std::string clean;
  EXPECT_FALSE(DirtyWordsMgr::CheckDirtyWords("ab", clean));
  // The text is handed back unchanged even when there is no list.
  EXPECT_EQ(clean, "ab");
  EXPECT_FALSE(DirtyWordsMgr::CheckDirtyWords("ab", clean));
  EXPECT_EQ(CountLogged(engine::LogType::Log), 1u) << "a missing list is not asked for on every check";
}

}  // namespace
}  // namespace KXW
