/*
 * Checks which handlers an Event runs, in what order, and what happens when one throws or changes
 * the event while it fires. Handlers append to the fixture's list of calls, and each test compares
 * that list with the expected sequence. Registrations are removed by token, by key or by object,
 * to show how many each way takes out. The last test adds from several threads at once.
 */
#include "engine/collections/Event.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/runtime/Log.h"

namespace engine {
namespace {

// Both keys name the fixture itself and differ only in their number, so removal by key tells them
// apart while RemoveAllOf(this) takes both.
class EventTest : public ::testing::Test {
 protected:
  // Two tests give the log a handler that captures a local vector by reference, so the log is
  // reset before the next test runs.
  void TearDown() override { Log::ResetForTests(); }
  std::vector<std::string> calls;
  const EventKey keyA{this, 1};
  const EventKey keyB{this, 2};
};

TEST_F(EventTest, HandlersRunInOrderWithTheirArguments) {
  Event<const std::string&, int> e;
  e.Add([&](const std::string& s, int n) { calls.push_back("1:" + s + std::to_string(n)); });
  e.Add([&](const std::string& s, int n) { calls.push_back("2:" + s + std::to_string(n)); });
  e("x", 7);
  EXPECT_EQ(calls, (std::vector<std::string>{"1:x7", "2:x7"}));
  EXPECT_EQ(e.Count(), 2);
}

TEST_F(EventTest, RemoveTakesTheMostRecentRegistrationOfAKey) {
  Event<> e;
  e.Add(keyA, [&] { calls.push_back("a1"); });
  e.Add(keyB, [&] { calls.push_back("b"); });
  e.Add(keyA, [&] { calls.push_back("a2"); });
  // The search runs from the newest entry back, so this drops "a2" and leaves "a1" for the next
  // removal.
  EXPECT_TRUE(e.Remove(keyA));
  e.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b"}));
  EXPECT_TRUE(e.Remove(keyA));
  EXPECT_FALSE(e.Remove(keyA));
  EXPECT_FALSE(e.Contains(keyA));
  EXPECT_TRUE(e.Contains(keyB));
  EXPECT_FALSE(e.Remove(EventKey{nullptr, 1}));
}

TEST_F(EventTest, TokensRemoveExactlyOneRegistration) {
  Event<> e;
  auto handler = [&] { calls.push_back("h"); };
  EventToken first = e.Add(handler);
  EventToken second = e.Add(handler);
  EXPECT_NE(first, second);
  EXPECT_NE(first, EventToken{0});
  EXPECT_TRUE(e.Remove(first));
  EXPECT_FALSE(e.Remove(first));
  e.Invoke();
  EXPECT_EQ(calls.size(), 1u);
  e.RemoveAll();
  EXPECT_TRUE(e.Empty());
  e.Invoke();
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(EventTest, ChangesWhileFiringApplyFromTheNextInvoke) {
  Event<> e;
  EventToken late = 0;
  e.Add([&] {
    calls.push_back("first");
    // The check on late keeps the second Invoke from adding another copy. Adding from inside a
    // handler does not deadlock, because the event's lock is held only while the snapshot is
    // taken.
    if (!late) late = e.Add([&] { calls.push_back("added"); });
    e.Remove(keyB);
  });
  e.Add(keyB, [&] { calls.push_back("removed-while-firing"); });
  e.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "removed-while-firing"}));
  calls.clear();
  e.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST_F(EventTest, AThrowingHandlerIsLoggedAndTheRestRun) {
  std::vector<std::pair<std::string, LogType>> logged;
  Log::AddAnyThreadHandler([&](const std::string& m, const std::string&, LogType t) { logged.emplace_back(m, t); });
  Event<int> e;
  e.Add([&](int) { calls.push_back("before"); });
  e.Add([](int) { throw std::runtime_error("handler broke"); });
  // An int is no std::exception, so this goes through the catch-all branch of Invoke.
  e.Add([](int) { throw 42; });
  e.Add([&](int) { calls.push_back("after"); });
  EXPECT_NO_THROW(e.Invoke(1));
  EXPECT_EQ(calls, (std::vector<std::string>{"before", "after"}));
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].first, "handler broke");
  EXPECT_EQ(logged[0].second, LogType::Exception);
  EXPECT_EQ(logged[1].second, LogType::Exception);
}

TEST_F(EventTest, UnguardedAFailureEndsTheCallAndPassesToTheCaller) {
  std::vector<std::string> logged;
  Log::AddAnyThreadHandler([&](const std::string& m, const std::string&, LogType) { logged.push_back(m); });
  Event<int> e;
  e.Add([&](int n) {
    calls.push_back("before " + std::to_string(n));
    e.Remove(keyB);
  });
  e.Add([](int) { throw std::runtime_error("handler broke"); });
  e.Add(keyB, [&](int) { calls.push_back("after"); });
  // The first handler removes keyB, yet the snapshot still holds that handler; "after" is missing
  // because the throw ends the call before its turn.
  EXPECT_THROW(e.InvokeUnguarded(1), std::runtime_error);
  EXPECT_EQ(calls, (std::vector<std::string>{"before 1"}));
  EXPECT_TRUE(logged.empty());
  EXPECT_FALSE(e.Contains(keyB)) << "changes during the call still apply";
}

TEST_F(EventTest, RemoveAllOfTakesEveryRegistrationOfAnObject) {
  Event<> e;
  int other = 0;
  e.Add(keyA, [&] { calls.push_back("a"); });
  e.Add([&] { calls.push_back("unkeyed"); });
  e.Add(EventKey{&other, 1}, [&] { calls.push_back("other"); });
  e.Add(keyB, [&] { calls.push_back("b"); });
  EXPECT_EQ(e.RemoveAllOf(this), 2);
  EXPECT_EQ(e.RemoveAllOf(this), 0);
  EXPECT_EQ(e.RemoveAllOf(nullptr), 0) << "an unkeyed handler names no object";
  e.Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"unkeyed", "other"}));
}

TEST_F(EventTest, AddsFromSeveralThreadsAreAllKept) {
  // The int& argument reaches each handler as the same variable, so n counts handlers: 4 threads
  // times 200 additions is 800. Insert copies the list and swaps it in under one lock; otherwise
  // two threads could copy the same list and lose an entry.
  Event<int&> e;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) e.Add([](int& n) { ++n; });
    });
  }
  for (auto& t : threads) t.join();
  int n = 0;
  e.Invoke(n);
  EXPECT_EQ(n, 800);
}

}  // namespace
}  // namespace engine
