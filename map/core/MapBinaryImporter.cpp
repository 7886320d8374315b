/*
 * Turns the bytes of a map data file into a VarnholtData tree. Load fetches the bytes,
 * LoadFromBytes handles failure, and Read works in two stages: it first unwraps the optional gzip
 * envelope, then reads the two version numbers and hands the reader to the importer registered for
 * the major version. Format errors travel up as MapFileError with an offset, and LoadFromBytes
 * turns them into a log line and empty data. The importer table is shared by the whole process.
 */
#include "map/core/MapBinaryImporter.h"

#include <map>

#include "core/log/D.h"
#include "engine/io/Gzip.h"

using KXW::Map::MapFileError;
using KXW::Map::config::VarnholtData;

namespace {

// Built on first use, so it does not depend on static initialisation order, and never deleted, so
// it outlasts static destruction.
std::map<int32_t, std::unique_ptr<MapBinaryImporter>>& Importers() {
  static auto* importers = [] {
    auto* m = new std::map<int32_t, std::unique_ptr<MapBinaryImporter>>();
    (*m)[1] = std::make_unique<MapBinaryImporterV1>();
    return m;
  }();
  return *importers;
}

// Reads with the reader, turning its end-of-data error into a MapFileError at its position.
template <class F>
auto Guarded(engine::ByteReader& reader, const char* where, F read) {
  try {
    return read();
  } catch (const engine::EndOfDataError&) {
    throw MapFileError(reader.Position(), std::string("data ends early") + where);
  } catch (const MapFileError& e) {
    // An empty suffix rethrows the same error; otherwise the reason is extended and the offset
    // kept.
    if (!*where) throw;
    throw MapFileError(e.offset(), e.reason() + where);
  }
}

}  // namespace

std::unique_ptr<VarnholtData> MapBinaryImporterManager::EmptyData() {
  return std::make_unique<VarnholtData>(0, 0, 0, false);
}

void MapBinaryImporterManager::RegisterImporter(std::unique_ptr<MapBinaryImporter> importer) {
  if (!importer) return;
  const int32_t v = importer->version;
  // For a version already present try_emplace changes nothing, so pointers given out by
  // GetImporter stay valid.
  Importers().try_emplace(v, std::move(importer));
}

MapBinaryImporter* MapBinaryImporterManager::GetImporter(int32_t version) {
  auto it = Importers().find(version);
  return it == Importers().end() ? nullptr : it->second.get();
}

std::string MapBinaryImporterManager::MapName(const std::string& path) {
  // Folders go first, so a dot in a folder name cannot cut the result: "a.b/map.v2.bytes" gives
  // "map".
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::vector<uint8_t> MapBinaryImporterManager::Decompress(std::span<const uint8_t> bytes, int64_t startOffset,
                                                          int32_t originalFileSize, int32_t compressedFileSize) {
  // Offsets 12 and 8 are where the two sizes stand: "comp" takes 4 length bytes and 4 characters,
  // then come the original and the compressed size.
  if (compressedFileSize < 0) {
    throw MapFileError(12, "negative compressed size " + std::to_string(compressedFileSize));
  }
  // Read counts the start back from the end, so 120 compressed bytes in a file of 100 give a start
  // of -20. The signs are checked before the unsigned sum.
  if (startOffset < 0 || static_cast<uint64_t>(startOffset) + static_cast<uint64_t>(compressedFileSize) > bytes.size()) {
    throw MapFileError(12, "compressed size " + std::to_string(compressedFileSize) + " is beyond the file of " +
                               std::to_string(bytes.size()) + " bytes");
  }
  if (originalFileSize < 0) throw MapFileError(8, "negative original size " + std::to_string(originalFileSize));
  if (originalFileSize > MaxOriginalFileSize) {
    throw MapFileError(8, "original size " + std::to_string(originalFileSize) + " is above the maximum of " +
                              std::to_string(MaxOriginalFileSize));
  }
  try {
    return engine::GzipInflate(bytes.subspan(static_cast<size_t>(startOffset), static_cast<size_t>(compressedFileSize)),
                               static_cast<size_t>(originalFileSize));
  } catch (const engine::GzipError& e) {
    throw MapFileError(static_cast<size_t>(startOffset), e.what());
  }
}

std::unique_ptr<VarnholtData> MapBinaryImporterManager::Read(std::span<const uint8_t> bytes, const std::string& path,
                                                             MapFileEnvelope* envelope) {
  MapFileEnvelope env;
  engine::ByteReader file(bytes);
  // Declared out here because body points into it until the importer is done.
  std::vector<uint8_t> inflated;
  std::span<const uint8_t> body = bytes;
  size_t bodyStart = 0;
  Guarded(file, "", [&] {
    if (KXW::Map::Utils::ReadString(file) == "comp") {
      env.compressed = true;
      env.originalFileSize = file.ReadInt32();
      env.compressedFileSize = file.ReadInt32();
      // Bytes between the sizes and the gzip member are skipped, as only the end of the file
      // counts.
      inflated = Decompress(bytes, static_cast<int64_t>(bytes.size()) - env.compressedFileSize, env.originalFileSize,
                            env.compressedFileSize);
      body = inflated;
    } else {
      // The body stays the whole file here, so error offsets count from the file's start.
      bodyStart = file.Position();
    }
    return 0;
  });
  engine::ByteReader reader(body);
  reader.SetPosition(bodyStart);
  const char* where = env.compressed ? " (in the inflated body)" : "";
  return Guarded(reader, where, [&]() -> std::unique_ptr<VarnholtData> {
    env.majorVersion = reader.ReadInt32();
    env.minorVersion = reader.ReadInt32();
    // Set before the importer is looked up, so the caller learns the versions even when none is
    // found or loading throws.
    if (envelope) *envelope = env;
    MapBinaryImporter* importer = GetImporter(env.majorVersion);
    // An unknown major version reads as the empty map, without a message.
    if (!importer) return EmptyData();
    return importer->Load(env.minorVersion, MapName(path), reader);
  });
}

std::unique_ptr<VarnholtData> MapBinaryImporterManager::LoadFromBytes(std::span<const uint8_t> bytes,
                                                                      const std::string& path) {
  try {
    return Read(bytes, path);
  } catch (const MapFileError& e) {
    // What was registered points into the tree just dropped, or blocks the ids of the next load.
    KXW::Map::config::BaseObject::Clear();
    D::Error("map data {0}: {1}", path, e.what());
    return EmptyData();
  }
}

std::unique_ptr<VarnholtData> MapBinaryImporterManager::Load(const std::string& path) {
  auto bytes = KXW::Map::Utils::GetBytes(path);
  // No bytes means no log line from here, and the id registry is left as it was.
  if (!bytes) return EmptyData();
  return LoadFromBytes(*bytes, path);
}
