#pragma once
// Path text helpers. Paths are UTF-8 with "/" separators.
#include <string>
#include <string_view>

namespace engine {

class Path {
 public:
  // a + "/" + b, with exactly one separator between them; b absolute replaces a.
  static std::string Combine(std::string_view a, std::string_view b);
  // The text after the last separator ("c.txt" for "a/b/c.txt").
  static std::string FileName(std::string_view path);
  // The text before the last separator, "" when there is none.
  static std::string DirectoryName(std::string_view path);
  // The extension with its dot (".txt"), "" when the file name has none.
  static std::string Extension(std::string_view path);

  // Whether a name that came from outside may be used as one file name inside a
  // folder: not empty, not "." or "..", no "/" or "\", no NUL.
  static bool IsPlainFileName(std::string_view name);

  // Whether `path`, with symbolic links and ".." resolved, lies inside the folder
  // `root` (or is it). Missing trailing parts are resolved lexically.
  static bool IsInside(std::string_view root, std::string_view path);
};

}  // namespace engine
