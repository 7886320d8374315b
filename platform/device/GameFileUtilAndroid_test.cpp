/*
 * Runs the static file helpers on real files below the test's data folder, whose sdcard subfolder
 * plays the external storage. Two kinds of path go in: AppendFile, FileExist, FileRemove and Save
 * take a path below that root, while WriteFile, ReadFile and Rename take a full one, so the tests
 * put Root() in front for those. The failure tests pin down who learns of a failed write: a full
 * disk is logged, while a target that cannot be replaced throws to the caller.
 */
#include "platform/device/GameFileUtilAndroid.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/io/File.h"
#include "engine/io/FileTesting.h"
#include "platform/device/DeviceTesting.h"

namespace KX {
namespace {

namespace fs = std::filesystem;
using G = GameFileUtilAndroid;

class GameFileUtilAndroidTest : public testing::DeviceTest {
 protected:
  std::string Root() const { return data.Path() + "/sdcard"; }
};

TEST_F(GameFileUtilAndroidTest, WithoutPermissionEveryPathBelowTheRootIsEmpty) {
  engine::android::Desktop().storagePermissionGranted = false;
  EXPECT_EQ(G::GetWritePath("/a.txt"), "");
  EXPECT_EQ(G::GetAndroidExternalStoragePath(), "");
  EXPECT_FALSE(G::FileExist("/a.txt"));
  // The empty path is what GetWritePath gives without permission, so a caller that passes it on
  // must get an empty text here, and the write below must return without an exception.
  EXPECT_EQ(G::ReadFile(""), "");
  G::WriteFile("", "nothing");
  G::AppendFile("/a.txt", "nothing");
  EXPECT_FALSE(G::mCanWriteStorage);
  EXPECT_FALSE(fs::exists(Root() + "/a.txt"));
  // Asked again each time, until granted.
  engine::android::Desktop().storagePermissionGranted = true;
  EXPECT_EQ(G::GetWritePath("/a.txt"), Root() + "/a.txt");
}

TEST_F(GameFileUtilAndroidTest, WritingAppendingAndReading) {
  const std::string deep = Root() + "/x/y/z.txt";
  G::WriteFile(deep, "first");
  EXPECT_EQ(G::ReadFile(deep), "first\n");
  // A second write replaces the old text instead of adding to it, and the line end comes from
  // WriteFile.
  G::WriteFile(deep, "again");
  EXPECT_EQ(G::ReadFile(deep), "again\n");

  G::AppendFile("/log/new.txt", "one");
  G::AppendFile("/log/new.txt", "two");
  EXPECT_EQ(G::ReadFile(Root() + "/log/new.txt"), "one\ntwo\n");
  // The out parameter is set only when the file exists, so the caller's value survives a failed
  // lookup.
  std::string full = "untouched";
  EXPECT_FALSE(G::FileExist("/log/none.txt", full));
  EXPECT_EQ(full, "untouched");
  EXPECT_TRUE(G::FileExist("/log/new.txt", full));
  EXPECT_EQ(full, Root() + "/log/new.txt");
  EXPECT_EQ(G::FilePath(""), "");

  EXPECT_TRUE(G::FileRemove("/log/new.txt"));
  EXPECT_FALSE(G::FileRemove("/log/new.txt"));
  EXPECT_EQ(G::ReadFile(Root() + "/log/new.txt"), "");

  G::WriteFile(Root() + "/from.txt", "moved");
  // z.txt still holds "again" from above, so this rename has to replace an existing target.
  EXPECT_TRUE(G::Rename(Root() + "/from.txt", Root() + "/x/y/z.txt"));
  EXPECT_EQ(G::ReadFile(Root() + "/x/y/z.txt"), "moved\n");
  EXPECT_FALSE(G::Rename(Root() + "/from.txt", Root() + "/to.txt"));
  EXPECT_FALSE(G::CreateFolderByFile("no-slash"));
  EXPECT_TRUE(WasLogged(engine::LogType::Warning, "no-slash"));
}

TEST_F(GameFileUtilAndroidTest, SaveWritesFromTheStreamsPosition) {
  std::vector<uint8_t> bytes(30);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  KXW::MemoryStream m(bytes);
  // Position 10 of 30 leaves 20 bytes to save, and the first of them has the value 10.
  m.SetPosition(10);
  ASSERT_TRUE(G::Save(&m, "/saves/blob.bin"));
  const auto saved = engine::File::ReadAllBytes(Root() + "/saves/blob.bin");
  ASSERT_EQ(saved.size(), 20u);
  EXPECT_EQ(saved[0], 10);
  const std::vector<char> chars = {'h', 'i'};
  // Two chars replace the 20 bytes saved before, with no tail of the older file; unlike WriteFile,
  // Save adds no line end.
  EXPECT_TRUE(G::Save(&chars, "/saves/blob.bin"));
  EXPECT_EQ(engine::File::ReadAllText(Root() + "/saves/blob.bin"), "hi");
  EXPECT_FALSE(G::Save(static_cast<const KXW::MemoryStream*>(nullptr), "/saves/none"));
}

TEST_F(GameFileUtilAndroidTest, AFullDiskKeepsWhatWasWrittenBefore) {
  const std::string text = Root() + "/ids/udid.txt";
  G::WriteFile(text, "old");
  const std::vector<char> chars = {'o', 'l', 'd'};
  ASSERT_TRUE(G::Save(&chars, "/ids/blob.bin"));
  {
    // Both contents are longer than 2 bytes, so both writes fail. The limit ends with this block,
    // before the old contents are read back.
    const engine::testing::FileSizeLimit full(2);
    G::WriteFile(text, "a text longer than the room left");
    EXPECT_FALSE(G::Save(&chars, "/ids/blob.bin"));
  }
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "FileUtil.WriteFile: {"));
  EXPECT_EQ(G::ReadFile(text), "old\n");
  EXPECT_EQ(G::ReadFile(Root() + "/ids/blob.bin"), "old");
  EXPECT_EQ(G::GetFileName(Root() + "/ids").size(), 2u);  // no temporary left
}

