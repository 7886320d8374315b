/*
 * Checks KDBWriter from the text of one record up to whole files written by several threads. Most
 * tests log through D or engine::Log, let the background appends finish with Quit, Release or
 * DrainWriter, and only then read the file or the captured engine lines. The fixture's manual
 * clock makes each time stamp predictable, so files are compared byte for byte. The failure tests
 * set up a path that cannot be opened or written, and check that the engine log gets a single
 * report that does not come back as a record.
 */
#include "core/log/KDBWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "core/log/LogTesting.h"

namespace KXW::Debugger::testing {
namespace {

using KDBWriterTest = LogFixture;

// Builds a record directly, without the logging calls, so the layout test controls every field.
KDBLogNode Record(KDBLogType type, std::string msg, std::string lua = "", std::string host = "") {
  KDBLogNode n;
  n.Time = kMay1Local;
  n.Type = type;
  n.Message = std::move(msg);
  // The trace aggregate takes the host part first, the reverse of this helper's parameter order.
  n.StackTrace = {std::move(host), std::move(lua)};
  return n;
}

// Covers the line break rules. "hello" gets a break of its own, while "low memory\n" keeps the one
// it has, so both end in three breaks: one for the message, one before the Lua trace and one
// before the host trace. With traces present the same breaks separate them, and the last one in
// "host1\n" belongs to the trace itself.
TEST_F(KDBWriterTest, RecordTextLayout) {
  struct Case {
    KDBLogNode record;
    const char* text;
  };
  const Case cases[] = {
      {Record(KDBLogType::Log, "hello"), "2024-05-01 09:30:12.045 [Log]: hello\n\n\n"},
      {Record(KDBLogType::Warning, "low memory\n"), "2024-05-01 09:30:12.045 [Warning]: low memory\n\n\n"},
      {Record(KDBLogType::Default, "d"), "2024-05-01 09:30:12.045 [Default]: d\n\n\n"},
      {Record(KDBLogType::BattleReport, "b"), "2024-05-01 09:30:12.045 [BattleReport]: b\n\n\n"},
      {Record(KDBLogType::Error, "two\nlines", "lua1\nlua2", "host1\n"),
       "2024-05-01 09:30:12.045 [Error]: two\nlines\n\nlua1\nlua2\nhost1\n"},
      {Record(KDBLogType::Log, ""), "2024-05-01 09:30:12.045 [Log]: \n\n\n"},
      {Record(KDBLogType::Log, "中文 text"), "2024-05-01 09:30:12.045 [Log]: 中文 text\n\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(KDBWriter::ConvertToLocalString(c.record), c.text);
}

// Each record ends in four line breaks in the file: three from ConvertToLocalString and the one
// Write appends.
TEST_F(KDBWriterTest, DailyFileHoldsEachRecordAsItsLinesInTheLogFolder) {
  StartDebugger();
  D::Log("hello");
  D::Error("bad\n");
  // The appends are queued, so the file may only be read once Quit has let them finish.
  KDBOutputer::GetInstance().Quit();
  EXPECT_EQ(KDBOutputer::GetInstance().mWriter->mLogFilePath, LogFile().string());
  EXPECT_EQ(ReadFile(LogFile()),
            "2024-05-01 09:30:12.045 [Log]: hello\n\n\n\n"
            "2024-05-01 09:30:12.045 [Error]: bad\n\n\n\n");
}

// The date in the file name and the time in the record come from different moments: the name is
// fixed at construction, the time when the record is built.
TEST_F(KDBWriterTest, AppendsToTheDaysFileAndKeepsItPastMidnight) {
  // 2024-04-30 23:59:59.500 local.
  SetLocalNow(638'501'183'995'000'000LL);
  // The folder and an earlier day's text exist before the writer does, so a writer that truncated
  // the file would lose "earlier run".
  std::filesystem::create_directories(dataDir / "log");
  { std::ofstream(LogFile("20240430")) << "earlier run\n"; }

  KDBWriter writer;
  // mLogFileName keeps the pattern; the date shows only in the resolved path.
  EXPECT_EQ(writer.mLogFileName, "log_{0}.txt");
  writer.Output(KDBLogNodeBuilder("before midnight").AddLogType(engine::LogType::Log).Build());
  // Moves 23:59:59.500 to 00:00:00.500 of the next day while the first writer is still open.
  engine::Clock::AdvanceSeconds(1.0);
  writer.Output(KDBLogNodeBuilder("after midnight").AddLogType(engine::LogType::Log).Build());
  // Flushes the queue and closes the file, so both records are on disk before the comparison.
  writer.Release();

  EXPECT_EQ(ReadFile(LogFile("20240430")),
            "earlier run\n"
            "2024-04-30 23:59:59.500 [Log]: before midnight\n\n\n\n"
            "2024-05-01 00:00:00.500 [Log]: after midnight\n\n\n\n");
  EXPECT_FALSE(std::filesystem::exists(LogFile("20240501")));

  // The next start takes the new day's file.
  KDBWriter next;
  next.Output(KDBLogNodeBuilder("new day").AddLogType(engine::LogType::Log).Build());
  next.Release();
  EXPECT_EQ(ReadFile(LogFile("20240501")), "2024-05-01 00:00:00.500 [Log]: new day\n\n\n\n");
}

// Eight threads write 400 records each, 3200 in all. The manual clock stands still, so every
// record has the same time stamp and only its text tells it apart.
TEST_F(KDBWriterTest, ConcurrentLoggingKeepsEveryRecordWhole) {
  StartDebugger();
  constexpr int kThreads = 8, kPerThread = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kPerThread; ++i) {
        // Odd numbers go through the facade and even ones through the engine log, so both ways in
        // compete for the same file.
        if (i % 2) {
          D::Log("thread {0} record {1} 一二三", t, i);
        } else {
          engine::Log::Warning("engine " + std::to_string(t) + " " + std::to_string(i));
        }
      }
    });
  }
  // All producers must be done before Quit, or a record could arrive after the file is closed.
  for (auto& th : threads) th.join();
  KDBOutputer::GetInstance().Quit();

