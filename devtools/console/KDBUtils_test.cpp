/*
 * The wire form is checked in three ways: against a stream laid out by hand, by a round trip, and
 * with streams the code itself would not write. The hand-made layout guards compatibility with the
 * peer tool, because a round trip alone would still pass if writer and reader changed together.
 */
#include "devtools/console/KDBUtils.h"

#include <gtest/gtest.h>

#include "engine/nrbf/StreamBytes.h"
#include "engine/nrbf/Writer.h"

namespace KXW::Debugger {
namespace {

using engine::nrbf::FormatError;
using engine::nrbf::StreamBytes;

constexpr int64_t kTicks = 638'400'000'000'000'000;
constexpr const char* kMessage = "资源加载失败: ui.ab";

KDBLogNode Record() {
  KDBLogNode node;
  node.Time = kTicks;
  node.Type = KDBLogType::Error;
  node.Message = kMessage;
  // One trace is filled and one is empty, so the stream must carry an empty string as a string and
  // not as null.
  node.StackTrace = {"at Boot.Start()", ""};
  node.IsNative = false;
  return node;
}

// The stream the peer tool reads, laid out by hand.
std::vector<uint8_t> Golden() {
  StreamBytes s;
  s.Header(1);
  s.U8(12).I32(2).Str(KDBUtils::kLibrary);
  s.U8(5).I32(1).Str(KDBUtils::kNodeClass).I32(5)
      .Str("<Time>k__BackingField").Str("<Type>k__BackingField").Str("<Message>k__BackingField")
      .Str("<StackTrace>k__BackingField").Str("<IsNative>k__BackingField")
      .U8(0).U8(4).U8(1).U8(4).U8(0)
      .U8(13).Str(KDBUtils::kTypeClass).I32(2).Str(KDBUtils::kTracesClass).I32(2).U8(1)
      .I32(2);
  // The ticks fill the low 62 bits and the kind the top two; local is 2. The shift is done
  // unsigned because 2 << 62 does not fit a signed 64-bit value.
  s.I64(static_cast<int64_t>(static_cast<uint64_t>(kTicks) | (uint64_t{2} << 62)));  // a local time
  s.U8(5).I32(-3).Str(KDBUtils::kTypeClass).I32(1).Str("value__").U8(0).U8(8).I32(2).I32(1);
  s.U8(6).I32(4).Str(kMessage);
  // The record holds only a reference to object 5; the traces with that id follow after the
  // record's last member.
  s.U8(9).I32(5);
  s.U8(0);
  s.U8(5).I32(5).Str(KDBUtils::kTracesClass).I32(2).Str("HostStackTrace").Str("LuaStackTrace").U8(1).U8(1).I32(2);
  s.U8(6).I32(6).Str("at Boot.Start()");
  s.U8(6).I32(7).Str("");
  s.End();
  return s.bytes;
}

TEST(KDBUtilsTest, ARecordIsOneStreamInTheFormThePeerToolBinds) {
  const KDBLogNode node = Record();
  const auto bytes = KDBUtils::ObjToByteArr(&node);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, Golden());
  EXPECT_FALSE(KDBUtils::ObjToByteArr(nullptr));
}

TEST(KDBUtilsTest, StreamsBindBackToRecordsWhateverTheLibraryName) {
  KDBLogNode native = Record();
  // This record differs from the first in type, native flag and which trace is empty, so a reader
  // that returned fixed values or swapped the traces would fail.
  native.Type = KDBLogType::Exception;
  native.IsNative = true;
  native.StackTrace = {"", "stack traceback:\n\t[C]: in ?"};
  for (const KDBLogNode& node : {Record(), native}) {
    const KDBLogNode back = KDBUtils::ByteArrToObj<KDBLogNode>(*KDBUtils::ObjToByteArr(&node));
    EXPECT_EQ(back.Time, node.Time);
    EXPECT_EQ(back.Type, node.Type);
    EXPECT_EQ(back.Message, node.Message);
    EXPECT_EQ(back.StackTrace, node.StackTrace);
    EXPECT_EQ(back.IsNative, node.IsNative);
  }

  // A tool's own library, and null texts where it has none.
  engine::nrbf::Document doc;
  // A library name unlike kLibrary: binding must go by the class names alone.
  const std::string tool = "DebugTool, Version=3.0.0.0, Culture=neutral, PublicKeyToken=null";
  auto* traces = doc.NewClass(KDBUtils::kTracesClass, tool);
  traces->Add("HostStackTrace", engine::nrbf::MemberType::String(), nullptr)
      .Add("LuaStackTrace", engine::nrbf::MemberType::String(), nullptr);
  auto* root = doc.NewClass(KDBUtils::kNodeClass, tool);
  root->Add("<Time>k__BackingField", engine::nrbf::DateTime{5, engine::nrbf::DateTimeKind::Local})
      .Add("<Type>k__BackingField", doc.NewEnum(KDBUtils::kTypeClass, tool, 5))
      .Add("<Message>k__BackingField", engine::nrbf::MemberType::String(), nullptr)
      .Add("<StackTrace>k__BackingField", traces)
      .Add("<IsNative>k__BackingField", true);
  const KDBLogNode fromTool = KDBUtils::ByteArrToObj<KDBLogNode>(engine::nrbf::Write(root));
  // The number 5 written above comes back as Input, and the null texts come back as empty strings.
  EXPECT_EQ(fromTool.Type, KDBLogType::Input);
  EXPECT_EQ(fromTool.Message, "");
  EXPECT_EQ(fromTool.StackTrace, (KDBLogNode::StackTraces{"", ""}));
}

TEST(KDBUtilsTest, MalformedStreamsAndOtherRootsRaise) {
  std::vector<uint8_t> cut = Golden();
  // Half a stream has a valid start but ends early; the empty one below lacks even the header.
  cut.resize(cut.size() / 2);
  EXPECT_THROW(KDBUtils::ByteArrToObj<KDBLogNode>(cut), FormatError);
  EXPECT_THROW(KDBUtils::ByteArrToObj<KDBLogNode>(std::vector<uint8_t>{}), FormatError);

  engine::nrbf::Document doc;
  auto* traces = doc.NewClass(KDBUtils::kTracesClass, KDBUtils::kLibrary);
  traces->Add("HostStackTrace", "a").Add("LuaStackTrace", "b");
  // The stream itself is well formed and only its root has the wrong type. The next line proves it
  // by reading the same object as StackTraces.
  EXPECT_THROW(KDBUtils::ByteArrToObj<KDBLogNode>(engine::nrbf::Write(traces)), FormatError);
  EXPECT_EQ(KDBUtils::ByteArrToObj<KDBLogNode::StackTraces>(engine::nrbf::Write(traces)).LuaStackTrace, "b");
}

}  // namespace
}  // namespace KXW::Debugger
