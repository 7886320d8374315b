/*
 * Keys one OpenSSL counter-mode context from a key and a starting counter, then XORs data with its
 * keystream. Calls that transform data draw on that same context, so the keystream position
 * carries over from one to the next whatever the piece sizes. TransformFinalBlock goes through
 * TransformBlock, which checks the ranges and hands raw pointers to the inline Transform.
 */
#include "net/transport/CounterModeCryptoTransform.h"

#include <openssl/evp.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Crypto {
namespace {

// OpenSSL counts the whole 16 bytes as one big-endian number and drops the
// carry out of the first byte, as the keystream asks.
const EVP_CIPHER* CtrFor(size_t keySize) {
  switch (keySize) {
    case 16: return EVP_aes_128_ctr();
    case 24: return EVP_aes_192_ctr();
    case 32: return EVP_aes_256_ctr();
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
  // With 128-bit blocks this asks for 128 / 8 = 16 bytes. OpenSSL gets only a raw pointer and
  // reads a full block from it, so a shorter array would be read past its end.
  if (counter->size() != blockBytes) {
    throw Net::ArgumentError("counter", "Counter size must be same as block size (actual: " +
                                            std::to_string(counter->size()) +
                                            ", expected: " + std::to_string(blockBytes) + ")");
  }
  const EVP_CIPHER* cipher = CtrFor(key->size());
  if (!cipher) throw Net::TransportError("Specified key is not a valid size for this algorithm.");
  _counterEncryptor = EVP_CIPHER_CTX_new();
  if (!_counterEncryptor ||
      EVP_EncryptInit_ex(_counterEncryptor, cipher, nullptr, key->data(), counter->data()) != 1) {
    // The destructor does not run when a constructor throws, so the context is released here. The
    // free call accepts null, which covers a failed allocation.
    EVP_CIPHER_CTX_free(_counterEncryptor);
    throw Net::TransportError("AES could not be set up");
  }
}

CounterModeCryptoTransform::~CounterModeCryptoTransform() { EVP_CIPHER_CTX_free(_counterEncryptor); }

void CounterModeCryptoTransform::TransformInParts(const uint8_t* input, uint8_t* output, size_t count) {
  // No piece exceeds kMaxBytesPerCall, so Transform never comes back here: 2^30 + 5 bytes go as
  // 2^30 and then 5.
  while (count > 0) {
    const size_t take = std::min(count, kMaxBytesPerCall);
    Transform(input, output, take);
    input += take;
    output += take;
    count -= take;
  }
}

void CounterModeCryptoTransform::Fail() { throw Net::TransportError("AES failed"); }

int CounterModeCryptoTransform::TransformBlock(const Net::Bytes& input, int inputOffset, int count, Net::Bytes& output,
                                               int outputOffset) {
  // The sign tests must come first: cast to size_t, an offset of -1 plus a count of 1 would wrap
  // to 0 and pass.
  if (count < 0 || inputOffset < 0 || outputOffset < 0 ||
      static_cast<size_t>(inputOffset) + static_cast<size_t>(count) > input.size() ||
      static_cast<size_t>(outputOffset) + static_cast<size_t>(count) > output.size()) {
    throw std::out_of_range("CounterModeCryptoTransform.TransformBlock: range outside the array");
  }
  Transform(input.data() + inputOffset, output.data() + outputOffset, static_cast<size_t>(count));
  return count;
}

Net::Bytes CounterModeCryptoTransform::TransformFinalBlock(const Net::Bytes& input, int inputOffset, int count) {
  // A negative count makes an empty array instead of a huge one, and TransformBlock then throws
  // for it.
  Net::Bytes out(count < 0 ? 0 : static_cast<size_t>(count));
  TransformBlock(input, inputOffset, count, out, 0);
  return out;
}

}  // namespace Crypto
