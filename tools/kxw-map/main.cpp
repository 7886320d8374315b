// kxw-map: builds a map data file from a JSON description (see
// MapDescription.h), or prints what a map data file holds.
#include <iostream>
#include <string>
#include <string_view>

#include "engine/io/File.h"
#include "map/core/MapBinaryWriterV1.h"
#include "map/core/MapFileUtils.h"
#include "tools/kxw-map/MapDescription.h"

namespace {

// The default minor version comes from the writer's Options, not from the option parsing in Build,
// so this text has to follow any change there.
constexpr const char* kUsage =
    "usage: kxw-map build DESCRIPTION OUT [--minor N] [--gzip]\n"
    "       kxw-map terrain-lod DESCRIPTION OUT [--layer NAME]\n"
    "       kxw-map info FILE\n"
    "  build   writes the map data file of a JSON description; minor version 1-15 (default 15),\n"
    "          plain or in the gzip envelope\n"
    "  terrain-lod  writes the terrain LOD file of the description's blend-terrain layer (\"farLODs\")\n"
    "  info    prints the envelope, the versions and every section of a map data file;\n"
    "          a damaged file prints \"offset N: reason\" and exits 1\n";

// Returns 2 for a bad command line, 1 when reading, building or writing fails, and 0 on success.
// Options are accepted only after the two paths, from argv[4] on.
int Build(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << kUsage;
    return 2;
  }
  KXW::Map::MapBinaryWriterV1::Options options;
  for (int i = 4; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--gzip") {
      options.gzip = true;
    } else if (a == "--minor" && i + 1 < argc) {
      try {
        // The pre-increment consumes the value, so with "--minor 12 --gzip" the loop goes on at
        // "--gzip". A "--minor" with nothing after it fails the bounds test above and is reported
        // as an unknown option.
        options.minorVersion = std::stoi(argv[++i]);
      } catch (const std::exception&) {
        std::cerr << "kxw-map: --minor needs a number\n";
        return 2;
      }
    } else {
      std::cerr << "kxw-map: unknown option " << a << "\n" << kUsage;
      return 2;
    }
  }
  try {
    const auto data = kxwmap::ReadDescription(engine::File::ReadAllText(argv[2]));
    // The whole file is built in memory before the output is touched, so a mistake in the
    // description leaves an existing OUT as it was.
    engine::File::WriteAllBytes(argv[3], KXW::Map::MapBinaryWriterV1::Write(*data, options));
    data->OnDestroy();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "kxw-map: " << argv[2] << ": " << e.what() << "\n";
    return 1;
  }
}

int TerrainLOD(int argc, char** argv) {
  std::string layer;
  // Only two shapes are accepted: exactly two paths, or two paths followed by "--layer NAME".
  // Without a name the layer stays empty, and the reader takes the first one with "farLODs".
  if (argc == 6 && std::string_view(argv[4]) == "--layer") {
    layer = argv[5];
  } else if (argc != 4) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    const KXW::Map::TerrainLODFile file = kxwmap::ReadTerrainLOD(engine::File::ReadAllText(argv[2]), layer);
    engine::File::WriteAllBytes(argv[3], KXW::Map::WriteTerrainLODFile(file));
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "kxw-map: " << argv[2] << ": " << e.what() << "\n";
    return 1;
  }
}

int Info(const char* file) {
  try {
    std::cout << kxwmap::Info(engine::File::ReadAllBytes(file));
    // Handlers are tried in order, so this one has to precede the general one. Damage is a result
    // of the command and goes to standard output in the form the usage text promises; other
    // failures go to standard error with the file's name.
    return 0;
  } catch (const KXW::Map::MapFileError& e) {
    std::cout << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "kxw-map: " << file << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A string_view must not be made from a null argv[1], so a missing command becomes an empty one,
  // which matches nothing and ends at the usage text with exit code 2.
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "build") return Build(argc, argv);
  if (command == "terrain-lod") return TerrainLOD(argc, argv);
  if (command == "info" && argc == 3) return Info(argv[2]);
  if (command == "--help" || command == "-h") {
    std::cout << kUsage;
    return 0;
  }
  std::cerr << kUsage;
  return 2;
}
