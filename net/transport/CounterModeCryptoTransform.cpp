#include "net/transport/CounterModeCryptoTransform.h"

#include <openssl/evp.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Crypto {
namespace {

// Keystream that cannot go straight into the output (in-place transforms, the
// last partial block) is made in a scratch buffer of at most this many blocks.
constexpr size_t kChunkBlocks = 4096;
// One ECB call covers at most this many blocks (its length is an int).
constexpr size_t kMaxBlocksPerCall = size_t{1} << 26;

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

void StoreBig32(uint8_t* p, uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}

// Writes `blocks` counter blocks: hi, mid and low + i, all big-endian. The
// caller makes sure low + i does not wrap.
void FillPortable(uint8_t* c, size_t blocks, uint64_t hi, uint32_t mid, uint32_t low) {
  for (size_t i = 0; i < blocks; ++i, c += 16) {
    StoreBig64(c, hi);
    StoreBig32(c + 8, mid);
    StoreBig32(c + 12, low + static_cast<uint32_t>(i));
  }
}

// out = in XOR mask; in and out may be the same memory.
void XorPortable(const uint8_t* in, const uint8_t* mask, uint8_t* out, size_t n) {
  typedef uint8_t Lane __attribute__((vector_size(16)));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    Lane a, b;
    std::memcpy(&a, in + i, 16);
    std::memcpy(&b, mask + i, 16);
    a ^= b;
    std::memcpy(out + i, &a, 16);
  }
  for (; i < n; ++i) out[i] = in[i] ^ mask[i];
}

#if defined(__x86_64__)
// Two blocks per 32-byte store: the counter's low word is added in each half's
// last lane, then only that lane's bytes are turned big-endian.
__attribute__((target("avx2"))) void FillAvx2(uint8_t* c, size_t blocks, uint64_t hi, uint32_t mid, uint32_t low) {
  uint8_t prefix[12];
  StoreBig64(prefix, hi);
  StoreBig32(prefix + 8, mid);
  int32_t w[3];
  std::memcpy(w, prefix, 12);
  const int32_t l = static_cast<int32_t>(low);
  __m256i v = _mm256_setr_epi32(w[0], w[1], w[2], l, w[0], w[1], w[2], static_cast<int32_t>(low + 1));
  const __m256i step = _mm256_setr_epi32(0, 0, 0, 2, 0, 0, 0, 2);
  const __m256i order = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 14, 13, 12, 0, 1, 2, 3, 4, 5, 6,
                                         7, 8, 9, 10, 11, 15, 14, 13, 12);
  size_t i = 0;
  for (; i + 2 <= blocks; i += 2) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(c + i * 16), _mm256_shuffle_epi8(v, order));
    v = _mm256_add_epi32(v, step);
  }
  if (i < blocks) FillPortable(c + i * 16, blocks - i, hi, mid, low + static_cast<uint32_t>(i));
}

__attribute__((target("avx2"))) void XorAvx2(const uint8_t* in, const uint8_t* mask, uint8_t* out, size_t n) {
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_xor_si256(a, b));
  }
  XorPortable(in + i, mask + i, out + i, n - i);
}

// The same four blocks per 64-byte store.
__attribute__((target("avx512f,avx512bw"))) void FillAvx512(uint8_t* c, size_t blocks, uint64_t hi, uint32_t mid,
                                                            uint32_t low) {
  uint8_t prefix[12];
  StoreBig64(prefix, hi);
  StoreBig32(prefix + 8, mid);
  int32_t w[3];
  std::memcpy(w, prefix, 12);
  auto l = [low](uint32_t k) { return static_cast<int32_t>(low + k); };
  __m512i v = _mm512_setr_epi32(w[0], w[1], w[2], l(0), w[0], w[1], w[2], l(1), w[0], w[1], w[2], l(2), w[0], w[1],
                                w[2], l(3));
  const __m512i step = _mm512_setr_epi32(0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 4);
  static constexpr uint8_t kOrder[64] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 14, 13, 12,
                                         0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 14, 13, 12,
                                         0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 14, 13, 12,
                                         0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 14, 13, 12};
  const __m512i order = _mm512_loadu_si512(kOrder);
  size_t i = 0;
  for (; i + 4 <= blocks; i += 4) {
    _mm512_storeu_si512(c + i * 16, _mm512_shuffle_epi8(v, order));
    v = _mm512_add_epi32(v, step);
  }
  if (i < blocks) FillPortable(c + i * 16, blocks - i, hi, mid, low + static_cast<uint32_t>(i));
}

__attribute__((target("avx512f"))) void XorAvx512(const uint8_t* in, const uint8_t* mask, uint8_t* out, size_t n) {
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    _mm512_storeu_si512(out + i, _mm512_xor_si512(_mm512_loadu_si512(in + i), _mm512_loadu_si512(mask + i)));
  }
  XorPortable(in + i, mask + i, out + i, n - i);
}