  const std::string text = ReadFile(LogFile());
  std::set<std::string> heads;
  size_t pos = 0;
  while (pos < text.size()) {
    // Four line breaks mark the end of a record. The messages hold none themselves, so a run found
    // elsewhere would mean two records were mixed.
    size_t end = text.find("\n\n\n\n", pos);
    ASSERT_NE(end, std::string::npos) << "torn record at " << pos;
    std::string head = text.substr(pos, end - pos);
    ASSERT_EQ(head.rfind("2024-05-01 09:30:12.045 [", 0), 0u) << head;
    // The time stamp and the space after it take 24 characters, so the stored text starts at
    // "[Log]" or "[Warning]".
    heads.insert(head.substr(24));
    pos = end + 4;
  }
  // Equal texts collapse in the set, so a lost record or one overwritten by a copy of another
  // lowers the count below 3200.
  ASSERT_EQ(heads.size(), size_t{kThreads * kPerThread});
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(heads.count("[Log]: thread " + std::to_string(t) + " record 1 一二三"));
    // The last even number is 398, the final record each thread sends through the engine log.
    EXPECT_TRUE(heads.count("[Warning]: engine " + std::to_string(t) + " " + std::to_string(kPerThread - 2)));
  }
}

TEST_F(KDBWriterTest, UnopenableFolderReportsOnceAndWritesNothing) {
  // A file where the log folder should be.
  { std::ofstream(dataDir / "log") << "not a folder"; }
  EngineLines engine;
  // The listener has to be in place before StartDebugger, because the failed open is reported
  // while the writer is being set up.
  engine.Attach();
  StartDebugger();
  auto& w = KDBOutputer::GetInstance().mWriter;
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(w->IsOpen());
  D::Log("lost");
  D::Log("lost too");
  DrainWriter();
  auto lines = engine.Snapshot();
  // The one line is the open failure; the two records logged afterwards add neither a copy nor a
  // second report.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].type, engine::LogType::Error);
  EXPECT_NE(lines[0].message.find("KDBWriter"), std::string::npos);
  // The report stayed in the engine log: the fan-out never saw it.
  EXPECT_TRUE(TakeRecords().size() == 2);
}

TEST_F(KDBWriterTest, FailingWritesReportOnceToTheEngineLogWithoutFeedingBack) {
  std::filesystem::create_directories(dataDir / "log");
  // Opening /dev/full succeeds but writing to it fails for lack of space, which separates a write
  // failure from an open failure.
  std::filesystem::create_symlink("/dev/full", LogFile());
  EngineLines engine;
  engine.Attach();
  StartDebugger();
  ASSERT_TRUE(KDBOutputer::GetInstance().mWriter->IsOpen());

  D::Log("first");
  // Draining after each record fixes the order: the first failure is reported before the second
  // record is logged.
  DrainWriter();
  D::Log("second");
  DrainWriter();
  auto lines = engine.Snapshot();
  // Two copies of the records with one report between them; the second failed write stays silent
  // because no write has succeeded since the first.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].type, engine::LogType::Log);
  EXPECT_EQ(lines[0].message, "2024-05-01 09:30:12.045 [Log]: first\n\n\n");
  EXPECT_EQ(lines[1].type, engine::LogType::Error);
  EXPECT_NE(lines[1].message.find("KDBWriter: write failed"), std::string::npos);
  EXPECT_EQ(lines[2].type, engine::LogType::Log);
  EXPECT_EQ(lines[2].message, "2024-05-01 09:30:12.045 [Log]: second\n\n\n");
  // Only the two facade records reached the fan-out; no report came back as a record.
  auto records = TakeRecords();
  // A report that had been turned into a record would make this three, with IsNative set on the
  // extra one.
  ASSERT_EQ(records.size(), 2u);
  for (const auto& r : records) EXPECT_FALSE(r.IsNative);
}

TEST_F(KDBWriterTest, LateRecordAfterQuitIsAReportedFailureAndNoFileText) {
  StartDebugger();
  D::Log("in time");
  EngineLines engine;
  // Attached after the first record was logged, so the counts at the end cover what happens from
  // here on.
  engine.Attach();
  KDBOutputer::GetInstance().Quit();
  const std::string before = ReadFile(LogFile());
  D::Log("late");
  DrainWriter();
  EXPECT_EQ(ReadFile(LogFile()), before);
  EXPECT_EQ(before, "2024-05-01 09:30:12.045 [Log]: in time\n\n\n\n");
  // The late write fails against the closed file and is reported once, while the record's text
  // still reaches the engine log.
  EXPECT_EQ(engine.Count(engine::LogType::Error), 1);
  EXPECT_EQ(engine.Count(engine::LogType::Log), 1);
}

}  // namespace
}  // namespace KXW::Debugger::testing
