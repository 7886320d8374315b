/*
 * Exercises the main-thread queue and the worker registry through the public static calls. That
 * state belongs to the process, so a test sees whatever an earlier one left queued or registered.
 * The order of results is what the queue tests check, and the registry test follows two threads
 * from opening to removal.
 */
#include "chat/ThreadMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "testing/Eventually.h"

namespace KXW::Chat::Utils {
namespace {

TEST(ChatThreadMgrTest, PostsMadeDuringThePumpOnTheMainThreadRunInTheSamePass) {
  ThreadMgr::Init();
  ASSERT_TRUE(ThreadMgr::IsMainThread());
  std::vector<std::string> ran;
  ThreadMgr::RunInMainThread([&] {
    ran.push_back("a");
    ThreadMgr::RunInMainThread([&] {
      ran.push_back("c");
      ThreadMgr::RunInMainThread([&] { ran.push_back("d"); });
    });
  });
  ThreadMgr::RunInMainThread(nullptr);  // skipped
  ThreadMgr::RunInMainThread([&] { ran.push_back("b"); });
  ThreadMgr::FixedUpdate();
  // While "a" runs, "b" is already in the running list, so "c" lands behind it, and "d" behind
  // "c".
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(ThreadMgr::QueuedCount(), 0u);
}

TEST(ChatThreadMgrTest, PostsFromOtherThreadsRunAtTheNextPump) {
  ThreadMgr::Init();
  std::atomic<int> ran{0};
  std::thread([&] {
    EXPECT_FALSE(ThreadMgr::IsMainThread());
    ThreadMgr::RunInMainThread([&] { ++ran; });
  }).join();
  EXPECT_EQ(ran.load(), 0);
  ThreadMgr::FixedUpdate();
  EXPECT_EQ(ran.load(), 1);
}

TEST(ChatThreadMgrTest, AFailingActionEndsThePassAndTheRestRunNextTime) {
  ThreadMgr::Init();
  std::vector<int> ran;
  ThreadMgr::RunInMainThread([&] { ran.push_back(1); });
  // The throwing action has left the list before it runs, so only the third goes back into the
  // queue.
  ThreadMgr::RunInMainThread([] { throw std::runtime_error("listener failed"); });
  ThreadMgr::RunInMainThread([&] { ran.push_back(3); });
  EXPECT_THROW(ThreadMgr::FixedUpdate(), std::runtime_error);
  EXPECT_EQ(ran, std::vector<int>{1});
  ThreadMgr::FixedUpdate();
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST(ChatThreadMgrTest, AFinishedThreadLeavesTheRegistryAtTheNextPump) {
  ThreadMgr::Init();
  // Drops threads registered earlier, so the counts below start from 0.
  ThreadMgr::CloseThreadAll();
  const int32_t quick = ThreadMgr::OpenThread([](std::stop_token) {});
  // Nothing of the test's frame: the thread may still be ending when the test is over.
  const int32_t waiting = ThreadMgr::OpenThread([](std::stop_token token) {
    while (!token.stop_requested()) std::this_thread::yield();
  });
  EXPECT_GT(quick, 0);
  EXPECT_GT(waiting, 0);
  EXPECT_NE(quick, waiting);
  // Holds even if the quick thread has already ended, because finished entries stay registered
  // until FixedUpdate erases them.
  EXPECT_EQ(ThreadMgr::ThreadCount(), 2u);
  // The quick thread ends by itself; only the pump notices.
  EXPECT_TRUE(testing_fixtures::Eventually([&] {
    ThreadMgr::FixedUpdate();
    return ThreadMgr::ThreadCount() == 1u;
  }));
  ThreadMgr::CloseThread(waiting);  // a cooperative stop: the body sees its token
  EXPECT_EQ(ThreadMgr::ThreadCount(), 0u);
  ThreadMgr::CloseThread(12345);  // unknown: nothing
}

}  // namespace
}  // namespace KXW::Chat::Utils
