/*
 * Runs records through the fan-out and checks what each sink makes of them: the log and report
 * files, the engine-log copy, the remote console, the local queue and the UDP error sink. Sinks
 * that start-up leaves out are put into their slots by hand, and small fake consoles stand in the
 * remote slot to throw, note calls or watch their own destruction. Tests that read a file call
 * Quit or Release first, since KDBWriter writes on a pool thread.
 */
#include "core/log/KDBOutputer.h"

#include <gtest/gtest.h>

#define ASIO_STANDALONE
#include <asio.hpp>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "core/log/KDBErrorHandler.h"
#include "core/log/KDBOutputToEngineLog.h"
#include "core/log/KDBOutputToReportTxt.h"
#include "core/log/LogTesting.h"
#include "engine/io/Preferences.h"

namespace KXW::Debugger::testing {
namespace {

using KDBOutputerTest = LogFixture;

// The pattern report_{0}.txt with the day put in as yyyyMMdd: the fixture's records carry
// 2024-05-01, which gives 20240501.
std::filesystem::path ReportFile(const std::filesystem::path& dataDir) {
  return dataDir / "log" / "report_20240501.txt";
}

TEST_F(KDBOutputerTest, BattleReportsGoToBothFilesAndOtherRecordsOnlyToTheLog) {
  StartDebugger();
  auto& out = KDBOutputer::GetInstance();
  out.mToReportTxt = std::make_unique<KDBOutputToReportTxt>();
  D::Log("plain");
  // A plain record is filtered out before the writer is made.
  EXPECT_EQ(out.mToReportTxt->Writer(), nullptr);
  D::BattleReport("round {0}", 1);
  // Quit waits for the queued writes and closes both files, so they can be read whole.
  out.Quit();
  // Each record ends in four line breaks: one closes the message, one follows it, one comes after
  // the empty Lua trace, and AppendLocked adds the last.
  EXPECT_EQ(ReadFile(LogFile()),
            "2024-05-01 09:30:12.045 [Log]: plain\n\n\n\n"
            "2024-05-01 09:30:12.045 [BattleReport]: round 1\n\n\n\n");
  EXPECT_EQ(ReadFile(ReportFile(dataDir)), "2024-05-01 09:30:12.045 [BattleReport]: round 1\n\n\n\n");
}

// A sink that notes being destroyed while a record is passing through it.
class WatchedSink : public IRemoteConsoleSink {
 public:
  static inline std::atomic<int> destroyedInUse{0};
  static inline std::atomic<int> records{0};
  void Output(const KDBLogNode&) override {
    inside_.fetch_add(1);
    records.fetch_add(1);
    // Yielding while inside_ is raised widens the window in which a reset that did not wait would
    // be caught.
    std::this_thread::yield();
    inside_.fetch_sub(1);
  }
  void Listen(int) override {}
  void Release() override {}
  ~WatchedSink() override {
    if (inside_.load() != 0) destroyedInUse.fetch_add(1);
  }

