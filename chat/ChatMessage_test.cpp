/*
 * Checks payload building, the JSON round trip, the mapping of stanza types to message kinds and
 * the making of messages, without a server. The cases call PayloadHelper, Payload and
 * ChatImplement directly and compare fields or exact text. The case on stanza types also reads the
 * fixture's log, after switching internal logging on.
 */
#include "chat/ChatMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "chat/ChatImplement.h"
#include "chat/ChatTesting.h"

namespace KXW::Chat {
namespace {

using ChatMessageTest = testing::ChatTest;

TEST_F(ChatMessageTest, ATextPayloadWritesAllNineMembersWithTheAbsentOnesAsNull) {
  auto value = PayloadHelper::CreateTextPayloadValue(std::nullopt, std::map<std::string, std::string>{{"cn", "你好"}});
  // Content passed as absent becomes an empty string in the builder, which is why the JSON below
  // has "" for it and not null.
  EXPECT_EQ(value->content, "");
  EXPECT_EQ(value->payloadTypeInString, "text");
  EXPECT_EQ(value->payloadTypeInEnum, PayloadType::TextType);
  auto payload = PayloadHelper::CreatePayload(value, "m1");
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(payload->textPayloadValue, value);
  EXPECT_EQ(payload->source, "player");
  const std::string json = payload->ToJson();
  // The exact text pins the member names, their order and the nulls, so a change to any of these
  // shows here.
  EXPECT_EQ(json,
            R"({"payloadTypeInString":"text","payloadTypeInEnum":0,"meta":"m1","textPayloadValue":{"content":"",)"
            R"("contentTranslated":{"cn":"你好"},"payloadTypeInString":"text","payloadTypeInEnum":0},)"
            R"("imagePayloadValue":null,"audioPayloadValue":null,"videoPayloadValue":null,)"
            R"("userDefinedPayloadValue":null,"source":"player"})");
  auto back = Payload::FromJson(json);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->meta, "m1");
  ASSERT_NE(back->textPayloadValue, nullptr);
  EXPECT_EQ(back->textPayloadValue->contentTranslated->at("cn"), "你好");
  EXPECT_EQ(back->imagePayloadValue, nullptr);

  EXPECT_EQ(PayloadHelper::CreatePayload(nullptr, "m"), nullptr);
  EXPECT_EQ(PayloadHelper::CreatePayload(std::make_shared<TextPayloadVal>(), "m"), nullptr);  // no type word
  auto odd = PayloadHelper::CreateUserDefinedPayloadValue("x");
  // 9 is no PayloadType, so no slot matches: the payload is still made and keeps the type word,
  // but the value is not in it.
  odd->payloadTypeInEnum = static_cast<PayloadType>(9);
  auto nowhere = PayloadHelper::CreatePayload(odd, std::nullopt);
  ASSERT_NE(nowhere, nullptr);
  EXPECT_EQ(nowhere->userDefinedPayloadValue, nullptr);
  EXPECT_EQ(nowhere->payloadTypeInString, "userdefined");
}

TEST_F(ChatMessageTest, BodiesAreReadByMemberNameAndBadOnesFail) {
  // The unknown member extra is skipped, and the missing source falls back to its default.
  auto noSource = Payload::FromJson(R"({"payloadTypeInString":"video","payloadTypeInEnum":3,"extra":[1],)"
                                    R"("videoPayloadValue":{"mediaUrl":"http://v"}})");
  ASSERT_NE(noSource, nullptr);
  EXPECT_EQ(noSource->source, "player");
  EXPECT_EQ(noSource->videoPayloadValue->mediaUrl, "http://v");
  EXPECT_EQ(Payload::FromJson("null"), nullptr);
  // Empty text, cut-off JSON, an array and a number come first, then members of the wrong type,
  // the last one inside a translation map. A nlohmann exception let through would fail here too,
  // since those do not derive from std::runtime_error.
  for (const char* bad : {"", "{", "[]", "7", R"({"meta":5})", R"({"payloadTypeInEnum":"0"})",
                          R"({"textPayloadValue":"x"})", R"({"textPayloadValue":{"contentTranslated":{"a":1}}})"}) {
    EXPECT_THROW(Payload::FromJson(bad), std::runtime_error) << bad;
  }
}

TEST_F(ChatMessageTest, XmppTypesMapToMessageKindsAndTheUndefinedOnesAreLogged) {
  Logger::SetInternalLogEnable(true);
  EXPECT_EQ(ChatImplement::ConvertMessageType("error"), MsgType::Error);
  EXPECT_EQ(ChatImplement::ConvertMessageType("chat"), MsgType::PeerToPeer);
  EXPECT_EQ(ChatImplement::ConvertMessageType("groupchat"), MsgType::PeerToGroup);
  // Must come before the two unmapped types, because the lines they log start with this same text.
  EXPECT_FALSE(Log().Contains("未定义此消息类型的转换类型!"));
  EXPECT_EQ(ChatImplement::ConvertMessageType("normal"), MsgType::Invalid);
  EXPECT_EQ(ChatImplement::ConvertMessageType("headline"), MsgType::Invalid);
  EXPECT_TRUE(Log().Contains("未定义此消息类型的转换类型!normal"));
  EXPECT_TRUE(Log().Contains("未定义此消息类型的转换类型!headline"));
}

TEST_F(ChatMessageTest, MessagesKnowSystemSendersAndGetAnIdWhenGivenNone) {
  ChatMessage m = ChatImplement::CreateChatMessage(std::nullopt, "platform@localhost", "alice@localhost", nullptr,
                                                   MsgType::PeerToPeer, 637'000'000'000'000'000, std::nullopt);
  EXPECT_TRUE(m.isSystem());
  ASSERT_TRUE(m.id);
  EXPECT_EQ(m.id->size(), 22u);
  // An empty id counts as none: a new one is made, different from the one above. A given id is
  // kept as it is.
  EXPECT_NE(*ChatImplement::CreateChatMessage("", "a", "b", nullptr, MsgType::Invalid, 0, std::nullopt).id, *m.id);
  EXPECT_EQ(*ChatImplement::CreateChatMessage("given", "a", "b", nullptr, MsgType::Invalid, 0, std::nullopt).id, "given");
  m.from = "bob@localhost";
  EXPECT_FALSE(m.isSystem());
  // rfind from position 0 can match only there, so this tests the beginning of the text. A null
  // payload prints as nothing.
  EXPECT_EQ(m.ToString().rfind("ChatMessage: from = bob@localhost; to = alice@localhost; messageType = PeerToPeer; "
                               "payload = ; timeStamp = ", 0),
            0u);
  m.timeStamp = -1;
  EXPECT_NE(m.ToString().find("timeStamp = -1"), std::string::npos);
}

}  // namespace
}  // namespace KXW::Chat
