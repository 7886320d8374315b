// Reading a map data file (gzip envelope, a 500 x 500 grid layer and 10,000
// model objects) against inflating the same gzip member alone.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/io/ByteReader.h"
#include "engine/io/Gzip.h"
#include "map/core/MapBinaryImporter.h"
#include "map/core/MapBinaryWriterV1.h"

namespace {

using namespace KXW::Map::config;

// The file is built in memory on the first call and kept, so both benchmarks read the same bytes
// and neither times the writing.
const std::vector<uint8_t>& File() {
  static const std::vector<uint8_t> file = [] {
    VarnholtData d(5000, 5000, 0, false);
    constexpr int kSide = 500;
    // Placements vary as an editor's do, so the member compresses as a real map's would.
    uint32_t seed = 12345;
    // Dropping 8 bits leaves 24, which a float holds exactly, so the result lies in 0 up to but
    // not including 1. The seed is captured by reference and carries on from the cells to the
    // objects; its fixed start makes the same placements every run.
    auto jitter = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    std::vector<std::unique_ptr<GridMapObjectData>> cells(kSide * kSide);
    for (int i = 0; i < kSide * kSide; ++i) {
      auto o = std::make_unique<GridModelData>();
      o->SetID(i + 1);
      // Column is i % 500 and row is i / 500: cell 501 is column 1, row 1, and lands between 10
      // and 11 on both axes.
      o->position = {10.0f * static_cast<float>(i % kSide) + jitter(), 0,
                     10.0f * static_cast<float>(i / kSide) + jitter()};
      o->modelTemplateID = 1 + i % 7;
      cells[static_cast<size_t>(i)] = std::move(o);
    }
    d.map.mapLayers.push_back(std::make_unique<GridModelLayerData>(1, "grid", engine::Vector3{}, MapLayerLODConfig(),
                                                                   kSide, kSide, 10.0f, 10.0f, GridType::Rectangle,
                                                                   std::move(cells)));
    std::vector<std::unique_ptr<MapObjectData>> objects;
    for (int i = 0; i < 10'000; ++i) {
      auto o = std::make_unique<ModelData>();
      // These IDs start far above the grid's, which end at 250,000, so the two layers do not
      // overlap.
      o->SetID(1'000'000 + i);
      o->position = {jitter() * 5000, 0, jitter() * 5000};
      // Every third object is turned; the others keep their default rotation, so the reader meets
      // both kinds.
      if (i % 3 == 0) o->rotation = engine::Quaternion::Euler(0, jitter() * 360, 0);
      o->modelTemplateID = 1 + i % 5;
      objects.push_back(std::move(o));
    }
    d.map.mapLayers.push_back(std::make_unique<ModelLayerData>(2, "models", engine::Vector3{}, MapLayerLODConfig(),
                                                               nullptr, 5000.0f, 5000.0f, std::move(objects)));
    KXW::Map::MapBinaryWriterV1::Options options;
    // BM_InflateMemberOnly needs this, as it inflates the gzip member found in the same bytes.
    options.gzip = true;
    auto bytes = KXW::Map::MapBinaryWriterV1::Write(d, options);
    BaseObject::Clear();
    return bytes;
  }();
  return file;
}

void BM_ReadMapFile(benchmark::State& state) {
  const auto& file = File();
  for (auto _ : state) {
    auto d = MapBinaryImporterManager::Read(file, "bench/map.bytes");
    benchmark::DoNotOptimize(d->map.mapLayers.size());
    // Dropping the tree is not part of reading it.
    state.PauseTiming();
    // Both steps must come before timing resumes; a tree left to the end of the scope would be
    // destroyed on the clock.
    d->OnDestroy();
    d.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_ReadMapFile)->Unit(benchmark::kMillisecond);

void BM_InflateMemberOnly(benchmark::State& state) {
  const auto& file = File();
  engine::ByteReader r(file);
  // Two sizes are read from offset 8: the inflated length, passed on to GzipInflate, and the
  // member's length.
  r.SetPosition(8);
  const int32_t original = r.ReadInt32();
  const int32_t compressed = r.ReadInt32();
  // The member is taken as the last bytes of the file, so its start needs no header length: with
  // 1,000 bytes and a member of 980 it begins at offset 20. Nothing may follow the member.
  const auto member = std::span<const uint8_t>(file).subspan(file.size() - static_cast<size_t>(compressed));
  for (auto _ : state) {
    auto body = engine::GzipInflate(member, static_cast<size_t>(original));
    benchmark::DoNotOptimize(body.data());
  }
  // Counts the whole file, envelope included, as BM_ReadMapFile does, so the two rates differ only
  // by time.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_InflateMemberOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
