// Bytes as OBJ text: the reader and the asset builder give a mesh or a build
// error; a mesh passes the file reader's structure check and is searched once.
// Seeds: fuzz/seeds/fuzz_navmesh_obj.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/kxw-navmesh/NavMeshBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxwnavmesh::Result r;
  try {
    r = kxwnavmesh::BuildFromObj(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const kxwnavmesh::BuildError&) {
    return 0;
  }
  if (!r.mesh->CheckStructure(true).empty()) std::abort();
  if (!r.mesh->vertices.empty()) r.mesh->FindPath(r.mesh->vertices.front().ToVector3(), r.mesh->vertices.back().ToVector3());
  return 0;
}
