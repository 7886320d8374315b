/*
 * Checks text decoding and the file helpers, mostly by running them on real files in a folder held
 * by the fixture. The decoding cases need no disk: they feed byte lists to Detect and Decode. The
 * file tests write, append, move and delete through File, AppendFile and Directory, then list the
 * folder again, because a leftover temporary file would show up there. Plain streams plant what
 * those helpers would not leave themselves, such as the half-written file of a process that is
 * gone.
 */
#include "engine/io/File.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/FileTesting.h"
#include "engine/io/TempFolder.h"
#include "engine/io/TextDecoding.h"

namespace engine {
namespace {

// Takes ints so that character literals and values above 127 can stand in one list; the cast keeps
// the low eight bits.
Bytes B(std::initializer_list<int> v) {
  Bytes out;
  for (int b : v) out.push_back(static_cast<uint8_t>(b));
  return out;
}

TEST(TextDecodingTest, ByteOrderMarksGiveUtf8) {
  // "A€😀": 1-, 3- and 4-byte UTF-8; the last is a surrogate pair in UTF-16.
  const std::string text = "A\xE2\x82\xAC\xF0\x9F\x98\x80";
  const std::string bad = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    const char* name;
    Bytes bytes;
    TextEncoding encoding;
    std::string expected;
  };
  // Both little-endian marks start with FF FE, so UTF-32 is told from UTF-16 by the two zero bytes
  // that follow. In UTF-16 the last character is D83D DE00: 0x10000 + (0x3D << 10) + 0x200 =
  // 0x1F600, the number the UTF-32 rows spell out directly. In the broken rows one bad unit costs
  // one U+FFFD and its neighbours survive, as with the lone high surrogate before 'A'.
  const Case cases[] = {
      {"no mark", B({'A', 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}), TextEncoding::Utf8, text},
      {"utf-8", B({0xEF, 0xBB, 0xBF, 'A', 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}), TextEncoding::Utf8, text},
      {"utf-16le", B({0xFF, 0xFE, 'A', 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}), TextEncoding::Utf16LE, text},
      {"utf-16be", B({0xFE, 0xFF, 0, 'A', 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00}), TextEncoding::Utf16BE, text},
      {"utf-32le", B({0xFF, 0xFE, 0, 0, 'A', 0, 0, 0, 0xAC, 0x20, 0, 0, 0x00, 0xF6, 0x01, 0}), TextEncoding::Utf32LE,
       text},
      {"utf-32be", B({0, 0, 0xFE, 0xFF, 0, 0, 0, 'A', 0, 0, 0x20, 0xAC, 0, 0x01, 0xF6, 0x00}), TextEncoding::Utf32BE,
       text},
      {"empty", B({}), TextEncoding::Utf8, ""},
      {"mark only", B({0xFE, 0xFF}), TextEncoding::Utf16BE, ""},
      {"lone high surrogate", B({0xFF, 0xFE, 0x3D, 0xD8, 'A', 0}), TextEncoding::Utf16LE, bad + "A"},
      {"lone low surrogate", B({0xFE, 0xFF, 0xDE, 0x00}), TextEncoding::Utf16BE, bad},
      {"cut-off utf-16 unit", B({0xFF, 0xFE, 'A', 0, 'B'}), TextEncoding::Utf16LE, "A" + bad},
      {"utf-32 beyond U+10FFFF", B({0, 0, 0xFE, 0xFF, 0, 0x11, 0, 0}), TextEncoding::Utf32BE, bad},
      {"utf-32 surrogate value", B({0xFF, 0xFE, 0, 0, 0x00, 0xD8, 0, 0}), TextEncoding::Utf32LE, bad},
      {"cut-off utf-32 unit", B({0xFF, 0xFE, 0, 0, 'A', 0, 0, 0, 'B', 0}), TextEncoding::Utf32LE, "A" + bad},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextDecoding::Detect(c.bytes), c.encoding) << c.name;
    EXPECT_EQ(TextDecoding::Decode(c.bytes), c.expected) << c.name;
  }
}

class FileTest : public ::testing::Test {
 protected:
  TempFolder tmp_;
};

TEST_F(FileTest, WriteReplacesThroughARenameAndLeavesNoTemporaryFile) {
  const std::string path = tmp_ / "AssetBundles_hash.txt";
  EXPECT_FALSE(File::Exists(path));
  File::WriteAllText(path, "old content");
  EXPECT_TRUE(File::Exists(path));

  // A reader that opened the old file keeps the old content: the new one is a new file.
  int oldFd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(oldFd, 0);
  File::WriteAllText(path, "new");
  char buf[32] = {};
  // "old content" has 11 bytes; the zeroed buffer leaves a terminator after them for the string
  // built below.
  ASSERT_EQ(::read(oldFd, buf, sizeof buf), 11);
  ::close(oldFd);
  EXPECT_EQ(std::string(buf), "old content");

  EXPECT_EQ(File::ReadAllText(path), "new");
  EXPECT_EQ(File::Size(path), 3);
  // The listing holds the target alone, so the temporary file went away with the rename.
  EXPECT_EQ(Directory::GetFiles(tmp_.Path()), std::vector<std::string>{path});

  const Bytes binary = B({0, 1, 0xFF, 0, 0x80});
  File::WriteAllBytes(path, binary);
  EXPECT_EQ(File::ReadAllBytes(path), binary);
  File::WriteAllBytes(path, {});
  EXPECT_TRUE(File::ReadAllBytes(path).empty());
}

