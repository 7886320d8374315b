/*
 * Converts a message between its id and body and the byte form that carries both, and prints it
 * for logs.
 */
#include "net/connector/NetMsgData.h"

#include "net/connector/NetUtils.h"
#include "engine/text/Format.h"

namespace KXW {

Net::Bytes NetMsgData::MakeByte(uint32_t msgID, const Net::Bytes& rawData) {
  Net::Bytes out;
  out.reserve(MsgIDSize + rawData.size());
  // Low byte first, by shifting, so the result does not depend on the host's byte order: 258
  // becomes 2, 1, 0, 0.
  for (int i = 0; i < MsgIDSize; ++i) out.push_back(static_cast<uint8_t>(msgID >> (8 * i)));
  out.insert(out.end(), rawData.begin(), rawData.end());
  return out;
}

NetMsgData NetMsgData::FromByte(const Net::Bytes& bytes) {
  if (bytes.size() < MsgIDSize) {
    throw Net::TransportError("message of " + std::to_string(bytes.size()) + " bytes has no message id");
  }
  NetMsgData d;
  // Widened before the shift, because a byte of 0x80 or more moved up by 24 bits would reach the
  // sign bit of an int.
  for (int i = 0; i < MsgIDSize; ++i) d.MsgID |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  d.Buff.assign(bytes.begin() + MsgIDSize, bytes.end());
  return d;
}

std::string NetMsgData::ToString() const {
  return engine::text::Format("\nMsgID = {0}\nBuff = \n{1}", {MsgID, NetUtils::ByteArray2String(&Buff, 16)});
}

}  // namespace KXW
