/*
 * Runs the path helpers on sample inputs with known answers. The joining and splitting checks need
 * text alone, but the containment check also needs real folders and a symbolic link, which its
 * test first builds in a temporary folder.
 */
#include "engine/io/Path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/io/File.h"
#include "engine/io/TempFolder.h"

namespace engine {
namespace {

TEST(PathTest, PlainFileNamesFromOutside) {
  struct Case {
    std::string name;
    bool plain;
  };
  // The last name needs its length given, or the string would stop at the NUL and be a plain "a".
  const Case cases[] = {
      {"log_20240501.txt", true}, {"AssetBundles_size_0a1b", true}, {".hidden", true}, {"名字.txt", true},
      {"", false},                {".", false},                     {"..", false},      {"../x", false},
      {"a/b", false},             {"/etc/passwd", false},           {"a\\b", false},    {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(Path::IsPlainFileName(c.name), c.plain) << c.name;
}

TEST(PathTest, CombineAndSplit) {
  EXPECT_EQ(Path::Combine("/data", "log"), "/data/log");
  EXPECT_EQ(Path::Combine("/data/", "log"), "/data/log");
  EXPECT_EQ(Path::Combine("/data", "/abs"), "/abs");
  // An empty side adds no separator.
  EXPECT_EQ(Path::Combine("", "x"), "x");
  EXPECT_EQ(Path::Combine("/data", ""), "/data");
  EXPECT_EQ(Path::FileName("a/b/c.txt"), "c.txt");
  EXPECT_EQ(Path::FileName("c.txt"), "c.txt");
  EXPECT_EQ(Path::DirectoryName("a/b/c.txt"), "a/b");
  EXPECT_EQ(Path::DirectoryName("/c.txt"), "/");
  EXPECT_EQ(Path::DirectoryName("c.txt"), "");
  // The last dot of the file name counts; a dot in a folder name, as in the next line, does not.
  EXPECT_EQ(Path::Extension("a/b.c/d.lua.bytes"), ".bytes");
  EXPECT_EQ(Path::Extension("a/b.c/d"), "");
  EXPECT_EQ(Path::Extension(".hidden"), "");
}

TEST(PathTest, InsideAFolderResolvesDotsAndLinks) {
  TempFolder tmp;
  Directory::Create(tmp / "pkg/AssetBundles");
  Directory::Create(tmp / "elsewhere");
  File::WriteAllText(tmp / "elsewhere/secret", "x");
  // The link sits inside pkg but points to its sibling, so by its text alone pkg/link/secret would
  // seem to be inside.
  ASSERT_EQ(::symlink((tmp / "elsewhere").c_str(), (tmp / "pkg/link").c_str()), 0);
  const std::string root = tmp / "pkg";
  struct Case {
    std::string path;
    bool inside;
  };
  const Case cases[] = {
      {tmp / "pkg", true},
      {tmp / "pkg/AssetBundles/AssetBundles_size", true},  // missing files resolve lexically
      {tmp / "pkg/AssetBundles/../AssetBundles/x", true},
      {tmp / "pkg/../elsewhere/secret", false},
      {tmp / "pkg/link/secret", false},  // a link that leads out
      {tmp / "pkgother/x", false},       // a sibling sharing the prefix
      {"/etc/passwd", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Path::IsInside(root, c.path), c.inside) << c.path;
  // A slash at the end of the root changes nothing.
  EXPECT_TRUE(Path::IsInside(root + "/", tmp / "pkg/AssetBundles"));
}

}  // namespace
}  // namespace engine
