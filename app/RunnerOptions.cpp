/*
 * Turns the command line into a RunnerOptions in one pass from left to right. An option with a
 * value takes the argument after it, checks it and stores it, and the first bad one ends the pass
 * with an error text. Whatever was stored before that point stays in the caller's struct, so after
 * an error its contents are only partly filled. A repeated option overwrites its earlier value,
 * except for host mappings, which add up. The data folder gets its default last, once the
 * arguments have had their chance to name one.
 */
#include "app/RunnerOptions.h"

#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace app {
namespace {

bool ParseLong(const std::string& text, long& out) {
  try {
    size_t used = 0;
    out = std::stol(text, &used);
    // stol stops at the first character that isn't part of the number, so the count of characters
    // used must cover the whole text: "10x" uses 2 of 3 and is refused, though out already holds
    // 10.
    return used == text.size();
  } catch (const std::exception&) {
    // Text without digits and a number too big for long both arrive here as exceptions; out is
    // then unchanged.
    return false;
  }
}

// "host:port" with a port from 1 to 65535.
bool ParseHostPort(const std::string& text, std::string& host, int& port) {
  // The last colon splits the text, so a host may hold colons itself: "::1:443" gives host "::1"
  // and port 443.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  long n = 0;
  // Nothing after the colon fails in ParseLong. host and port are written only after this check,
  // so a refused text leaves them alone.
  if (!ParseLong(text.substr(colon + 1), n) || n < 1 || n > 65535) return false;
  host = text.substr(0, colon);
  port = static_cast<int>(n);
  return true;
}

// "http://HOST..." or "https://HOST...", HOST not empty.
bool IsWebAddress(const std::string& text) {
  for (const char* scheme : {"http://", "https://"}) {
    const std::string_view s(scheme);
    if (text.size() > s.size() && text.compare(0, s.size(), s) == 0 && text.find_first_of("/:?#", s.size()) != s.size())
      return true;
  }
  return false;
}

}  // namespace

// The defaults and ranges in this text are written by hand; a changed initializer in RunnerOptions
// or a changed check in ParseOptions needs the same change here.
std::string UsageText() {
  return "usage: kxw [options]\n"
         "  --package DIR     game package folder (default: sample)\n"
         "  --data DIR        writable data folder (default: $XDG_STATE_HOME/kxw)\n"
         "  --link TEXT       data text of the launching link (e.g. \"env=dev&open_log=true\")\n"
         "  --input FILE      scripted input: JSON events at frame numbers\n"
         "  --device FILE     device facts (JSON: processorCount, deviceModel, ...)\n"
         "  --scene NAME      start that scene of the package instead of its first, without scripts (e.g. MapOffline)\n"
         "  --map ASSET       load and step a map data asset (e.g. Assets/Res/Map/MapData/mapData.bytes)\n"
         "  --map-trace       log, each frame, the map layers whose visible objects changed, and LOD changes\n"
         "  --act-trace       log, each frame, the act sets started, moved, cancelled or ended and the acts made or ended\n"
         "  --map-png DIR     write top-down pictures of the loaded map and of its overlays every 30 frames and at the last\n"
         "  --gui-log N       print the debug GUI's controls (the developer overlay) every N frames\n"
         "  --slow-frames N   at the end, log the N frames that took the most main-thread time\n"
         "  --entrance URL    the entrance service of every environment (e.g. a loopback backend)\n"
         "  --ca-file FILE    CA certificates (PEM) that TLS peers must chain to (default: the system's)\n"
         "  --map-host H:P=T:Q  connect to T:Q for host H port P; TLS still checks H (repeatable)\n"
         "  --network KIND    the device's network: none, carrier or wifi (default: wifi)\n"
         "  --frames N        stop after N frames (default: run until the scripts quit)\n"
         "  --fps N           target frame rate (default: 30)\n"
         "  --log-level N     engine log level 0..4 (default: 3, everything)\n"
         "  --real-time       pace frames on the wall clock\n"
         "  --editor          run as inside the engine's editor (editor short-cuts of the facades)\n"
         "  --help            this text\n";
}

// A variable that is set but empty counts as unset. With neither variable usable, the folder is
// relative to the current directory.
std::string DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) return std::string(xdg) + "/kxw";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/state/kxw";
  return ".kxw-data";
}

