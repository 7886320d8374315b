#pragma once
// AES in counter mode, built on AES-ECB: one continuous keystream from a
// 128-bit big-endian counter that starts at the given value.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "net/transport/TransportError.h"

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace Crypto {

// The block cipher: AES in ECB mode without padding; the key size picks the variant.
class Aes {
 public:
  static constexpr int kBlockSizeBits = 128;
  int BlockSize() const { return kBlockSizeBits; }
};

// The vector code behind the keystream: chosen at start-up as the widest the
// processor has; tests select each in turn.
class CounterModeKernel {
 public:
  enum class Kind { Portable, Avx2, Avx512 };
  static bool Supported(Kind kind);
  static Kind Best();
  static void Select(Kind kind);
};

class CounterModeCryptoTransform {
 public:
  // Throws Net::ArgumentError naming the first missing argument, or when the
  // counter is not one block long.
  CounterModeCryptoTransform(const Aes* symmetricAlgorithm, const Net::Bytes* key, const Net::Bytes* counter);
  ~CounterModeCryptoTransform();
  CounterModeCryptoTransform(const CounterModeCryptoTransform&) = delete;
  CounterModeCryptoTransform& operator=(const CounterModeCryptoTransform&) = delete;

  int InputBlockSize() const { return _symmetricAlgorithm->BlockSize() / 8; }
  int OutputBlockSize() const { return _symmetricAlgorithm->BlockSize() / 8; }
  bool CanTransformMultipleBlocks() const { return true; }
  bool CanReuseTransform() const { return false; }

  // output[outputOffset..] = input[inputOffset..] XOR the next count keystream bytes; returns count.
  int TransformBlock(const Net::Bytes& input, int inputOffset, int count, Net::Bytes& output, int outputOffset);
  // The same into a new array; the keystream goes on afterwards.
  Net::Bytes TransformFinalBlock(const Net::Bytes& input, int inputOffset, int count);
  // The unchecked form; input and output may be the same memory.
  void Transform(const uint8_t* input, uint8_t* output, size_t count);
  void Dispose() {}

 private:
  // Writes the next `blocks` counter values to dst and encrypts them there.
  void NextBlocks(uint8_t* dst, size_t blocks);
  void Reserve(size_t blocks);

  const Aes* _symmetricAlgorithm;
  EVP_CIPHER_CTX* _counterEncryptor = nullptr;
  uint64_t m_CounterHi = 0;  // the 128-bit counter, most significant half
  uint64_t m_CounterLo = 0;
  uint8_t _xorMask[16] = {};  // keystream bytes not yet used: _xorMask[m_MaskPos..16)
  size_t m_MaskPos = 16;
  std::unique_ptr<uint8_t[]> m_Scratch;  // keystream blocks when the output cannot hold them
  size_t m_Capacity = 0;                 // blocks in m_Scratch
};

}  // namespace Crypto
