/*
 * Reads and writes the terrain LOD file: asset paths, then block grids, then LOD settings, each
 * list led by its count. The reader checks every field through FieldReader, whose position
 * advances with each read, so the calls must follow the file's order. The first bad field throws a
 * Refusal, which ReadTerrainLODFile turns into an error text with the byte offset. The writer puts
 * out the same layout without checks.
 */
#include "map/layers/terrain/TerrainLODFile.h"

#include <cmath>
#include <string_view>

#include "engine/io/ByteReader.h"

namespace KXW::Map {

namespace {

// Thrown by FieldReader and caught in ReadTerrainLODFile; other exceptions, such as a failed
// allocation, pass through.
struct Refusal {
  size_t offset;
  std::string reason;
};

// Reads one named field at a time; a field the bytes left cannot hold refuses the file.
class FieldReader {
 public:
  explicit FieldReader(std::span<const uint8_t> bytes) : mReader(bytes) {}

  int32_t Int(std::string_view field) {
    Need(4, field);
    return mReader.ReadInt32();
  }
  float Finite(std::string_view field) {
    Need(4, field);
    // Taken before the read, so that a refusal points at the start of the number and not past it.
    const size_t at = mReader.Position();
    const float v = mReader.ReadSingle();
    if (!std::isfinite(v)) Refuse(at, std::string(field) + " is not a finite number");
    return v;
  }
  // A count of elements of at least elementBytes each.
  int32_t Count(std::string_view field, size_t elementBytes) {
    const size_t at = mReader.Position();
    const int32_t n = Int(field);
    if (n < 0) Refuse(at, std::string(field) + " " + std::to_string(n) + " is negative");
    // Bounds the count before the caller allocates for it: with 100 bytes left and 4 bytes an
    // element, 25 is the most accepted. The product is formed in 64 bits so it cannot wrap. An
    // elementBytes of 0 leaves just the test for a negative count.
    if (static_cast<uint64_t>(n) * elementBytes > mReader.Remaining()) {
      Refuse(at, std::string(field) + " " + std::to_string(n) + " is more than the " +
                     std::to_string(mReader.Remaining()) + " bytes left can hold");
    }
    return n;
  }
  std::string Text(std::string_view field) {
    const size_t at = mReader.Position();
    const int32_t length = Int(field);
    // A zero or negative length is an empty string and takes no bytes beyond the length itself.
    if (length < 1) return {};
    if (static_cast<size_t>(length) > mReader.Remaining()) {
      Refuse(at, std::string(field) + " length " + std::to_string(length) + " runs past the end");
    }
    const std::span<const uint8_t> s = mReader.ReadSpan(static_cast<size_t>(length));
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
  }
  size_t Position() const { return mReader.Position(); }
  size_t Remaining() const { return mReader.Remaining(); }
  [[noreturn]] static void Refuse(size_t offset, std::string reason) { throw Refusal{offset, std::move(reason)}; }

