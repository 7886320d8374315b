#pragma once
// A texture as data: its size and RGBA pixels, four bytes each, rows from the
// bottom up.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/scene/Object.h"

namespace engine {

class Texture2D : public Object {
 public:
  static constexpr int kMaxSize = 16384;

  // Sizes outside 1..kMaxSize raise ArgumentError. New pixels are transparent black.
  Texture2D(std::string name, int width, int height);
  // pixels must hold width * height * 4 bytes.
  Texture2D(std::string name, int width, int height, std::vector<uint8_t> pixels);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  std::vector<uint8_t>& Pixels() { return pixels_; }
  // Outside the texture: transparent black, and setting does nothing.
  Color32 GetPixel32(int x, int y) const;
  void SetPixel32(int x, int y, Color32 c);

  // The shared plain white 4x4 texture.
  static const std::shared_ptr<Texture2D>& WhiteTexture();

 private:
  int width_, height_;
  std::vector<uint8_t> pixels_;
};

}  // namespace engine
