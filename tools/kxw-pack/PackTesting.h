#pragma once
// For tests: writes asset files and runs the kxw-pack program on them, as the
// content build does. Include it from tests that define KXW_PACK_PROGRAM.
#include <stb_image_write.h>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/File.h"
#include "engine/io/Path.h"

namespace kxwpack::testing {

inline void WriteFile(const std::string& path, std::string_view text) {
  engine::Directory::Create(engine::Path::DirectoryName(path));
  engine::File::WriteAllText(path, text);
}

// A PNG of one colour.
inline void WritePng(const std::string& path, int width, int height, std::array<uint8_t, 4> rgba) {
  engine::Directory::Create(engine::Path::DirectoryName(path));
  std::vector<uint8_t> pixels;
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
  if (!stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4))
    throw std::runtime_error("cannot write " + path);
}

struct PackRun {
  int exitCode = -1;
  std::string out;  // what the program printed: the resource version and a line break
};

// Runs the program with the arguments as given (each quoted); stderr joins stdout.
inline PackRun RunPackProgram(const std::vector<std::string>& args) {
  std::string cmd = "'" KXW_PACK_PROGRAM "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " 2>&1";
  PackRun run;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + cmd);
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) run.out.append(buf, n);
  int status = ::pclose(p);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Packs and gives the resource version; a failing run throws with its output.
inline std::string Pack(const std::string& assets, const std::string& layout, const std::string& package,
                        const std::string& cdn) {
  std::vector<std::string> args = {"--assets", assets, "--layout", layout};
  if (!package.empty()) args.insert(args.end(), {"--package", package});
  if (!cdn.empty()) args.insert(args.end(), {"--cdn", cdn});
  PackRun run = RunPackProgram(args);
  if (run.exitCode != 0) throw std::runtime_error("kxw-pack failed: " + run.out);
  while (!run.out.empty() && (run.out.back() == '\n' || run.out.back() == '\r')) run.out.pop_back();
  return run.out;
}

}  // namespace kxwpack::testing
