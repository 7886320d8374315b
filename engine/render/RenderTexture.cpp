/*
 * Keeps render textures as a checked description plus a colour array that stays empty until Create
 * or Fill needs it. Two function-local statics hold the shared state: the pool of temporaries and
 * the active target. A temporary moves from GetTemporary into the in-use list, through
 * ReleaseTemporary into the idle list, and from there out again to a request with the same
 * description. Both statics own what they hold, so a texture in either outlives its callers'
 * pointers.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <vector>

#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"

namespace engine {
namespace {
struct Pool {
  // A pooled texture sits in exactly one of the two lists; GetTemporary and ReleaseTemporary move
  // it between them.
  std::vector<std::shared_ptr<RenderTexture>> idle;
  std::vector<std::shared_ptr<RenderTexture>> inUse;
};
Pool& P() {
  static Pool p;
  return p;
}
std::string Size(int w, int h, int d) { return std::to_string(w) + "x" + std::to_string(h) + " depth " + std::to_string(d); }
}  // namespace

bool RenderTexture::IsValidDescription(int width, int height, int depth, const char* caller) {
  if (width >= 1 && height >= 1 && width <= kMaxSize && height <= kMaxSize && (depth == 0 || depth == 16 || depth == 24))
    return true;
  Log::Error(std::string(caller) + ": cannot make a render texture of " + Size(width, height, depth));
  return false;
}

bool RenderTexture::IsKnownFormat(int format) {
  // Relies on the enumerators running without gaps from Default (0) to Depth (4). A format added
  // after Depth is refused until this upper bound changes.
  return format >= static_cast<int>(RenderTextureFormat::Default) && format <= static_cast<int>(RenderTextureFormat::Depth);
}

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : width_(width), height_(height), depth_(depth), format_(format) {
  // Repeats the test of IsValidDescription instead of calling it, because that one logs: Make
  // would then log a bad size twice, once there and once from its catch.
  if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize || (depth != 0 && depth != 16 && depth != 24))
    throw ArgumentError("RenderTexture: no render texture of " + Size(width, height, depth));
  if (!IsKnownFormat(static_cast<int>(format)))
    throw ArgumentError("RenderTexture: unknown format " + std::to_string(static_cast<int>(format)));
}

std::shared_ptr<RenderTexture> RenderTexture::Make(int width, int height, int depth, RenderTextureFormat format) {
  try {
    return std::make_shared<RenderTexture>(width, height, depth, format);
  } catch (const ArgumentError& e) {
    Log::Error(e.what());
    return nullptr;
  }
}

bool RenderTexture::Create() {
  // Does nothing when pixels exist, so calling it again keeps what was drawn.
  if (pixels_.empty()) pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), Color(0, 0, 0, 0));
  return true;
}

// Swapping with an empty vector gives the memory back, whereas clear() would keep the capacity.
void RenderTexture::Release() { std::vector<Color>().swap(pixels_); }

void RenderTexture::Fill(const Color& c) {
  Create();
  std::fill(pixels_.begin(), pixels_.end(), c);
}

Color RenderTexture::GetPixel(int x, int y) const {
  if (pixels_.empty() || x < 0 || y < 0 || x >= width_ || y >= height_) return Color(0, 0, 0, 0);
  // Rows lie one after another: at width 8, pixel (3, 2) is at index 2 * 8 + 3 = 19.
  return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

namespace {
std::shared_ptr<RenderTexture>& ActiveSlot() {
  static std::shared_ptr<RenderTexture> active;
  return active;
}
}  // namespace

const std::shared_ptr<RenderTexture>& RenderTexture::Active() { return ActiveSlot(); }
void RenderTexture::SetActive(std::shared_ptr<RenderTexture> texture) { ActiveSlot() = std::move(texture); }

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth,
                                                           RenderTextureFormat format) {
  if (!IsValidDescription(width, height, depth, "RenderTexture.GetTemporary")) return nullptr;
  if (!IsKnownFormat(static_cast<int>(format))) {
    Log::Error("RenderTexture.GetTemporary: unknown format " + std::to_string(static_cast<int>(format)));
    return nullptr;
  }
  Pool& p = P();
  // Compares only size, depth and format. A reused texture therefore keeps its earlier name,
  // sampling fields and any pixels not released.
  auto it = std::find_if(p.idle.begin(), p.idle.end(), [&](const auto& t) {
    return t->width_ == width && t->height_ == height && t->depth_ == depth && t->format_ == format;
  });
  std::shared_ptr<RenderTexture> t;
  if (it != p.idle.end()) {
    t = *it;
    p.idle.erase(it);
  } else {
    t = std::make_shared<RenderTexture>(width, height, depth, format);
    t->SetName("TempBuffer " + std::to_string(t->GetInstanceID()) + " " + std::to_string(width) + "x" +
               std::to_string(height));
  }
  p.inUse.push_back(t);
  return t;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
  if (!texture) return;
  Pool& p = P();
  // Looks for the same object, not an equal description, so a caller's own texture of matching
  // size is not accepted.
  auto it = std::find(p.inUse.begin(), p.inUse.end(), texture);
  if (it == p.inUse.end()) {
    Log::Error("RenderTexture.ReleaseTemporary: " + texture->Name() + " is not a temporary in use");
    return;
  }
  p.inUse.erase(it);
  p.idle.push_back(texture);
}

size_t RenderTexture::TemporariesInUse() { return P().inUse.size(); }
size_t RenderTexture::TemporariesIdle() { return P().idle.size(); }
void RenderTexture::ResetForTests() {
  // Drops only the pool's references. A texture still held elsewhere lives on, but is no longer
  // known as a temporary.
  P() = {};
  ActiveSlot() = nullptr;
}

}  // namespace engine