 private:
  void Need(size_t n, std::string_view field) {
    if (mReader.Remaining() >= n) return;
    std::string reason = "the file ends inside ";
    reason += field;
    Refuse(mReader.Position(), std::move(reason));
  }
  engine::ByteReader mReader;
};

std::string Indexed(const char* what, size_t i) { return std::string(what) + " " + std::to_string(i); }

}  // namespace

TerrainLODFileResult ReadTerrainLODFile(std::span<const uint8_t> bytes, int32_t maxSettings) {
  TerrainLODFileResult result;
  FieldReader r(bytes);
  try {
    TerrainLODFile file;
    // An asset path takes at least the 4 bytes of its length.
    const int32_t assetCount = r.Count("asset count", 4);
    file.assetPaths.reserve(static_cast<size_t>(assetCount));
    for (int32_t i = 0; i < assetCount; ++i) file.assetPaths.push_back(r.Text(Indexed("asset path", i)));

    // A grid takes at least 8 bytes, its rows and columns.
    const int32_t gridCount = r.Count("grid count", 8);
    file.grids.resize(static_cast<size_t>(gridCount));
    for (size_t g = 0; g < file.grids.size(); ++g) {
      TerrainLODFile::Grid& grid = file.grids[g];
      const std::string name = Indexed("grid", g);
      const size_t at = r.Position();
      // The dimensions are passed with 0 bytes an element because neither alone tells the size;
      // their product is tested next.
      grid.rows = r.Count(name + " rows", 0);
      grid.cols = r.Count(name + " columns", 0);
      // 16 bytes a block: the position and the asset index. Rows x columns fits 64 bits, times 16 may not.
      if (static_cast<uint64_t>(grid.rows) * static_cast<uint64_t>(grid.cols) > r.Remaining() / 16) {
        FieldReader::Refuse(at, name + " of " + std::to_string(grid.rows) + " x " + std::to_string(grid.cols) +
                                    " blocks is more than the " + std::to_string(r.Remaining()) + " bytes left hold");
      }
      grid.blocks.resize(static_cast<size_t>(grid.rows) * static_cast<size_t>(grid.cols));
      for (size_t b = 0; b < grid.blocks.size(); ++b) {
        TerrainLODFile::Block& block = grid.blocks[b];
        const std::string field = name + " block " + std::to_string(b);
        block.position.x = r.Finite(field + " x");
        block.position.y = r.Finite(field + " y");
        block.position.z = r.Finite(field + " z");
        const size_t indexAt = r.Position();
        block.assetIndex = r.Int(field + " asset index");
        // Every block needs a listed asset, so a file without assets can hold only empty grids.
        if (block.assetIndex < 0 || block.assetIndex >= assetCount) {
          FieldReader::Refuse(indexAt, field + " names asset " + std::to_string(block.assetIndex) + " of " +
                                           std::to_string(assetCount));
        }
      }
    }

    const size_t settingsAt = r.Position();
    // A setting takes 12 bytes: the camera height and two block sizes.
    const int32_t settingCount = r.Count("setting count", 12);
    // Setting k goes with grid k, so there may be more grids than settings but not the reverse.
    if (settingCount > gridCount) {
      FieldReader::Refuse(settingsAt, std::to_string(settingCount) + " settings but only " +
                                          std::to_string(gridCount) + " grids");
    }
    if (settingCount > maxSettings) {
      FieldReader::Refuse(settingsAt, std::to_string(settingCount) + " settings for a layer of " +
                                          std::to_string(maxSettings) + " LODs");
    }
    file.settings.resize(static_cast<size_t>(settingCount));
    for (size_t k = 0; k < file.settings.size(); ++k) {
      TerrainLODFile::Setting& s = file.settings[k];
      const std::string name = Indexed("setting", k);
      s.cameraHeight = r.Finite(name + " camera height");
      const size_t sizesAt = r.Position();
      s.blockSize = r.Int(name + " block size");
      s.realBlockSize = r.Int(name + " real block size");
      // Block sizes serve as divisors when world positions are turned into block coordinates, so 0
      // must not get through.
      if (s.blockSize < 1 || s.realBlockSize < 1) {
        FieldReader::Refuse(sizesAt, name + " has block size " + std::to_string(s.blockSize) +
                                         " and real block size " + std::to_string(s.realBlockSize) +
                                         "; both must be at least 1");
      }
    }
    // Bytes after the last setting do not refuse the file; their number is reported to the caller.
    result.trailingBytes = r.Remaining();
    // Filled in only once every field has passed, so a refused file leaves no partial data in the
    // result.
    result.file = std::move(file);
  } catch (const Refusal& refusal) {
    // Four zero bytes, for instance, read as an asset count of 0 and then give "offset 4: the file
    // ends inside grid count".
    result.error = "offset ";
    result.error += std::to_string(refusal.offset);
    result.error += ": ";
    result.error += refusal.reason;
  }
  return result;
}

// Mirrors the reader field by field, so a change to one needs the same change in the other. An
// empty file comes out as 12 bytes, three counts of 0.
std::vector<uint8_t> WriteTerrainLODFile(const TerrainLODFile& file) {
  engine::ByteWriter w;
  w.WriteInt32(static_cast<int32_t>(file.assetPaths.size()));
  for (const std::string& p : file.assetPaths) {
    // The length is in bytes, and no terminator follows the text.
    w.WriteInt32(static_cast<int32_t>(p.size()));
    w.WriteBytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(p.data()), p.size()));
  }
  w.WriteInt32(static_cast<int32_t>(file.grids.size()));
  for (const TerrainLODFile::Grid& g : file.grids) {
    w.WriteInt32(g.rows);
    w.WriteInt32(g.cols);
    // The number of blocks is not written; the reader derives it from rows x columns. blocks must
    // therefore hold exactly that many, or all later fields are read from the wrong place.
    for (const TerrainLODFile::Block& b : g.blocks) {
      w.WriteSingle(b.position.x);
      w.WriteSingle(b.position.y);
      w.WriteSingle(b.position.z);
      w.WriteInt32(b.assetIndex);
    }
  }
  w.WriteInt32(static_cast<int32_t>(file.settings.size()));
  for (const TerrainLODFile::Setting& s : file.settings) {
    w.WriteSingle(s.cameraHeight);
    w.WriteInt32(s.blockSize);
    w.WriteInt32(s.realBlockSize);
  }
  return w.Take();
}

}  // namespace KXW::Map
