#pragma once
// AES in counter mode: one continuous keystream from a 128-bit big-endian
// counter that starts at the given value (each keystream block is the AES-ECB
// image of the counter). OpenSSL's own counter mode makes it: the same blocks,
// without writing the counters out and reading them back.
#include <cstddef>
#include <cstdint>

#include <openssl/evp.h>

#include "net/transport/TransportError.h"

namespace Crypto {

// The block cipher: AES in ECB mode without padding; the key size picks the variant.
// The block size is held, not only named: the transform reads it from the object it is handed.
class Aes {
 public:
  static constexpr int kBlockSizeBits = 128;
  int BlockSize() const { return blockSizeBits_; }

 private:
  int blockSizeBits_ = kBlockSizeBits;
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
  void Transform(const uint8_t* input, uint8_t* output, size_t count) {
    // Inline: a connection frame is short, and the call into this class was a
    // tenth of a 64-byte frame's time beside the cipher's own.
    if (count > kMaxBytesPerCall) [[unlikely]] return TransformInParts(input, output, count);
    int outLen = 0;
    if (EVP_EncryptUpdate(_counterEncryptor, output, &outLen, input, static_cast<int>(count)) != 1 ||
        static_cast<size_t>(outLen) != count) [[unlikely]] {
      Fail();
    }
  }
  void Dispose() {}

 private:
  // One cipher call covers at most this many bytes (its length is an int).
  static constexpr size_t kMaxBytesPerCall = size_t{1} << 30;
  void TransformInParts(const uint8_t* input, uint8_t* output, size_t count);
  [[noreturn]] static void Fail();

  const Aes* _symmetricAlgorithm;
  // Keyed with the key and the initial counter; it holds the current counter
  // and the unused bytes of the last keystream block.
  EVP_CIPHER_CTX* _counterEncryptor = nullptr;
};

}  // namespace Crypto
