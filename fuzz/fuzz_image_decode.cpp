// Any bytes as an image file: a decoded PNG or JPEG texture of a bounded size, or false.
// Seeds: fuzz/seeds/fuzz_image_decode (a PNG, a JPEG, a short 16-bit PNM and a PNG chunk stating 1.3 GB).
#include <cstddef>
#include <cstdint>

#include "engine/assets/Texture2D.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::Texture2D t("fuzz", 2, 2);
  if (t.LoadImage(std::span(data, size))) {
    if (int64_t{t.Width()} * t.Height() > engine::Texture2D::kMaxDecodedPixels) __builtin_trap();
    if (t.Pixels().size() != static_cast<size_t>(t.Width()) * static_cast<size_t>(t.Height()) * 4) __builtin_trap();
  }
  return 0;
}
