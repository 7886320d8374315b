/*
 * Gives each log test the same starting point and the helpers to look at results. SetUp resets the
 * engine and log state, stops the clock at a known local time and points the data path at a fresh
 * folder; TearDown quits the outputer before that folder goes away. Results can be read from three
 * places: the file, the in-process record queue and the engine log.
 */
#pragma once
// Shared set-up of the log tests: a fresh temporary data folder, a manual clock
// and every piece of process-wide log state back at its start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/log/D.h"
#include "core/log/DebugFlag.h"
#include "core/log/KDBEditorShellLocal.h"
#include "core/log/KDBLogger.h"
#include "core/log/KDBOutputer.h"
#include "core/log/KDBWriter.h"
#include "engine/io/Preferences.h"
#include "engine/io/TempFolder.h"
#include "engine/runtime/Application.h"
#include "engine/text/TextError.h"
#include "engine/threads/ThreadId.h"
#include "engine/runtime/Clock.h"
#include "engine/runtime/Log.h"

namespace KXW::Debugger::testing {

// 2024-05-01 09:30:12.045 local time (UTC+8).
inline constexpr int64_t kMay1Local = 638'501'526'120'450'000LL;
// Eight hours, so 09:30 local is 01:30 UTC.
inline constexpr int32_t kOffsetMinutes = 480;

// What reached the engine log, whatever its source.
struct EngineLines {
  struct Line {
    std::string message;
    engine::LogType type;
  };
  // The handler may run on any thread that logs, including the writer's worker, while the test
  // reads the lines.
  std::mutex mutex;
  std::vector<Line> lines;
  int handler = 0;

  // The handler captures this object, so it must stay in place for as long as messages can arrive.
  void Attach() {
    handler = engine::Log::AddAnyThreadHandler([this](const std::string& m, const std::string&, engine::LogType t) {
      std::lock_guard lock(mutex);
      lines.push_back({m, t});
    });
  }
  // Returns a copy, so a test can examine it without holding the lock.
  std::vector<Line> Snapshot() {
    std::lock_guard lock(mutex);
    return lines;
  }
  int Count(engine::LogType type) {
    int n = 0;
    for (const auto& l : Snapshot()) n += l.type == type;
    return n;
  }
};

struct LogFixture : ::testing::Test {
  std::unique_ptr<engine::TempFolder> temp;
  std::filesystem::path dataDir;

  // Resets come first, because they would undo the clock settings made after them. The data path
  // is set before a test creates its first writer, since the writer's folder is fixed when first
  // asked.
  void SetUp() override {
    engine::Log::ResetForTests();
    engine::Log::SetConsoleEcho(false);
    engine::Clock::ResetForTests();
    engine::Preferences::ResetForTests();
    engine::Clock::SetManual(true);
    engine::Clock::SetLocalOffsetMinutes(kOffsetMinutes);
    SetLocalNow(kMay1Local);
    temp = std::make_unique<engine::TempFolder>("kxw-log");
    dataDir = temp->Path();
    ResetLogState();
    engine::Application::SetPersistentDataPath(dataDir.string());
  }

  void TearDown() override {
    // Finishes queued writes and closes the file while the temporary folder still exists.
    KDBOutputer::GetInstance().Quit();
    ResetLogState();
    engine::Log::ResetForTests();
    engine::Clock::ResetForTests();
    engine::Preferences::ResetForTests();
    temp.reset();
  }

  static void ResetLogState() {
    KDBLogger::Release();
    KDBOutputer::ResetForTests();
    KDBWriter::ResetForTests();
    D::ResetForTests();
    DebugFlag::ResetForTests();
  }

  // The engine clock runs on UTC, so the offset is taken off. The 64-bit factor keeps the tick
  // product out of int range limits.
  static void SetLocalNow(int64_t localTicks) {
    engine::Clock::SetUtcTicks(localTicks - int64_t{kOffsetMinutes} * 60 * engine::Clock::kTicksPerSecond);
  }

  // The debugger started with the setting on, plus the in-process queue to read records back.
  static void StartDebugger() {
    DebugFlag::SetDebugForTests(true);
    D::Init();
    KDBOutputer::GetInstance().mEditorShellLocal = std::make_unique<KDBEditorShellLocal>();
  }

  // Empties the queue, so a second call returns only records logged since the first.
  static std::vector<KDBLogNode> TakeRecords() {
    std::vector<KDBLogNode> out;
    while (auto r = KDBEditorShellLocal::GetMessage()) out.push_back(std::move(*r));
    return out;
  }

  // Binary mode keeps line breaks as written. A missing file reads as empty text, so compare with
  // expected content to prove that it exists.
  static std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::filesystem::path LogFile(const std::string& date = "20240501") const {
    return dataDir / "log" / ("log_" + date + ".txt");
  }

  // Does nothing when the outputer has no writer.
  static void DrainWriter() {
    if (auto& w = KDBOutputer::GetInstance().mWriter) w->WaitForQueuedWrites();
  }
};

}  // namespace KXW::Debugger::testing
