// kxw-pack: builds the bundles of one resource version from a folder of
// assets and a layout file (see ContentBuild.h), and prints the resource
// version text.
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/kxw-pack/ContentBuild.h"

namespace {

constexpr const char* kUsage =
    "usage: kxw-pack --assets DIR --layout FILE [--package DIR] [--cdn DIR]\n"
    "  --assets DIR    the folder of assets; asset paths are the layout's prefix + paths under it\n"
    "  --layout FILE   the layout file: version, bundles and their assets\n"
    "  --package DIR   writes DIR/AssetBundles: the packaged bundles, the manifest bundle and the catalogue\n"
    "  --cdn DIR       writes DIR/android: every bundle as <name>_<hash> and the catalogue as AssetBundles_size_<hash>\n"
    "Prints the resource version, \"<version>;<catalogue hash>\".\n";

}  // namespace

// Exit codes: 0 for a finished build or the help, 1 for a failed build, 2 for a wrong command
// line. Errors go to stderr, so after a build stdout holds just the version.
int main(int argc, char** argv) {
  kxwpack::Options options;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Points at the field the next argument fills; null means no known option. A repeated option
    // overwrites the earlier value.
    std::string* into = a == "--assets" ? &options.assetsDir
                        : a == "--layout" ? &options.layoutFile
                        : a == "--package" ? &options.packageDir
                        : a == "--cdn" ? &options.cdnDir
                                       : nullptr;
    // Must come before the null check, which would reject the help options as unknown.
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // With "--assets" as the last argument, i + 1 equals argc and there is no value to take.
    if (!into || i + 1 >= argc) {
      std::cerr << "kxw-pack: " << (into ? "missing value after " : "unknown option ") << a << "\n" << kUsage;
      return 2;
    }
    *into = argv[++i];
  }
  // An empty value counts as missing, since the fields start out empty.
  if (options.assetsDir.empty() || options.layoutFile.empty() || (options.packageDir.empty() && options.cdnDir.empty())) {
    std::cerr << "kxw-pack: --assets, --layout and at least one of --package and --cdn are needed\n" << kUsage;
    return 2;
  }
  try {
    kxwpack::Result r = kxwpack::Build(options);
    std::cout << r.resVersion << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "kxw-pack: " << e.what() << "\n";
    return 1;
  }
}
