/*
 * Checks key generation and the byte layout of both exchange messages, and decrypts each message
 * to show that the receiver gets the original key back.
 */
#include "net/transport/AesKeyIV.h"

#include <gtest/gtest.h>

#include "net/transport/AesEncryptor.h"
#include "net/transport/NetHelper.h"
#include "net/transport/Rsa.h"
#include "net/transport/TransportSettings.h"

namespace {

using Net::Bytes;
using Net::Tcp::Common::AesKeyIV;

TEST(AesKeyIV, FreshKeysAreSixteenRandomBytes) {
  const Bytes a = AesKeyIV::GenKeyIV(), b = AesKeyIV::GenKeyIV();
  EXPECT_EQ(a.size(), 16u);
  EXPECT_NE(a, b);
  const Bytes b15(15), b16(16), b17(17);
  EXPECT_FALSE(AesKeyIV::Check(nullptr));
  EXPECT_FALSE(AesKeyIV::Check(&b15));
  EXPECT_TRUE(AesKeyIV::Check(&b16));
  EXPECT_FALSE(AesKeyIV::Check(&b17));
}

TEST(AesKeyIV, MessageOneIsTheClientKeyUnderTheServersPublicKey) {
  const Bytes kc = AesKeyIV::GenKeyIV();
  const Bytes m1 = AesKeyIV::MakeAesKeyIVRsa(Net::TransportSettings::DefaultRsaPub(), kc);
  // 4 length bytes and 128 bytes of RSA cipher text.
  ASSERT_EQ(m1.size(), 132u);
  EXPECT_EQ(Bytes(m1.begin(), m1.begin() + 4), (Bytes{128, 0, 0, 0}));
  Bytes plain;
  ASSERT_TRUE(Crypto::Rsa::Decrypt(Net::TransportSettings::DefaultRsaKey(), Bytes(m1.begin() + 4, m1.end()), plain));
  EXPECT_EQ(plain, kc);
  // A key without modulus and exponent cannot encrypt, which must surface as an exception.
  EXPECT_THROW(AesKeyIV::MakeAesKeyIVRsa("<RSAKeyValue/>", kc), Net::TransportError);
}

TEST(AesKeyIV, MessageTwoIsTheSessionKeyUnderTheClientKeyStream) {
  const Bytes kc = AesKeyIV::GenKeyIV(), ks = AesKeyIV::GenKeyIV();
  // Only the length prefix depends on the byte order; the 16 encrypted bytes after it do not.
  for (bool bigEndian : {false, true}) {
    Helper::NetHelper::NetBigEndian = bigEndian;
    const Bytes m2 = AesKeyIV::MakeAesKeyIVAes(kc, ks);
    ASSERT_EQ(m2.size(), 20u);
    EXPECT_EQ(Helper::NetHelper::ToInt32(m2, 0), 16);
    Crypto::AesDecryptor dec(kc, kc);
    EXPECT_EQ(dec.Decrypt(m2, 4, 16), ks);
  }
  // The byte order is global state that other tests rely on.
  Helper::NetHelper::NetBigEndian = false;
}

}  // namespace
