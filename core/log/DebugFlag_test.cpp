/*
 * Covers DebugFlag::Initilize and its completion listeners. An installed reader supplies the
 * entrance value, Initilize turns it into switches, and the listeners are then raised from a
 * snapshot of their list. The remaining tests change that list before, during and alongside a
 * raise.
 */
#include "core/log/DebugFlag.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/log/LogTesting.h"

namespace KXW::Debugger::testing {
namespace {

using DebugFlagInitTest = LogFixture;

TEST_F(DebugFlagInitTest, FlagDebugSetsTheSwitchesByPlainSubstring) {
  struct Case {
    const char* value;
    bool dev, dlcLocal;
  };
  const Case cases[] = {
      {"dev,dlc_local", true, true}, {"developer", true, false}, {"dlc_local", false, true},
      {"", false, false},            {"DEV", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Needed in every round: Initilize never clears a switch, so Dev from "developer" would leak
    // into the "dlc_local" case, and old listeners would still be called.
    DebugFlag::ResetForTests();
    std::vector<std::string> asked;
    DebugFlag::SetEntranceReader([&](const std::string& name) {
      asked.push_back(name);
      return std::string(c.value);
    });
    int completed = 0;
    DebugFlag::AddOnComplete([&] { ++completed; });
    DebugFlag::Initilize();
    EXPECT_EQ(asked, std::vector<std::string>{"flag_debug"});
    EXPECT_EQ(DebugFlag::Dev, c.dev);
    EXPECT_EQ(DebugFlag::DlcLocal, c.dlcLocal);
    EXPECT_EQ(completed, 1);
  }
}

TEST_F(DebugFlagInitTest, WithoutEntranceReaderNothingIsSetAndListenersStillHear) {
  int completed = 0;
  DebugFlag::AddOnComplete([&] { ++completed; });
  DebugFlag::Initilize();
  EXPECT_FALSE(DebugFlag::Dev);
  EXPECT_FALSE(DebugFlag::DlcLocal);
  EXPECT_EQ(completed, 1);
}

// The throwing listener sits between others to show that the raise goes on after it. The debugger
// must be running, because the failure is reported as an Error record through D.
TEST_F(DebugFlagInitTest, ThrowingListenerIsLoggedAndRemovedListenerIsNotCalled) {
  StartDebugger();
  std::vector<int> order;
  DebugFlag::AddOnComplete([&] { order.push_back(1); });
  DebugFlag::AddOnComplete([&] { throw std::runtime_error("boom"); });
  int removed = DebugFlag::AddOnComplete([&] { order.push_back(3); });
  DebugFlag::AddOnComplete([&] { order.push_back(4); });
  DebugFlag::RemoveOnComplete(removed);
  DebugFlag::Initilize();
  EXPECT_EQ(order, (std::vector<int>{1, 4}));
  auto r = TakeRecords();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Type, KDBLogType::Error);
  EXPECT_EQ(r[0].Message, "DebugFlag.OnComplete listener failed: boom");
}

TEST_F(DebugFlagInitTest, ListenersChangedWhileRaisingCountFromTheNextRaise) {
  std::vector<std::string> order;
  int later = 0;
  DebugFlag::AddOnComplete([&] {
    order.push_back("first");
    // The guard on later adds the extra listener once; without it the second raise would add
    // another.
    if (!later) later = DebugFlag::AddOnComplete([&] { order.push_back("added"); });
  });
  int second = 0;
  // The listener captures second by reference, so by the time it runs it sees the id assigned here
  // and can remove itself.
  second = DebugFlag::AddOnComplete([&] {
    order.push_back("second");
    DebugFlag::RemoveOnComplete(second);
  });
  DebugFlag::AddOnComplete([&] { order.push_back("third"); });
  DebugFlag::Initilize();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"}));
  order.clear();
  DebugFlag::Initilize();
  // The second raise uses the changed list: "second" is gone and "added" comes at the end.
  EXPECT_EQ(order, (std::vector<std::string>{"first", "third", "added"}));
  DebugFlag::RemoveOnComplete(0);
  DebugFlag::RemoveOnComplete(-1);
  order.clear();
  DebugFlag::Initilize();
  EXPECT_EQ(order.size(), 3u) << "ids below 1 name no listener";
}

TEST_F(DebugFlagInitTest, ListenersAddedFromManyThreadsAreAllKept) {
  std::atomic<int> heard{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) DebugFlag::AddOnComplete([&] { ++heard; });
    });
  }
  // Raising while others add sees some snapshot of the list, never a torn one.
  DebugFlag::Initilize();
  for (auto& t : threads) t.join();
  // The raise above heard an unpredictable number of listeners, so the count restarts. After the
  // joins, 8 threads with 50 listeners each must give exactly 400.
  heard = 0;
  DebugFlag::Initilize();
  EXPECT_EQ(heard, 400);
}

}  // namespace
}  // namespace KXW::Debugger::testing
