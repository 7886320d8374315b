#pragma once
// The ".navmesh" file: "KXNM", a version, then the vertices, triangles, graph
// nodes and quad-tree nodes, each a 32-bit count and its records, all
// little-endian. Reading bounds every count by the bytes left before it
// allocates and checks the structure whole; an error names the section and
// record, and nothing loads.
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

class PathMgr;

namespace KXW::Navigation {

class NavMeshFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class NavMeshFile {
 public:
  static constexpr char kMagic[4] = {'K', 'X', 'N', 'M'};
  static constexpr uint32_t kVersion = 1;

  static std::vector<uint8_t> Write(const PathMgr& pm);
  // Throws NavMeshFormatError.
  static std::shared_ptr<PathMgr> Read(std::span<const uint8_t> bytes);
};

}  // namespace KXW::Navigation
