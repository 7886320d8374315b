/*
 * Puts an unencrypted length in front of each encrypted outgoing message and decrypts received
 * bodies.
 */
#include "net/connector/KXWPack.h"

#include "net/transport/NetHelper.h"

namespace KXW {

Net::Bytes KXWPack::Encode(const Net::Bytes& arr, Crypto::AesEncryptor& encryptor, int, uint8_t) {
  Net::Bytes frame = ::Helper::NetHelper::ToBytes(static_cast<int32_t>(arr.size()));
  frame.resize(4 + arr.size());
  // Output room equals the input size, so the cipher must not lengthen the message.
  encryptor.Encrypt(arr.data(), frame.data() + 4, arr.size());
  return frame;
}

Net::Bytes KXWPack::Decode(const Net::Bytes& buffer, int offset, int size, Crypto::AesDecryptor& decryptor, int) {
  return decryptor.Decrypt(buffer, offset, size);
}

}  // namespace KXW
