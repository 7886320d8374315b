/*
 * Converts between bytes and Base64 text with OpenSSL's block functions. Decoding strips white
 * space and checks length and padding itself before the block decoder sees the text, since that
 * decoder reports padding as data.
 */
#include "engine/text/Base64.h"

#include <openssl/evp.h>

#include <string>

namespace engine::text {

std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    clean.push_back(c);
  }
  if (clean.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  while (padding < clean.size() && clean[clean.size() - 1 - padding] == '=') ++padding;
  if (padding > 2) return std::nullopt;
  // '=' anywhere but the end, or any other foreign character, fails the block decoder.
  if (clean.find('=') < clean.size() - padding) return std::nullopt;
  std::vector<uint8_t> out(clean.size() / 4 * 3);
  if (clean.empty()) return out;
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                          static_cast<int>(clean.size()));
  if (n < 0) return std::nullopt;
  // The decoder counts whole blocks of three, with zero bytes for padding: "TWE=" gives n = 3, and
  // one "=" cuts it to 2.
  out.resize(static_cast<size_t>(n) - padding);
  return out;
}

std::string EncodeBase64(const std::vector<uint8_t>& bytes) {
  // Four characters per started group of three, plus one for the terminating NUL that
  // EVP_EncodeBlock writes; the resize below drops it.
  std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace engine::text
