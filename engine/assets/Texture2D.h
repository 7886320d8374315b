#pragma once
// A texture as data: its size, format and pixels, rows from the bottom up,
// in the format's layout (RGBA32 four bytes a pixel, RGB24 three, Alpha8
// one). Apply counts as an upload; nothing draws.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/scene/Object.h"

namespace engine {

enum class TextureFormat { Alpha8 = 1, RGB24 = 3, RGBA32 = 4 };
enum class TextureWrapMode { Repeat = 0, Clamp = 1, Mirror = 2, MirrorOnce = 3 };
enum class FilterMode { Point = 0, Bilinear = 1, Trilinear = 2 };

class Texture2D : public Object {
 public:
  static constexpr int kMaxSize = 16384;

  // Sizes outside 1..kMaxSize and unknown formats raise ArgumentError, before
  // anything is allocated. New pixels are transparent black.
  Texture2D(std::string name, int width, int height, TextureFormat format = TextureFormat::RGBA32,
            bool mipChain = false, bool linear = false);
  // RGBA32; pixels must hold width * height * 4 bytes.
  Texture2D(std::string name, int width, int height, std::vector<uint8_t> pixels);
  // As the constructor, but a bad size or format is logged and gives null.
  static std::shared_ptr<Texture2D> Create(std::string name, int width, int height,
                                           TextureFormat format = TextureFormat::RGBA32, bool mipChain = false,
                                           bool linear = false);
  static int BytesPerPixel(TextureFormat format);
  static bool IsKnownFormat(int format);

  int Width() const { return width_; }
  int Height() const { return height_; }
  TextureFormat Format() const { return format_; }
  bool MipChain() const { return mipChain_; }
  bool Linear() const { return linear_; }
  // 1 without a mip chain; else down to 1x1.
  int MipmapCount() const;
  TextureWrapMode wrapMode = TextureWrapMode::Repeat;
  FilterMode filterMode = FilterMode::Bilinear;
  int anisoLevel = 1;

  // The raw bytes in the format's layout.
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  std::vector<uint8_t>& Pixels() { return pixels_; }
  // Outside the texture: transparent black, and setting does nothing.
  // RGB24 reads alpha 255; Alpha8 reads white with its alpha and keeps only alpha.
  Color32 GetPixel32(int x, int y) const;
  void SetPixel32(int x, int y, Color32 c);
  Color GetPixel(int x, int y) const;
  // A block of width * height pixels, rows from the bottom; the block must
  // lie inside the texture and colors must hold exactly its pixels
  // (ArgumentError otherwise, nothing written).
  void SetPixels32(int x, int y, int blockWidth, int blockHeight, const std::vector<Color32>& colors);
  void SetPixels32(const std::vector<Color32>& colors) { SetPixels32(0, 0, width_, height_, colors); }
  // Replaces every byte; the size must match (ArgumentError otherwise).
  void LoadRawTextureData(std::span<const uint8_t> bytes);

  // Uploads the pixels (counted); makeNoLongerReadable drops them afterwards.
  void Apply(bool updateMipmaps = true, bool makeNoLongerReadable = false);
  int UploadCount() const { return uploads_; }
  bool IsReadable() const { return readable_; }

  // Copies a rectangle of the active render texture into the texture at
  // (destX, destY); the part outside either is skipped. Without an active
  // render texture (the screen) nothing is copied and an error is logged.
  void ReadPixels(const Rect& source, int destX, int destY, bool recalculateMipMaps = true);

  // Decodes a PNG or JPEG file's bytes into the texture, which takes the
  // image's size as RGBA32. An image larger than kMaxSize a side or
  // kMaxDecodedPixels in all is refused from its header, before decoding;
  // false (and the texture unchanged) for that and for bytes that do not decode.
  static constexpr int64_t kMaxDecodedPixels = int64_t{1} << 24;
  bool LoadImage(std::span<const uint8_t> file);

  // The texture as a PNG file's bytes; empty (logged) for one no longer readable.
  std::vector<uint8_t> EncodeToPNG() const;

  // The shared plain white 4x4 texture.
  static const std::shared_ptr<Texture2D>& WhiteTexture();

 private:
  size_t Offset(int x, int y) const;

  int width_, height_;
  TextureFormat format_ = TextureFormat::RGBA32;
  bool mipChain_ = false;
  bool linear_ = false;
  bool readable_ = true;
  int uploads_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace engine
