#pragma once
// Render textures as data: size, depth bits, format and name. Cameras render
// into them and command buffers blit them, as records; nothing draws. The
// temporary pool hands out released textures of the same description again.
#include <cstddef>
#include <memory>
#include <string>

#include "engine/scene/Object.h"

namespace engine {

enum class RenderTextureFormat { Default, ARGB32, RGBA32, ARGBFloat, Depth };

class RenderTexture : public Object {
 public:
  static constexpr int kMaxSize = 16384;

  // A size outside 1..kMaxSize or depth bits other than 0, 16 and 24 raise ArgumentError.
  RenderTexture(int width, int height, int depth, RenderTextureFormat format = RenderTextureFormat::Default);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Depth() const { return depth_; }
  RenderTextureFormat Format() const { return format_; }

  // Whether the description can be made; logs why not.
  static bool IsValidDescription(int width, int height, int depth, const char* caller);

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
};

}  // namespace engine
