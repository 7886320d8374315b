#pragma once
// Little-endian values over memory: a positioned reader that checks every
// read against the end of its data, and a writer over a growing buffer.
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/io/Endian.h"
#include "engine/io/IoError.h"

namespace engine {

class ByteReader {
 public:
  // The reader borrows the bytes; they must outlive it.
  explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

  // Each read throws EndOfDataError, and moves nothing, when too few bytes are left.
  // Inline: map files and frames read millions of these.
  int32_t ReadInt32() { return ReadInt32LE(Take(4)); }
  uint32_t ReadUInt32() { return ReadUInt32LE(Take(4)); }
  float ReadSingle() { return std::bit_cast<float>(ReadUInt32LE(Take(4))); }
  bool ReadBoolean() { return *Take(1) != 0; }  // any byte but 0 is true
  uint8_t ReadByte() { return *Take(1); }
  std::vector<uint8_t> ReadBytes(size_t count);
  std::span<const uint8_t> ReadSpan(size_t count);

  size_t Position() const { return pos_; }
  // Throws EndOfDataError beyond the end; the end itself is allowed.
  void SetPosition(size_t position);
  size_t Length() const { return data_.size(); }
  size_t Remaining() const { return data_.size() - pos_; }

 private:
  const uint8_t* Take(size_t count) {
    if (count > Remaining()) ThrowPastEnd(count);
    const uint8_t* p = data_.data() + pos_;
    pos_ += count;
    return p;
  }
  [[noreturn]] void ThrowPastEnd(size_t count) const;

  std::span<const uint8_t> data_;
  size_t pos_ = 0;
};

class ByteWriter {
 public:
  void WriteInt32(int32_t v);
  void WriteUInt32(uint32_t v);
  void WriteSingle(float v);
  void WriteBoolean(bool v);
  void WriteByte(uint8_t v);
  void WriteBytes(std::span<const uint8_t> bytes);

  const std::vector<uint8_t>& Data() const { return data_; }
  std::vector<uint8_t> Take() { return std::move(data_); }
  size_t Size() const { return data_.size(); }

 private:
  std::vector<uint8_t> data_;
};

}  // namespace engine
