#include <stb_image.h>

#include <cstring>
#include <memory>

#include "engine/assets/Texture2D.h"

namespace engine {

bool Texture2D::LoadImage(std::span<const uint8_t> file) {
  if (file.empty() || file.size() > static_cast<size_t>(INT32_MAX)) return false;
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
