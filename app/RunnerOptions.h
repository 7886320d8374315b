#pragma once
#include <optional>
#include <string>
#include <vector>

namespace app {

struct RunnerOptions {
  std::string packageDir = "sample";
  std::string dataDir;        // empty: a folder under the user's state directory
  std::string launchLink;     // the launching link's data text
  std::string inputScript;    // scripted input events (JSON); empty: none
  std::string deviceFile;     // device facts (JSON); empty: the defaults
  std::string mapAsset;       // a map data asset to load and show; empty: none
  std::string scene;          // a package scene to start instead of the first, without the script host; empty: none
  std::string mapPngDir;      // top-down pictures of the facade's map every 30 frames; empty: none
  bool mapTrace = false;      // log the facade's layers whose visible objects changed, each frame
  long guiLogEvery = 0;       // print the debug GUI's controls every N frames; 0: never
  bool actTrace = false;      // log the act sets and acts started, moved, cancelled and ended, each frame
  long slowFrames = 0;        // at the end, log the N frames that took the most time; 0: none
  std::string entranceUrl;    // the entrance service of every environment; empty: the build's
  std::string caFile;         // the CA bundle TLS peers must chain to; empty: the system store
  struct HostMapping {
    std::string host;
    int port = 0;
    std::string toHost;
    int toPort = 0;
    bool operator==(const HostMapping&) const = default;
  };
  std::vector<HostMapping> hostMappings;  // connections for host:port go to toHost:toPort
  int network = 2;            // reachability: 0 none, 1 carrier data, 2 Wi-Fi (local area network)
  long frameLimit = -1;       // -1: until the scripts quit
  int frameRate = 30;
  int logLevel = 3;           // engine log level: 3 lets every type through
  bool realTime = false;      // pace frames on the wall clock instead of stepping
  bool editor = false;        // run as inside the engine's editor
  bool showHelp = false;
};

// Parses the command line; returns an error text for a bad option.
std::optional<std::string> ParseOptions(const std::vector<std::string>& args, RunnerOptions& out);
std::string UsageText();
// The default writable data folder: $XDG_STATE_HOME/kxw, else ~/.local/state/kxw.
std::string DefaultDataDir();

}  // namespace app
