/*
 * Turns a gzip member into bytes and back by driving a zlib stream in a loop. Both directions hand
 * over input in pieces that fit zlib's 32-bit counts and move on by what zlib reports as used or
 * written. Once a stream has started, it is ended before the result is returned and before a
 * GzipError is thrown.
 */
#include "engine/io/Gzip.h"

#include <zlib.h>

#include <limits>
#include <string>

namespace engine {
namespace {

constexpr int kGzipWindowBits = 15 + 16;  // 31: a gzip header and trailer, no raw or zlib form

// zlib counts in 32-bit units; longer spans go in pieces.
constexpr size_t kChunk = std::numeric_limits<uInt>::max();

uInt Piece(size_t left) { return static_cast<uInt>(left < kChunk ? left : kChunk); }

}  // namespace

std::vector<uint8_t> GzipInflate(std::span<const uint8_t> member, size_t outputSize) {
  std::vector<uint8_t> out(outputSize, 0);
  // Nothing is asked for, so even a damaged member gives an empty result.
  if (outputSize == 0) return out;
  z_stream z{};
  if (inflateInit2(&z, kGzipWindowBits) != Z_OK) throw GzipError("gzip: the inflater could not start");
  size_t inPos = 0, outPos = 0;
  int rc = Z_OK;
  // Ends once the buffer is full, even if the member holds more.
  while (outPos < outputSize) {
    if (z.avail_in == 0 && inPos < member.size()) {
      z.next_in = const_cast<Bytef*>(member.data() + inPos);
      z.avail_in = Piece(member.size() - inPos);
      inPos += z.avail_in;
    }
    z.next_out = out.data() + outPos;
    z.avail_out = Piece(outputSize - outPos);
    const uInt before = z.avail_out;
    rc = inflate(&z, Z_NO_FLUSH);
    outPos += before - z.avail_out;
    if (rc == Z_STREAM_END) break;
    // No progress and no input left: the member stops before its end mark.
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && inPos >= member.size()) {
      inflateEnd(&z);
      throw GzipError("gzip: the member ends early");
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      std::string reason = z.msg ? z.msg : "error " + std::to_string(rc);
      inflateEnd(&z);
      throw GzipError("gzip: damaged member: " + reason);
    }
  }
  inflateEnd(&z);
  return out;
}

std::vector<uint8_t> GzipDeflate(std::span<const uint8_t> data, int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw GzipError("gzip: the deflater could not start");
  }
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())) + 64);
  size_t inPos = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0 && inPos < data.size()) {
      z.next_in = const_cast<Bytef*>(data.data() + inPos);
      z.avail_in = Piece(data.size() - inPos);
      inPos += z.avail_in;
    }
    // deflate needs room to write; the 64 bytes added above keep the size above zero, so doubling
    // makes it grow.
    if (z.total_out == out.size()) out.resize(out.size() * 2);
    const size_t outPos = z.total_out;
    z.next_out = out.data() + outPos;
    z.avail_out = Piece(out.size() - outPos);
    // Z_FINISH has to wait until the last piece is used up, as it closes the member; empty data
    // gets it at once.
    rc = deflate(&z, inPos >= data.size() && z.avail_in == 0 ? Z_FINISH : Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      deflateEnd(&z);
      throw GzipError("gzip: deflate failed");
    }
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace engine
