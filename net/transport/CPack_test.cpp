/*
 * Checks the frame codec byte by byte, by round trips and with hand-made bodies for flags that
 * Encode does not set. Encryptor and decryptor are stateful, so the tests build fresh ones with
 * the same key wherever they need a known keystream position, and a second stream acts as the
 * oracle for whether decoding has moved the first.
 */
#include "net/transport/CPack.h"

#include <gtest/gtest.h>

#include "net/transport/Crc.h"
#include "net/transport/NetHelper.h"
#include "net/transport/TransportTesting.h"
#include "net/transport/ZLib.h"

namespace {

using Crypto::AesDecryptor;
using Crypto::AesEncryptor;
using Net::Bytes;
using Net::Common::CPack;

const Bytes kKey{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

// A frame body (no length field) with the given flags, CRC field and payload.
Bytes Body(uint8_t flags, int32_t crc, const Bytes& payload) {
  Bytes body{flags};
  const Bytes c = Helper::NetHelper::ToBytes(crc);
  body.insert(body.end(), c.begin(), c.end());
  body.insert(body.end(), payload.begin(), payload.end());
  return body;
}

std::string DecodeError(CPack& pack, const Bytes& body, AesDecryptor& dec, int ridx) {
  try {
    pack.Decode(body, 0, static_cast<int>(body.size()), dec, ridx);
  } catch (const Net::TransportError& e) {
    return e.what();
  }
  return "";
}

class CPackTest : public ::testing::Test {
 protected:
  // The byte order is global and one test changes it, so it is reset even after a failed
  // assertion.
  void TearDown() override { Helper::NetHelper::NetBigEndian = false; }
  CPack pack;
};

TEST_F(CPackTest, EncodesLengthFlagsZeroCrcAndTheEncryptedPayload) {
  AesEncryptor enc(kKey, kKey);
  const Bytes empty = pack.Encode({}, enc, 3, 224);
  // Length 5 is the head alone, and 0x43 is the encryption flag 0x40 with index 3.
  EXPECT_EQ(empty, (Bytes{5, 0, 0, 0, 0x43, 0, 0, 0, 0}));

  const Bytes one = pack.Encode({0x7A}, enc, 30, 0);
  ASSERT_EQ(one.size(), 10u);
  EXPECT_EQ(Bytes(one.begin(), one.begin() + 5), (Bytes{6, 0, 0, 0, 0x40 | 30}));
  AesEncryptor oracle(kKey, kKey);
  EXPECT_EQ(one[9], oracle.Encrypt({0x7A})[0]) << "the empty message used no keystream";

  Helper::NetHelper::NetBigEndian = true;
  AesEncryptor enc2(kKey, kKey);
  const Bytes big = pack.Encode({1, 2}, enc2, 0, 224);
  EXPECT_EQ(Bytes(big.begin(), big.begin() + 5), (Bytes{0, 0, 0, 7, 0x40}));
}

TEST_F(CPackTest, RoundTripsInOrderWithMatchingIndices) {
  std::mt19937 rng(2);
  AesEncryptor enc(kKey, kKey);
  AesDecryptor dec(kKey, kKey);
  for (int i = 0; i < 100; ++i) {
    const Bytes m = Net::TestUtil::RandomBytes(rng, rng() % 300);
    // Indices cycle through 0 to 30, within the five bits the flags byte has for them.
    const int idx = i % 31;
    const Bytes frame = pack.Encode(m, enc, idx, 224);
    ASSERT_EQ(Helper::NetHelper::ToInt32(frame, 0), static_cast<int32_t>(frame.size() - 4));
    EXPECT_EQ(pack.Decode(frame, 4, static_cast<int>(frame.size() - 4), dec, idx), m);
  }
}

TEST_F(CPackTest, RejectsWrongIndexAndCrcBeforeTouchingTheKeystream) {
  const Bytes payload{1, 2, 3, 4};
  const int32_t crc = static_cast<int32_t>(Crypto::Crc::Crc32(payload.data(), payload.size()));
  Bytes tampered = Body(0x20 | 2, crc, payload);
  // The last payload byte changes after the CRC was computed, so the field still holds the old
  // value.
  tampered.back() ^= 0xFF;
  struct Case {
    Bytes body;
    int ridx;
    std::string error;
  };
  // In order: index 3 where 2 is due, a CRC field of 7 without the CRC flag, a payload that no
  // longer fits its CRC, and a body one byte shorter than the head.
  const Case cases[] = {
      {Body(0x43, 0, payload), 2, "Recv error idx 3   lidx2"},
      {Body(0x02, 7, payload), 2, "Recv error crc32 7   ncrc320"},
      {tampered, 2,
       "Recv error crc32 " + std::to_string(crc) + "   ncrc32" +
           std::to_string(static_cast<int32_t>(Crypto::Crc::Crc32(tampered.data() + 5, 4)))},
      {Bytes{0x02, 0, 0, 0}, 2, "Recv error size 4"},
  };
  for (const auto& c : cases) {
    AesDecryptor dec(kKey, kKey);
    EXPECT_EQ(DecodeError(pack, c.body, dec, c.ridx), c.error);
    // The keystream has not moved: the first encrypted frame still decodes.
    AesEncryptor enc(kKey, kKey);
    const Bytes frame = pack.Encode({9, 8, 7}, enc, 0, 224);
    EXPECT_EQ(pack.Decode(frame, 4, static_cast<int>(frame.size() - 4), dec, 0), (Bytes{9, 8, 7}));
  }
}

TEST_F(CPackTest, DecodesEveryFlagCombination) {
  const Bytes message{'h', 'e', 'l', 'l', 'o', ' ', 'h', 'e', 'l', 'l', 'o'};
  const Bytes zipped = Crypto::ZLib::Zip(message, 0, -1);
  AesEncryptor enc(kKey, kKey);
  const Bytes encrypted = enc.Encrypt(message);
  // A separate encryptor, so that both payloads start at the beginning of the keystream.
  AesEncryptor enc2(kKey, kKey);
  const Bytes encryptedZip = enc2.Encrypt(zipped);
  auto crcOf = [](const Bytes& p) { return static_cast<int32_t>(Crypto::Crc::Crc32(p.data(), p.size())); };
  struct Case {
    const char* name;
    Bytes body;
    bool usesKeystream;
  };
  // The low five bits hold index 5 throughout; 0xE5, for example, is 0x80, 0x40 and 0x20 plus 5.
  const Case cases[] = {
      {"plain", Body(0x05, 0, message), false},
      {"plain with CRC", Body(0x25, crcOf(message), message), false},
      {"encrypted", Body(0x45, 0, encrypted), true},
      {"compressed", Body(0x85, 0, zipped), false},
      {"compressed then encrypted, with CRC", Body(0xE5, crcOf(encryptedZip), encryptedZip), true},
  };
  for (const auto& c : cases) {
    AesDecryptor dec(kKey, kKey);
    Bytes framed{0xEE, 0xEE};  // decode reads at an offset
    framed.insert(framed.end(), c.body.begin(), c.body.end());
    EXPECT_EQ(pack.Decode(framed, 2, static_cast<int>(c.body.size()), dec, 5), message) << c.name;
    AesEncryptor probe(kKey, kKey);
    if (!c.usesKeystream) {
      // 42 was encrypted with the first keystream byte, so it comes back when the decryptor is
      // still at its start.
      EXPECT_EQ(dec.Decrypt(probe.Encrypt({42}), 0, -1), Bytes{42}) << c.name << ": keystream must not move";
    }
  }
  AesDecryptor dec(kKey, kKey);
  // Index and CRC field both pass here, so the exception comes from unpacking the malformed
  // payload.
  EXPECT_THROW(pack.Decode(Body(0x80, 0, Bytes{0, 0, 0, 9, 0xF0}), 0, 10, dec, 0), Net::TransportError);
}

}  // namespace
