/*
 * Checks the main-thread dispatcher with real threads, then two small helpers, the unique-name
 * counter and the lazy singleton. The dispatcher's state is process-wide, so the fixture wipes it
 * before and after a test, and a test normally claims the main-thread role with Init before
 * workers post. From there the usual path is to queue actions, call FixedUpdate and compare what
 * ran, in which order and how much is still queued. Running out of threads is tried in a child
 * process, because an ordinary user cannot raise the hard limit again.
 */
#include "core/dispatch/ThreadMgr.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/dispatch/PlatformCommon.h"
#include "core/dispatch/Singleton.h"
#include "engine/runtime/Log.h"

namespace KXW {
namespace {

struct ThreadMgrTest : ::testing::Test {
  // After the reset no thread holds the main role, so the first dispatcher call in a test decides
  // who gets it.
  void SetUp() override {
    ThreadMgr::ResetForTests();
    engine::Log::ResetForTests();
    engine::Log::SetConsoleEcho(false);
  }
  // Actions still queued may refer to locals of the finished test, so they must be gone before
  // another drain.
  void TearDown() override { ThreadMgr::ResetForTests(); }
};

TEST_F(ThreadMgrTest, FirstUserBecomesMainThread) {
  // Init has not run yet, so the post itself makes w the main thread, and the role stays with w
  // after it has ended.
  std::thread w([] { ThreadMgr::RunInMainThread([] {}); });
  w.join();
  EXPECT_FALSE(ThreadMgr::IsMainThread()) << "a worker that posted first is the main thread";
  ThreadMgr::ResetForTests();
  ThreadMgr::Init();
  EXPECT_TRUE(ThreadMgr::IsMainThread());
  bool onWorker = true;
  std::thread w2([&] { onWorker = ThreadMgr::IsMainThread(); });
  w2.join();
  EXPECT_FALSE(onWorker);
}

TEST_F(ThreadMgrTest, ActionsFromManyThreadsRunOnceInPerThreadOrderOnMainThread) {
  ThreadMgr::Init();
  constexpr int kThreads = 8, kPerThread = 500;
  // Sized up front and written only inside actions, which run on the draining thread, so the lists
  // need no lock.
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> offMain{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &seen, &offMain] {
      for (int i = 0; i < kPerThread; ++i)
        ThreadMgr::RunInMainThread([t, i, &seen, &offMain] {
          if (!ThreadMgr::IsMainThread()) ++offMain;
          seen[t].push_back(i);
        });
    });
  }
  // Drain while the posters run: nothing may be lost or run twice.
  for (int k = 0; k < 20; ++k) ThreadMgr::FixedUpdate();
  for (auto& th : threads) th.join();
  // Posts that arrive during a drain wait for a later one, so a last drain after the joins has to
  // collect the rest.
  ThreadMgr::FixedUpdate();
  EXPECT_EQ(offMain.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), size_t(kPerThread));
    for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i);
  }
}

TEST_F(ThreadMgrTest, NestedPostRunsInSameDrainAndEmptyActionIsSkipped) {
  ThreadMgr::Init();
  std::vector<int> order;
  // The queue starts as 1, empty, 2. Running 1 appends 3 behind 2, and as the main thread posted
  // it, the same drain still reaches it.
  ThreadMgr::RunInMainThread([&] {
    order.push_back(1);
    ThreadMgr::RunInMainThread([&] { order.push_back(3); });
  });
  ThreadMgr::RunInMainThread(nullptr);
  ThreadMgr::RunInMainThread([&] { order.push_back(2); });
  ThreadMgr::FixedUpdate();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(ThreadMgr::QueuedCount(), 0u);
}

