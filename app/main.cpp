// The runner: creates the engine, loads the first scene and drives frames.
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/RunnerOptions.h"
#include "engine/runtime/Log.h"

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
  std::error_code ec;
  std::filesystem::create_directories(options.dataDir, ec);
  if (ec) {
    std::fprintf(stderr, "kxw: cannot create the data folder %s: %s\n", options.dataDir.c_str(),
                 ec.message().c_str());
    return 1;
  }
  engine::Log::SetMainThread(std::this_thread::get_id());
  engine::Log::SetLevel(options.logLevel);
  engine::Log::Info("kxw: package " + options.packageDir + ", data " + options.dataDir);
  return 0;
}
