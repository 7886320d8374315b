// kxw_fuzz_replay TARGET [FILE|FOLDER]...: runs one fuzz target, as libFuzzer would start it, over the
// empty input and then every file named or found in the folders named (in name order). Whatever the
// target finds ends the process as it would end the fuzzer: a sanitiser report, a crash, a leak.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/SeedReplay.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TARGET [FILE|FOLDER]...\n", argv[0]);
    return 2;
  }
  const FuzzTarget* target = nullptr;
  for (const FuzzTarget& t : FuzzTargets())
    if (std::strcmp(t.name, argv[1]) == 0) target = &t;
  if (!target) {
    std::fprintf(stderr, "kxw_fuzz_replay: no fuzz target %s\n", argv[1]);
    return 2;
  }
  std::vector<fs::path> inputs;
  for (int i = 2; i < argc; ++i) {
    const fs::path p = argv[i];
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      std::vector<fs::path> found;
      for (const auto& e : fs::recursive_directory_iterator(p))
        if (e.is_regular_file()) found.push_back(e.path());
      std::sort(found.begin(), found.end());
      inputs.insert(inputs.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(p, ec)) {
      inputs.push_back(p);
    } else {
      std::fprintf(stderr, "kxw_fuzz_replay: no file or folder %s\n", argv[i]);
      return 2;
    }
  }
  // Each input in a heap block of its exact size, as libFuzzer hands it over: reads past the end show.
  auto run = [target](const std::vector<char>& bytes) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    target->testOneInput(copy.get(), bytes.size());
  };
  if (target->initialize) target->initialize(&argc, &argv);
  run({});
  for (const fs::path& p : inputs) {
    std::ifstream in(p, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      std::fprintf(stderr, "kxw_fuzz_replay: cannot read %s\n", p.c_str());
      return 2;
    }
    std::fprintf(stderr, "%s: %s (%zu bytes)\n", target->name, p.c_str(), bytes.size());
    run(bytes);
  }
  std::printf("%s: %zu inputs and the empty one ran\n", target->name, inputs.size());
  return 0;
}