TEST_F(ThreadMgrTest, WorkerPostingWhileAnActionRunsIsNotHeldUpByTheDrain) {
  ThreadMgr::Init();
  std::vector<std::string> order;
  ThreadMgr::RunInMainThread([&] {
    order.push_back("a");
    // Were the queue's lock held while actions run, this join would never return.
    std::thread([&] { ThreadMgr::RunInMainThread([&] { order.push_back("worker"); }); }).join();
    order.push_back("b");
  });
  ThreadMgr::RunInMainThread([&] { order.push_back("c"); });
  ThreadMgr::FixedUpdate();
  // A worker's post during a drain is kept for the next one.
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ThreadMgr::QueuedCount(), 1u);
  ThreadMgr::FixedUpdate();
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "worker"}));
  EXPECT_EQ(ThreadMgr::QueuedCount(), 0u);
}

TEST_F(ThreadMgrTest, PostsFromWorkersDuringADrainCannotKeepItFromEnding) {
  ThreadMgr::Init();
  // Each action has a worker post the next one: were those run in the same drain, one
  // FixedUpdate would run the whole chain (and an endless poster would hold the frame).
  constexpr int kChain = 200;
  int ran = 0;
  // Named so that it can post itself again. The join makes sure the next link is queued before the
  // current one returns, so a drain that took in other threads' posts would be caught.
  std::function<void()> link = [&] {
    if (++ran < kChain) std::thread([&] { ThreadMgr::RunInMainThread(link); }).join();
  };
  ThreadMgr::RunInMainThread(link);
  for (int drain = 1; drain <= 3; ++drain) {
    ThreadMgr::FixedUpdate();
    EXPECT_EQ(ran, drain);
  }
  while (ThreadMgr::QueuedCount() > 0) ThreadMgr::FixedUpdate();
  // Run 200 finds ++ran equal to kChain and posts nothing, so the queue runs dry and the loop
  // above ends.
  EXPECT_EQ(ran, kChain);
}