TEST_F(GameFileUtilAndroidTest, AFileThatCannotBeReplacedReachesTheCaller) {
  const std::string locked = Root() + "/locked.txt";
  G::WriteFile(locked, "old");
  const engine::testing::ImmutableFile mark(locked);
  G::WriteFile(Root() + "/dir/inner.txt", "old");
  // The first target is a folder, the second needs a folder where a file already stands. The
  // second string of each pair names a file that must keep its text.
  std::vector<std::pair<std::string, std::string>> cases = {{Root() + "/dir", Root() + "/dir/inner.txt"},
                                                            {Root() + "/dir/inner.txt/x", Root() + "/dir/inner.txt"}};
  if (mark.Set()) cases.emplace_back(locked, locked);
  for (const auto& [target, kept] : cases) {
    SCOPED_TRACE(target);
    EXPECT_THROW(G::WriteFile(target, "new"), std::exception);
    EXPECT_EQ(G::ReadFile(kept), "old\n");
  }
  // Skipping comes after the loop, so the two cases that need no immutable file are checked either
  // way.
  if (!mark.Set()) GTEST_SKIP() << "no immutable file can be made here (root on a file system that keeps the mark)";
}

TEST_F(GameFileUtilAndroidTest, PathSplitters) {
  std::string dir, name, ext;
  G::SeparateFileDirAndName("a/b/c.txt", &dir, &name);
  EXPECT_EQ(dir, "a/b/");
  EXPECT_EQ(name, "c.txt");
  std::string onlyName;
  G::SeparateFileDirAndName("a/b/d.txt", nullptr, &onlyName);
  EXPECT_EQ(onlyName, "d.txt");
  // The extension starts after the last dot, so "tar" stays in the name.
  G::SeparateFileDirNameExt("/root/dir/file.tar.gz", &dir, &name, &ext);
  EXPECT_EQ(dir, "/root/dir/");
  EXPECT_EQ(name, "file.tar");
  EXPECT_EQ(ext, "gz");
  // A dot in a folder's name starts no extension, and ext is cleared of the "gz" left by the call
  // before.
  G::SeparateFileDirNameExt("/root.d/file", &dir, &name, &ext);
  EXPECT_EQ(name, "file");
  EXPECT_EQ(ext, "");
  EXPECT_EQ(G::GetParentDir("C:\\games\\kx\\save.dat"), "C:/games/kx");
  // The trailing slash does not count as a level: the parent of "/a/b/c/" is "/a/b", not "/a/b/c".
  EXPECT_EQ(G::GetParentDir("/a/b/c/"), "/a/b");
  EXPECT_EQ(G::GetParentDir("name"), "");
}

TEST_F(GameFileUtilAndroidTest, ListingsGoDepthFirstWithTheRootsFilesFirst) {
  const std::string root = data / "tree";
  G::WriteFile(root + "/top.txt", "t");
  G::WriteFile(root + "/sub/inner.txt", "i");
  G::WriteFile(root + "/sub/deeper/leaf.txt", "l");
  const auto files = G::GetAllFileName(root);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0], root + "/top.txt");
  EXPECT_EQ(files[1], root + "/sub/inner.txt");
  EXPECT_EQ(files[2], root + "/sub/deeper/leaf.txt");
  EXPECT_EQ(G::GetDirs(root), (std::vector<std::string>{root + "/sub", root + "/sub/deeper"}));
  // A missing folder is an empty list for GetFileName but an exception from GetDirs.
  EXPECT_TRUE(G::GetFileName(root + "/none").empty());
  EXPECT_THROW(G::GetDirs(root + "/none"), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace KX