#endif

using FillFn = void (*)(uint8_t*, size_t, uint64_t, uint32_t, uint32_t);
using XorFn = void (*)(const uint8_t*, const uint8_t*, uint8_t*, size_t);
std::atomic<FillFn> g_Fill{FillPortable};
std::atomic<XorFn> g_Xor{XorPortable};

void Fill(uint8_t* c, size_t blocks, uint64_t hi, uint32_t mid, uint32_t low) {
  g_Fill.load(std::memory_order_relaxed)(c, blocks, hi, mid, low);
}
void Xor(const uint8_t* in, const uint8_t* mask, uint8_t* out, size_t n) {
  g_Xor.load(std::memory_order_relaxed)(in, mask, out, n);
}

// The widest stores the processor has: the keystream's cost is mostly stores.
[[maybe_unused]] const bool g_Selected = [] {
  CounterModeKernel::Select(CounterModeKernel::Best());
  return true;
}();

const EVP_CIPHER* EcbFor(size_t keySize) {
  switch (keySize) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    case 32: return EVP_aes_256_ecb();
    default: return nullptr;
  }
}

}  // namespace

bool CounterModeKernel::Supported(Kind kind) {
#if defined(__x86_64__)
  __builtin_cpu_init();  // may run from a static initialiser, before libgcc's own
#endif
  switch (kind) {
    case Kind::Portable: return true;
#if defined(__x86_64__)
    case Kind::Avx2: return __builtin_cpu_supports("avx2");
    case Kind::Avx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
    default: return false;
#endif
  }
  return false;
}

CounterModeKernel::Kind CounterModeKernel::Best() {
  for (Kind k : {Kind::Avx512, Kind::Avx2}) {
    if (Supported(k)) return k;
  }
  return Kind::Portable;
}

void CounterModeKernel::Select(Kind kind) {
  if (!Supported(kind)) kind = Kind::Portable;
  switch (kind) {
#if defined(__x86_64__)
    case Kind::Avx512:
      g_Fill = FillAvx512;
      g_Xor = XorAvx512;
      return;
    case Kind::Avx2:
      g_Fill = FillAvx2;
      g_Xor = XorAvx2;
      return;
#endif
    default:
      g_Fill = FillPortable;
      g_Xor = XorPortable;
  }
}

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

void CounterModeCryptoTransform::Reserve(size_t blocks) {
  if (blocks <= m_Capacity) return;
  m_Scratch = std::make_unique<uint8_t[]>(blocks * 16);
  m_Capacity = blocks;
}

void CounterModeCryptoTransform::NextBlocks(uint8_t* counters, size_t blocks) {
  const uint32_t low = static_cast<uint32_t>(m_CounterLo);
  if (static_cast<uint64_t>(low) + blocks <= 0x1'0000'0000ull) {
    // Within this chunk only the last 32 bits of the counter move.
    Fill(counters, blocks, m_CounterHi, static_cast<uint32_t>(m_CounterLo >> 32), low);
    m_CounterLo += blocks;
    if (m_CounterLo < blocks) ++m_CounterHi;
  } else {
    // The low word wraps inside the chunk: count block by block, carrying upward.
    for (size_t i = 0; i < blocks; ++i) {
      StoreBig64(counters + i * 16, m_CounterHi);
      StoreBig64(counters + i * 16 + 8, m_CounterLo);
      if (++m_CounterLo == 0) ++m_CounterHi;  // the carry out of the top byte is dropped
    }
  }
  int outLen = 0;
  const int len = static_cast<int>(blocks * 16);
  if (EVP_EncryptUpdate(_counterEncryptor, counters, &outLen, counters, len) != 1 || outLen != len) {
    throw Net::TransportError("AES-ECB failed");
  }
}

void CounterModeCryptoTransform::Transform(const uint8_t* input, uint8_t* output, size_t count) {
  while (count > 0 && m_MaskPos < 16) {
    *output++ = *input++ ^ _xorMask[m_MaskPos++];
    --count;
  }
  // Whole blocks into separate memory: the keystream is made in the output itself
  // and the input folded in, which keeps the working set to the two arrays.
  if (count >= 16 && (input + count <= output || output + count <= input)) {
    const size_t blocks = std::min(count / 16, kMaxBlocksPerCall);
    NextBlocks(output, blocks);
    Xor(input, output, output, blocks * 16);
    input += blocks * 16;
    output += blocks * 16;
    count -= blocks * 16;
  }
  while (count > 0) {
    const size_t blocks = std::min((count + 15) / 16, kChunkBlocks);
    Reserve(blocks);
    NextBlocks(m_Scratch.get(), blocks);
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
