#pragma once
// Render textures as data: size, depth bits, format, sampling and name.
// Cameras render into them and command buffers blit them, as records; the
// only pixels are those of a camera that clears its target to a solid
// colour, which Texture2D::ReadPixels reads back from the active target.
// The temporary pool hands out released textures of the same description again.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/math/Color.h"
#include "engine/scene/Object.h"

namespace engine {

enum class RenderTextureFormat { Default = 0, ARGB32 = 1, RGBA32 = 2, ARGBFloat = 3, Depth = 4 };

class RenderTexture : public Object {
 public:
  static constexpr int kMaxSize = 16384;

  // A size outside 1..kMaxSize, depth bits other than 0, 16 and 24, or an
  // unknown format raise ArgumentError, before anything is allocated.
  RenderTexture(int width, int height, int depth, RenderTextureFormat format = RenderTextureFormat::Default);
  // As the constructor, but a bad description is logged and gives null.
  static std::shared_ptr<RenderTexture> Make(int width, int height, int depth,
                                             RenderTextureFormat format = RenderTextureFormat::Default);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Depth() const { return depth_; }
  RenderTextureFormat Format() const { return format_; }
  TextureWrapMode wrapMode = TextureWrapMode::Clamp;
  FilterMode filterMode = FilterMode::Bilinear;
  int anisoLevel = 1;

  // Makes the pixels (transparent black); true once created.
  bool Create();
  // Frees the pixels; a later render or Create makes them again.
  void Release();
  bool IsCreated() const { return !pixels_.empty(); }
  // Creates the texture when needed.
  void Fill(const Color& c);
  // Transparent black outside, or when not created.
  Color GetPixel(int x, int y) const;

  // The target that rendering and ReadPixels use; null is the screen.
  static const std::shared_ptr<RenderTexture>& Active();
  static void SetActive(std::shared_ptr<RenderTexture> texture);

  // Whether the description can be made; logs why not.
  static bool IsValidDescription(int width, int height, int depth, const char* caller);
  static bool IsKnownFormat(int format);

  // A texture of the description from the pool, or a new one; null (logged)
  // for a description that cannot be made.
  static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 0,
                                                     RenderTextureFormat format = RenderTextureFormat::Default);
  // Back into the pool. A texture that is not out of the pool (released
  // already, or never from it) is logged and ignored.
  static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
  static size_t TemporariesInUse();
  static size_t TemporariesIdle();
  static void ResetForTests();

 private:
  int width_, height_, depth_;
  RenderTextureFormat format_;
  std::vector<Color> pixels_;
};

}  // namespace engine
