#pragma once
// For the update tests: content built by kxw-pack into the package and the
// delivery folder, served by the counting loopback server. Include it from
// tests only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot/bundles/BundleTesting.h"
#include "engine/assets/BundleCache.h"
#include "testing/ContentServer.h"

namespace AB::testing {

using Cdn = testing_fixtures::ContentServer;

class UpdateTest : public BundleTest {
 protected:
  // The client's kept-open connections go first, or the server waits them out.
  ~UpdateTest() override { engine::WebRequests::ResetForTests(); }

  struct Bundle {
    std::string name;
    std::string text;  // its one asset; the length sets the bundle's size
    bool inPack = false;
  };

  // Packs the bundles as one resource version and announces it at the
  // counting server; the resource version.
  std::string Publish(const std::string& version, const std::vector<Bundle>& bundles) {
    engine::Directory::Delete(root / "assets", true);
    std::string layout = R"({"version": ")" + version + R"(", "bundles": [)";
    for (size_t i = 0; i < bundles.size(); ++i) {
      const Bundle& b = bundles[i];
      std::string folder = "B" + std::to_string(i);
      Write(folder + "/data.txt", b.text);
      layout += std::string(i ? "," : "") + R"({"name": ")" + b.name + R"(", "assets": [")" + folder +
                R"("], "inPack": )" + (b.inPack ? "true" : "false") + "}";
    }
    layout += "]}";
    std::string resVersion = Pack(layout);
    KXW::Entrance::SetEntranceInfo("cdn_url", cdn.Url("/"));
    KXW::Entrance::SetEntranceInfo("res_version", resVersion);
    Assets::AssetPath = cdn.Url("/");
    return resVersion;
  }
  static std::vector<Bundle> Numbered(int n) {
    std::vector<Bundle> list;
    for (int i = 0; i < n; ++i) list.push_back({"b" + std::to_string(i) + ".ab", std::string(100 * (i + 1), 'x')});
    return list;
  }
  // The server path of a changed bundle.
  static std::string PathOf(const BundleData& d) { return "/android/" + d.bundleName + "_" + d.bundleHash; }
  static std::vector<BundleData> Changed() {
    std::vector<BundleData> list;
    for (const auto& [name, d] : Bundles::GetChangedList()) list.push_back(d);
    return list;
  }
  static bool Cached(const BundleData& d) { return engine::BundleCache::IsVersionCached(d.bundleName, d.bundleHash128()); }

  // Advances frames and the network until done() or a bound of rounds.
  template <class F>
  bool PumpUntil(F done) {
    return testing_fixtures::ContentServer::PumpUntil([&] {
      player.Step(0);
      return done();
    });
  }

  Cdn cdn{root / "cdn"};
};

}  // namespace AB::testing
