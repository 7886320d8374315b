/*
 * Checks the worker's lifetime from four sides: a stop request, a sleep that reaches its deadline,
 * a body that destroys its own worker, and a body that throws. The sleeping tests put Clock in
 * manual mode, so no real time has to pass, and they join the worker before resetting the clock.
 * Semaphores fix the order between the threads where the outcome depends on it.
 */
#include "engine/threads/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "engine/runtime/Clock.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"
#include "engine/threads/Semaphore.h"
#include "engine/threads/ThreadId.h"

namespace engine {
namespace {

TEST(WorkerThreadTest, RunsUnderItsOwnIdAndStopsWhenAsked) {
  Clock::SetManual(true);
  std::atomic<int32_t> seenId{0};
  std::atomic<bool> stoppedBySleep{false};
  WorkerThread worker("stoppable", [&](std::stop_token token) {
    seenId = CurrentThreadId();
    // An hour on a clock that nobody steps: only the stop request ends it.
    stoppedBySleep = WorkerThread::SleepUnlessStopped(token, 3600LL * 1'000'000'000);
  });
  EXPECT_GT(worker.Id(), 0);
  EXPECT_NE(worker.Id(), CurrentThreadId());
  EXPECT_EQ(worker.Name(), "stoppable");
  EXPECT_TRUE(worker.IsAlive());
  worker.RequestStop();
  EXPECT_TRUE(worker.StopRequested());
  worker.Join();
  EXPECT_FALSE(worker.IsAlive());
  EXPECT_EQ(seenId.load(), worker.Id());
  EXPECT_TRUE(stoppedBySleep.load());
  Clock::ResetForTests();
}

TEST(WorkerThreadTest, SleepEndsWithTheSteppedClock) {
  Clock::SetManual(true);
  Semaphore done(0, 1);
  std::atomic<bool> stopped{true};
  // The deadline is fixed before the thread starts, so the step below cannot race its start.
  const int64_t deadline = Clock::MonotonicNs() + 5'000'000'000;
  WorkerThread worker("sleeper", [&](std::stop_token token) {
    stopped = WorkerThread::SleepUntilUnlessStopped(token, deadline);
    done.Release();
  });
  // Steps exactly the 5,000,000,000 ns of the deadline. If the step comes before the body sleeps,
  // the deadline has already been reached and the sleep still reports no stop.
  Clock::AdvanceSeconds(5);
  done.Wait();
  EXPECT_FALSE(stopped.load());
  worker.Join();
  Clock::ResetForTests();
}

TEST(WorkerThreadTest, BodyMayDropItsOwnWorker) {
  std::unique_ptr<WorkerThread> worker;
  Semaphore go(0, 1), done(0, 1);
  worker = std::make_unique<WorkerThread>("self-drop", [&](std::stop_token) {
    // Holds the body until the assignment to worker is done; otherwise the reset below could find
    // the pointer still empty.
    go.Wait();
    worker.reset();  // no self-join, no terminate
    // The closure belongs to the thread's callable, not to the WorkerThread, so its captures still
    // work after the reset.
    done.Release();
  });
  go.Release();
  done.Wait();
  EXPECT_EQ(worker, nullptr);
}

TEST(WorkerThreadTest, FinishedBodyIsNotAliveAndItsErrorIsLogged) {
  std::mutex m;
  std::vector<std::string> exceptions;
  int handler = Log::AddAnyThreadHandler([&](const std::string& msg, const std::string&, LogType type) {
    // The message is logged on the worker's thread, so the vector needs the lock; the test reads
    // it after the join, with the handler removed.
    std::lock_guard lock(m);
    if (type == LogType::Exception) exceptions.push_back(msg);
  });
  {
    WorkerThread worker("thrower", [](std::stop_token) { throw std::runtime_error("boom"); });
    worker.Join();
    EXPECT_FALSE(worker.IsAlive());
  }
  Log::RemoveHandler(handler);
  ASSERT_EQ(exceptions.size(), 1u);
  EXPECT_NE(exceptions[0].find("thrower"), std::string::npos);
  EXPECT_NE(exceptions[0].find("boom"), std::string::npos);
  EXPECT_THROW(WorkerThread("empty", nullptr), ArgumentError);
}

}  // namespace
}  // namespace engine