std::optional<std::string> ParseOptions(const std::vector<std::string>& args, RunnerOptions& out) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i past the value, so the loop doesn't read it as an option. The value is taken
    // whatever it looks like: "--package --data" makes "--data" the package folder.
    auto value = [&](std::string& into) -> bool {
      if (i + 1 >= args.size()) return false;
      into = args[++i];
      return true;
    };
    std::string v;
    long n = 0;
    if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad option further along still returns an error.
      out.showHelp = true;
    } else if (a == "--real-time") {
      out.realTime = true;
    } else if (a == "--editor") {
      out.editor = true;
    } else if (a == "--package") {
      if (!value(out.packageDir)) return "--package needs a folder";
    } else if (a == "--data") {
      if (!value(out.dataDir)) return "--data needs a folder";
    } else if (a == "--link") {
      if (!value(out.launchLink)) return "--link needs a text";
    } else if (a == "--input") {
      if (!value(out.inputScript)) return "--input needs a file";
    } else if (a == "--device") {
      if (!value(out.deviceFile)) return "--device needs a file";
    } else if (a == "--scene") {
      // An empty name is refused because an empty scene means that none was asked for; value() has
      // to run first, since it fills the string being tested.
      if (!value(out.scene) || out.scene.empty()) return "--scene needs a scene name";
    } else if (a == "--map") {
      if (!value(out.mapAsset)) return "--map needs an asset path";
    } else if (a == "--map-trace") {
      out.mapTrace = true;
    } else if (a == "--act-trace") {
      out.actTrace = true;
    } else if (a == "--map-png") {
      if (!value(out.mapPngDir) || out.mapPngDir.empty()) return "--map-png needs a folder";
    } else if (a == "--entrance") {
      if (!value(out.entranceUrl) || out.entranceUrl.empty()) return "--entrance needs an address";
      if (!IsWebAddress(out.entranceUrl)) return "--entrance needs an http:// or https:// address, not " + out.entranceUrl;
    } else if (a == "--ca-file") {
      if (!value(out.caFile) || out.caFile.empty()) return "--ca-file needs a file";
    } else if (a == "--map-host") {
      RunnerOptions::HostMapping m;
      // The first "=" separates the two sides, and a missing value is treated like a missing "=".
      // For "a:443=b:4431", eq is 5, and the sides are "a:443" and "b:4431".
      const size_t eq = value(v) ? v.find('=') : std::string::npos;
      if (eq == std::string::npos || !ParseHostPort(v.substr(0, eq), m.host, m.port) ||
          !ParseHostPort(v.substr(eq + 1), m.toHost, m.toPort))
        return "--map-host needs HOST:PORT=TOHOST:PORT";
      out.hostMappings.push_back(std::move(m));
    } else if (a == "--network") {
      if (!value(v)) return "--network needs none, carrier or wifi";
      if (v == "none") {
        // Run casts these numbers straight to engine::NetworkReachability, so they have to agree
        // with that enum.
        out.network = 0;
      } else if (v == "carrier") {
        out.network = 1;
      } else if (v == "wifi") {
        out.network = 2;
      } else {
        return "--network needs none, carrier or wifi, not " + v;
      }
    } else if (a == "--frames") {
      // Negative counts are refused, as -1 in frameLimit stands for no limit; 0 is a real limit.
      if (!value(v) || !ParseLong(v, n) || n < 0) return "--frames needs a count of 0 or more";
      out.frameLimit = n;
    } else if (a == "--fps") {
      if (!value(v) || !ParseLong(v, n) || n <= 0 || n > 1000) return "--fps needs a rate from 1 to 1000";
      out.frameRate = static_cast<int>(n);
    } else if (a == "--gui-log") {
      if (!value(v) || !ParseLong(v, n) || n <= 0) return "--gui-log needs a frame count of 1 or more";
      out.guiLogEvery = n;
    } else if (a == "--slow-frames") {
      if (!value(v) || !ParseLong(v, n) || n <= 0) return "--slow-frames needs a count of 1 or more";
      out.slowFrames = n;
    } else if (a == "--log-level") {
      if (!value(v) || !ParseLong(v, n) || n < 0 || n > 4) return "--log-level needs a level from 0 to 4";
      out.logLevel = static_cast<int>(n);
    } else {
      return "unknown option: " + a;
    }
  }
  // Also covers "--data" given with an empty text.
  if (out.dataDir.empty()) out.dataDir = DefaultDataDir();
  return std::nullopt;
}

}  // namespace app
