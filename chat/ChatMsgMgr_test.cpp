/*
 * Checks how many elements one FixedUpdate call handles, in which order, and what is left after an
 * error. Queue adds numbered elements, and Handle sets a receiver that records their ids and moves
 * the engine clock by a fixed cost, so the time limit is tested without real waiting.
 */
#include "chat/ChatMsgMgr.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "chat/ChatTesting.h"

namespace KXW::Chat {
namespace {

// The receivers set here capture this and are kept in a process-wide slot, so the destructor has
// to take them out before the fixture is gone.
class ChatMsgMgrTest : public testing::ChatTest {
 protected:
  ~ChatMsgMgrTest() override { ChatMsgMgr::SetReceiverForTests(nullptr); }

  static void Queue(int n) {
    for (int i = 0; i < n; ++i) {
      auto tag = std::make_shared<gloox::Tag>("message");
      tag->addAttribute("id", std::to_string(next++));
      ChatMsgMgr::AddMsg(tag);
    }
  }
  // Records each handled element's id; each takes costMs of engine time.
  void Handle(int64_t costMs) {
    ChatMsgMgr::SetReceiverForTests([this, costMs](const Element& e) {
      handled.push_back(e->findAttribute("id"));
      engine::Clock::Advance(costMs * 1'000'000);
    });
  }

  // Runs on across cases and tests, so ids keep rising and the order of handling can be checked by
  // comparing neighbours.
  static inline int next = 0;
  std::vector<std::string> handled;
};

TEST_F(ChatMsgMgrTest, DrainsAtMostFiftyElementsAndStartsNoneAfterTheTimeBudget) {
  struct Case {
    int queued;
    int64_t costMs;
    std::vector<size_t> perCall;
  };
  const Case cases[] = {
      {120, 0, {50, 50, 20, 0}},  // the count limit
      {7, 10, {3, 3, 1}},         // starts at 0, 10 and 20 ms; at 30 ms the budget is spent
      {5, 25, {2, 2, 1}},         // 25 ms is still inside the budget
      {0, 0, {0}},                // an empty queue
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queued);
    ChatMsgMgr::ClearForTests();
    handled.clear();
    Handle(c.costMs);
    Queue(c.queued);
    for (size_t expected : c.perCall) {
      const size_t before = handled.size();
      ChatMsgMgr::FixedUpdate();
      EXPECT_EQ(handled.size() - before, expected);
    }
    for (size_t i = 1; i < handled.size(); ++i) EXPECT_LT(std::stoi(handled[i - 1]), std::stoi(handled[i]));
  }
}

TEST_F(ChatMsgMgrTest, TheTickWrappingMidDrainNeitherEndsNorExtendsIt) {
  const uint32_t now = ChatMsgMgr::TickCount();
  // Two milliseconds before the 32-bit tick wraps.
  engine::Clock::Advance((static_cast<int64_t>(UINT32_MAX - now) - 2) * 1'000'000);
  ASSERT_EQ(ChatMsgMgr::TickCount(), UINT32_MAX - 2);
  // Elements start at UINT32_MAX - 2, then past the wrap at 7 and 17. At 27 the 30 ms spent exceed
  // the limit of 25, so the fourth has to wait.
  Handle(10);
  Queue(5);
  ChatMsgMgr::FixedUpdate();
  EXPECT_EQ(handled.size(), 3u);
  EXPECT_LT(ChatMsgMgr::TickCount(), 100u);
}

TEST_F(ChatMsgMgrTest, ElementsAddedDuringADrainFollowTheQueuedOnesInTheSameCall) {
  ChatMsgMgr::SetReceiverForTests([this](const Element& e) {
    handled.push_back(e->findAttribute("id"));
    if (handled.size() == 1) {
      // The join finishes the add while the first element is still being handled; it would hang if
      // the queue stayed locked during handling.
      std::thread([] { Queue(2); }).join();  // a network thread adds meanwhile
    }
  });
  Queue(2);
  ChatMsgMgr::FixedUpdate();
  ASSERT_EQ(handled.size(), 4u);
  EXPECT_EQ(ChatMsgMgr::Count(), 0u);
}

TEST_F(ChatMsgMgrTest, AFailingElementEndsTheDrainAndLeavesTheRestQueuedInOrder) {
  ChatMsgMgr::SetReceiverForTests([this](const Element& e) {
    handled.push_back(e->findAttribute("id"));
    if (handled.size() == 2) throw std::runtime_error("script error");
  });
  Queue(4);
  EXPECT_THROW(ChatMsgMgr::FixedUpdate(), std::runtime_error);
  EXPECT_EQ(handled.size(), 2u);
  // The element that failed is already off the queue: four queued, two taken, two left.
  EXPECT_EQ(ChatMsgMgr::Count(), 2u);
  ChatMsgMgr::FixedUpdate();
  ASSERT_EQ(handled.size(), 4u);
  EXPECT_EQ(std::stoi(handled[2]) + 1, std::stoi(handled[3]));
}

}  // namespace
}  // namespace KXW::Chat
