/*
 * Builds and splits 32-bit integers by shifting values, not by reinterpreting memory, so the
 * host's order and the pointer's alignment do not matter. The signed forms go through the unsigned
 * ones. Nothing here checks bounds: the caller provides four bytes at the pointer.
 */
#pragma once
// Fixed-width integers in a given byte order, independent of the host's.
#include <cstdint>
#include <vector>

namespace engine {

// Each byte is widened to uint32_t before the shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
inline uint32_t ReadUInt32BE(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}
inline int32_t ReadInt32BE(const uint8_t* p) { return static_cast<int32_t>(ReadUInt32BE(p)); }
inline uint32_t ReadUInt32LE(const uint8_t* p) {
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | uint32_t{p[0]};
}
inline int32_t ReadInt32LE(const uint8_t* p) { return static_cast<int32_t>(ReadUInt32LE(p)); }

inline void WriteUInt32BE(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}
inline void WriteInt32BE(uint8_t* p, int32_t v) { WriteUInt32BE(p, static_cast<uint32_t>(v)); }
inline void WriteUInt32LE(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void WriteInt32LE(uint8_t* p, int32_t v) { WriteUInt32LE(p, static_cast<uint32_t>(v)); }

// A 4-byte big-endian length (or size) prefix in front of what follows.
inline void AppendInt32BE(std::vector<uint8_t>& out, int32_t v) {
  // For 0x01020304 the bytes 1, 2, 3, 4 are appended.
  uint8_t b[4];
  WriteInt32BE(b, v);
  out.insert(out.end(), b, b + 4);
}

}  // namespace engine
