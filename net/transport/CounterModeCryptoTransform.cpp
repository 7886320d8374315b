#include "net/transport/CounterModeCryptoTransform.h"

#include <openssl/evp.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Crypto {
namespace {

// Keystream is made in chunks of this many blocks (64 KiB): one ECB call per frame
// of up to that size, and a bounded scratch buffer for larger ones.
constexpr size_t kChunkBlocks = 4096;

uint64_t LoadBig64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

void StoreBig64(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

void Xor(const uint8_t* in, const uint8_t* mask, uint8_t* out, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, in + i, 8);
    std::memcpy(&b, mask + i, 8);
    a ^= b;
    std::memcpy(out + i, &a, 8);
  }
  for (; i < n; ++i) out[i] = in[i] ^ mask[i];
}

const EVP_CIPHER* EcbFor(size_t keySize) {
  switch (keySize) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    case 32: return EVP_aes_256_ecb();
    default: return nullptr;
  }
}

}  // namespace

CounterModeCryptoTransform::CounterModeCryptoTransform(const Aes* symmetricAlgorithm, const Net::Bytes* key,
                                                       const Net::Bytes* counter)
    : _symmetricAlgorithm(symmetricAlgorithm) {
  if (!symmetricAlgorithm) throw Net::ArgumentError("symmetricAlgorithm");
  if (!key) throw Net::ArgumentError("key");
  if (!counter) throw Net::ArgumentError("counter");
  const size_t blockBytes = static_cast<size_t>(symmetricAlgorithm->BlockSize() / 8);
  if (counter->size() != blockBytes) {
    throw Net::ArgumentError("counter", "Counter size must be same as block size (actual: " +
                                            std::to_string(counter->size()) +
                                            ", expected: " + std::to_string(blockBytes) + ")");
  }
  const EVP_CIPHER* cipher = EcbFor(key->size());
  if (!cipher) throw Net::TransportError("Specified key is not a valid size for this algorithm.");
  m_CounterHi = LoadBig64(counter->data());
  m_CounterLo = LoadBig64(counter->data() + 8);
  _counterEncryptor = EVP_CIPHER_CTX_new();
  if (!_counterEncryptor || EVP_EncryptInit_ex(_counterEncryptor, cipher, nullptr, key->data(), nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(_counterEncryptor, 0) != 1) {
    EVP_CIPHER_CTX_free(_counterEncryptor);
    throw Net::TransportError("AES-ECB could not be set up");
  }
}

CounterModeCryptoTransform::~CounterModeCryptoTransform() { EVP_CIPHER_CTX_free(_counterEncryptor); }

void CounterModeCryptoTransform::NextBlocks(size_t blocks) {
  if (blocks > m_ScratchBlocks) {
    m_Scratch = std::make_unique<uint8_t[]>(blocks * 16);
    m_ScratchBlocks = blocks;
  }
  uint8_t* p = m_Scratch.get();
  for (size_t i = 0; i < blocks; ++i, p += 16) {
    StoreBig64(p, m_CounterHi);
    StoreBig64(p + 8, m_CounterLo);
    if (++m_CounterLo == 0) ++m_CounterHi;  // the carry out of the top byte is dropped
  }
  int outLen = 0;
  const int len = static_cast<int>(blocks * 16);
  if (EVP_EncryptUpdate(_counterEncryptor, m_Scratch.get(), &outLen, m_Scratch.get(), len) != 1 || outLen != len) {
    throw Net::TransportError("AES-ECB failed");
  }
}

void CounterModeCryptoTransform::Transform(const uint8_t* input, uint8_t* output, size_t count) {
  while (count > 0 && m_MaskPos < 16) {
    *output++ = *input++ ^ _xorMask[m_MaskPos++];
    --count;
  }
  while (count > 0) {
    const size_t blocks = std::min((count + 15) / 16, kChunkBlocks);
    NextBlocks(blocks);
    const size_t take = std::min(count, blocks * 16);
    Xor(input, m_Scratch.get(), output, take);
    if (take < blocks * 16) {
      const size_t lastBlock = (blocks - 1) * 16;
      std::memcpy(_xorMask, m_Scratch.get() + lastBlock, 16);
      m_MaskPos = take - lastBlock;
    }
    input += take;
    output += take;
    count -= take;
  }
}

int CounterModeCryptoTransform::TransformBlock(const Net::Bytes& input, int inputOffset, int count, Net::Bytes& output,
                                               int outputOffset) {
  if (count < 0 || inputOffset < 0 || outputOffset < 0 ||
      static_cast<size_t>(inputOffset) + static_cast<size_t>(count) > input.size() ||
      static_cast<size_t>(outputOffset) + static_cast<size_t>(count) > output.size()) {
    throw std::out_of_range("CounterModeCryptoTransform.TransformBlock: range outside the array");
  }
  Transform(input.data() + inputOffset, output.data() + outputOffset, static_cast<size_t>(count));
  return count;
}

Net::Bytes CounterModeCryptoTransform::TransformFinalBlock(const Net::Bytes& input, int inputOffset, int count) {
  Net::Bytes out(count < 0 ? 0 : static_cast<size_t>(count));
  TransformBlock(input, inputOffset, count, out, 0);
  return out;
}

}  // namespace Crypto
