/*
 * Checks counter mode against keystreams built from plain ECB: ReferenceCtr writes out a whole run
 * of counters and encrypts them, OpenSslEcb encrypts a single block. The tests cover random
 * splits, counter carries, one stream running across calls, independence from the caller's arrays,
 * and the errors. Some drive CounterModeCryptoTransform directly, others go through AesEncryptor
 * and AesDecryptor.
 */
#include "net/transport/CounterModeCryptoTransform.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "net/transport/AesEncryptor.h"
#include "net/transport/TransportTesting.h"

namespace {

using Crypto::AesDecryptor;
using Crypto::AesEncryptor;
using Crypto::CounterModeCryptoTransform;
using Net::Bytes;

// The keystream as written out: each block the ECB image of the counter, which
// counts as one 128-bit big-endian number and wraps from all 0xFF to zero.
Bytes ReferenceCtr(const Bytes& key, Bytes counter, const Bytes& data) {
  const EVP_CIPHER* cipher = key.size() == 16 ? EVP_aes_128_ecb() : key.size() == 24 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
  // Rounds up, so 17 bytes take 2 blocks and none take 0; the XOR at the end ignores the surplus
  // keystream.
  const size_t blocks = (data.size() + 15) / 16;
  Bytes stream(blocks * 16);
  for (size_t b = 0; b < blocks; ++b) {
    std::copy(counter.begin(), counter.end(), stream.begin() + static_cast<std::ptrdiff_t>(b * 16));
    // Adds one from the last byte upwards, moving to the next higher byte only while the one just
    // raised became zero: 10 FF turns into 11 00. If all sixteen wrap, the loop ends with the
    // counter at zero.
    for (int i = 15; i >= 0 && ++counter[static_cast<size_t>(i)] == 0; --i) {
    }
  }
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, cipher, nullptr, key.data(), nullptr);
  // The input is whole blocks, so no padding is wanted and the single update yields all the
  // output.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  int n = 0;
  EVP_EncryptUpdate(ctx, stream.data(), &n, stream.data(), static_cast<int>(stream.size()));
  EVP_CIPHER_CTX_free(ctx);
  Bytes out(data.size());
  for (size_t i = 0; i < data.size(); ++i) out[i] = data[i] ^ stream[i];
  return out;
}

// One block under AES-128, so both key and block must be 16 bytes long.
Bytes OpenSslEcb(const Bytes& key, const Bytes& block) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key.data(), nullptr);
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  Bytes out(16);
  int n = 0;
  EVP_EncryptUpdate(ctx, out.data(), &n, block.data(), 16);
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

Bytes Filled(uint8_t v, size_t n = 16) { return Bytes(n, v); }

