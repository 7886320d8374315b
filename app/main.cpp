// The runner: parses the options, then brings the engine up and drives frames.
#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/Runner.h"
#include "app/RunnerOptions.h"

int main(int argc, char** argv) {
  // Lists and tables that grow by doubling (the map's records reach megabytes
  // in one frame) stay in the heap, where the buffer a growth frees serves the
  // next allocations, instead of each size being mapped afresh, page-faulted
  // in and unmapped again.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  std::vector<std::string> args(argv + 1, argv + argc);
  app::RunnerOptions options;
  if (auto error = app::ParseOptions(args, options)) {
    std::fprintf(stderr, "kxw: %s\n%s", error->c_str(), app::UsageText().c_str());
    return 2;
  }
  if (options.showHelp) {
    std::printf("%s", app::UsageText().c_str());
    return 0;
  }
  return app::Run(options);
}
