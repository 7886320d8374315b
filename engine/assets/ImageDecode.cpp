#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/assets/Texture2D.h"

namespace engine {
namespace {

// Texture files are PNG or JPEG; the decoder's other readers (PNM, PSD, HDR, GIF, ...) never see outside
// bytes (the system library's 16-bit PNM reader reads past a short file).
bool IsPngOrJpeg(std::span<const uint8_t> file) {
  static constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (file.size() >= sizeof kPng && std::equal(std::begin(kPng), std::end(kPng), file.begin())) return true;
  return file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8 && file[2] == 0xFF;
}

// Every chunk of a PNG up to its end chunk lies inside the file: the decoder reserves a chunk's stated
// length before it reads the chunk, so one short file could ask for gigabytes.
bool PngChunksFit(std::span<const uint8_t> file) {
  constexpr size_t kFrame = 12;  // length, type and checksum around the data
  for (size_t at = 8; file.size() - at >= kFrame;) {
    const size_t length = size_t{file[at]} << 24 | size_t{file[at + 1]} << 16 | size_t{file[at + 2]} << 8 | file[at + 3];
    if (length > file.size() - at - kFrame) return false;
    if (std::memcmp(file.data() + at + 4, "IEND", 4) == 0) return true;
    at += kFrame + length;
  }
  return false;
}

}  // namespace

bool Texture2D::LoadImage(std::span<const uint8_t> file) {
  if (!IsPngOrJpeg(file) || file.size() > static_cast<size_t>(INT32_MAX)) return false;
  if (file[0] == 0x89 && !PngChunksFit(file)) return false;
  const auto* data = reinterpret_cast<const stbi_uc*>(file.data());
  const int len = static_cast<int>(file.size());
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &channels)) return false;
  if (w < 1 || h < 1 || w > kMaxSize || h > kMaxSize || int64_t{w} * h > kMaxDecodedPixels) return false;
  std::unique_ptr<stbi_uc, void (*)(void*)> px(stbi_load_from_memory(data, len, &w, &h, &channels, 4),
                                               stbi_image_free);
  if (!px) return false;
  // Files store rows from the top; textures from the bottom.
  const size_t row = static_cast<size_t>(w) * 4;
  std::vector<uint8_t> pixels(row * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    std::memcpy(pixels.data() + row * static_cast<size_t>(h - 1 - y), px.get() + row * static_cast<size_t>(y), row);
  width_ = w;
  height_ = h;
  format_ = TextureFormat::RGBA32;
  readable_ = true;
  pixels_ = std::move(pixels);
  return true;
}

}  // namespace engine
