/*
 * Checks the log switch and the traffic formatter by comparing the lines that reach the fixture's
 * captured log and the text that Format returns.
 */
#include "chat/Logger.h"

#include <gtest/gtest.h>

#include "chat/ChatLoggingHandler.h"
#include "chat/ChatTesting.h"

namespace KXW::Chat {
namespace {

using LoggerTest = testing::ChatTest;

TEST_F(LoggerTest, TheSwitchAlwaysWritesItsLineAndThenGatesEveryOther) {
  Logger::SetInternalLogEnable(true);
  Logger::Log("one");
  Logger::Log("{0} and {1}", std::vector<engine::text::FormatArg>{"two", 3});
  Logger::LogWarning("warn");
  Logger::SetInternalLogEnable(false);
  Logger::Log("hidden");
  Logger::LogError("hidden error");
  Logger::Assert(false, "never shown");
  Logger::Assert(false);
  // Switching off twice writes the line twice: the switch does not check whether the value
  // changes.
  Logger::SetInternalLogEnable(false);
  // The exact list also proves that "hidden", "hidden error" and the Assert text were not written.
  EXPECT_EQ(Log().Lines(), (std::vector<std::string>{"enable chat internal log", "one", "two and 3", "warn",
                                                     "disable chat internal log", "disable chat internal log"}));
}

TEST_F(LoggerTest, TrafficLinesNameTheirDirectionAndCarryNoSecrets) {
  ChatLoggingHandler handler("[alice@localhost]");
  struct Case {
    std::string buffer;
    std::string line;
  };
  // The whole auth element gives way to one notice, while in a presence only the password element
  // is replaced and the XML around it stays. The last case holds the limits of the match: an empty
  // password element is still replaced, but "passwords" is another element and stays.
  const Case cases[] = {
      {"<presence/>", "RECV: <presence/>"},
      {"", "RECV: "},
      {"<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>AGFsaWNlAHNlY3JldA==</auth>",
       std::string("RECV: ") + ChatLoggingHandler::SaslNotice},
      {"<presence to='r@conference.localhost/alice'><x xmlns='http://jabber.org/protocol/muc'>"
       "<password>hunter2</password><history maxchars='0'/></x></presence>",
       std::string("RECV: <presence to='r@conference.localhost/alice'><x xmlns='http://jabber.org/protocol/muc'>") +
           ChatLoggingHandler::PasswordNotice + "<history maxchars='0'/></x></presence>"},
      {"<x xmlns='http://jabber.org/protocol/muc'><password/><passwords>k</passwords></x>",
       std::string("RECV: <x xmlns='http://jabber.org/protocol/muc'>") + ChatLoggingHandler::PasswordNotice +
           "<passwords>k</passwords></x>"},
  };
  for (const Case& c : cases) EXPECT_EQ(handler.Format("ctx", "RECV", c.buffer), c.line);
  // Without a buffer the line is just context and event, with no colon.
  EXPECT_EQ(handler.Format("[alice@localhost]", "ACTIVE"), "[alice@localhost] ACTIVE");

  handler.OnRead("<message/>");  // the internal log is off
  EXPECT_TRUE(Log().Lines().empty());
  Logger::SetInternalLogEnable(true);
  handler.OnWrite("<message/>");
  // Contains is used because the switch has already written its own line.
  EXPECT_TRUE(Log().Contains("SEND: <message/>"));
}

}  // namespace
}  // namespace KXW::Chat
