/*
 * Exercises the file helpers on a real temporary folder, first from C++ and at the end from a Lua
 * script. The fixture makes a "data" folder inside the temporary one and declares it the
 * persistent data path, which leaves room beside it for files that must stay out of reach. Tests
 * write through the helpers and check the result with the engine's own file functions or by
 * reading back. Several also scan for names with ".tmp-" to show that a failed write leaves no
 * half-made file.
 */
#include "scene/helpers/GameFileUtil.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/script/LuaHost.h"
#include "core/script/LuaMgr.h"
#include "engine/io/File.h"
#include "engine/io/FileTesting.h"
#include "engine/io/TempFolder.h"
#include "engine/lua/LuaEnv.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"

namespace KXW {
namespace {

namespace fs = std::filesystem;
using G = GameFileUtil;

class GameFileUtilTest : public engine::testing::EngineTest {
 protected:
  GameFileUtilTest() {
    engine::Application::SetPersistentDataPath(root / "data");
    engine::Directory::Create(root / "data");
    // Drops a root cached by an earlier test, so the next use picks up the path set above.
    G::ResetForTests();
  }
  // The cached root names a temporary folder that goes away with this test.
  ~GameFileUtilTest() override { G::ResetForTests(); }
  // Data("") ends in a slash, just as the write directory does, so the two can be compared
  // directly.
  std::string Data(const std::string& rel) const { return root / ("data/" + rel); }

