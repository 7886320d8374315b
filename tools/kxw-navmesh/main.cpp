// kxw-navmesh: navigation mesh assets from Wavefront OBJ triangle soups.
//   kxw-navmesh build <in.obj> <out.navmesh> [--weld <tolerance>]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "engine/io/File.h"
#include "tools/kxw-navmesh/NavMeshBuilder.h"
#include "troops/navigation/NavMeshFile.h"

namespace {

constexpr const char* kUsage =
    "usage: kxw-navmesh build <in.obj> <out.navmesh> [--weld <tolerance>]\n"
    "  builds a navigation mesh asset from the triangles of a Wavefront OBJ file;\n"
    "  --weld joins vertices closer than the tolerance (0 or more)\n";

// Exit code 2 means a wrong call, 1 a failed build and 0 success or requested help.
int Usage() {
  std::fprintf(stderr, "%s", kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("%s", kUsage);
    return 0;
  }
  // The program name, "build" and the two file names make four arguments.
  if (argc < 4 || std::string(argv[1]) != "build") return Usage();
  kxwnavmesh::Options options;
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    // A --weld without a value after it falls through to the usage text.
    if (a == "--weld" && i + 1 < argc) {
      char* end = nullptr;
      options.weldTolerance = std::strtof(argv[++i], &end);
      // *end finds a tail such as "0.1x"; the negated comparison also refuses NaN, which strtof
      // reads and "< 0" would let pass.
      if (!end || *end != '\0' || !(options.weldTolerance >= 0.0f)) {
        std::fprintf(stderr, "kxw-navmesh: --weld takes a tolerance of 0 or more\n");
        return 2;
      }
    } else {
      return Usage();
    }
  }
  try {
    const std::string text = engine::File::ReadAllText(argv[2]);
    kxwnavmesh::Result r = kxwnavmesh::BuildFromObj(text, options);
    for (const std::string& w : r.warnings) std::fprintf(stderr, "kxw-navmesh: %s: warning: %s\n", argv[2], w.c_str());
    // The whole mesh exists as bytes before the output path is touched, so a failed build leaves
    // an earlier file there as it was.
    const std::vector<uint8_t> bytes = KXW::Navigation::NavMeshFile::Write(*r.mesh);
    engine::File::WriteAllBytes(argv[3], bytes);
    // The edge graph has two nodes more than the mesh has edges, hence the - 2.
    std::printf("kxw-navmesh: %s: %zu vertices (%zu welded), %zu triangles, %d edges, %zu tree nodes\n", argv[3],
                r.mesh->vertices.size(), r.weldedVertices, r.mesh->triangles.size(), r.mesh->adjacencyMatrix.nodeCnt - 2,
                r.mesh->quadTree.nodes.size());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kxw-navmesh: %s: %s\n", argv[2], e.what());
    return 1;
  }
  return 0;
}
