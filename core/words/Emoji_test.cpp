/*
 * Checks how the emoji index is built from a table and then queried. The index is static and the
 * first one built is kept, so each test starts and ends with it reset. Tables are written as
 * assets first, Init reads them, and Match answers from the result.
 */
#include "core/words/Emoji.h"

#include <gtest/gtest.h>

#include "core/tables/TableTesting.h"
#include "engine/runtime/EngineTesting.h"

namespace KXW {
namespace {

struct EmojiTest : engine::testing::EngineTest {
  testing::AssetFolder assets;
  testing::DRecords records;
  void SetUp() override { Emoji::ResetForTests(); }
  void TearDown() override { Emoji::ResetForTests(); }
};

TEST_F(EmojiTest, IndexFromTheTable) {
  assets.Write("Assets/emoji.csv",
               "id,code,name,x,y,size\n"
               "1,[smile],smile,0.5,0.25,32\n"
               "2,\U0001F600,grin,1,2,16.5\n"
               "3,[short],x,1\n"
               "4,[bad],x,one,2,3\n"
               "5,[smile],again,9,9,9\n");
  // Non-zero fields, so that the comparison with Empty shows a failed match overwriting info.
  EmojiInfo info{1, 1, 1, 1};
  EXPECT_FALSE(Emoji::Match("[smile]", info)) << "before Init";
  EXPECT_EQ(info, Emoji::Empty);

  records.Take();
  Emoji::Init("Assets/emoji.csv");
  ASSERT_TRUE(Emoji::Match("[smile]", info));
  // "[smile]" is seven units long, and the numbers are those of row 1, not the 9s of row 5, which
  // repeats the code.
  EXPECT_EQ(info, (EmojiInfo{0.5f, 0.25f, 32.0f, 7}));
  ASSERT_TRUE(Emoji::Match("\U0001F600", info));
  // This code point lies beyond U+FFFF, so it takes a surrogate pair: 2 units, though 4 bytes in
  // UTF-8.
  EXPECT_EQ(info, (EmojiInfo{1.0f, 2.0f, 16.5f, 2})) << "length in UTF-16 units";
  EXPECT_FALSE(Emoji::Match("[short]", info));
  EXPECT_FALSE(Emoji::Match("[bad]", info));
  EXPECT_FALSE(Emoji::Match("[none]", info));
  EXPECT_EQ(info, Emoji::Empty);
  EXPECT_EQ(records.Messages(),
            (std::vector<std::string>{"[Emoji] Assets/emoji.csv row 3 is left out: it needs a code and three numbers",
                                      "[Emoji] Assets/emoji.csv row 4 is left out: it needs a code and three numbers",
                                      "[Emoji] Assets/emoji.csv lists [smile] again; the first row stays"}));

  // The row is well formed, so the miss below can only come from the first index being kept.
  assets.Write("Assets/other.csv", "id,code,name,x,y,size\n1,[other],o,1,1,1\n");
  Emoji::Init("Assets/other.csv");
  EXPECT_FALSE(Emoji::Match("[other]", info)) << "the first index stays";
  EXPECT_TRUE(Emoji::Match("[smile]", info));
}

TEST_F(EmojiTest, UnreadableTableLeavesTheIndexEmpty) {
  Emoji::Init("Assets/none.csv");
  EmojiInfo info;
  EXPECT_FALSE(Emoji::Match("[smile]", info));
  EXPECT_TRUE(Emoji::EmojiIndex.has_value());
  EXPECT_TRUE(Emoji::EmojiIndex->empty());
}

}  // namespace
}  // namespace KXW