  engine::TempFolder root;
};

TEST_F(GameFileUtilTest, WritesAppendsReadsAndSaves) {
  EXPECT_EQ(G::GetWriteDir(), Data(""));
  EXPECT_EQ(G::GetWritePath("/a"), Data("") + "/a");  // plain text work: a double slash
  EXPECT_EQ(G::FilePath(""), "");
  G::WriteFile("x/y.txt", "abc");
  EXPECT_EQ(engine::File::ReadAllText(Data("x/y.txt")), "abc\n");
  G::AppendFile("x/y.txt", "def");
  EXPECT_EQ(G::ReadFile("x/y.txt"), "abc\ndef\n");
  G::AppendFile("z.txt", "new");  // a missing file is written
  EXPECT_EQ(G::ReadFile("z.txt"), "new\n");

  const std::string text = "characters, no line feed";
  EXPECT_TRUE(G::Save(&text, "s/chars.txt"));
  EXPECT_EQ(engine::File::ReadAllText(Data("s/chars.txt")), text);
  const std::vector<uint8_t> stream = {1, 2, 3};
  // Three bytes and position 3 leave nothing to write; that still succeeds and creates an empty
  // file.
  EXPECT_TRUE(G::Save(&stream, 3, "s/empty.bin"));  // position at the end
  EXPECT_EQ(engine::File::Size(Data("s/empty.bin")), 0);
  EXPECT_FALSE(G::Save(static_cast<const std::string*>(nullptr), "s/none.txt"));

  // The empty name and the missing file must both leave the slot alone; only a hit replaces it
  // with the full path.
  std::string slot = "kept";
  EXPECT_FALSE(G::FileExist("", slot));
  EXPECT_FALSE(G::FileExist("missing.txt", slot));
  EXPECT_EQ(slot, "kept");
  EXPECT_TRUE(G::FileExist("z.txt", slot));
  EXPECT_EQ(slot, Data("z.txt"));

  // A missing file is an ordinary answer for ReadFile, so nothing may be logged.
  logged.clear();
  EXPECT_EQ(G::ReadFile("missing.txt"), "");
  EXPECT_TRUE(logged.empty());
  EXPECT_TRUE(G::FileRemove("z.txt"));
  // The file is already gone, which is reported as false rather than thrown.
  EXPECT_FALSE(G::FileRemove("z.txt"));
}

TEST_F(GameFileUtilTest, RenameReplacesAndListingsGoRootFirstInNameOrder) {
  G::WriteFile("r/b.txt", "b");
  G::WriteFile("r/a.txt", "a");
  G::WriteFile("r/sub2/c.txt", "c");
  G::WriteFile("r/sub1/deep/d.txt", "d");
  G::WriteFile("r/sub1/e.txt", "e");
  EXPECT_TRUE(G::Rename(Data("r/a.txt"), Data("r/b.txt")));
  EXPECT_EQ(G::ReadFile("r/b.txt"), "a\n");
  // The first rename moved a.txt away, so there is no source left.
  EXPECT_FALSE(G::Rename(Data("r/a.txt"), Data("r/c.txt")));
  G::WriteFile("r/a.txt", "a");
  const std::string r = Data("r");
  EXPECT_EQ(G::GetFileName(r), (std::vector<std::string>{r + "/a.txt", r + "/b.txt"}));
  EXPECT_EQ(G::GetDirs(r), (std::vector<std::string>{r + "/sub1", r + "/sub1/deep", r + "/sub2"}));
  // e.txt comes before deep/d.txt although "deep" sorts first: a folder's files are listed before
  // those of its subfolders.
  EXPECT_EQ(G::GetAllFileName(r),
            (std::vector<std::string>{r + "/a.txt", r + "/b.txt", r + "/sub1/e.txt", r + "/sub1/deep/d.txt",
                                      r + "/sub2/c.txt"}));
  EXPECT_TRUE(G::GetFileName(Data("nowhere")).empty());
  EXPECT_THROW(G::GetDirs(Data("nowhere")), GameFileUtilError);
}

TEST_F(GameFileUtilTest, Splitters) {
  EXPECT_EQ(G::GetParentDir("a/b/c.txt"), "a/b");
  EXPECT_EQ(G::GetParentDir("a/b/c/"), "a/b");
  EXPECT_EQ(G::GetParentDir("a\\b\\c.txt"), "a/b");
  // The only slash is at index 0, which the search does not reach, so a path directly under the
  // root has no parent here.
  EXPECT_THROW(G::GetParentDir("/abc"), GameFileUtilError);
  EXPECT_THROW(G::GetParentDir("abc"), GameFileUtilError);
  EXPECT_THROW(G::GetParentDir(""), GameFileUtilError);

  struct Case {
    std::string path;
    std::optional<std::string> dir, name;
    std::optional<std::string> wantDir, wantName;
  };
  // An empty optional marks a part that is not wanted and must stay empty. The "x" in the third
  // row shows that a wanted slot is overwritten even with an empty part. The last row shows that a
  // backslash does not separate here, unlike in GetParentDir.
  for (const Case& c : std::vector<Case>{
           {"dir/sub/name.txt", "", "", "dir/sub/", "name.txt"},
           {"dir/sub/name.txt", "", std::nullopt, "dir/sub/", std::nullopt},
           {"name.txt", "x", "", "", "name.txt"},
           {"dir/", "", "", "dir/", ""},
           {"a\\b.txt", "", "", "", "a\\b.txt"},
       }) {
    SCOPED_TRACE(c.path);
    auto dir = c.dir, name = c.name;
    G::SeparateFileDirAndName(c.path, dir, name);
    EXPECT_EQ(dir, c.wantDir);
    EXPECT_EQ(name, c.wantName);
  }
  std::optional<std::string> d = "", n = "", e = "";
  G::SeparateFileDirNameExt("dir/name.tar.gz", d, n, e);
  EXPECT_EQ(*d, "dir/");
  EXPECT_EQ(*n, "name.tar");
  EXPECT_EQ(*e, "gz");
  // The last dot, at index 1, lies before the name, which starts at index 4, so the name has no
  // extension to cut off. The extension slot is left empty to ask for folder and name only.
  std::optional<std::string> d2 = "", n2 = "", e2;
  EXPECT_THROW(G::SeparateFileDirNameExt("a.b/name", d2, n2, e2), GameFileUtilError);
}

TEST_F(GameFileUtilTest, AFileThatCannotBeOpenedIsTheCallersError) {
  std::filesystem::create_directories(Data("taken/sub"));  // a folder where the file would go
  EXPECT_THROW(G::WriteFile("taken/sub", "x"), GameFileUtilError);
  EXPECT_THROW(G::AppendFile("taken/sub", "x"), GameFileUtilError);
  EXPECT_TRUE(engine::Directory::Exists(Data("taken/sub")));
  // GetFileName leaves out folders, so "sub" does not appear and an empty list means that no
  // temporary file remained.
  EXPECT_TRUE(G::GetFileName(Data("taken")).empty());  // no file left behind
}

TEST_F(GameFileUtilTest, PathsOutsideTheDataFolderAreRefused) {
  // This file really exists, so the refusals below cannot be mistaken for a plain miss.
  engine::File::WriteAllText(root / "outside.txt", "secret");
  // Joined to the data folder, "../x" and "a/../../x" both normalise to an "x" beside it, one
  // level too high.
  for (const std::string rel : {"../x", "a/../../x", "../outside.txt"}) {
    SCOPED_TRACE(rel);
    EXPECT_EQ(G::ReadFile(rel), "");
    EXPECT_FALSE(G::FileExist(rel));
    EXPECT_FALSE(G::Save(&rel, rel));
    EXPECT_FALSE(G::FileRemove(rel));
    EXPECT_THROW(G::WriteFile(rel, "x"), GameFileUtilError);
  }
  // The file must have survived the FileRemove call in the loop.
  EXPECT_TRUE(engine::File::Exists(root / "outside.txt"));
  EXPECT_FALSE(G::Rename(root / "outside.txt", Data("in.txt")));
  EXPECT_FALSE(G::CreateFolderByFile("/etc/kxw/x.txt"));
  // The temporary folder is the parent of the data folder and therefore outside.
  EXPECT_TRUE(G::GetFileName(root.Path()).empty());
  EXPECT_THROW(G::GetAllFileName("/"), GameFileUtilError);
  G::WriteFile("a/../b.txt", "ok");  // normalised, it stays inside
  EXPECT_EQ(G::ReadFile("b.txt"), "ok\n");
}

TEST_F(GameFileUtilTest, AWriteWhoseRenameFailsLeavesWhatWasThere) {
  // A non-empty folder in the file's place: the new text is written aside and
  // its rename over the target fails.
  G::WriteFile("keep.txt/inner.txt", "old");
  EXPECT_THROW(G::WriteFile("keep.txt", "new"), std::exception) << "the caller hears that the file cannot be opened";
  EXPECT_EQ(G::ReadFile("keep.txt/inner.txt"), "old\n");
  // Replacing goes through a file with ".tmp-" in its name, which must be gone after the failure.
  for (const auto& e : fs::directory_iterator(Data("")))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
  // The same call succeeds when the target is an ordinary file.
  G::WriteFile("plain.txt", "old");
  G::WriteFile("plain.txt", "new");
  EXPECT_EQ(G::ReadFile("plain.txt"), "new\n");
}

TEST_F(GameFileUtilTest, AFileThatCannotBeReplacedIsTheCallersErrorAndKeepsItsText) {
  G::WriteFile("locked.txt", "old");
  // Made only after the file has its old text. Whether the mark took hold depends on the system,
  // so Set is asked before the case is used.
  const engine::testing::ImmutableFile locked(Data("locked.txt"));
  G::WriteFile("dir/inner.txt", "old");
  G::WriteFile("file.txt", "old");
  struct Case {
    const char* name;
    const char* target;
    const char* kept;  // the file that must still hold "old"
  };
  // The first target is itself a folder. The second needs file.txt to be a folder, so its parent
  // cannot be created.
  std::vector<Case> cases = {{"a folder in the file's place", "dir", "dir/inner.txt"},
                             {"a file in the folder's place", "file.txt/below.txt", "file.txt"}};
  if (locked.Set()) cases.push_back({"an immutable file", "locked.txt", "locked.txt"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(G::WriteFile(c.target, "new"), GameFileUtilError);
    EXPECT_EQ(G::ReadFile(c.kept), "old\n");
  }
  for (const auto& e : fs::directory_iterator(Data("")))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
  // The skip comes last so that the other two cases have been checked even where no immutable file
  // can be made.
  if (!locked.Set()) GTEST_SKIP() << "no immutable file can be made here (root on a file system that keeps the mark)";
}

TEST_F(GameFileUtilTest, AWriteThatRunsOutOfRoomReturnsAndKeepsTheOldText) {
  G::WriteFile("note.txt", "old");
  {
    // The limit of 2 is far below the length of the new text. The inner block ends it before the
    // old text is read back.
    const engine::testing::FileSizeLimit full(2);
    EXPECT_NO_THROW(G::WriteFile("note.txt", "a longer text than there is room for"));  // logged only
  }
  EXPECT_EQ(G::ReadFile("note.txt"), "old\n");
}

// Slots that C++ fills by reference are passed by the script as arguments and come back as extra
// results after the return value. An error thrown in C++ arrives as a Lua error, which pcall turns
// into false and a message.
TEST_F(GameFileUtilTest, ScriptsGetSlotsAndErrors) {
  // The host and its script source have to be in place before LuaMgr starts and runs code.
  LuaHost::CheckInstance();
  LuaHost::SetScriptSource([](const std::string&) -> std::optional<std::string> { return "function main() end"; });
  LuaMgr::Init("");
  auto r = LuaMgr::DoString(R"(
    local G = GameFileUtil
    local d, n = G.SeparateFileDirAndName("dir/name.txt", "", nil)
    local ok, full = G.FileExist("none.txt", "kept")
    G.WriteFile("s/t.txt", "one")
    local found, path = G.FileExist("s/t.txt", "")
    local bad = pcall(G.GetParentDir, "abc")
    local replaced, why = pcall(G.WriteFile, "s", "over the folder")
    return d, tostring(n), tostring(ok), full, tostring(found), path ~= "", tostring(bad), tostring(replaced), why
  )");
  ASSERT_EQ(r.size(), 9u);
  EXPECT_EQ(r[7].AsString(), "false") << "a file that cannot be replaced raises to the script";
  // "s" became a folder when s/t.txt was written, so writing a file of that name must fail.
  EXPECT_NE(r[8].AsString().find("WriteFile: cannot replace"), std::string::npos) << r[8].AsString();
  EXPECT_EQ(r[0].AsString(), "dir/");
  // A nil slot means the name was not asked for, and it stays nil.
  EXPECT_EQ(r[1].AsString(), "nil");
  EXPECT_EQ(r[2].AsString(), "false");
  EXPECT_EQ(r[3].AsString(), "kept");
  EXPECT_EQ(r[4].AsString(), "true");
  EXPECT_EQ(r[6].AsString(), "false");
  LuaHost::ResetForTests();
}

}  // namespace
}  // namespace KXW
