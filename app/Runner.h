#pragma once
// The runner's bring-up: the package description, the engine, the first
// scene and the frames. main() parses the options and calls Run.
#include <optional>
#include <string>
#include <vector>

#include "app/RunnerOptions.h"

namespace app {

// What the runner reads from the package's "package.json".
struct PackageInfo {
  std::string firstScene;
  std::string version;  // empty when the package names none
  // What the package's videos hold, by URL: {"videos": {"url": {"length": s, "frameRate": f}}}.
  struct Video {
    std::string url;
    double length = 0;
    double frameRate = 0;
  };
  std::vector<Video> videos;
};

// How the runner's own lines show a path: relative to `start` (where the
// runner was started) when it lies inside it, else whole.
std::string ShownPath(const std::string& path, const std::string& start);

// Reads <packageDir>/package.json; on failure gives nothing and sets error.
std::optional<PackageInfo> ReadPackageInfo(const std::string& packageDir, std::string& error);

// Brings the engine up from the options and runs frames until the scripts
// quit or the frame limit is reached. A frame limit without --real-time runs
// on a stepped clock, as fast as it goes. Returns the process exit code.
int Run(const RunnerOptions& options);

}  // namespace app
