// The runner: parses the options, then brings the engine up and drives frames.
#include <cstdio>
#include <string>
#include <vector>

#include "app/Runner.h"
#include "app/RunnerOptions.h"

int main(int argc, char** argv) {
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
