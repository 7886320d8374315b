/*
 * Writes to the engine log from the main thread and from workers, then checks the records that
 * come out of the fan-out: their number, type, native mark and delivering thread. The fixture adds
 * a console that notes the thread of each Output call, which shows that records are passed on
 * synchronously and not through another thread.
 */
#include "core/log/KDBLogger.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/log/LogTesting.h"

namespace KXW::Debugger::testing {
namespace {

// Notes the thread each record reached the fan-out on, through the remote-console slot.
struct ThreadNotingConsole : IRemoteConsoleSink {
  std::vector<std::pair<std::string, int32_t>>* seen;
  explicit ThreadNotingConsole(std::vector<std::pair<std::string, int32_t>>* s) : seen(s) {}
  void Output(const KDBLogNode& r) override { seen->emplace_back(r.Message, engine::CurrentThreadId()); }
  void Listen(int) override {}
  void Release() override {}
};

struct KDBLoggerTest : LogFixture {
  std::vector<std::pair<std::string, int32_t>> seen;
  void SetUp() override {
    LogFixture::SetUp();
    // The factory has to be registered before the fan-out is initialised, because
    // InitOutputerDecorator asks for it once and leaves the slot empty without it.
    KDBOutputer::RegisterRemoteConsole([this] { return std::make_unique<ThreadNotingConsole>(&seen); });
    StartDebugger();
  }
};

TEST_F(KDBLoggerTest, EachEngineMessageBecomesOneNativeRecordOnTheThreadThatLogged) {
  EXPECT_EQ(KDBLogger::mMainThreadID, engine::CurrentThreadId());
  engine::Log::Exception("main boom", "at Main()\n");
  int32_t workerId = 0;
  // Joining at once fixes the order of the two records and lets workerId and seen be read below
  // without a lock.
  std::thread([&] {
    workerId = engine::CurrentThreadId();
    engine::Log::Warning("worker warning");
  }).join();

  auto r = TakeRecords();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].Message, "main boom");
  EXPECT_EQ(r[0].Type, KDBLogType::Exception);
  EXPECT_TRUE(r[0].IsNative);
  EXPECT_EQ(r[0].StackTrace.HostStackTrace, "at Main()\n");
  EXPECT_EQ(r[0].StackTrace.LuaStackTrace, "");
  EXPECT_EQ(r[1].Message, "worker warning");
  EXPECT_EQ(r[1].Type, KDBLogType::Warning);
  EXPECT_TRUE(r[1].IsNative);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].second, engine::CurrentThreadId());
  EXPECT_EQ(seen[1].second, workerId);
}

TEST_F(KDBLoggerTest, EngineTypesMapToRecordTypes) {
  const std::pair<engine::LogType, KDBLogType> table[] = {
      {engine::LogType::Error, KDBLogType::Error},     {engine::LogType::Assert, KDBLogType::Assert},
      {engine::LogType::Warning, KDBLogType::Warning}, {engine::LogType::Log, KDBLogType::Log},
      {engine::LogType::Exception, KDBLogType::Exception},
  };
  for (auto [engineType, recordType] : table) engine::Log::Message(engineType, "m");
  auto r = TakeRecords();
  ASSERT_EQ(r.size(), std::size(table));
  for (size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i].Type, table[i].second);
  // The mapping table has no entry for 5, and AddLogType throws instead of falling back to a
  // default type.
  EXPECT_THROW(KDBLogNodeBuilder("x").AddLogType(static_cast<engine::LogType>(5)), std::out_of_range);
}

TEST_F(KDBLoggerTest, InitTwiceStillGivesOneRecordAndReleaseUnhooks) {
  // StartDebugger has already hooked the engine log, so this is the second Init.
  KDBLogger::Init();
  engine::Log::Info("once");
  EXPECT_EQ(TakeRecords().size(), 1u);
  KDBLogger::Release();
  EXPECT_EQ(KDBLogger::mMainThreadID, 0);
  engine::Log::Info("after release");
  // With the stored id back at 0, the thread check in LogMultiThreadCallback would not hold back a
  // worker's message, so an empty result shows that the handler itself is gone.
  std::thread([] { engine::Log::Info("worker after release"); }).join();
  EXPECT_TRUE(TakeRecords().empty());
}

TEST_F(KDBLoggerTest, EngineOnlyScopeKeepsThatThreadsMessagesOutOfTheFanOut) {
  {
    KDBLogger::EngineOnlyScope scope;
    engine::Log::Error("engine only");
    // Other threads are not affected.
    std::thread([] { engine::Log::Error("worker"); }).join();
  }
  // The scope has ended here, so its destructor has brought this thread's depth back to 0.
  engine::Log::Error("recorded again");
  auto r = TakeRecords();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].Message, "worker");
  EXPECT_EQ(r[1].Message, "recorded again");
}

}  // namespace
}  // namespace KXW::Debugger::testing
