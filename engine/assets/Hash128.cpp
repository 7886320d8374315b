/*
 * Converts content hashes between sixteen bytes and hex text, and computes them as MD5 through
 * OpenSSL. Parsing and printing both put the high half of a byte first, so printed text parses
 * back to the same hash.
 */
#include "engine/assets/Hash128.h"

#include <openssl/evp.h>

#include "engine/runtime/Errors.h"

namespace engine {

namespace {

// Gives -1 for a character that is no hex digit, so callers test the sign before using the value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Hash128> Hash128::TryParse(std::string_view text) {
  if (text.size() != 32) return std::nullopt;
  std::array<uint8_t, 16> bytes{};
  for (size_t i = 0; i < 16; ++i) {
    int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For the text "a5" the halves are 10 and 5, giving 10 * 16 + 5 = 165.
    bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return Hash128(bytes);
}

Hash128 Hash128::Compute(std::span<const uint8_t> data) {
  std::array<uint8_t, 16> digest{};
  unsigned int size = 0;
  // OpenSSL reports success as 1; the size test makes sure that all sixteen bytes were written.
  if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_md5(), nullptr) != 1 || size != 16)
    throw Error("MD5 digest failed");
  return Hash128(digest);
}

Hash128 Hash128::Compute(std::string_view data) {
  return Compute(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

std::string Hash128::ToString() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(32, '0');
  for (size_t i = 0; i < 16; ++i) {
    // The shift takes the high half and the mask the low one: 165 gives 10 and 5, printed as "a5".
    out[2 * i] = kDigits[bytes_[i] >> 4];
    out[2 * i + 1] = kDigits[bytes_[i] & 15];
  }
  return out;
}

bool Hash128::IsValid() const {
  for (uint8_t b : bytes_)
    if (b) return true;
  return false;
}

}  // namespace engine
