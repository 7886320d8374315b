/*
 * Cuts folder, name and extension out of paths as plain text, without touching the file system. An
 * extension starts at the first dot, so "a/b.c.d" has the name "b" and the extension "c.d".
 */
#include "map/core/MapPathUtils.h"

namespace KXW::Map::Utils {

std::string GetFolderPath(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(0, slash));
}

std::string GetPathName(std::string_view path, bool includeExtension) {
  const size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Without a dot, find gives npos and substr keeps the whole name.
  if (!includeExtension) name = name.substr(0, name.find('.'));
  return std::string(name);
}

std::string GetExtension(std::string_view path) {
  const size_t dot = path.find('.');
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string RemoveExtension(std::string_view path) { return std::string(path.substr(0, path.find('.'))); }

std::string GetNameWithLOD(std::string_view path, bool includeExtension) {
  std::string name = GetPathName(path, false);
  // "map/tree_lod1.prefab" becomes "tree_lod1", then "tree", and with the extension "tree.prefab".
  const size_t lod = name.rfind("_lod");
  if (lod != std::string::npos) name.resize(lod);
  if (includeExtension) (name += ".") += GetExtension(path);
  return name;
}

}  // namespace KXW::Map::Utils
