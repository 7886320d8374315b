/*
 * Turns messages into frames and frame bodies back into messages. Encode writes the length, the
 * flags, a zero CRC field and the encrypted payload; Decode gets the body without its length and
 * checks size, index and CRC before it touches the decryptor, because the keystream advances with
 * every byte and encrypted frames must be decoded in the order sent.
 */
#include "net/transport/CPack.h"

#include <climits>
#include <cstdint>
#include <string>

#include "net/transport/Crc.h"
#include "net/transport/NetHelper.h"
#include "net/transport/ZLib.h"

namespace Net::Common {

using Helper::NetHelper;

Bytes CPack::Encode(const Bytes& arr, Crypto::AesEncryptor& encryptor, int sidx, uint8_t /*cccflag*/) {
  if (arr.size() > static_cast<size_t>(INT32_MAX - 4 - kHeadSize)) throw TransportError("CPack.Encode: message too large");
  Bytes frame(4 + kHeadSize + arr.size());
  // The length excludes its own 4 bytes: a 1-byte payload gives 6.
  NetHelper::WriteInt32(frame.data(), static_cast<int32_t>(arr.size()) + kHeadSize);
  // Index 30 gives 0x5E; only the low five bits of the index survive.
  frame[4] = static_cast<uint8_t>((sidx & kIndexMask) | kEncryptFlag);
  NetHelper::WriteInt32(frame.data() + 5, 0);
  encryptor.Encrypt(arr.data(), frame.data() + 4 + kHeadSize, arr.size());
  return frame;
}

Bytes CPack::Decode(const Bytes& buffer, int offset, int size, Crypto::AesDecryptor& decryptor, int ridx) {
  if (offset < 0 || size < kHeadSize || static_cast<size_t>(offset) + static_cast<size_t>(size) > buffer.size()) {
    throw TransportError("Recv error size " + std::to_string(size));
  }
  const uint8_t flags = buffer[offset];
  const int index = flags & kIndexMask;
  if (index != ridx) throw TransportError("Recv error idx " + std::to_string(index) + "   lidx" + std::to_string(ridx));

  const uint8_t* payload = buffer.data() + offset + kHeadSize;
  const size_t payloadSize = static_cast<size_t>(size - kHeadSize);
  const int32_t received = NetHelper::ReadInt32(buffer.data() + offset + 1);
  // The CRC covers the payload as received, still encrypted; without the flag the field must be 0.
  const int32_t expected = (flags & kCrcFlag) ? static_cast<int32_t>(Crypto::Crc::Crc32(payload, payloadSize)) : 0;
  if (received != expected) {
    throw TransportError("Recv error crc32 " + std::to_string(received) + "   ncrc32" + std::to_string(expected));
  }

  Bytes plain(payload, payload + payloadSize);
  if (flags & kEncryptFlag) decryptor.Decrypt(plain.data(), plain.data(), plain.size());
  // Compression is undone last because it was applied before encryption.
  if (flags & kZipFlag) return Crypto::ZLib::UnZip(plain.data(), plain.size());
  return plain;
}

}  // namespace Net::Common

