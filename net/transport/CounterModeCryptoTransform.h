#pragma once
// AES in counter mode: one continuous keystream from a 128-bit big-endian
// counter that starts at the given value (each keystream block is the AES-ECB
// image of the counter). OpenSSL's own counter mode makes it: the same blocks,
// without writing the counters out and reading them back.
#include <cstddef>
#include <cstdint>

#include "net/transport/TransportError.h"

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace Crypto {

// The block cipher: AES in ECB mode without padding; the key size picks the variant.
class Aes {
 public:
  static constexpr int kBlockSizeBits = 128;
  int BlockSize() const { return kBlockSizeBits; }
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
  const Aes* _symmetricAlgorithm;
  // Keyed with the key and the initial counter; it holds the current counter
  // and the unused bytes of the last keystream block.
  EVP_CIPHER_CTX* _counterEncryptor = nullptr;
};

}  // namespace Crypto
