#pragma once
// Byte streams as the helpers and the text readers pass them around: a
// readable and/or writable sequence of bytes that can be closed.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/runtime/Errors.h"

namespace KXW {

// Use of a closed stream. ObjectName() names the stream when the message does not.
class ObjectDisposedError : public engine::InvalidOperationError {
 public:
  ObjectDisposedError(std::string objectName, const std::string& message)
      : engine::InvalidOperationError(message), objectName_(std::move(objectName)) {}
  const std::string& ObjectName() const { return objectName_; }

 private:
  std::string objectName_;
};

class Stream {
 public:
  virtual ~Stream() = default;
  // Both false once the stream is closed.
  virtual bool CanRead() const = 0;
  virtual bool CanWrite() const = 0;
  // Up to buffer.size() bytes; 0 at the end.
  virtual size_t Read(std::span<uint8_t> buffer) = 0;
  virtual void Write(std::span<const uint8_t> bytes) = 0;
  virtual void Close() = 0;
};

// Bytes in memory, read and written at one position.
class MemoryStream : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes, bool writable = true)
      : bytes_(std::move(bytes)), writable_(writable) {}

  bool CanRead() const override { return open_; }
  bool CanWrite() const override { return open_ && writable_; }
  size_t Read(std::span<uint8_t> buffer) override;
  void Write(std::span<const uint8_t> bytes) override;
  void Close() override { open_ = false; }

  size_t Position() const { return position_; }
  void SetPosition(size_t position);
  size_t Length() const { return bytes_.size(); }
  // Every byte, whatever the position; also after Close.
  const std::vector<uint8_t>& ToArray() const { return bytes_; }
  // The rest from the position, as text.
  std::string ReadToEnd();

 private:
  void CheckOpen() const;
  std::vector<uint8_t> bytes_;
  size_t position_ = 0;
  bool writable_ = true;
  bool open_ = true;
};

}  // namespace KXW
