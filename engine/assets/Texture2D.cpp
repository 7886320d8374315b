/*
 * Stores a texture's pixels as packed rows of bytes and reads, writes, copies and encodes them in
 * main memory. Both constructors put size and format through one check that throws, and Create
 * turns that error into a log line and null. Block writes and ReadPixels end in SetPixel32, which
 * converts to the stored format. Apply can drop the bytes; from then on pixel reads give a default
 * colour and pixel writes do nothing, until LoadRawTextureData supplies a full set again.
 */
#include "engine/assets/Texture2D.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>

#include "engine/render/RenderTexture.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"

namespace engine {

namespace {

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// Checks the range before multiplying, so the product stays bounded. The format comes as an int
// because an enum can carry a value outside its named ones. A 2x3 RGB24 texture needs 2 * 3 * 3 =
// 18 bytes.
size_t CheckedByteCount(int width, int height, int format) {
  if (width < 1 || height < 1 || width > Texture2D::kMaxSize || height > Texture2D::kMaxSize)
    throw ArgumentError("texture size " + SizeText(width, height) + " out of range");
  if (!Texture2D::IsKnownFormat(format)) throw ArgumentError("unknown texture format " + std::to_string(format));
  return static_cast<size_t>(width) * static_cast<size_t>(height) *
         static_cast<size_t>(Texture2D::BytesPerPixel(static_cast<TextureFormat>(format)));
}

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

bool Texture2D::IsKnownFormat(int format) {
  return format == static_cast<int>(TextureFormat::Alpha8) || format == static_cast<int>(TextureFormat::RGB24) ||
         format == static_cast<int>(TextureFormat::RGBA32);
}

int Texture2D::BytesPerPixel(TextureFormat format) {
  switch (format) {
    case TextureFormat::Alpha8: return 1;
    case TextureFormat::RGB24: return 3;
    case TextureFormat::RGBA32: return 4;
  }
  // Reached only by a value outside the enum's named ones, which the constructors reject.
  return 4;
}

// The check runs while pixels_ is being initialised, so a bad size or format throws before the
// pixel memory is allocated. The bytes start at zero.
Texture2D::Texture2D(std::string name, int width, int height, TextureFormat format, bool mipChain, bool linear)
    : Object(std::move(name)),
      width_(width),
      height_(height),
      format_(format),
      mipChain_(mipChain),
      linear_(linear),
      pixels_(CheckedByteCount(width, height, static_cast<int>(format)), 0) {}

Texture2D::Texture2D(std::string name, int width, int height, std::vector<uint8_t> pixels)
    : Object(std::move(name)), width_(width), height_(height), pixels_(std::move(pixels)) {
  // Measures the member, since the parameter has been moved from. These pixels must be RGBA32,
  // four bytes each.
  if (pixels_.size() != CheckedByteCount(width, height, static_cast<int>(TextureFormat::RGBA32)))
    throw ArgumentError("texture pixels: " + std::to_string(pixels_.size()) + " bytes for " + SizeText(width, height));
}

std::shared_ptr<Texture2D> Texture2D::Create(std::string name, int width, int height, TextureFormat format,
                                             bool mipChain, bool linear) {
  // Only ArgumentError becomes null; other exceptions, such as running out of memory, still reach
  // the caller.
  try {
    return std::make_shared<Texture2D>(std::move(name), width, height, format, mipChain, linear);
  } catch (const ArgumentError& e) {
    Log::Error(std::string("Texture2D: ") + e.what());
    return nullptr;
  }
}

int Texture2D::MipmapCount() const {
  if (!mipChain_) return 1;
  int n = 1;
  // Counts halvings of the longer side down to 1: 8x2 goes 8, 4, 2, 1 and gives 4 levels.
  for (int s = std::max(width_, height_); s > 1; s /= 2) ++n;
  return n;
}

// The caller must have checked the range. In an RGB24 texture 4 wide, pixel (2, 1) starts at (1 *
// 4 + 2) * 3 = 18.
size_t Texture2D::Offset(int x, int y) const {
  return (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) *
         static_cast<size_t>(BytesPerPixel(format_));
}

Color32 Texture2D::GetPixel32(int x, int y) const {
  // The readable test also guards the indexing below, because pixels_ is empty once Apply has
  // dropped the bytes.
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || !readable_) return {};
  const uint8_t* p = &pixels_[Offset(x, y)];
  switch (format_) {
    // Channels the format does not store read as full: white for Alpha8, opaque for RGB24.
    case TextureFormat::Alpha8: return {255, 255, 255, p[0]};
    case TextureFormat::RGB24: return {p[0], p[1], p[2], 255};
    case TextureFormat::RGBA32: break;
  }
  return {p[0], p[1], p[2], p[3]};
}

void Texture2D::SetPixel32(int x, int y, Color32 c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || !readable_) return;
  uint8_t* p = &pixels_[Offset(x, y)];
  switch (format_) {
    // Only the alpha is kept; the colour is lost, and reads back as white.
    case TextureFormat::Alpha8: p[0] = c.a; return;
    case TextureFormat::RGB24:
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
      return;
    case TextureFormat::RGBA32: p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a; return;
  }
}