 private:
  std::atomic<int> inside_{0};
};

// Socket and worker threads go on logging while a test tears the fan-out down:
// a reset never frees a sink that a record is passing through.
TEST_F(KDBOutputerTest, AResetWaitsForRecordsOtherThreadsAreFanningOut) {
  StartDebugger();
  WatchedSink::destroyedInUse = 0;
  WatchedSink::records = 0;
  std::atomic<bool> stop{false};
  std::thread logger([&] {
    while (!stop.load()) D::Log("from a socket thread");
  });
  // Runs at least 2000 resets, and goes on until 100 records have got through, since quick resets
  // alone could leave the logger thread no chance to reach a sink.
  for (int round = 0; round < 2000 || WatchedSink::records.load() < 100; ++round) {
    KDBOutputer::ResetForTests();
    KDBOutputer::GetInstance().mEditorShellRemote = std::make_unique<WatchedSink>();
    // Set last: the logger reads the slots only after it sees the flag true, so this store also
    // makes the new sink visible to it.
    KDBOutputer::mIsInis = true;
  }
  stop = true;
  logger.join();
  // Destroys the last sink before destroyedInUse is read, so that one is counted too.
  KDBOutputer::ResetForTests();
  EXPECT_GE(WatchedSink::records.load(), 100) << "records reached the sinks between resets";
  EXPECT_EQ(WatchedSink::destroyedInUse.load(), 0);
}

TEST_F(KDBOutputerTest, ReportFileIsNotCreatedWithoutABattleReport) {
  StartDebugger();
  auto& out = KDBOutputer::GetInstance();
  out.mToReportTxt = std::make_unique<KDBOutputToReportTxt>();
  D::Log("plain");
  D::Warning("warn");
  out.Quit();
  EXPECT_FALSE(std::filesystem::exists(ReportFile(dataDir)));
}

TEST_F(KDBOutputerTest, ReportWriterIsMadeOnceWhenManyThreadsReportFirst) {
  StartDebugger();
  auto& out = KDBOutputer::GetInstance();
  out.mToReportTxt = std::make_unique<KDBOutputToReportTxt>();
  std::vector<std::thread> threads;
  // All eight threads may find no writer yet and meet at the creation lock.
  for (int t = 0; t < 8; ++t) threads.emplace_back([t] { D::BattleReport("r{0}", t); });
  for (auto& th : threads) th.join();
  out.Quit();
  const std::string text = ReadFile(ReportFile(dataDir));
  for (int t = 0; t < 8; ++t) EXPECT_NE(text.find("]: r" + std::to_string(t) + "\n"), std::string::npos);
  // Eight records of four line breaks give 32; a lost or doubled record would change the count.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8 * 4);
}

TEST_F(KDBOutputerTest, EngineLogCopyGoesOutOnceAndComesBackAsANativeRecord) {
  // The sink reads the preference in its constructor, so it must be set before the sink is made.
  engine::Preferences::SetInt(KDBOutputToEngineLog::kPreferenceKey, 1);
  EngineLines engine;
  engine.Attach();
  StartDebugger();
  auto& out = KDBOutputer::GetInstance();
  out.mToEngineLog = std::make_unique<KDBOutputToEngineLog>();
  EXPECT_TRUE(KDBOutputToEngineLog::mSwitch);
  D::Warning("low memory");
  D::BattleReport("not copied");
  out.Quit();

  auto lines = engine.Snapshot();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].type, engine::LogType::Warning);
  // The line break is the one Output puts between the message and the Lua trace, which is empty
  // here.
  EXPECT_EQ(lines[0].message, "low memory\n");
  // The warning is written twice: first as the framework's record, then as the native record its
  // engine-log copy comes back as. That one is not copied again, which ends the loop. Its message
  // already ends in a line break, so ConvertToLocalString adds none and both entries look the
  // same.
  EXPECT_EQ(ReadFile(LogFile()),
            "2024-05-01 09:30:12.045 [Warning]: low memory\n\n\n\n"
            "2024-05-01 09:30:12.045 [Warning]: low memory\n\n\n\n"
            "2024-05-01 09:30:12.045 [BattleReport]: not copied\n\n\n\n");
  engine::Preferences::SetInt(KDBOutputToEngineLog::kPreferenceKey, 0);
}

TEST_F(KDBOutputerTest, EngineLogCopyMapsTypesAndStaysOffUnlessThePreferenceIsOne) {
  struct Case {
    KDBLogType type;
    std::optional<engine::LogType> engineType;
  };
  const Case cases[] = {
      {KDBLogType::Log, engine::LogType::Log},         {KDBLogType::Error, engine::LogType::Error},
      {KDBLogType::Assert, engine::LogType::Error},    {KDBLogType::Warning, engine::LogType::Warning},
      {KDBLogType::Exception, engine::LogType::Warning}, {KDBLogType::Default, std::nullopt},
      {KDBLogType::Input, std::nullopt},               {KDBLogType::BattleReport, std::nullopt},
  };
  EngineLines engine;
  engine.Attach();
  // Only the value 1 turns the switch on, so the pass with 2 must add no lines and everything
  // expected below comes from the second pass.
  for (int pref : {2, 1}) {
    engine::Preferences::SetInt(KDBOutputToEngineLog::kPreferenceKey, pref);
    KDBOutputToEngineLog sink;
    for (const auto& c : cases) {
      KDBLogNode r;
      r.Type = c.type;
      r.Message = "m";
      r.StackTrace.LuaStackTrace = "lua";
      sink.Output(r);
      // The same record marked native must add nothing, or the line count would double.
      r.IsNative = true;
      sink.Output(r);
    }
  }
  auto lines = engine.Snapshot();
  std::vector<engine::LogType> expected;
  for (const auto& c : cases)
    if (c.engineType) expected.push_back(*c.engineType);
  // Five of the eight cases have an engine type, so five lines are expected.
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].type, expected[i]);
    EXPECT_EQ(lines[i].message, "m\nlua");
  }
  engine::Preferences::SetInt(KDBOutputToEngineLog::kPreferenceKey, 0);
}

struct ThrowingConsole : IRemoteConsoleSink {
  void Output(const KDBLogNode&) override { throw std::runtime_error("peer gone"); }
  void Listen(int) override {}
  void Release() override {}
};

