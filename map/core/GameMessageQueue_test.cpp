/*
 * Checks delivery order, registration results and changes made from inside handlers. The fixture's
 * Record builds handlers that append a name to calls, which the tests compare with the expected
 * order and clear before the next broadcast. Plain ints serve as receivers, since only their
 * addresses matter. The table test drives nested broadcasts through two handlers, self and other,
 * and the last test lets a handler throw.
 */
#include "map/core/GameMessageQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/tables/TableTesting.h"
#include "engine/runtime/EngineTesting.h"

namespace {

class Ping : public GameMessageTemplate<Ping> {};
class Pong : public GameMessageTemplate<Pong> {};

class GameMessageQueueTest : public engine::testing::EngineTest {
 public:
  KXW::testing::DRecords records;
  GameMessageQueue queue;
  std::vector<std::string> calls;
  const std::string ping = Ping::staticType();

  GameMessageHandler Record(std::string name) {
    return [this, name](const GameMessage&) { calls.push_back(name); };
  }
};

// Handlers register under staticType() and a broadcast looks up type(), so both must give the same
// text.
TEST_F(GameMessageQueueTest, TypeNamesAreSimpleClassNames) {
  EXPECT_EQ(GMMapObjectTransformChange::staticType(), "GMMapObjectTransformChange");
  GMMapObjectTransformChange m;
  EXPECT_EQ(m.type(), "GMMapObjectTransformChange");
  EXPECT_EQ(Ping().type(), "Ping");
  m.Set(nullptr, 7);
  EXPECT_EQ(m.layerID, 7);
  EXPECT_EQ(m.data, nullptr);
}

TEST_F(GameMessageQueueTest, BroadcastReachesOneReceiverOrAllInRegistrationOrder) {
  int a = 0, b = 0;
  EXPECT_TRUE(queue.RegisterGameMessageHandler(ping, &a, Record("a")));
  EXPECT_TRUE(queue.RegisterGameMessageHandler(ping, &b, Record("b")));
  EXPECT_TRUE(queue.RegisterGameMessageHandler(ping, nullptr, Record("null")));
  EXPECT_FALSE(queue.RegisterGameMessageHandler(ping, nullptr, Record("null2"))) << "two null receivers are one";
  EXPECT_FALSE(queue.RegisterGameMessageHandler(ping, &a, Record("a2")));
  queue.BroadcastGameMessage(Ping());
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "null"}));
  calls.clear();
  queue.BroadcastGameMessage(Ping(), &b);
  EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
  calls.clear();
  queue.BroadcastGameMessage(Pong());
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(queue.RemoveGameMessageHandler(Pong::staticType(), &a)) << "no list for the type";
  int c = 0;
  EXPECT_FALSE(queue.RemoveGameMessageHandler(ping, &c)) << "no handler of the receiver";
  EXPECT_TRUE(queue.RemoveGameMessageHandler(ping, &a));
  // b and the null receiver remain.
  EXPECT_EQ(queue.HandlersOf(ping).size(), 2u);
}

