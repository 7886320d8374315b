/*
 * Drives WordArray from Lua scripts and from C++ on the same array. The tests cover sharing in
 * both directions, errors for bad indexes, values and arguments, and the upper bound on the count.
 * Each test gets a fresh environment, while the export happens once per process.
 */
#include "engine/lua/WordArray.h"

#include <gtest/gtest.h>

#include "engine/lua/LuaEnv.h"

namespace engine::lua {
namespace {

class WordArrayTest : public ::testing::Test {
 protected:
  // The env member is constructed before this body runs, so on the first export the scripts depend
  // on an existing environment finding a type added later.
  WordArrayTest() { ExportWordArray(); }
  LuaEnv env;
};

TEST_F(WordArrayTest, ScriptsAndCxxShareTheWordsInPlace) {
  // Word 2 is left unset to show that new words start at zero. The two others use the sign bit,
  // where signed and unsigned readings differ.
  env.DoString("a = engine.WordArray.New(3); a[1] = -1; a[3] = 1 << 63");
  // The shared_ptr refers to the script's own array, so the write of 42 below is visible to a[2].
  auto a = env.GetPath("a").As<std::shared_ptr<WordArray>>();
  ASSERT_TRUE(a);
  ASSERT_EQ(a->Count(), 3u);
  EXPECT_EQ((*a)[0], ~uint64_t{0}) << "a Lua integer carries the 64-bit pattern";
  EXPECT_EQ((*a)[1], 0u);
  EXPECT_EQ((*a)[2], uint64_t{1} << 63);
  (*a)[1] = 42;
  auto r = env.DoString("local t = a:ToTable(); return a[2], #a, #t, t[1], t[2]");
  EXPECT_EQ(r.at(0).AsInteger(), 42) << "what C++ writes the script reads next";
  EXPECT_EQ(r.at(1).AsInteger(), 3);
  EXPECT_EQ(r.at(2).AsInteger(), 3);
  EXPECT_EQ(r.at(3).AsInteger(), -1);
  EXPECT_EQ(r.at(4).AsInteger(), 42);
  env.DoString("b = engine.WordArray.FromTable({5, 6})");
  auto b = env.GetPath("b").As<std::shared_ptr<WordArray>>();
  ASSERT_TRUE(b);
  EXPECT_EQ((*b)[1], 6u);
  env.DoString("b[2] = 7");
  EXPECT_EQ((*b)[1], 7u);
}

TEST_F(WordArrayTest, IndexesOutsideAndBadValuesRaiseLuaErrors) {
  env.DoString("a = engine.WordArray.New(2)");
  // For two words, 0 and 3 are the nearest keys outside. The other cases cover values and keys
  // that are not integers, and bad arguments to New and FromTable.
  for (const char* bad : {"return a[0]", "return a[3]", "a[3] = 1", "a[1] = 'x'", "a[1] = 1.5", "return a[1.5]",
                          "engine.WordArray.New(-1)", "engine.WordArray.FromTable({1, 'two'})",
                          "engine.WordArray.FromTable(5)"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(env.DoString(bad), std::exception);
  }
  // pcall shows that the failure is an ordinary Lua error which a script can catch. Reading
  // a.ToTable checks that string keys get past the number handler.
  auto r = env.DoString("local ok, e = pcall(function() return a[9] end); return ok, e, a.ToTable ~= nil");
  EXPECT_FALSE(r.at(0).ToBool());
  EXPECT_NE(r.at(1).AsString().find("outside 1 .. 2"), std::string::npos) << r.at(1).AsString();
  EXPECT_TRUE(r.at(2).ToBool()) << "named members still work";
}

TEST_F(WordArrayTest, ACountPastTheBoundIsRefusedWithoutAllocating) {
  // Matching New's own message shows that the bound refused the count, not a failed allocation. (1
  // << 24) + 1 is the smallest count refused.
  auto r = env.DoString(R"(
    local ok, e = pcall(engine.WordArray.New, 4700000000000000)
    local over = pcall(engine.WordArray.New, (1 << 24) + 1)
    return ok, e, over, #engine.WordArray.New(1 << 16)
  )");
  EXPECT_FALSE(r.at(0).ToBool());
  EXPECT_NE(r.at(1).AsString().find("engine.WordArray.New: a count of 4700000000000000 is more than 16777216 words"),
            std::string::npos)
      << r.at(1).AsString();
  EXPECT_FALSE(r.at(2).ToBool());
  EXPECT_EQ(r.at(3).AsInteger(), 1 << 16);
}

}  // namespace
}  // namespace engine::lua
