/*
 * Joins path text and takes it apart at "/" without touching the disk, except for the containment
 * check, which resolves links through std::filesystem.
 */
#include "engine/io/Path.h"

#include <filesystem>
#include <system_error>

namespace engine {

std::string Path::Combine(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  if (b.front() == '/') return std::string(b);
  std::string out(a);
  if (out.back() != '/') out += '/';
  out += b;
  return out;
}

std::string Path::FileName(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string Path::DirectoryName(std::string_view path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return {};
  // The root keeps its slash: "/c.txt" gives "/", not "".
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

std::string Path::Extension(std::string_view path) {
  std::string name = FileName(path);
  size_t dot = name.find_last_of('.');
  // A leading dot marks a hidden file, not an extension.
  if (dot == std::string::npos || dot == 0) return {};
  return name.substr(dot);
}

bool Path::IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The length 3 is spelled out because the set would otherwise end at its NUL.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool Path::IsInside(std::string_view root, std::string_view path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path r = fs::weakly_canonical(fs::absolute(fs::path(root), ec), ec);
  if (ec) return false;
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(path), ec), ec);
  if (ec) return false;
  r = r.lexically_normal();
  p = p.lexically_normal();
  // "/data/pkg/" would end in an empty component, which the "x" of "/data/pkg/x" does not match.
  if (!r.has_filename()) r = r.parent_path();  // a trailing separator
  auto pit = p.begin();
  for (auto rit = r.begin(); rit != r.end(); ++rit, ++pit) {
    // Whole components are compared, so /data/pkgother is not inside /data/pkg; a path shorter
    // than the root is outside too.
    if (pit == p.end() || *rit != *pit) return false;
  }
  return true;
}

}  // namespace engine
