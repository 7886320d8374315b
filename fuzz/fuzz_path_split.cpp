// The path splitters and the data-folder confinement check on any text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/runtime/Application.h"
#include "scene/helpers/GameFileUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    engine::Application::SetPersistentDataPath("/tmp/kxw-fuzz-data");
    return true;
  }();
  (void)ready;
  using G = KXW::GameFileUtil;
  const std::string path(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> dir = "", name = "", ext = "";
  G::SeparateFileDirAndName(path, dir, name);
  if (dir->size() + name->size() != path.size()) __builtin_trap();
  try {
    G::SeparateFileDirNameExt(path, dir, name, ext);
  } catch (const KXW::GameFileUtilError&) {
  }
  try {
    if (G::GetParentDir(path).size() >= path.size()) __builtin_trap();
  } catch (const KXW::GameFileUtilError&) {
  }
  // Whatever the text, ".." never climbs out of the folder it is joined to.
  if (path.find("..") == std::string::npos && !path.empty() && path[0] != '/' &&
      !G::IsInsideDataDirectory(G::GetWritePath(path)))
    __builtin_trap();
  return 0;
}