// Above any process id the kernel hands out: a writer that is gone.
constexpr const char* kGonePid = "999999999";

TEST_F(FileTest, TemporariesOfKilledWritersGoAtTheNextWriteIntoTheirFolder) {
  // Temporary names are the target, ".tmp-", a process id and a number. Two must go: the one whose
  // process does not exist, and the one with this process's own id, which a former process with
  // the same id could have left. Two must stay: the one of the parent, which is still running, and
  // the one whose ending is no id and number.
  const std::string path = tmp_ / "cache.bin";
  const std::string ended = path + ".tmp-" + kGonePid + "-7";
  const std::string earlierSelf = path + ".tmp-" + std::to_string(::getpid()) + "-999999";
  const std::string living = tmp_ / ("other.bin.tmp-" + std::to_string(::getppid()) + "-1");
  const std::string unrelated = tmp_ / "notes.tmp-draft";
  for (const auto& f : {ended, earlierSelf, living, unrelated}) {
    std::ofstream(f) << "half written";
  }
  File::WriteAllText(path, "whole");
  // Listings are sorted, hence cache.bin, notes, other.bin.
  EXPECT_EQ(Directory::GetFiles(tmp_.Path()), (std::vector<std::string>{path, unrelated, living}));
  EXPECT_EQ(File::ReadAllText(path), "whole");

  // Asked directly, for a folder this process has not written into.
  Directory::Create(tmp_ / "sub");
  const std::string stale = tmp_ / (std::string("sub/x.tmp-") + kGonePid + "-0");
  std::ofstream(stale) << "x";
  // The result counts the files removed; a folder that does not exist gives 0 instead of an error.
  EXPECT_EQ(File::RemoveStaleTemporaries(tmp_ / "sub"), 1u);
  EXPECT_FALSE(File::Exists(stale));
  EXPECT_EQ(File::RemoveStaleTemporaries(tmp_ / "missing"), 0u);
}

TEST_F(FileTest, FailedWritesNameThePathAndLeaveNothingBehind) {
  const std::string missingFolder = tmp_ / "no/such/folder/f.txt";
  try {
    File::WriteAllText(missingFolder, "x");
    FAIL() << "no error";
  } catch (const FileOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(missingFolder), std::string::npos) << e.what();
  }
  // The target is a folder: the rename fails after the temporary file was written.
  Directory::Create(tmp_ / "occupied");
  File::WriteAllText(tmp_ / "occupied/inner", "keep");
  EXPECT_THROW(File::WriteAllText(tmp_ / "occupied", "x"), FileOpenError);
  // Lists the files directly in the folder, so the subfolder does not count and an empty result
  // means the temporary file was removed.
  EXPECT_TRUE(Directory::GetFiles(tmp_.Path()).empty());
  EXPECT_EQ(File::ReadAllText(tmp_ / "occupied/inner"), "keep");

  EXPECT_THROW(File::ReadAllBytes(tmp_ / "missing"), IoError);
  EXPECT_THROW(File::ReadAllBytes(tmp_ / "occupied"), IoError);
  // A folder is not a file to Exists.
  EXPECT_FALSE(File::Exists(tmp_ / "occupied"));
}

TEST_F(FileTest, AWriteThatRunsOutOfRoomKeepsTheOldFile) {
  const std::string path = tmp_ / "keep.txt";
  File::WriteAllText(path, "old");
  {
    // The old content goes in before the limit and the checks come after this inner scope, so the
    // limit is there for the second write alone.
    const testing::FileSizeLimit full(4);
    try {
      File::WriteAllText(path, "much longer than four bytes");
      FAIL() << "no error";
    } catch (const FileOpenError& e) {
      // This handler has to stand before the IoError one, which would otherwise catch the derived
      // type as well.
      FAIL() << "a full disk is a failed write, not a file that cannot be opened: " << e.what();
    } catch (const IoError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(File::ReadAllText(path), "old");
  EXPECT_EQ(Directory::GetFiles(tmp_.Path()), std::vector<std::string>{path});
}

TEST_F(FileTest, TextWithAByteOrderMarkReadsBackWithoutIt) {
  const std::string path = tmp_ / "bom.txt";
  File::WriteAllText(path, "héllo", true);
  Bytes raw = File::ReadAllBytes(path);
  ASSERT_GE(raw.size(), 3u);
  EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 3), B({0xEF, 0xBB, 0xBF}));
  EXPECT_EQ(File::ReadAllText(path), "héllo");
  File::WriteAllText(path, "héllo");
  // Without the flag no mark is written: six bytes, as é takes two in UTF-8.
  EXPECT_EQ(File::ReadAllBytes(path).size(), std::string("héllo").size());
}

