#pragma once
// Path functions of the map: paths use "/", and every search is for the literal text.
#include <string>
#include <string_view>

namespace KXW::Map::Utils {

// The text before the last "/"; the whole path when it has none.
std::string GetFolderPath(std::string_view path);
// The text after the last "/"; without the extension, cut at its first ".".
std::string GetPathName(std::string_view path, bool includeExtension);
// The text after the first "." of the whole path; empty when it has none.
std::string GetExtension(std::string_view path);
// The text before the first "." of the whole path.
std::string RemoveExtension(std::string_view path);
// The file name without extension, cut at its last "_lod"; with the
// extension, followed by "." and GetExtension(path).
std::string GetNameWithLOD(std::string_view path, bool includeExtension);

}  // namespace KXW::Map::Utils
