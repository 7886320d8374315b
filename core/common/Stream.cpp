#include "core/common/Stream.h"

#include <algorithm>
#include <cstring>

namespace KXW {

void MemoryStream::CheckOpen() const {
  if (!open_) throw ObjectDisposedError({}, "Cannot access a closed Stream.");
}

size_t MemoryStream::Read(std::span<uint8_t> buffer) {
  CheckOpen();
  if (position_ >= bytes_.size()) return 0;
  size_t n = std::min(buffer.size(), bytes_.size() - position_);
  std::memcpy(buffer.data(), bytes_.data() + position_, n);
  position_ += n;
  return n;
}

void MemoryStream::Write(std::span<const uint8_t> bytes) {
  CheckOpen();
  if (!writable_) throw engine::NotSupportedError("Stream does not support writing.");
  if (bytes.empty()) return;
  if (position_ + bytes.size() > bytes_.size()) bytes_.resize(position_ + bytes.size());
  std::memcpy(bytes_.data() + position_, bytes.data(), bytes.size());
  position_ += bytes.size();
}

void MemoryStream::SetPosition(size_t position) {
  CheckOpen();
  position_ = position;
}

std::string MemoryStream::ReadToEnd() {
  CheckOpen();
  if (position_ >= bytes_.size()) return {};
  std::string out(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), bytes_.end());
  position_ = bytes_.size();
  return out;
}

}  // namespace KXW
