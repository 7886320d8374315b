// kxw-sample-backend: the sample's entrance service and content server on
// loopback, with the platform services' HTTPS face, for `make run`. It writes
// its port, the face's CA and host mappings to files and stops by itself.
#include <cstdio>
#include <exception>
#include <string>

#include "tools/kxw-sample-backend/SampleBackend.h"

namespace {

const char* kUsage =
    "usage: kxw-sample-backend --content DIR [options]\n"
    "  --content DIR      the packed server content (cdn/ and res_version.txt)\n"
    "  --port-file FILE   written with the port once listening (after the two below)\n"
    "  --write-ca FILE    written with the HTTPS face's CA certificate (PEM)\n"
    "  --hosts-file FILE  written with the HTTPS face's host mappings, one HOST:443=127.0.0.1:PORT a line\n"
    "  --time-limit SEC   stop by itself after this long (default 120; 0: never)\n"
    "  --hotfix N         the update type the entrance answers: 1 no update, 2 update at start (default),\n"
    "                     3 update in the game, 4 an update from the store (the loading screen's store box)\n";

}  // namespace

// Exit codes: 0 after help or a normal end, 1 when the backend fails to start or run, 2 for bad
// usage.
int main(int argc, char** argv) {
  sample_backend::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option that needs a value but stands last matches no branch below, so a lone "--content"
    // is reported as a bad option.
    const bool hasValue = i + 1 < argc;
    if (a == "--help" || a == "-h") {
      std::printf("%s", kUsage);
      return 0;
    }
    try {
      if (a == "--content" && hasValue) {
        // Advancing i consumes the value, so the loop does not read it as an option of its own.
        options.contentDir = argv[++i];
      } else if (a == "--port-file" && hasValue) {
        options.portFile = argv[++i];
      } else if (a == "--write-ca" && hasValue) {
        options.caFile = argv[++i];
      } else if (a == "--hosts-file" && hasValue) {
        options.hostsFile = argv[++i];
      } else if (a == "--time-limit" && hasValue) {
        options.timeLimitSeconds = std::stod(argv[++i]);
      } else if (a == "--hotfix" && hasValue) {
        options.hotfix = std::stoi(argv[++i]);
      } else {
        std::fprintf(stderr, "kxw-sample-backend: bad option %s\n%s", a.c_str(), kUsage);
        return 2;
      }
    } catch (const std::exception&) {
      // std::stod and std::stoi throw both for text that is no number and for one out of range;
      // either ends here.
      std::fprintf(stderr, "kxw-sample-backend: %s needs a number\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  // The content folder has no default and must be given. A limit of 0 passes, because Start then
  // creates no timer thread.
  if (options.contentDir.empty() || options.timeLimitSeconds < 0) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  try {
    // The backend lives inside the try block, so its destructor stops the threads before an error
    // is printed below.
    sample_backend::SampleBackend backend(options);
    backend.Start();
    // Printed after Start because the URL, the resource version and the face's port are filled in
    // by it.
    std::fprintf(stderr, "kxw-sample-backend: %s on %s (resources %s, hotfix %d), platform services on port %d\n",
                 options.contentDir.c_str(), backend.Url().c_str(), backend.ResVersion().c_str(), options.hotfix,
                 backend.Face().Port());
    // Blocks the main thread until the timer stops the server; with a limit of 0 it holds until
    // the process is ended from outside.
    backend.Wait();
    // Nothing else stops it: a run still going has lost its backend from here on.
    if (options.timeLimitSeconds > 0)
      std::fprintf(stderr, "kxw-sample-backend: stopped after its time limit of %g s\n", options.timeLimitSeconds);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kxw-sample-backend: %s\n", e.what());
    return 1;
  }
  return 0;
}