Color Texture2D::GetPixel(int x, int y) const {
  const Color32 c = GetPixel32(x, y);
  return Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

void Texture2D::SetPixels32(int x, int y, int blockWidth, int blockHeight, const std::vector<Color32>& colors) {
  // Both checks come before the first write, so a call that throws leaves the pixels as they were.
  if (x < 0 || y < 0 || blockWidth < 0 || blockHeight < 0 || x + blockWidth > width_ || y + blockHeight > height_)
    throw ArgumentError("SetPixels32: the block " + SizeText(blockWidth, blockHeight) + " at " + std::to_string(x) +
                        "," + std::to_string(y) + " is not inside " + SizeText(width_, height_));
  if (colors.size() != static_cast<size_t>(blockWidth) * static_cast<size_t>(blockHeight))
    throw ArgumentError("SetPixels32: " + std::to_string(colors.size()) + " colours for a block of " +
                        SizeText(blockWidth, blockHeight));
  // Colours are taken row by row from row y upwards in index: for a block 2 wide at (3, 5),
  // colors[2] goes to (3, 6).
  size_t i = 0;
  for (int row = 0; row < blockHeight; ++row)
    for (int col = 0; col < blockWidth; ++col) SetPixel32(x + col, y + row, colors[i++]);
}

void Texture2D::LoadRawTextureData(std::span<const uint8_t> bytes) {
  const size_t need = static_cast<size_t>(width_) * static_cast<size_t>(height_) *
                      static_cast<size_t>(BytesPerPixel(format_));
  if (bytes.size() != need)
    throw ArgumentError("LoadRawTextureData: " + std::to_string(bytes.size()) + " bytes, the texture needs " +
                        std::to_string(need));
  pixels_.assign(bytes.begin(), bytes.end());
  // A full set of bytes makes a texture readable again after Apply dropped its pixels.
  readable_ = true;
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable) {
  (void)updateMipmaps;
  ++uploads_;
  if (makeNoLongerReadable) {
    readable_ = false;
    // Swapping with an empty vector releases the memory; clear() would keep the capacity.
    std::vector<uint8_t>().swap(pixels_);
  }
}

void Texture2D::ReadPixels(const Rect& source, int destX, int destY, bool recalculateMipMaps) {
  (void)recalculateMipMaps;
  const std::shared_ptr<RenderTexture>& from = RenderTexture::Active();
  if (!from) {
    Log::Error("ReadPixels: no render texture is active, and the screen holds no pixels");
    return;
  }
  if (!readable_) {
    Log::Error("ReadPixels: the texture " + Name() + " is no longer readable");
    return;
  }
  // The casts drop fractions, so a width of 2.9 copies 2 columns.
  const int sx = static_cast<int>(source.x), sy = static_cast<int>(source.y);
  const int w = static_cast<int>(source.width), h = static_cast<int>(source.height);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      const int fx = sx + col, fy = sy + row;
      // Pixels outside the source are skipped and leave their destination as it was. Those that
      // fall outside this texture are ignored by SetPixel32.
      if (fx < 0 || fy < 0 || fx >= from->Width() || fy >= from->Height()) continue;
      const Color c = from->GetPixel(fx, fy);
      SetPixel32(destX + col, destY + row, {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)});
    }
}

std::vector<uint8_t> Texture2D::EncodeToPNG() const {
  if (!readable_) {
    Log::Error("EncodeToPNG: the texture " + Name() + " is no longer readable");
    return {};
  }
  // PNG rows run from the top.
  const int channels = BytesPerPixel(format_);
  const size_t stride = static_cast<size_t>(width_) * static_cast<size_t>(channels);
  std::vector<uint8_t> flipped(pixels_.size());
  // Row 0 is the bottom one and goes last: with a height of 4 it lands in row 3.
  for (int y = 0; y < height_; ++y)
    std::copy_n(&pixels_[static_cast<size_t>(y) * stride], stride,
                &flipped[static_cast<size_t>(height_ - 1 - y) * stride]);
  std::vector<uint8_t> out;
  // One channel is written as grey, so an Alpha8 texture becomes a grey picture of its alpha. The
  // callback appends to out, which it gets as context; if encoding fails, out stays empty.
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &out, width_, height_, channels, flipped.data(), static_cast<int>(stride));
  return out;
}

const std::shared_ptr<Texture2D>& Texture2D::WhiteTexture() {
  // One texture shared by all callers, so a change to its pixels would show everywhere. It is 4x4
  // RGBA32, 64 bytes of 255.
  static const std::shared_ptr<Texture2D> white =
      std::make_shared<Texture2D>("WhiteTexture", 4, 4, std::vector<uint8_t>(4 * 4 * 4, 255));
  return white;
}

}  // namespace engine
