// Bytes as a ".navmesh" file after two selector bytes: the reader gives an
// asset or a format error; a valid asset is searched between vertices and
// triangle centroids that the selectors and the file's length choose.
// Seeds: fuzz/seeds/fuzz_navmesh (assets from the builder).
#include <cstddef>
#include <cstdint>
#include <span>

#include "troops/navigation/NavMeshFile.h"
#include "troops/navigation/PathMgr.h"

namespace {

engine::Vector3 PointOf(const PathMgr& pm, uint32_t pick) {
  if (pm.triangles.empty() || (pick & 1)) {
    if (pm.vertices.empty()) return {};
    return pm.vertices[(pick >> 1) % pm.vertices.size()].ToVector3();
  }
  const auto& t = pm.triangles[(pick >> 1) % pm.triangles.size()];
  const auto c = (pm.Vert(t.aIndex) + pm.Vert(t.bIndex) + pm.Vert(t.cIndex)) / 3.0f;
  return c.ToVector3();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::shared_ptr<PathMgr> pm;
  try {
    pm = KXW::Navigation::NavMeshFile::Read(std::span<const uint8_t>(data + 2, size - 2));
  } catch (const KXW::Navigation::NavMeshFormatError&) {
    return 0;
  }
  const uint32_t a = data[0] * 131u + static_cast<uint32_t>(size), b = data[1] * 257u + static_cast<uint32_t>(size);
  for (int round = 0; round < 3; ++round) pm->FindPath(PointOf(*pm, a + round), PointOf(*pm, b + 7 * round));
  return 0;
}
