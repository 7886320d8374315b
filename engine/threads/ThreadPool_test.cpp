/*
 * Exercises thread ids, the worker pool and the locked queue with real threads. Instead of
 * sleeping, the tests order events by joins, a held mutex, an arrival counter or WaitIdle, so the
 * results don't depend on timing. Totals are worked out in advance, which exposes a lost or
 * repeated item.
 */
#include "engine/threads/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/threads/LockedQueue.h"
#include "engine/threads/ThreadId.h"

namespace engine {
namespace {

TEST(ThreadIdTest, PositiveStableAndDistinctAcrossLiveThreads) {
  const int32_t mine = CurrentThreadId();
  EXPECT_GT(mine, 0);
  EXPECT_EQ(CurrentThreadId(), mine);
  constexpr int kThreads = 8;
  std::vector<int32_t> ids(kThreads);
  std::vector<std::thread> threads;
  std::atomic<int> arrived{0};
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // Each thread writes its own element, so the vector needs no lock; the joins make the values
      // visible to the test.
      ids[i] = CurrentThreadId();
      arrived.fetch_add(1);
      while (arrived.load() < kThreads) std::this_thread::yield();  // all alive at once
    });
  }
  for (auto& t : threads) t.join();
  std::set<int32_t> unique(ids.begin(), ids.end());
  unique.insert(mine);
  EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads + 1));
  for (int32_t id : ids) EXPECT_GT(id, 0);
}

TEST(ThreadPoolTest, RunsEveryItemQueuedFromSeveralThreads) {
  ThreadPool pool(3, "test-pool");
  EXPECT_EQ(pool.WorkerCount(), 3);
  std::atomic<int> sum{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    producers.emplace_back([&] {
      for (int i = 1; i <= 250; ++i) ASSERT_TRUE(pool.QueueUserWorkItem([&sum, i] { sum.fetch_add(i); }));
    });
  }
  for (auto& t : producers) t.join();
  pool.WaitIdle();
  // Each producer adds 1 to 250, or 31375, so the four together make 125500.
  EXPECT_EQ(sum.load(), 4 * (250 * 251 / 2));
  EXPECT_EQ(pool.PendingCount(), 0u);
}

TEST(ThreadPoolTest, ShutdownDrainsQueuedItemsThenRefusesNewOnes) {
  std::atomic<int> ran{0};
  ThreadPool pool(1);
  std::mutex gate;
  gate.lock();  // holds the single worker so that items pile up behind it
  // Blocks the worker if it gets here before the unlock, leaving the 20 items below queued.
  // Shutdown must still run them, which gives 21.
  pool.QueueUserWorkItem([&] { std::lock_guard g(gate); ran.fetch_add(1); });
  for (int i = 0; i < 20; ++i) pool.QueueUserWorkItem([&] { ran.fetch_add(1); });
  gate.unlock();
  pool.Shutdown();
  EXPECT_EQ(ran.load(), 21);
  EXPECT_FALSE(pool.QueueUserWorkItem([&] { ran.fetch_add(1); }));
  EXPECT_FALSE(pool.QueueUserWorkItem(nullptr));
  pool.Shutdown();
  EXPECT_EQ(ran.load(), 21);
}

TEST(ThreadPoolTest, ThrowingItemIsLoggedAndTheWorkerGoesOn) {
  std::mutex m;
  std::vector<std::string> exceptions;
  int handler = Log::AddAnyThreadHandler([&](const std::string& msg, const std::string&, LogType type) {
    // The handler runs on the worker that logs, so the list needs its own lock.
    std::lock_guard lock(m);
    if (type == LogType::Exception) exceptions.push_back(msg);
  });
  ThreadPool pool(1, "throwing");
  std::atomic<bool> after{false};
  pool.QueueUserWorkItem([] { throw std::runtime_error("disk gone"); });
  pool.QueueUserWorkItem([&] { after = true; });
  // The failed item counts as finished only after it has been logged, so the list can be read
  // without the lock once this returns.
  pool.WaitIdle();
  Log::RemoveHandler(handler);
  EXPECT_TRUE(after.load());
  ASSERT_EQ(exceptions.size(), 1u);
  // Searches for a part because the pool puts its name and a prefix before the exception's text.
  EXPECT_NE(exceptions[0].find("disk gone"), std::string::npos);
}

TEST(LockedQueueTest, KeepsOrderAcrossProducersAndDrainsInOneStep) {
  LockedQueue<int> q;
  EXPECT_FALSE(q.TryPop().has_value());
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    producers.emplace_back([&q, p] {
      // The value carries its origin: 2057 is item 57 of producer 2.
      for (int i = 0; i < 100; ++i) q.Push(p * 1000 + i);
    });
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(q.Count(), 400u);
  // Whichever producer came first, the front is that producer's item 0.
  EXPECT_EQ(q.TryPop().value() % 1000, 0);
  auto rest = q.PopAll();
  EXPECT_TRUE(q.Empty());
  ASSERT_EQ(rest.size(), 399u);
  // Each producer's items keep their relative order.
  std::vector<int> seen(4, -1);
  for (int v : rest) {
    int p = v / 1000, i = v % 1000;
    // Starting from -1 lets item 0 pass. Gaps would pass too, but the count of 399 above rules out
    // losses.
    EXPECT_GT(i, seen[p]);
    seen[p] = i;
  }
}

}  // namespace
}  // namespace engine