// Lines of several lengths, one that crosses a page, so a split append would show.
std::string LineFor(int writer, int i) {
  // The text depends on writer and i alone, so the reader can rebuild the line it should have
  // found. Payloads grow by 37 up to 4995 at i = 135 and wrap to 32 at i = 136; from i = 111
  // (4107) to there they exceed a 4096-byte page. The letter, 'a' to 'h' for eight writers, shows
  // whose bytes got mixed in.
  std::string payload(static_cast<size_t>((i * 37) % 5000), static_cast<char>('a' + writer));
  return "w" + std::to_string(writer) + " n" + std::to_string(i) + " " + payload + "\n";
}

TEST_F(FileTest, ConcurrentAppendersNeverSplitALine) {
  const std::string path = tmp_ / "log/log_20240501.txt";
  Directory::Create(tmp_ / "log");
  constexpr int kWriters = 8, kLines = 150;
  // Half the writers open the file per append; the others each keep their own
  // descriptor, as separate processes would.
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    // w is copied because the loop goes on changing it while the threads run; what is taken by
    // reference lives until after the join below.
    threads.emplace_back([&, w] {
      if (w % 2 == 0) {
        for (int i = 0; i < kLines; ++i) File::AppendAllText(path, LineFor(w, i));
      } else {
        AppendFile file(path);
        for (int i = 0; i < kLines; ++i) file.Append(LineFor(w, i));
      }
    });
  }
  for (auto& t : threads) t.join();

  std::istringstream in(File::ReadAllText(path));
  std::string line;
  std::map<int, std::set<int>> seen;
  int count = 0;
  while (std::getline(in, line)) {
    int w = -1, i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "w%d n%d", &w, &i), 2) << line.substr(0, 40);
    // getline took off the newline, so it is put back before the comparison.
    ASSERT_EQ(line + "\n", LineFor(w, i)) << "a line was split or mixed: " << line.substr(0, 40);
    seen[w].insert(i);
    ++count;
  }
  // 1200 lines in all and 150 different numbers per writer together rule out both lost and
  // repeated lines.
  EXPECT_EQ(count, kWriters * kLines);
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(seen[w].size(), static_cast<size_t>(kLines));
}

TEST_F(FileTest, AppendFileCreatesTheFileAndRefusesWritesAfterClose) {
  const std::string path = tmp_ / "report.txt";
  AppendFile file(path);
  EXPECT_TRUE(File::Exists(path));
  file.Append("one\n");
  file.Append("two\n");
  file.Close();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_THROW(file.Append("three\n"), IoError);
  EXPECT_EQ(File::ReadAllText(path), "one\ntwo\n");
  // The file is made on opening, its parent folder is not.
  EXPECT_THROW(AppendFile(tmp_ / "missing/f.txt"), IoError);
}

TEST_F(FileTest, FoldersListSortedAndRemove) {
  Directory::Create(tmp_ / "a/b/c");
  Directory::Create(tmp_ / "a/b/c");  // exists already: fine
  // Written z before m, so the order below comes from the listing and not from creation.
  File::WriteAllText(tmp_ / "a/z.txt", "z");
  File::WriteAllText(tmp_ / "a/m.txt", "m");
  Directory::Create(tmp_ / "a/d");
  EXPECT_EQ(Directory::GetFiles(tmp_ / "a"), (std::vector<std::string>{tmp_ / "a/m.txt", tmp_ / "a/z.txt"}));
  EXPECT_EQ(Directory::GetDirectories(tmp_ / "a"), (std::vector<std::string>{tmp_ / "a/b", tmp_ / "a/d"}));
  EXPECT_THROW(Directory::GetFiles(tmp_ / "nope"), IoError);
  EXPECT_THROW(Directory::Create(tmp_ / "a/z.txt"), IoError);

  EXPECT_THROW(Directory::Delete(tmp_ / "a"), IoError);  // not empty
  Directory::Delete(tmp_ / "a/d");
  EXPECT_FALSE(Directory::Exists(tmp_ / "a/d"));
  Directory::Delete(tmp_ / "a", true);
  EXPECT_FALSE(Directory::Exists(tmp_ / "a"));
  Directory::Delete(tmp_ / "a", true);  // missing: fine
}

TEST_F(FileTest, MoveReplacesTheTargetAndDeleteIgnoresMissingFiles) {
  File::WriteAllText(tmp_ / "from", "new");
  File::WriteAllText(tmp_ / "to", "old");
  File::Move(tmp_ / "from", tmp_ / "to");
  EXPECT_FALSE(File::Exists(tmp_ / "from"));
  EXPECT_EQ(File::ReadAllText(tmp_ / "to"), "new");
  // The source went away with the first move, so a second one has nothing to move.
  EXPECT_THROW(File::Move(tmp_ / "from", tmp_ / "to"), IoError);
  File::Delete(tmp_ / "to");
  EXPECT_FALSE(File::Exists(tmp_ / "to"));
  File::Delete(tmp_ / "to");
}

}  // namespace
}  // namespace engine
