/*
 * Checks ParseOptions through its result and the struct it fills: no value returned means the
 * arguments were accepted, a text means they were refused. The files, folders and addresses in the
 * arguments are only strings here, since parsing opens none of them.
 */
#include "app/RunnerOptions.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(RunnerOptionsTest, DefaultsAndValues) {
  RunnerOptions o;
  ASSERT_FALSE(ParseOptions({}, o));
  EXPECT_EQ(o.packageDir, "sample");
  // The folder itself depends on the environment of the test run, so only its presence is checked.
  EXPECT_FALSE(o.dataDir.empty());
  EXPECT_EQ(o.frameLimit, -1);

  RunnerOptions p;
  ASSERT_FALSE(ParseOptions({"--package", "pkg", "--data", "/tmp/d", "--link", "env=dev", "--frames", "10",
                             "--fps", "60", "--log-level", "0", "--input", "taps.json", "--device", "phone.json", "--editor",
                             "--gui-log", "30", "--act-trace", "--slow-frames", "5"},
                            p));
  EXPECT_EQ(p.packageDir, "pkg");
  EXPECT_EQ(p.dataDir, "/tmp/d");
  EXPECT_EQ(p.launchLink, "env=dev");
  EXPECT_EQ(p.frameLimit, 10);
  EXPECT_EQ(p.frameRate, 60);
  EXPECT_EQ(p.logLevel, 0);
  EXPECT_EQ(p.inputScript, "taps.json");
  EXPECT_EQ(p.deviceFile, "phone.json");
  EXPECT_TRUE(p.editor);
  // o was parsed from no arguments, so the checks on it show the defaults beside the values given
  // to p.
  EXPECT_FALSE(o.editor);
  EXPECT_EQ(p.guiLogEvery, 30);
  EXPECT_EQ(o.guiLogEvery, 0);
  EXPECT_TRUE(p.actTrace);
  EXPECT_EQ(p.slowFrames, 5);
  EXPECT_EQ(o.slowFrames, 0);
  EXPECT_FALSE(o.actTrace);
  EXPECT_EQ(o.network, 2);
  EXPECT_EQ(o.entranceUrl, "");

  // The address carries a port to show that a host ended by ":" is accepted just as one ended by
  // "/".
  for (auto [word, kind] : {std::pair{"none", 0}, std::pair{"carrier", 1}, std::pair{"wifi", 2}}) {
    RunnerOptions n;
    ASSERT_FALSE(ParseOptions({"--network", word, "--entrance", "http://127.0.0.1:9/entrance"}, n));
    EXPECT_EQ(n.network, kind) << word;
    EXPECT_EQ(n.entranceUrl, "http://127.0.0.1:9/entrance");
  }
}

// Covers missing values, text that isn't a number, numbers just or far outside their range, an
// unknown option and addresses without a web scheme or a host. Only the presence of an error is
// checked, not its wording.
TEST(RunnerOptionsTest, BadOptionsAreErrors) {
  const std::vector<std::vector<std::string>> bad = {
      {"--frames"}, {"--frames", "x"}, {"--frames", "-2"}, {"--fps", "0"}, {"--log-level", "9"}, {"--input"}, {"--device"}, {"--nope"},
      {"--network"}, {"--network", "5g"}, {"--entrance"}, {"--entrance", ""}, {"--entrance", "notaurl"},
      {"--entrance", "http://"}, {"--entrance", "http:///entrance"}, {"--entrance", "ftp://127.0.0.1/entrance"},
      {"--gui-log", "0"}, {"--gui-log"}, {"--slow-frames", "0"}, {"--slow-frames"}};
  for (const auto& args : bad) {
    RunnerOptions o;
    EXPECT_TRUE(ParseOptions(args, o).has_value()) << args[0];
  }
}

TEST(RunnerOptionsTest, CaFileAndHostMappings) {
  RunnerOptions o;
  ASSERT_FALSE(ParseOptions({"--ca-file", "/tmp/ca.pem", "--map-host", "auth2.kxw.localhost:443=127.0.0.1:4431",
                             "--map-host", "name.kxw.localhost:443=127.0.0.1:4432"},
                            o));
  EXPECT_EQ(o.caFile, "/tmp/ca.pem");
  using M = RunnerOptions::HostMapping;
  // The mappings must come out in the order given, each with all four fields equal.
  EXPECT_EQ(o.hostMappings, (std::vector<M>{M{"auth2.kxw.localhost", 443, "127.0.0.1", 4431},
                                            M{"name.kxw.localhost", 443, "127.0.0.1", 4432}}));
  // In turn: no "=" twice, no port on the target, no port on the source, port 0, a port above
  // 65535, an empty host and a port that isn't a number. All share one error text.
  for (const char* bad : {"", "a:443", "a:443=b", "a=b:1", "a:0=b:1", "a:443=b:70000", ":443=b:1", "a:x=b:1"}) {
    RunnerOptions r;
    EXPECT_EQ(ParseOptions({"--map-host", bad}, r), "--map-host needs HOST:PORT=TOHOST:PORT") << bad;
  }
  RunnerOptions r;
  EXPECT_EQ(ParseOptions({"--ca-file"}, r), "--ca-file needs a file");
}

TEST(RunnerOptionsTest, AMapToShow) {
  RunnerOptions o;
  ASSERT_FALSE(ParseOptions({"--map", "Assets/Res/Map/MapData/mapData.bytes"}, o));
  EXPECT_EQ(o.mapAsset, "Assets/Res/Map/MapData/mapData.bytes");
  RunnerOptions none;
  EXPECT_EQ(ParseOptions({"--map"}, none), "--map needs an asset path");
  // Parses into the same o again; ParseOptions resets nothing, so the map asset from the first
  // call would still be there.
  ASSERT_FALSE(ParseOptions({"--map-png", "map-out"}, o));
  EXPECT_EQ(o.mapPngDir, "map-out");
  EXPECT_EQ(ParseOptions({"--map-png"}, none), "--map-png needs a folder");
}

TEST(RunnerOptionsTest, ASceneStartedByName) {
  RunnerOptions o;
  EXPECT_TRUE(o.scene.empty()) << "the package's first scene by default";
  ASSERT_FALSE(ParseOptions({"--scene", "MapOffline"}, o));
  EXPECT_EQ(o.scene, "MapOffline");
  RunnerOptions none;
  EXPECT_EQ(ParseOptions({"--scene"}, none), "--scene needs a scene name");
  // Here a value is present but empty, so it passes value() and is stopped by the check for
  // emptiness, with the same text as a missing one.
  EXPECT_EQ(ParseOptions({"--scene", ""}, none), "--scene needs a scene name");
}

}  // namespace
}  // namespace app
