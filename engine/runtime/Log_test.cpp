/*
 * Checks the log through its public calls: the filter, the host's lines, the two events, and
 * handlers that are removed or log again. The fixture resets the log around each test, so handlers
 * do not outlive the locals they capture by reference. Echo starts off; the test that reads
 * standard error turns it on itself.
 */
#include "engine/runtime/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/runtime/HostLine.h"

namespace engine {
namespace {

struct LogTest : ::testing::Test {
  void SetUp() override {
    Log::ResetForTests();
    Log::SetConsoleEcho(false);
  }
  void TearDown() override { Log::ResetForTests(); }
};

TEST_F(LogTest, FilterPassesAtOrBelowLevelAndAlwaysExceptions) {
  std::vector<LogType> seen;
  Log::AddAnyThreadHandler([&](const std::string&, const std::string&, LogType t) { seen.push_back(t); });
  Log::SetLevel(0);
  Log::Info("a");
  Log::Warning("b");
  Log::Error("c");
  Log::Exception("d");
  // Level 2 now admits Warning (2) but still stops Info, whose type number is 3.
  Log::SetLevel(2);
  Log::Warning("e");
  Log::Info("f");
  EXPECT_EQ(seen, (std::vector<LogType>{LogType::Error, LogType::Exception, LogType::Warning}));
}

// The host's own lines reach the console at every level, and the events only where the filter lets them.
TEST_F(LogTest, HostLinesAreAlwaysPrintedAndRaisedOnlyThroughTheFilter) {
  std::vector<std::string> seen;
  Log::AddAnyThreadHandler([&](const std::string& m, const std::string&, LogType) { seen.push_back(m); });
  Log::SetConsoleEcho(true);
  Log::SetLevel(0);
  ::testing::internal::CaptureStderr();
  // Type 3 is above level 0, so this line is printed but never reaches the handler.
  HostLine(LogType::Log, "kxw: 3 frames");
  HostLine(LogType::Error, "kxw: bad");
  // An ordinary message is dropped before the echo, hence its absence from the printed text.
  Log::Info("game line");
  Log::SetLevel(3);
  HostLine(LogType::Log, "kxw: 4 frames");
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "[Log] kxw: 3 frames\n[Error] kxw: bad\n[Log] kxw: 4 frames\n");
  EXPECT_EQ(seen, (std::vector<std::string>{"kxw: bad", "kxw: 4 frames"}));

  Log::SetConsoleEcho(false);
  Log::SetLevel(0);
  ::testing::internal::CaptureStderr();
  HostLine(LogType::Log, "quiet");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(LogTest, MainThreadEventOnlyOnMainThreadAnyThreadEventEverywhere) {
  int mainCount = 0, anyCount = 0;
  std::thread::id anyThread;
  Log::AddMainThreadHandler([&](const std::string&, const std::string&, LogType) { ++mainCount; });
  Log::AddAnyThreadHandler([&](const std::string& m, const std::string& st, LogType) {
    ++anyCount;
    if (m == "worker") anyThread = std::this_thread::get_id();
    EXPECT_TRUE(m != "trace" || st == "stack");
  });
  Log::Info("main");
  std::thread::id workerId;
  std::thread w([&] {
    workerId = std::this_thread::get_id();
    Log::Info("worker");
  });
  // The join makes it sound to read the worker's id and counts, which no lock guards.
  w.join();
  Log::Exception("trace", "stack");
  // "main" and "trace" came from this thread; "worker" raised only the other event.
  EXPECT_EQ(mainCount, 2);
  EXPECT_EQ(anyCount, 3);
  EXPECT_EQ(anyThread, workerId);
}

TEST_F(LogTest, RemovedHandlerIsNotCalledAndHandlerMayLogAgain) {
  int calls = 0;
  int id = Log::AddAnyThreadHandler([&](const std::string& m, const std::string&, LogType) {
    ++calls;
    // Logging from inside a handler would deadlock if the lock were still held during the call.
    if (m == "outer") Log::Info("inner");
  });
  Log::Info("outer");
  EXPECT_EQ(calls, 2);
  Log::RemoveHandler(id);
  Log::Info("x");
  EXPECT_EQ(calls, 2);
}

TEST_F(LogTest, StackTraceIsText) { EXPECT_FALSE(Log::CurrentStackTrace().empty()); }

}  // namespace
}  // namespace engine
