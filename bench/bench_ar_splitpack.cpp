// The tool's frame splitter on 1 MiB frames arriving in 1,500-byte receives,
// beside a plain copy of the same bytes through the same receive sizes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "devtools/assets_replace/NetPacker.h"

namespace {

using KXW::AssetsReplace::Bytes;
using KXW::AssetsReplace::NetPacker;

// Encodes the same payload four times into one stream, then times getting the four frames back out
// of it. SplitPack sees the stream piece by piece and hands over finished frames through a
// callback, while the plain copy knows the frame offsets beforehand.
constexpr size_t kReceive = 1500;
constexpr int kFrames = 4;

Bytes Stream() {
  // The fixed seed gives both benchmarks the same bytes on every run.
  std::mt19937 rng(1);
  Bytes payload(1048576);
  for (auto& b : payload) b = static_cast<uint8_t>(rng());
  Bytes stream;
  for (int i = 0; i < kFrames; ++i) {
    Bytes f = NetPacker::Encode(payload);
    stream.insert(stream.end(), f.begin(), f.end());
  }
  return stream;
}

void BM_SplitPack(benchmark::State& state) {
  const Bytes stream = Stream();
  for (auto _ : state) {
    // Buffer, fill level and size start afresh per iteration and are then carried from one
    // SplitPack call to the next. The copy below relies on room for n more bytes after received.
    Bytes buffer(1048576);
    int received = 0, size = 1048576;
    size_t frames = 0;
    for (size_t at = 0; at < stream.size(); at += kReceive) {
      // The last receive is shorter: 4 * 1,048,580 bytes leave 320 after 2,796 full ones.
      const size_t n = std::min(kReceive, stream.size() - at);
      std::memcpy(buffer.data() + received, stream.data() + at, n);
      received += static_cast<int>(n);
      NetPacker::SplitPack(buffer, received, size, [&](Bytes b) {
        benchmark::DoNotOptimize(b.data());
        ++frames;
      });
    }
    if (frames != kFrames) state.SkipWithError("frames lost");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_SplitPack)->Unit(benchmark::kMillisecond);

// The floor: each receive copied into a buffer, and each frame copied out once.
void BM_PlainCopy(benchmark::State& state) {
  const Bytes stream = Stream();
  for (auto _ : state) {
    Bytes buffer(stream.size());
    for (size_t at = 0; at < stream.size(); at += kReceive) {
      const size_t n = std::min(kReceive, stream.size() - at);
      std::memcpy(buffer.data() + at, stream.data() + at, n);
    }
    for (int i = 0; i < kFrames; ++i) {
      // Skips the 4 bytes before each payload: frame 1 starts at 1,048,580 + 4.
      const uint8_t* p = buffer.data() + static_cast<size_t>(i) * (1048576 + 4) + 4;
      Bytes frame(p, p + 1048576);
      benchmark::DoNotOptimize(frame.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
