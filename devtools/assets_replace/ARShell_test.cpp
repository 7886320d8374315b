/*
 * Sends "$" commands to a running shell over a test connection and checks the texts it answers
 * with, in order, together with the files and lists left behind. Run gives back the answers to the
 * one command it sends, so each expectation covers that command alone. Within a test a store has
 * to come before a load or a clear, because those work on the cached file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "devtools/assets_replace/AssetsLoader.h"
#include "devtools/assets_replace/ReplaceToolTesting.h"

namespace KXW::AssetsReplace {
namespace {

using testing::Tool;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using Shell = testing::ConnectedShell;

TEST_F(Shell, StoresAPushedFileUnderItsFileName) {
  const std::string content = "0123456789";
  const std::string frame = "$$ ui/icon.png W " + content;
  // The reported i is the index of the space that ends the name: 3 bytes of "$$ " plus 11 of the
  // name make 14. The mode is at 15, a space at 16, and the content fills 17 to 26, which gives
  // size 10.
  ASSERT_EQ(frame.size(), 27u);
  EXPECT_EQ(Run(frame), (std::vector<std::string>{"<C>DoCommand Send File: ui/icon.png i: 14 Length: 27",
                                                  "<C>DoCommand Send File: icon.png size: 10 mode: W",
                                                  "<C>File Send Success!"}));
  EXPECT_EQ(ReadFile(CacheFile("icon.png")), content);
  // A shorter push replaces the whole file, not only its start.
  Run("$$ icon.png S abc");
  // WriteData alone would leave "abc3456789" here, so this holds only while the store command
  // drops the old content first.
  EXPECT_EQ(ReadFile(CacheFile("icon.png")), "abc");
}

TEST_F(Shell, RefusesMalformedStores) {
  EXPECT_EQ(Run("$$ ui/icon.png X 0123456789"),
            (std::vector<std::string>{"<C>DoCommand Send File: ui/icon.png i: 14 Length: 27", "<C>File Command invalid!"}));
  EXPECT_EQ(Run("$$ icon.png W ").back(), "<C>File Command invalid!");  // no content byte
  EXPECT_EQ(Run("$$").back(), "<C>File Command invalid!");
  // No space in the first 1024 bytes: the name stops there, and what follows is no mode.
  EXPECT_EQ(Run("$$" + std::string(1100, 'n')),
            (std::vector<std::string>{"<C>DoCommand Send File: " + std::string(1021, 'n') + " i: 1024 Length: 1102",
                                      "<C>File Command invalid!"}));
  // Names that are no plain file name never reach the folder.
  for (const std::string& name : std::vector<std::string>{"ui/", "..", "a/.", std::string("a\0b", 3)})
    EXPECT_EQ(Run("$$ " + name + " W x").back(), "<C>File Command invalid!") << name;
  // The system ends a path at a zero byte, so "a\0b" would have created a file called "a".
  EXPECT_FALSE(std::filesystem::exists(CacheFile("a")));
  EXPECT_TRUE(std::filesystem::is_empty(AssetsLoader::CacheDir()));
}

TEST_F(Shell, AFailedWriteEndsWithItsErrorNotSuccess) {
  // A folder where the file should go: the write cannot happen.
  std::filesystem::create_directories(CacheFile("taken.png") + "/inside");
  auto out = Run("$$ taken.png W data");
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1], "<C>DoCommand Send File: taken.png size: 4 mode: W");
  // A folder opens neither for update nor for writing, so WriteData answers the error and returns
  // false; the success text must then stay away.
  EXPECT_EQ(out[2].rfind("<E>WriteData path = [" + CacheFile("taken.png") + "] Exception: ", 0), 0u) << out[2];
}

TEST_F(Shell, SetsTheMatchListFromDistinctNames) {
  EXPECT_EQ(Run("$W a.png b.png a.png"),
            (std::vector<std::string>{"<L>Recv FileName: a.png", "<L>Recv FileName: b.png"}));
  EXPECT_EQ(AssetsReplace::MatchList.size(), 2u);
  EXPECT_EQ(AssetsReplace::MatchFile("a"), "a.png");
  // A list without names answers nothing but still replaces the old list, which leaves it empty.
  EXPECT_TRUE(Run("$W").empty());
  EXPECT_TRUE(AssetsReplace::MatchList.empty());
}

TEST_F(Shell, SendsACachedFileBack) {
  Run("$$ icon.png W PNGDATA");
  const size_t before = tool_.handler->Frames().size();
  auto out = Run("$ icon.png");
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], "<E>DoCommand Load File: icon.png");
  EXPECT_EQ(out[1], "<I>$$ icon.png W PNGDATA");
  EXPECT_EQ(tool_.handler->Frames()[before + 1][0], 0x3C);
  EXPECT_EQ(out[2], "<C>File [icon.png] Load Success!");
  EXPECT_EQ(Run("$ missing.png").back(), "<C>File [missing.png] Load Faild!");
  // Only files of the cache folder are read.
  EXPECT_EQ(Run("$ ../icon.png").back(), "<C>File [icon.png] Load Success!");
  // Cutting at the last separator turns "../icon.png" into "icon.png", but ".." has no separator
  // and stays as it is, so the plain-name check has to refuse it.
  EXPECT_EQ(Run("$ ..").back(), "<C>File Command [$ ..] invalid!");
}

TEST_F(Shell, AnswersOnlyDollarCommands) {
  EXPECT_TRUE(Run("hello").empty());
  EXPECT_TRUE(Run("#$ icon.png").empty());
  EXPECT_EQ(Run("$x"), std::vector<std::string>{"<C>File Command [$x] invalid!"});
}

TEST_F(Shell, ClearDeletesTheCacheAndTheReplacementState) {
  Run("$$ icon.png W abc");
  Run("$W icon.png");
  std::ofstream(AssetsReplace::CFG_PATH()) << "x";
  auto out = Run("$C");
  EXPECT_EQ(out, std::vector<std::string>{"<L>ClearSceneObjectHookMark...."});
  // CacheDir creates the folder whenever it is called, so the path checked here must come from a
  // helper that does not.
  EXPECT_FALSE(std::filesystem::exists(CacheFile("")));
  EXPECT_FALSE(std::filesystem::exists(AssetsReplace::CFG_PATH()));
  EXPECT_TRUE(AssetsReplace::MatchList.empty());
}

}  // namespace
}  // namespace KXW::AssetsReplace
