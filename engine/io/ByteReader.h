#pragma once
// Little-endian values over memory: a positioned reader that checks every
// read against the end of its data, and a writer over a growing buffer.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/io/IoError.h"

namespace engine {

class ByteReader {
 public:
  // The reader borrows the bytes; they must outlive it.
  explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

  // Each read throws EndOfDataError, and moves nothing, when too few bytes are left.
  int32_t ReadInt32();
  uint32_t ReadUInt32();
  float ReadSingle();
  bool ReadBoolean();  // any byte but 0 is true
  uint8_t ReadByte();
  std::vector<uint8_t> ReadBytes(size_t count);
  std::span<const uint8_t> ReadSpan(size_t count);

  size_t Position() const { return pos_; }
  // Throws EndOfDataError beyond the end; the end itself is allowed.
  void SetPosition(size_t position);
  size_t Length() const { return data_.size(); }
  size_t Remaining() const { return data_.size() - pos_; }

 private:
  const uint8_t* Take(size_t count);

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