// The console in slot 4 throws on every record, while the report file in slot 6 still has to
// receive both battle reports.
TEST_F(KDBOutputerTest, FailingSinkDoesNotRaiseAndTheSinksAfterItStillGetTheRecord) {
  KDBOutputer::RegisterRemoteConsole([] { return std::make_unique<ThrowingConsole>(); });
  EngineLines engine;
  engine.Attach();
  StartDebugger();
  auto& out = KDBOutputer::GetInstance();
  out.mToReportTxt = std::make_unique<KDBOutputToReportTxt>();
  EXPECT_NO_THROW(D::BattleReport("one"));
  EXPECT_NO_THROW(D::BattleReport("two"));
  EXPECT_NO_THROW(engine::Log::Info("from engine"));
  // Three records and not four: the failure report does not enter the fan-out.
  EXPECT_EQ(TakeRecords().size(), 3u);
  out.Quit();
  // Reported once, to the engine log only.
  auto lines = engine.Snapshot();
  // The throws for the second and third records add no line, because no success came between them
  // and the first failure.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].message, "KDBOutputer: KDBEditorShellRemote failed: peer gone");
  EXPECT_EQ(lines[0].type, engine::LogType::Error);
  EXPECT_EQ(lines[1].message, "from engine");
  EXPECT_EQ(ReadFile(ReportFile(dataDir)),
            "2024-05-01 09:30:12.045 [BattleReport]: one\n\n\n\n"
            "2024-05-01 09:30:12.045 [BattleReport]: two\n\n\n\n");
}

struct CallNotingConsole : IRemoteConsoleSink {
  std::vector<std::string>* calls;
  explicit CallNotingConsole(std::vector<std::string>* c) : calls(c) {}
  void Output(const KDBLogNode& r) override { calls->push_back("out " + r.Message); }
  void Listen(int port) override { calls->push_back("listen " + std::to_string(port)); }
  void Release() override { calls->push_back("release"); }
};

struct KDBOutputerPauseTest : LogFixture {
  std::vector<std::string> calls;  // outlives the sink, which the tear-down releases again
};

TEST_F(KDBOutputerPauseTest, PauseStopsAndResumeRestartsOnlyTheRemoteConsole) {
  KDBOutputer::RegisterRemoteConsole([&] { return std::make_unique<CallNotingConsole>(&calls); });
  StartDebugger();
  D::Log("a");
  D::OnApplicationPause(true);
  D::Log("b");
  D::OnApplicationPause(false);
  D::Release();
  // Pausing releases the console but leaves it in its slot, so "b" still reaches Output. Resuming
  // calls Listen with kRemoteConsolePort, and the last release comes from the shutdown.
  EXPECT_EQ(calls, (std::vector<std::string>{"out a", "release", "out b", "listen 30015", "release"}));
  // Both entries have the same length, so twice one entry shows that the pause kept neither out of
  // the log file.
  EXPECT_EQ(ReadFile(LogFile()).size(), 2 * std::string("2024-05-01 09:30:12.045 [Log]: a\n\n\n\n").size());
}

TEST_F(KDBOutputerTest, LocalQueueIsFirstInFirstOutAndReleaseEmptiesIt) {
  StartDebugger();
  // An empty queue gives no value instead of waiting for one.
  EXPECT_FALSE(KDBEditorShellLocal::GetMessage().has_value());
  D::Log("1");
  D::Warning("2");
  D::Error("3");
  EXPECT_EQ(KDBEditorShellLocal::GetMessageCount(), 3);
  EXPECT_EQ(KDBEditorShellLocal::GetMessage()->Message, "1");
  // GetMessage takes the record out of the queue.
  EXPECT_EQ(KDBEditorShellLocal::GetMessageCount(), 2);
  KDBOutputer::GetInstance().Quit();
  EXPECT_EQ(KDBEditorShellLocal::GetMessageCount(), 0);
  // The fan-out stays initialised after Quit: late records still reach the sinks.
  D::Log("late");
  EXPECT_EQ(KDBEditorShellLocal::GetMessageCount(), 1);
}

TEST_F(KDBOutputerTest, UdpErrorSinkOpensItsSocketOrReportsAnEngineException) {
  // Configured returns a reference to shared settings, so a copy is kept and put back at the end
  // for later tests.
  auto& settings = KDBErrorHandler::Configured();
  const auto saved = settings;
  asio::io_context io;
  // Binding to port 0 lets the system pick a free port, which this socket then holds for the whole
  // test.
  asio::ip::udp::socket taken(io, asio::ip::udp::endpoint(asio::ip::udp::v4(), 0));
  EngineLines engine;
  engine.Attach();

  settings.LocalPort = 0;
  {
    KDBErrorHandler ok;
    EXPECT_TRUE(ok.HasSocket());
    EXPECT_EQ(ok.mRemotePort, 8001);
    ok.Release();
    EXPECT_FALSE(ok.HasSocket());
  }
  EXPECT_TRUE(engine.Snapshot().empty());

  // This port is already bound by the socket above, so opening fails.
  settings.LocalPort = taken.local_endpoint().port();
  KDBErrorHandler busy;
  EXPECT_FALSE(busy.HasSocket());
  // Back to a free port, so that only the malformed address can make the next sink fail.
  settings.LocalPort = 0;
  settings.RemoteIP = "not an address";
  KDBErrorHandler bad;
  EXPECT_FALSE(bad.HasSocket());
  // One exception message for each failed sink; neither constructor threw.
  EXPECT_EQ(engine.Count(engine::LogType::Exception), 2);
  settings = saved;
  EXPECT_EQ(saved.LocalPort, 6600);
}

}  // namespace
}  // namespace KXW::Debugger::testing