TEST(CounterMode, MatchesTheKeystreamOverRandomSplitsAndCounterCarries) {
  // The fixed seed repeats the same data, keys and splits on every run.
  std::mt19937 rng(11);
  Bytes endsInFF = Net::TestUtil::RandomBytes(rng, 16);
  // The carry into byte 14 comes right after the first block.
  endsInFF[15] = 0xFF;
  Bytes lowWordWraps = Net::TestUtil::RandomBytes(rng, 16);
  std::fill(lowWordWraps.begin() + 12, lowWordWraps.end(), 0xFF);
  // The low 32 bits start at FFFFFFF0 and wrap after 16 blocks, or 256 bytes. The carry into byte
  // 11 therefore falls inside the data, where a counter of only 32 bits would go wrong.
  lowWordWraps[15] = 0xF0;
  Bytes lowHalfFF = Net::TestUtil::RandomBytes(rng, 16);
  // Here the carry crosses from the low 64 bits to the high 64 after one block.
  std::fill(lowHalfFF.begin() + 8, lowHalfFF.end(), 0xFF);
  const Bytes counters[] = {Net::TestUtil::RandomBytes(rng, 16), endsInFF, lowWordWraps, lowHalfFF, Filled(0xFF),
                            Filled(0x00)};
  const Bytes data = Net::TestUtil::RandomBytes(rng, 300'000);
  for (size_t keySize : {16u, 24u, 32u}) {
    for (const Bytes& counter : counters) {
      for (bool inPlace : {false, true}) {
        const Bytes key = Net::TestUtil::RandomBytes(rng, keySize);
        const Bytes expected = ReferenceCtr(key, counter, data);
        Crypto::Aes aes;
        CounterModeCryptoTransform ctr(&aes, &key, &counter);
        // In place, the buffer starts as the plaintext and each piece is overwritten by its own
        // result.
        Bytes got = inPlace ? data : Bytes(data.size());
        size_t pos = 0;
        // About a third of the pieces may reach 69,999 bytes and the others stop at 39. An empty
        // piece leaves pos where it is, so the loop simply draws again.
        while (pos < data.size()) {
          // Pieces from empty to many blocks, most not block-aligned.
          const size_t piece = std::min<size_t>(data.size() - pos, rng() % 3 == 0 ? rng() % 70'000 : rng() % 40);
          const int at = static_cast<int>(pos), n = static_cast<int>(piece);
          EXPECT_EQ(inPlace ? ctr.TransformBlock(got, at, n, got, at) : ctr.TransformBlock(data, at, n, got, at), n);
          pos += piece;
        }
        EXPECT_EQ(got, expected) << "key size " << keySize << (inPlace ? ", in place" : "");
      }
    }
  }
}

TEST(CounterMode, KeystreamBlocksAreEcbOfTheCounterAndItsIncrements) {
  const Bytes key(16, 0x2B);
  struct Case {
    Bytes counter;
    Bytes next;
  };
  // A final FF must turn to 00 and raise byte 14 from 10 to 11.
  Bytes carryIn = Filled(0x10);
  carryIn[15] = 0xFF;
  Bytes carryOut = Filled(0x10);
  carryOut[14] = 0x11;
  carryOut[15] = 0x00;
  const Case cases[] = {{Filled(0x10), [] { Bytes b = Filled(0x10); b[15] = 0x11; return b; }()},
                        {carryIn, carryOut},
                        {Filled(0xFF), Filled(0x00)}};
  for (const auto& c : cases) {
    AesEncryptor enc(key, c.counter);
    // XOR with zeros leaves the keystream itself, here two blocks: one for the counter and one for
    // its successor.
    const Bytes keystream = enc.Encrypt(Bytes(32, 0));
    EXPECT_EQ(Bytes(keystream.begin(), keystream.begin() + 16), OpenSslEcb(key, c.counter));
    EXPECT_EQ(Bytes(keystream.begin() + 16, keystream.end()), OpenSslEcb(key, c.next));
  }
}

TEST(CounterMode, OneObjectIsOneContinuousStream) {
  std::mt19937 rng(5);
  const Bytes k = Net::TestUtil::RandomBytes(rng, 16);
  // Lengths 10 and 20 make the second piece start inside a block: it needs the 6 keystream bytes
  // left from the first block, then 14 of the next.
  const Bytes a = Net::TestUtil::RandomBytes(rng, 10), b = Net::TestUtil::RandomBytes(rng, 20);

  AesEncryptor inPieces(k, k);
  const Bytes first = inPieces.Encrypt(a);
  EXPECT_TRUE(inPieces.Encrypt(Bytes{}).empty());  // uses no keystream
  const Bytes second = inPieces.Encrypt(b);
  AesEncryptor whole(k, k);
  EXPECT_EQ(Net::TestUtil::Concat(first, second), whole.Encrypt(Net::TestUtil::Concat(a, b)));
  // A new object starts at keystream byte 0, while second was made from byte 10 on, so the same
  // plaintext must come out differently.
  AesEncryptor fresh(k, k);
  EXPECT_NE(fresh.Encrypt(b), second);

  for (size_t n : {0u, 1u, 15u, 16u, 17u, 1000u}) {
    const Bytes m = Net::TestUtil::RandomBytes(rng, n);
    AesEncryptor enc(k, k);
    AesDecryptor dec(k, k);
    EXPECT_EQ(dec.Decrypt(enc.Encrypt(m), 0, -1), m);
  }
}

// Both arrays are overwritten after construction, yet the output must still match the old values 1
// and 2.
TEST(CounterMode, CopiesItsKeyAndCounter) {
  Bytes key(16, 1), counter(16, 2);
  Crypto::Aes aes;
  CounterModeCryptoTransform ctr(&aes, &key, &counter);
  key.assign(16, 9);
  counter.assign(16, 9);
  EXPECT_EQ(ctr.TransformFinalBlock(Bytes(16, 0), 0, 16), OpenSslEcb(Bytes(16, 1), Bytes(16, 2)));
}

TEST(CounterMode, ConstructionErrors) {
  Crypto::Aes aes;
  const Bytes key(16, 1), counter(16, 2), shortCounter(15, 2), badKey(10, 1);
  struct Case {
    const Crypto::Aes* aes;
    const Bytes* key;
    const Bytes* counter;
    std::string param;
  };
  // The first rows leave later arguments null as well, which shows that the first missing one is
  // named. The last row is present but too short and is still reported as counter.
  const Case cases[] = {{nullptr, nullptr, nullptr, "symmetricAlgorithm"},
                        {&aes, nullptr, nullptr, "key"},
                        {&aes, &key, nullptr, "counter"},
                        {&aes, &key, &shortCounter, "counter"}};
  for (const auto& c : cases) {
    try {
      CounterModeCryptoTransform ctr(c.aes, c.key, c.counter);
      ADD_FAILURE() << "expected an error for " << c.param;
    } catch (const Net::ArgumentError& e) {
      EXPECT_EQ(e.ParamName(), c.param);
    }
  }
  try {
    CounterModeCryptoTransform ctr(&aes, &key, &shortCounter);
  } catch (const Net::ArgumentError& e) {
    EXPECT_STREQ(e.what(), "Counter size must be same as block size (actual: 15, expected: 16)");
  }
  EXPECT_THROW(CounterModeCryptoTransform(&aes, &badKey, &counter), Net::TransportError);
  CounterModeCryptoTransform ctr(&aes, &key, &counter);
  Bytes out(4);
  // Eight bytes fit the input but not the 4-byte output. The next call is the reverse: 6 + 4
  // passes the 8-byte input while the output fits exactly, so each bound is tested alone.
  EXPECT_THROW(ctr.TransformBlock(Bytes(8), 0, 8, out, 0), std::out_of_range);
  EXPECT_THROW(ctr.TransformBlock(Bytes(8), 6, 4, out, 0), std::out_of_range);
}

}  // namespace