// Changes made during a broadcast, each as a table row: what the handler of
// receiver "self" does while the message is delivered, what the same
// broadcast calls, and what the next broadcast calls.
TEST_F(GameMessageQueueTest, ChangesDuringABroadcast) {
  struct Case {
    const char* name;
    // outer is true only at depth 1. The rows act only then, which keeps a nested broadcast from
    // starting another without end.
    std::function<void(GameMessageQueueTest&, bool outer)> during;  // called inside self's handler
    std::vector<std::string> first;
    std::vector<std::string> next;
    size_t handlersAfter;
    bool otherRemovesItself = false;  // "other" takes itself out when called
  };
  // Static so that the table's lambdas can name them without capturing.
  static int self = 0, other = 0, late = 0;
  const Case cases[] = {
      {"a nested broadcast in which another removes itself",
       [](GameMessageQueueTest& t, bool outer) {
         // The inner broadcast calls self and other, and other flags itself. Back in the outer
         // loop other's entry is skipped, which gives self, self, other.
         if (outer) t.queue.BroadcastGameMessage(Ping());
       },
       {"self", "self", "other"}, {"self"}, 1, true},
      {"removes itself, then a nested broadcast skips it",
       [](GameMessageQueueTest& t, bool outer) {
         if (!outer) return;
         EXPECT_TRUE(t.queue.RemoveGameMessageHandler(t.ping, &self));
         // self is already flagged, so the inner broadcast calls only other; the outer one then
         // calls other as well.
         t.queue.BroadcastGameMessage(Ping());
       },
       {"self", "other", "other"}, {"other"}, 1},
      {"registers another: not called now, called next time",
       [](GameMessageQueueTest& t, bool outer) {
         if (outer) {
           // Only queued here; late joins the list when the outermost broadcast ends, which makes
           // three handlers.
           EXPECT_TRUE(t.queue.RegisterGameMessageHandler(t.ping, &late, t.Record("late")));
         }
       },
       {"self", "other"}, {"self", "other", "late"}, 3},
      {"removes and registers itself again: no handler afterwards",
       [](GameMessageQueueTest& t, bool outer) {
         if (!outer) return;
         EXPECT_TRUE(t.queue.RemoveGameMessageHandler(t.ping, &self));
         // True because it is only queued. When the broadcast ends it is refused, since self's
         // flagged entry is still listed, and then the queued removal erases that entry.
         EXPECT_TRUE(t.queue.RegisterGameMessageHandler(t.ping, &self, t.Record("self again")));
       },
       {"self", "other"}, {"other"}, 1},
      {"removes a receiver that has no handler: nothing changes",
       [](GameMessageQueueTest& t, bool outer) {
         if (outer) {
           // False, yet the removal is queued; applying it later finds no entry for late.
           EXPECT_FALSE(t.queue.RemoveGameMessageHandler(t.ping, &late));
         }
       },
       {"self", "other"}, {"self", "other"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous row's handlers refer to that row's c and depth, which no longer exist.
    queue = GameMessageQueue();
    calls.clear();
    int depth = 0;
    queue.RegisterGameMessageHandler(ping, &self, [&](const GameMessage&) {
      calls.push_back("self");
      ++depth;
      c.during(*this, depth == 1);
      --depth;
    });
    queue.RegisterGameMessageHandler(ping, &other, [&](const GameMessage&) {
      calls.push_back("other");
      if (c.otherRemovesItself) queue.RemoveGameMessageHandler(ping, &other);
    });
    queue.BroadcastGameMessage(Ping());
    EXPECT_EQ(calls, c.first);
    calls.clear();
    // self's handler raises this to 6, so outer is false and no row acts again.
    depth = 5;  // the next broadcast only records
    queue.BroadcastGameMessage(Ping());
    EXPECT_EQ(calls, c.next);
    EXPECT_EQ(queue.HandlersOf(ping).size(), c.handlersAfter);
    // Each flagged entry must have been erased by its queued removal.
    for (const auto& h : queue.HandlersOf(ping)) EXPECT_EQ(h.flag, GameMessageQueue::HandlerFlag::None);
  }
}

TEST_F(GameMessageQueueTest, AThrowingHandlerIsLoggedAndTheQueueStaysUsable) {
  int a = 0, b = 0, c = 0;
  queue.RegisterGameMessageHandler(ping, &a, [&](const GameMessage&) {
    queue.RegisterGameMessageHandler(ping, &c, Record("c"));
    throw std::runtime_error("boom");
  });
  queue.RegisterGameMessageHandler(ping, &b, Record("b"));
  queue.BroadcastGameMessage(Ping());
  EXPECT_EQ(calls, (std::vector<std::string>{"b"})) << "the others are still called";
  const auto lines = records.Messages();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("boom"), std::string::npos) << lines[0];
  // a, b and c: the depth returned to 0 although a handler threw.
  EXPECT_EQ(queue.HandlersOf(ping).size(), 3u) << "the delayed registration was applied";
  // No broadcast runs any more: a registration and a removal take effect at once.
  int d = 0;
  EXPECT_TRUE(queue.RegisterGameMessageHandler(ping, &d, Record("d")));
  EXPECT_FALSE(queue.RegisterGameMessageHandler(ping, &d, Record("d")));
  EXPECT_TRUE(queue.RemoveGameMessageHandler(ping, &a));
  // d made four and removing a leaves three, so the last broadcast no longer meets the throwing
  // handler.
  EXPECT_EQ(queue.HandlersOf(ping).size(), 3u);
  calls.clear();
  queue.BroadcastGameMessage(Ping());
  EXPECT_EQ(calls, (std::vector<std::string>{"b", "c", "d"}));
}

}  // namespace
