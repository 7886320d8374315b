#pragma once
// Readers of the map data file, one per major version, and the entry point
// that unwraps the envelope and picks the reader.
//
// Envelope: a leading string; "comp" (exactly) means int32 original size,
// int32 compressed size and a gzip member in the last compressed-size bytes
// of the file, whose data is the body; any other string is followed by the
// body itself. Body: int32 major version, int32 minor version, records.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/io/ByteReader.h"
#include "map/core/MapFileUtils.h"
#include "map/core/VarnholtData.h"

class MapBinaryImporter {
 public:
  explicit MapBinaryImporter(int32_t version) : version(version) {}
  virtual ~MapBinaryImporter() = default;
  // Throws MapFileError (or the reader's EndOfDataError) for data it cannot read.
  virtual std::unique_ptr<KXW::Map::config::VarnholtData> Load(int32_t minorVersion, const std::string& mapName,
                                                               engine::ByteReader& reader) = 0;
  const int32_t version;
};

class MapBinaryImporterV1 : public MapBinaryImporter {
 public:
  MapBinaryImporterV1() : MapBinaryImporter(1) {}
  std::unique_ptr<KXW::Map::config::VarnholtData> Load(int32_t minorVersion, const std::string& mapName,
                                                       engine::ByteReader& reader) override;

 private:
  class Reading;
};

// What the envelope and the version header of a file say.
struct MapFileEnvelope {
  bool compressed = false;
  int32_t originalFileSize = 0;
  int32_t compressedFileSize = 0;
  int32_t majorVersion = 0;
  int32_t minorVersion = 0;
};

class MapBinaryImporterManager {
 public:
  // Larger bodies are refused before anything is allocated for them.
  static inline int64_t MaxOriginalFileSize = 256LL * 1024 * 1024;

  // Never null: the map read from the asset, or the empty data when the asset
  // is missing, its major version has no reader (logged) or it cannot be read
  // (logged with the path, the offset and the reason; the id registry is emptied).
  static std::unique_ptr<KXW::Map::config::VarnholtData> Load(const std::string& path);
  // The same over the bytes of a file; the name is the map name's source.
  static std::unique_ptr<KXW::Map::config::VarnholtData> LoadFromBytes(std::span<const uint8_t> bytes,
                                                                      const std::string& path);
  // Reads or throws MapFileError; a major version without a reader gives the
  // empty data and an error line. The envelope is reported when asked for.
  static std::unique_ptr<KXW::Map::config::VarnholtData> Read(std::span<const uint8_t> bytes,
                                                             const std::string& path,
                                                             MapFileEnvelope* envelope = nullptr);
  // The first importer of a version stays.
  static void RegisterImporter(std::unique_ptr<MapBinaryImporter> importer);
  static MapBinaryImporter* GetImporter(int32_t version);
  // The inflated body: exactly originalFileSize bytes, zero past the member's data.
  static std::vector<uint8_t> Decompress(std::span<const uint8_t> bytes, int64_t startOffset,
                                         int32_t originalFileSize, int32_t compressedFileSize);
  // The file name of a path without folders and from its first '.' on.
  static std::string MapName(const std::string& path);

  static std::unique_ptr<KXW::Map::config::VarnholtData> EmptyData();
};
