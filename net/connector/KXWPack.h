#pragma once
// The game link's codec: a 4-byte length, then the encrypted message. No flags,
// no index, no CRC, so it has no state.
#include "net/transport/IPack.h"

namespace KXW {

class KXWPack final : public Net::Common::IPack {
 public:
  Net::Bytes Encode(const Net::Bytes& arr, Crypto::AesEncryptor& encryptor, int sidx, uint8_t cccflag) override;
  Net::Bytes Decode(const Net::Bytes& buffer, int offset, int size, Crypto::AesDecryptor& decryptor,
                    int ridx) override;
};

}  // namespace KXW