TEST_F(ThreadMgrTest, FailingActionEndsDrainAndKeepsTheRestInOrder) {
  ThreadMgr::Init();
  std::vector<int> order;
  ThreadMgr::RunInMainThread([&] { order.push_back(1); });
  ThreadMgr::RunInMainThread([] { throw std::runtime_error("boom"); });
  ThreadMgr::RunInMainThread([&] { order.push_back(2); });
  // By now 1 has run and the throwing action is used up, while 2 is still queued. 3 then lines up
  // behind it, so the next drain runs 2 and 3 without a second throw.
  EXPECT_THROW(ThreadMgr::FixedUpdate(), std::runtime_error);
  ThreadMgr::RunInMainThread([&] { order.push_back(3); });
  EXPECT_EQ(order, (std::vector<int>{1}));
  ThreadMgr::FixedUpdate();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(ThreadMgrTest, WorkersRegisterUntilFinishedOrClosed) {
  ThreadMgr::Init();
  // Workers are detached: they may outlive the test, so they capture nothing by reference.
  int32_t quick = ThreadMgr::OpenThread(std::function<void()>([] {}), false);
  int32_t waiting = ThreadMgr::OpenThread([](std::stop_token st) {
    while (!st.stop_requested()) std::this_thread::yield();
  });
  EXPECT_GT(quick, 0);
  EXPECT_GT(waiting, 0);
  EXPECT_NE(quick, waiting);
  EXPECT_EQ(ThreadMgr::WorkerCount(), 2u);
  // The quick worker ends on its own; it is gone after a drain once it has finished.
  while (ThreadMgr::WorkerCount() == 2) ThreadMgr::FixedUpdate();
  EXPECT_EQ(ThreadMgr::WorkerCount(), 1u);
  // Closing takes the worker off the registry at once, without waiting for its loop to see the
  // stop request. An unknown id is ignored.
  ThreadMgr::CloseThread(waiting);
  ThreadMgr::CloseThread(12345);
  EXPECT_EQ(ThreadMgr::WorkerCount(), 0u);
}

TEST_F(ThreadMgrTest, OpenThreadWithoutFunctionWarnsAndReturnsZero) {
  ThreadMgr::Init();
  std::string warning;
  engine::Log::AddAnyThreadHandler([&](const std::string& m, const std::string&, engine::LogType t) {
    if (t == engine::LogType::Warning) warning = m;
  });
  EXPECT_EQ(ThreadMgr::OpenThread(ThreadMgr::WorkerFun{}), 0);
  // Searching backwards from position 0 can match at the start only, so this is a prefix test that
  // leaves the error text open.
  EXPECT_EQ(warning.rfind("线程创建失败，error = ", 0), 0u) << warning;
}

// A named type, because the expected warning spells out the type of the callable and a lambda has
// no name to match.
struct NamedWorker {
  void operator()() const {}
};

// In a process that may start no more threads: opens two workers, logging the
// warnings to stderr; exits with 0 when both failed.
[[noreturn]] void OpenWorkersWithoutThreadsLeft() {
  if (geteuid() == 0 && setuid(65534) != 0) _exit(2);  // root would ignore the limit
  const rlimit none{0, 0};
  // With both limits at 0 the running thread goes on, but starting another is refused. Exit code 2
  // marks a failed setup, 3 a worker that did start.
  if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(2);
  ThreadMgr::Init();
  engine::Log::AddAnyThreadHandler([](const std::string& m, const std::string&, engine::LogType t) {
    if (t == engine::LogType::Warning) fprintf(stderr, "[%s]\n", m.c_str());
  });
  const bool failed = ThreadMgr::OpenThread(std::function<void()>(NamedWorker{})) == 0 &&
                      ThreadMgr::OpenThread(ThreadMgr::WorkerFun([](std::stop_token) {})) == 0;
  _exit(failed ? 0 : 3);
}

// The warning names the caller's function in its source spelling.
TEST_F(ThreadMgrTest, OpenThreadFailureNamesTheCallersFunction) {
  // The child starts the test binary afresh, as a plain fork is unreliable once other threads
  // exist, such as workers of earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is searched for in the child's stderr. The outer brackets come from the handler's
  // format, and [^]]+ takes an error text of any length without a closing bracket.
  EXPECT_EXIT(OpenWorkersWithoutThreadsLeft(), ::testing::ExitedWithCode(0),
              "\\[线程创建失败，error = [^]]+, fun = KXW::\\(anonymous namespace\\)::NamedWorker\\]");
}

TEST(PlatformCommonTest, UniqueNamesDifferInCounter) {
  Platform::Common::endfix = 0;
  auto a = Platform::Common::GetUniqueName("AnonymousCoroutine");
  auto b = Platform::Common::GetUniqueName("AnonymousCoroutine");
  EXPECT_EQ(a.rfind("AnonymousCoroutine_0_", 0), 0u) << a;
  EXPECT_EQ(b.rfind("AnonymousCoroutine_1_", 0), 0u) << b;
  // At the top of the range one name takes 2147483647 and the next -2147483648, so the counter
  // wraps round.
  Platform::Common::endfix = std::numeric_limits<int32_t>::max();
  auto last = Platform::Common::GetUniqueName("x");
  auto wrapped = Platform::Common::GetUniqueName("x");
  EXPECT_EQ(last.rfind("x_2147483647_", 0), 0u) << last;
  EXPECT_EQ(wrapped.rfind("x_-2147483648_", 0), 0u) << wrapped;
  Platform::Common::endfix = 0;
}

// Counts constructions over the whole process, so the totals below hold only while no other code
// makes a Counter.
struct Counter {
  Counter() { ++made; }
  static inline int made = 0;
};

TEST(SingletonTest, LazyOnceUntilCleaned) {
  Counter& a = Singleton<Counter>::Instance();
  Counter& b = Singleton<Counter>::Instance();
  EXPECT_EQ(&a, &b);
  EXPECT_EQ(Counter::made, 1);
  Singleton<Counter>::CleanInstance();
  // Called for its side effect: the old instance has been cleaned, so a second Counter is built.
  Singleton<Counter>::Instance();
  EXPECT_EQ(Counter::made, 2);
}

}  // namespace
}  // namespace KXW
