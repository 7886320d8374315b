/*
 * Block reads, positioning and the writer's appends. Reads go through Take, which checks before it
 * advances; multi-byte values are written lowest byte first through the Endian helpers.
 */
#include "engine/io/ByteReader.h"

#include <bit>
#include <string>

#include "engine/io/Endian.h"

namespace engine {

// Take calls this before it moves pos_, so the message gives the position where the failed read
// began.
void ByteReader::ThrowPastEnd(size_t count) const {
  throw EndOfDataError("read of " + std::to_string(count) + " bytes at position " + std::to_string(pos_) +
                       " passes the end of " + std::to_string(data_.size()) + " bytes");
}

std::vector<uint8_t> ByteReader::ReadBytes(size_t count) {
  std::span<const uint8_t> s = ReadSpan(count);
  return {s.begin(), s.end()};
}

// Returns a view into the borrowed bytes, valid only as long as they are; ReadBytes copies it.
std::span<const uint8_t> ByteReader::ReadSpan(size_t count) {
  const uint8_t* p = Take(count);
  return {p, count};
}

void ByteReader::SetPosition(size_t position) {
  // Keeps pos_ at most at the size, without which the unsigned subtraction in Remaining() would
  // wrap.
  if (position > data_.size()) {
    throw EndOfDataError("position " + std::to_string(position) + " is beyond the end of " +
                         std::to_string(data_.size()) + " bytes");
  }
  pos_ = position;
}

void ByteWriter::WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }

void ByteWriter::WriteUInt32(uint32_t v) {
  uint8_t b[4];
  WriteUInt32LE(b, v);
  data_.insert(data_.end(), b, b + 4);
}

// Keeps the exact bit pattern: 1.5f is 0x3FC00000, stored as 00 00 C0 3F.
void ByteWriter::WriteSingle(float v) { WriteUInt32(std::bit_cast<uint32_t>(v)); }
void ByteWriter::WriteBoolean(bool v) { data_.push_back(v ? 1 : 0); }
void ByteWriter::WriteByte(uint8_t v) { data_.push_back(v); }
void ByteWriter::WriteBytes(std::span<const uint8_t> bytes) { data_.insert(data_.end(), bytes.begin(), bytes.end()); }

}  // namespace engine
