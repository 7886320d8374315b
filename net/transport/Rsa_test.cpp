/*
 * Exercises key parsing, key classification and the encrypt and decrypt round trip, mostly with
 * the default key pair from TransportSettings. Damaged texts are derived from that pair or written
 * inline. Parsing and the Check functions are expected to throw on text that is not XML, whereas
 * Encrypt and Decrypt must answer false, empty the result and log an exception record.
 */
#include "net/transport/Rsa.h"

#include <gtest/gtest.h>

#include "net/transport/TransportSettings.h"
#include "net/transport/TransportTesting.h"

namespace {

using Crypto::Rsa;
using Crypto::RsaExtention;
using Crypto::RsaKey;
using Net::Bytes;
using Net::TransportSettings;

TEST(Rsa, DefaultPairIsA1024BitKeyInTheXmlForm) {
  const std::string pub = TransportSettings::DefaultRsaPub();
  const std::string key = TransportSettings::DefaultRsaKey();
  EXPECT_EQ(pub.size(), 243u);
  EXPECT_EQ(key.size(), 915u);
  RsaKey numbers;
  RsaExtention::fromXmlString(numbers, key);
  ASSERT_TRUE(numbers.Modulus && numbers.Exponent && numbers.D);
  // 128 bytes are the 1024 bits of the modulus; the exponent bytes 01 00 01 are 65537, written
  // AQAB in base64.
  EXPECT_EQ(numbers.Modulus->size(), 128u);
  EXPECT_EQ(*numbers.Exponent, (Bytes{0x01, 0x00, 0x01}));
}

TEST(Rsa, KeyKindChecks) {
  const std::string pub = TransportSettings::DefaultRsaPub();
  const std::string key = TransportSettings::DefaultRsaKey();
  // Replaces the first match only, so renaming an element takes one call for each tag. The
  // searched text must occur: otherwise find returns npos and replace throws.
  auto replace = [](std::string s, const std::string& from, const std::string& to) {
    return s.replace(s.find(from), from.size(), to);
  };
  struct Case {
    const char* name;
    std::string xml;
    bool isPub;
    bool isKey;
  };
  // A partial key is neither kind: one private number added to the public text gives a count of 1,
  // and renaming InverseQ in the private text leaves 5.
  const Case cases[] = {
      {"default public key", pub, true, false},
      {"default private key", key, false, true},
      {"another root element", "<KeyValue><Modulus>AQAB</Modulus><Exponent>AQAB</Exponent></KeyValue>", false, false},
      {"public key without exponent", "<RSAKeyValue><Modulus>AQAB</Modulus></RSAKeyValue>", false, false},
      {"public key plus one private number", replace(pub, "</RSAKeyValue>", "<D>AQAB</D></RSAKeyValue>"), false, false},
      {"private key lacking InverseQ", replace(replace(key, "<InverseQ>", "<Other>"), "</InverseQ>", "</Other>"), false,
       false},
      {"element names are case-sensitive", replace(pub, "Exponent>AQAB</Exponent", "exponent>AQAB</exponent"), false,
       false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rsa::CheckIsPub(c.xml), c.isPub) << c.name;
    EXPECT_EQ(Rsa::CheckIsKey(c.xml), c.isKey) << c.name;
  }
  // Text that does not parse throws instead of answering false, so callers of the checks must be
  // ready for it.
  EXPECT_THROW(Rsa::CheckIsPub("not xml <"), Net::TransportError);
  EXPECT_THROW(Rsa::CheckIsKey(""), Net::TransportError);
}

TEST(Rsa, LoadingKeyTexts) {
  RsaKey k;
  // A try block instead of EXPECT_THROW, because the message is compared too.
  try {
    RsaExtention::fromXmlString(k, "<KeyValue><Modulus>AQAB</Modulus></KeyValue>");
    ADD_FAILURE();
  } catch (const Net::TransportError& e) {
    EXPECT_STREQ(e.what(), "Invalid XML RSA key.");
  }
  // The asterisk is outside the base64 alphabet; the next text, AQA, has three characters and
  // lacks its padding.
  EXPECT_THROW(RsaExtention::fromXmlString(k, "<RSAKeyValue><Modulus>A*AB</Modulus></RSAKeyValue>"),
               Net::TransportError);
  EXPECT_THROW(RsaExtention::fromXmlString(k, "<RSAKeyValue><Modulus>AQA</Modulus></RSAKeyValue>"),
               Net::TransportError);
  EXPECT_THROW(RsaExtention::fromXmlString(k, "<RSAKeyValue><Modulus>"), Net::TransportError);

  RsaKey loaded;
  RsaExtention::fromXmlString(loaded,
                              "<RSAKeyValue><Extra>!!</Extra><Modulus>\n AQID\r\nBA== </Modulus><D></D></RSAKeyValue>");
  // The line break and spaces are skipped: AQID gives 1, 2, 3 and BA== gives 4. The Extra element
  // holds no valid base64, yet loading succeeds because unknown elements are not decoded.
  EXPECT_EQ(loaded.Modulus, (Bytes{1, 2, 3, 4}));
  // The empty D element is set to zero bytes, unlike Exponent and P, which are absent and stay
  // unset.
  EXPECT_EQ(loaded.D, Bytes{});
  EXPECT_FALSE(loaded.Exponent.has_value());
  EXPECT_FALSE(loaded.P.has_value());
}

TEST(Rsa, OaepRoundTripWithTheDefaultPair) {
  std::mt19937 rng(1);
  const Bytes k = Net::TestUtil::RandomBytes(rng, 16);
  Bytes c1, c2, plain;
  ASSERT_TRUE(Rsa::Encrypt(TransportSettings::DefaultRsaPub(), k, c1));
  ASSERT_TRUE(Rsa::Encrypt(TransportSettings::DefaultRsaPub(), k, c2));
  // The cipher text is as long as the modulus, whatever the message length.
  EXPECT_EQ(c1.size(), 128u);
  EXPECT_NE(c1, c2) << "OAEP is randomised";
  ASSERT_TRUE(Rsa::Decrypt(TransportSettings::DefaultRsaKey(), c1, plain));
  EXPECT_EQ(plain, k);
  // The private text holds the public numbers too.
  ASSERT_TRUE(Rsa::Encrypt(TransportSettings::DefaultRsaKey(), k, c2));
  ASSERT_TRUE(Rsa::Decrypt(TransportSettings::DefaultRsaKey(), c2, plain));
  EXPECT_EQ(plain, k);
  // SHA-1 OAEP on a 1024-bit key carries at most 86 bytes.
  EXPECT_TRUE(Rsa::Encrypt(TransportSettings::DefaultRsaPub(), Bytes(86, 7), c1));
  ASSERT_TRUE(Rsa::Decrypt(TransportSettings::DefaultRsaKey(), c1, plain));
  EXPECT_EQ(plain, Bytes(86, 7));
}

TEST(Rsa, FailuresAreLoggedAndAnsweredFalse) {
  const std::string pub = TransportSettings::DefaultRsaPub();
  const std::string key = TransportSettings::DefaultRsaKey();
  Bytes cipher;
  ASSERT_TRUE(Rsa::Encrypt(pub, Bytes(16, 1), cipher));
  Bytes tampered = cipher;
  // Flipping one bit keeps the length at 128, so the failure comes from decryption and not from a
  // size check.
  tampered[40] ^= 1;
  struct Case {
    const char* name;
    bool encrypt;
    std::string xml;
    Bytes data;
  };
  // The cases fail at different stages: loading the text, building the key, or the RSA operation
  // itself. 87 bytes is one over the limit of 128 - 2 * 20 - 2 = 86, where 20 is the SHA-1 digest
  // size.
  const Case cases[] = {
      {"too long for the key", true, pub, Bytes(87, 1)},
      {"not a key text", true, "<nope/>", Bytes(16, 1)},
      {"not XML", true, "<<<", Bytes(16, 1)},
      {"no modulus", true, "<RSAKeyValue><Exponent>AQAB</Exponent></RSAKeyValue>", Bytes(16, 1)},
      {"decrypt with the public key", false, pub, cipher},
      {"padding check fails", false, key, tampered},
      {"cipher text of the wrong size", false, key, Bytes(20, 1)},
  };
  for (const auto& c : cases) {
    Net::TestUtil::LogCapture log;
    // The result starts with a byte in it, so finding it empty proves that the failed call cleared
    // it.
    Bytes result{9};
    const bool ok = c.encrypt ? Rsa::Encrypt(c.xml, c.data, result) : Rsa::Decrypt(c.xml, c.data, result);
    EXPECT_FALSE(ok) << c.name;
    EXPECT_TRUE(result.empty()) << c.name;
    const auto lines = log.Lines();
    // ASSERT stops the test here, since back() on an empty list would be undefined.
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines.back().type, engine::LogType::Exception) << c.name;
    // Logs never carry the key text.
    EXPECT_EQ(lines.back().message.find("Modulus"), std::string::npos) << c.name;
  }
}

}  // namespace
