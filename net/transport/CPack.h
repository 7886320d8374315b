#pragma once
// The transport's default frame: length, flags (sequence index, CRC,
// encryption and compression bits), CRC field, payload.
#include "net/transport/IPack.h"

namespace Net::Common {

class CPack : public IPack {
 public:
  static constexpr uint8_t kIndexMask = 0x1F;
  static constexpr uint8_t kCrcFlag = 0x20;
  static constexpr uint8_t kEncryptFlag = 0x40;
  static constexpr uint8_t kZipFlag = 0x80;
  static constexpr int kHeadSize = 5;  // flags and CRC field, counted by the length

  Bytes Encode(const Bytes& arr, Crypto::AesEncryptor& encryptor, int sidx, uint8_t cccflag) override;
  Bytes Decode(const Bytes& buffer, int offset, int size, Crypto::AesDecryptor& decryptor, int ridx) override;
  int MinFrameLength() const override { return kHeadSize; }
};

}  // namespace Net::Common
