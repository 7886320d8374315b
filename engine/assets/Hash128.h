#pragma once
// A 128-bit content hash: a bundle's version. The content hash of a file is
// the MD5 of its bytes, and the text form is its 32 lower-case hex digits, the
// same text that bundle file names and resource versions carry.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

class Hash128 {
 public:
  constexpr Hash128() = default;
  explicit constexpr Hash128(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}

  // Exactly 32 hex digits, either case; anything else gives nothing.
  static std::optional<Hash128> TryParse(std::string_view text);
  // As TryParse, with the zero hash for text that is not a hash.
  static Hash128 Parse(std::string_view text) { return TryParse(text).value_or(Hash128()); }
  // MD5 of the bytes.
  static Hash128 Compute(std::span<const uint8_t> bytes);
  static Hash128 Compute(std::string_view bytes);

  std::string ToString() const;
  // False for the zero hash, which stands for "no version".
  bool IsValid() const;
  const std::array<uint8_t, 16>& Bytes() const { return bytes_; }

  friend bool operator==(const Hash128&, const Hash128&) = default;
  friend auto operator<=>(const Hash128&, const Hash128&) = default;

 private:
  std::array<uint8_t, 16> bytes_{};
};

}  // namespace engine

template <>
struct std::hash<engine::Hash128> {
  size_t operator()(const engine::Hash128& h) const noexcept {
    size_t v = 0;
    for (uint8_t b : h.Bytes()) v = v * 131 + b;
    return v;
  }
};
