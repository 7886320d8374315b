/*
 * Tests the receive queue's limits, order, listener registry and thread use. Messages are queued
 * with rising ids, a listener named "rec" notes the ids it gets, and each drain is measured by how
 * many were noted. Time passes only where a listener moves the engine clock, which makes the time
 * limit exact to test.
 */
#include "net/connector/NetMsgMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "net/connector/ConnectorTesting.h"
#include "net/connector/NetMgr.h"

namespace KXW {
namespace {

struct NetMsgMgrTest : testing::ConnectorFixture {
  std::vector<uint32_t> seen;
  void Queue(int n) {
    for (int i = 0; i < n; ++i) NetMsgMgr::AddMsg({static_cast<uint32_t>(i), {static_cast<uint8_t>(i)}});
  }
  void Record() {
    NetMsgMgr::AddListener("rec", [this](const NetMsgData& d) { seen.push_back(d.MsgID); });
  }
  // Counts what the "rec" listener noted during one call, so Record() has to come first; without
  // it the result is 0 even if messages were delivered.
  size_t Drain() {
    const size_t before = seen.size();
    NetMgr::FixedUpdate();
    return seen.size() - before;
  }
};

TEST_F(NetMsgMgrTest, DrainsAtMostFiftyPerCallInArrivalOrder) {
  Record();
  Queue(120);
  EXPECT_EQ(Drain(), 50u);
  EXPECT_EQ(Drain(), 50u);
  EXPECT_EQ(Drain(), 20u);
  EXPECT_EQ(Drain(), 0u);
  ASSERT_EQ(seen.size(), 120u);
  for (uint32_t i = 0; i < 120; ++i) EXPECT_EQ(seen[i], i);
}

TEST_F(NetMsgMgrTest, NoMessageStartsOnceTheDrainHasUsedItsTime) {
  Record();
  // Message 0 moves the clock by 30 ms, past the limit of 25, so the first drain ends after it.
  // The other four take no time and fit into the next call.
  NetMsgMgr::AddListener("slow", [](const NetMsgData& d) {
    if (d.MsgID == 0) engine::Clock::Advance(30'000'000);
  });
  Queue(5);
  EXPECT_EQ(Drain(), 1u) << "the first message is always delivered";
  EXPECT_EQ(Drain(), 4u);

  // Exactly at the limit the next message still starts.
  NetMsgMgr::AddListener("slow", [](const NetMsgData&) { engine::Clock::Advance(12'500'000); });
  Queue(4);
  EXPECT_EQ(Drain(), 3u);
  EXPECT_EQ(NetMsgMgr::QueuedCount(), 1u);
}

TEST_F(NetMsgMgrTest, AFailingListenerIsLoggedByNameAndTheOthersStillRun) {
  NetMsgMgr::AddListener("bad", [](const NetMsgData&) { throw std::runtime_error("boom"); });
  // Registered after the failing listener, so its count shows that the walk goes on past the
  // exception.
  Record();
  Queue(2);
  EXPECT_EQ(Drain(), 2u);
  const auto errors = Messages(KDBLogType::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "[NetMgsMgr] Msg 回调异常，hook = bad, error = boom");
}

TEST_F(NetMsgMgrTest, ListenersAreReplacedByNameAndRemoved) {
  int old = 0, fresh = 0;
  NetMsgMgr::AddListener("a", [&](const NetMsgData&) { ++old; });
  NetMsgMgr::AddListener("a", [&](const NetMsgData&) { ++fresh; });
  Queue(1);
  NetMsgMgr::FixedUpdate();
  EXPECT_EQ(old, 0);
  EXPECT_EQ(fresh, 1);
  NetMsgMgr::RemoveListener("a");
  // Removing a name that was never added has to be harmless.
  NetMsgMgr::RemoveListener("unknown");
  Queue(1);
  NetMsgMgr::FixedUpdate();
  EXPECT_EQ(fresh, 1);
  EXPECT_EQ(NetMsgMgr::QueuedCount(), 0u) << "a drain without listeners still empties the queue";
}

TEST_F(NetMsgMgrTest, DebugMessageLogIsOffByDefaultAndShowsTheTextFormWhenOn) {
  NetMsgMgr::AddMsg({7, {0x0A, 0x0B}});
  // The log is written when a message is added, so these checks need no drain.
  EXPECT_TRUE(Messages(KDBLogType::Log).empty());
  NetMsgMgr::DebugMsg = true;
  NetMsgMgr::AddMsg({7, {0x0A, 0x0B}});
  EXPECT_EQ(Messages(KDBLogType::Log),
            std::vector<std::string>{"---------- Receive new msg ----------\n\nMsgID = 7\nBuff = \n[0A, 0B]\n"});
}

TEST_F(NetMsgMgrTest, SocketThreadsAddWhileTheMainThreadDrains) {
  // The noted ids need no lock: the listener runs inside FixedUpdate, which only this thread
  // calls.
  Record();
  std::atomic<int> finished{0};
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t) {
    producers.emplace_back([&finished] {
      for (int i = 0; i < 100; ++i) NetMsgMgr::AddMsg({1, {}});
      finished.fetch_add(1);
    });
  }
  // Drains while the producers run, then (a frame's share at a time) what is
  // left after the last: a lost or a doubled message shows in the count
  // instead of a wait that never ends.
  while (finished.load() < 4) {
    NetMsgMgr::FixedUpdate();
    std::this_thread::yield();
  }
  for (auto& p : producers) p.join();
  // Each call delivers at least one message when any is queued, so 400 rounds are enough for all
  // 400 messages even at the slowest pace.
  for (int frame = 0; frame < 400 && NetMsgMgr::QueuedCount() > 0; ++frame) NetMsgMgr::FixedUpdate();
  EXPECT_EQ(seen.size(), 400u);
  EXPECT_EQ(NetMsgMgr::QueuedCount(), 0u);
}

}  // namespace
}  // namespace KXW
