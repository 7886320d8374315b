#pragma once
// The packet codec of a connection: message to complete frame, frame body back
// to message. Both ends of a connection use the same codec.
#include <cstdint>

#include "net/transport/AesEncryptor.h"
#include "net/transport/TransportError.h"

namespace Net::Common {

class IPack {
 public:
  virtual ~IPack() = default;
  // The whole frame, length field included.
  virtual Bytes Encode(const Bytes& arr, Crypto::AesEncryptor& encryptor, int sidx, uint8_t cccflag) = 0;
  // buffer[offset, offset + size) is the frame after its length field. Failures throw.
  virtual Bytes Decode(const Bytes& buffer, int offset, int size, Crypto::AesDecryptor& decryptor, int ridx) = 0;
  // The shortest frame length the codec can decode; a peer announcing less is cut off.
  virtual int MinFrameLength() const { return 0; }
};

}  // namespace Net::Common
