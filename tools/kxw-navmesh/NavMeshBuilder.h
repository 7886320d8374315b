#pragma once
// Navigation mesh assets from triangle soups: Wavefront OBJ text ("v" and "f"
// lines, polygons fanned) or vertex and index lists. Vertices within the
// weld tolerance merge, degenerate and repeated triangles are dropped with a
// warning, shared edges get one number, and the quad tree over the x-z
// extent and the edge graph are built.
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vector3.h"
#include "troops/navigation/PathMgr.h"

namespace kxwnavmesh {

class BuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Soup {
  std::vector<engine::Vector3> vertices;
  std::vector<std::array<int32_t, 3>> triangles;  // vertex positions, from 0
};

struct Options {
  float weldTolerance = 0.001f;
};

struct Result {
  std::shared_ptr<PathMgr> mesh;
  std::vector<std::string> warnings;
  size_t weldedVertices = 0;  // vertices merged into others
};

// Throws BuildError naming the line for a malformed "v" or "f" line or an index out of range.
Soup ParseObj(std::string_view text);
// Throws BuildError for an index out of range, a non-finite coordinate or a
// soup that keeps no triangle (no mesh can be walked).
Result Build(const Soup& soup, const Options& options = {});
Result BuildFromObj(std::string_view text, const Options& options = {});

// The edge key of two vertex positions: distinct for every pair of 32-bit positions.
constexpr uint64_t EdgeKey(int32_t i, int32_t j) {
  const auto lo = static_cast<uint32_t>(i < j ? i : j), hi = static_cast<uint32_t>(i < j ? j : i);
  return (static_cast<uint64_t>(lo) << 32) | hi;
}

}  // namespace kxwnavmesh
