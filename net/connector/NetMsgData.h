#pragma once
// One game-server message: the 32-bit id and the body that follows it on the wire.
#include <cstdint>
#include <string>

#include "net/transport/TransportError.h"

namespace KXW {

struct NetMsgData {
  static constexpr int BuffLengthSize = 4;
  static constexpr int MsgIDSize = 4;
  static constexpr int HeadSize = 4;

  uint32_t MsgID = 0;
  Net::Bytes Buff;

  // The id little-endian, then the body.
  static Net::Bytes MakeByte(uint32_t msgID, const Net::Bytes& rawData);
  // Throws Net::TransportError for fewer than 4 bytes: there is no id to read.
  static NetMsgData FromByte(const Net::Bytes& bytes);

  std::string ToString() const;
};

}  // namespace KXW
