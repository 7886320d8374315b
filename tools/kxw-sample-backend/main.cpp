// kxw-sample-backend: the sample's entrance service and content server on
// loopback, for `make run`. It writes its port to a file and stops by itself.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/kxw-sample-backend/SampleBackend.h"

namespace {

const char* kUsage =
    "usage: kxw-sample-backend --content DIR [options]\n"
    "  --content DIR      the packed server content (cdn/ and res_version.txt)\n"
    "  --port-file FILE   written with the port once listening\n"
    "  --time-limit SEC   stop by itself after this long (default 120; 0: never)\n"
    "  --hotfix N         the update type the entrance answers (default 2: update at start)\n";

}  // namespace

int main(int argc, char** argv) {
  sample_backend::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    try {
      if (a == "--content" && hasValue) {
        options.contentDir = argv[++i];
      } else if (a == "--port-file" && hasValue) {
        options.portFile = argv[++i];
      } else if (a == "--time-limit" && hasValue) {
        options.timeLimitSeconds = std::stod(argv[++i]);
      } else if (a == "--hotfix" && hasValue) {
        options.hotfix = std::stoi(argv[++i]);
      } else {
        std::fprintf(stderr, "kxw-sample-backend: bad option %s\n%s", a.c_str(), kUsage);
        return 2;
      }
    } catch (const std::exception&) {
      std::fprintf(stderr, "kxw-sample-backend: %s needs a number\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (options.contentDir.empty() || options.timeLimitSeconds < 0) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  try {
    sample_backend::SampleBackend backend(options);
    backend.Start();
    std::fprintf(stderr, "kxw-sample-backend: %s on %s (resources %s, hotfix %d)\n", options.contentDir.c_str(),
                 backend.Url().c_str(), backend.ResVersion().c_str(), options.hotfix);
    backend.Wait();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kxw-sample-backend: %s\n", e.what());
    return 1;
  }
  return 0;
}
