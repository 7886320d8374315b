#include "engine/assets/Texture2D.h"

#include "engine/runtime/Errors.h"

namespace engine {

namespace {

size_t CheckedByteCount(int width, int height) {
  if (width < 1 || height < 1 || width > Texture2D::kMaxSize || height > Texture2D::kMaxSize)
    throw ArgumentError("texture size " + std::to_string(width) + "x" + std::to_string(height) + " out of range");
  return static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

}  // namespace

Texture2D::Texture2D(std::string name, int width, int height)
    : Object(std::move(name)), width_(width), height_(height), pixels_(CheckedByteCount(width, height), 0) {}

Texture2D::Texture2D(std::string name, int width, int height, std::vector<uint8_t> pixels)
    : Object(std::move(name)), width_(width), height_(height), pixels_(std::move(pixels)) {
  if (pixels_.size() != CheckedByteCount(width, height))
    throw ArgumentError("texture pixels: " + std::to_string(pixels_.size()) + " bytes for " + std::to_string(width) +
                        "x" + std::to_string(height));
}

Color32 Texture2D::GetPixel32(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  const uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void Texture2D::SetPixel32(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
  p[3] = c.a;
}

const std::shared_ptr<Texture2D>& Texture2D::WhiteTexture() {
  static const std::shared_ptr<Texture2D> white =
      std::make_shared<Texture2D>("WhiteTexture", 4, 4, std::vector<uint8_t>(4 * 4 * 4, 255));
  return white;
}

}  // namespace engine
