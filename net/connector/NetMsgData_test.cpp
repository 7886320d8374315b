/*
 * Pins the byte layout of a message, its text form, and the encrypted frame that the packer builds
 * around it. The packer test uses one encryptor and one decryptor throughout, because both carry
 * their state from frame to frame.
 */
#include "net/connector/NetMsgData.h"

#include <gtest/gtest.h>

#include "net/connector/KXWPack.h"
#include "net/transport/AesEncryptor.h"

namespace KXW {
namespace {

using Net::Bytes;

TEST(NetMsgDataTest, IdFramingIsFourBytesLittleEndian) {
  EXPECT_EQ(NetMsgData::MakeByte(1, {}), (Bytes{1, 0, 0, 0}));
  // Four different bytes show any slip in the order, and the high byte 0xA1 has its top bit set,
  // which a signed shift could spoil.
  EXPECT_EQ(NetMsgData::MakeByte(0xA1B2C3D4u, {9, 8}), (Bytes{0xD4, 0xC3, 0xB2, 0xA1, 9, 8}));

  // Four bytes are the shortest valid message: an id and an empty body.
  const NetMsgData empty = NetMsgData::FromByte({1, 0, 0, 0});
  EXPECT_EQ(empty.MsgID, 1u);
  EXPECT_TRUE(empty.Buff.empty());
  const NetMsgData full = NetMsgData::FromByte({0xD4, 0xC3, 0xB2, 0xA1, 9, 8});
  EXPECT_EQ(full.MsgID, 0xA1B2C3D4u);
  EXPECT_EQ(full.Buff, (Bytes{9, 8}));

  EXPECT_THROW(NetMsgData::FromByte({1, 0, 0}), Net::TransportError);
  EXPECT_THROW(NetMsgData::FromByte({}), Net::TransportError);
}

TEST(NetMsgDataTest, TextFormShowsTheIdAndTheBodyInHex) {
  EXPECT_EQ((NetMsgData{7, {0x0A, 0x0B}}).ToString(), "\nMsgID = 7\nBuff = \n[0A, 0B]");
  // The largest id has to print as an unsigned number, not as -1.
  EXPECT_EQ((NetMsgData{4294967295u, {}}).ToString(), "\nMsgID = 4294967295\nBuff = \n[]");
}

TEST(KXWPackTest, FrameIsLengthThenTheEncryptedMessageOverOneKeystream) {
  const Bytes key(16, 0x5A);
  Crypto::AesEncryptor enc(key, key);
  Crypto::AesDecryptor dec(key, key);
  KXWPack pack;
  const Bytes msg = NetMsgData::MakeByte(1, {0x10, 0x20});
  const Bytes frame = pack.Encode(msg, enc, 99, 224);
  // Four length bytes, four id bytes and two body bytes make 10. The length field holds 6, as it
  // does not count itself, and it is not encrypted.
  ASSERT_EQ(frame.size(), 10u);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 4), (Bytes{6, 0, 0, 0}));
  EXPECT_NE(Bytes(frame.begin() + 4, frame.end()), msg);
  EXPECT_EQ(pack.Decode(frame, 4, 6, dec, 0), msg);

  // The keystream continues: a second frame decodes only after the first.
  const Bytes second = pack.Encode(msg, enc, 0, 0);
  // The same message encrypts differently the second time because the cipher has moved on.
  EXPECT_NE(Bytes(second.begin() + 4, second.end()), Bytes(frame.begin() + 4, frame.end()));
  EXPECT_EQ(pack.Decode(second, 4, 6, dec, 0), msg);
  EXPECT_EQ(pack.Encode({}, enc, 0, 0), (Bytes{0, 0, 0, 0}));
}

}  // namespace
}  // namespace KXW
