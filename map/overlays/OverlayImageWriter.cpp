/*
 * Counts frames and at regular intervals paints the overlays into an image saved as a PNG. Write
 * widens the ground box the raster reports, derives the picture size from it and draws with that
 * same box, so that picture and world stay in proportion.
 */
#include "map/overlays/OverlayImageWriter.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Texture2D.h"
#include "engine/io/File.h"
#include "engine/runtime/Log.h"
#include "map/overlays/OverlayRaster.h"

void OverlayImageWriter::LateUpdate() {
  ++mFrames;
  if (mFrames % kEveryFrames == 0) Write();
}

bool OverlayImageWriter::Write() {
  // A destroy in the frame just written finds its picture already there and does not make another.
  if (mLastWritten == mFrames) return true;
  engine::Rect world = OverlayRaster::OverlayBounds();
  if (world.width <= 0 || world.height <= 0) return true;
  const float margin = std::max(world.width, world.height) * 0.05f + 1.0f;
  world = engine::Rect::MinMaxRect(world.x - margin, world.y - margin, world.x + world.width + margin,
                                   world.y + world.height + margin);
  // Four pixels to the unit until the cap: a box 100 wide gives 400 pixels, one 512 wide 1024
  // instead of 2048, and the height then follows the reduced scale.
  const int width = std::min(kMaxWidth, std::max(1, static_cast<int>(std::ceil(world.width * 4))));
  const int height = std::max(1, static_cast<int>(std::lround(world.height * static_cast<float>(width) / world.width)));
  engine::Texture2D image("overlays", width, height, engine::TextureFormat::RGB24);
  std::fill(image.Pixels().begin(), image.Pixels().end(), uint8_t{24});
  OverlayRaster::DrawOverlays(image, world);
  const std::string path = folder + "/overlays-" + std::to_string(mFrames) + ".png";
  try {
    engine::Directory::Create(folder);
    engine::File::WriteAllBytes(path, image.EncodeToPNG());
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("OverlayImageWriter: ") + e.what());
    return false;
  }
  mLastWritten = mFrames;
  ++mWritten;
  return true;
}
