// The composite formatter against {fmt} on the same patterns, writing to a
// reused buffer and to a fresh string.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

#include "engine/text/Format.h"

namespace {

using engine::text::FormatBuffer;

// Built once as a std::string, so neither formatter's time includes making it.
const std::string kName = "archer";

void BM_Format_Count(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    // The buffer is constructed within the loop, so its setup and cleanup count in the time, as
    // they do for fmt::memory_buffer in the counterpart.
    FormatBuffer out;
    // The mask keeps the first number in 0 to 1023, so its length stays between one and four
    // digits however long the run.
    engine::text::FormatTo(out, "{0} of {1}", ++i & 1023, 1024);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_Fmt_Count(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    fmt::memory_buffer out;
    fmt::format_to(std::back_inserter(out), "{0} of {1}", ++i & 1023, 1024);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_Format_Fixed2(benchmark::State& state) {
  double v = 3.14159;
  for (auto _ : state) {
    FormatBuffer out;
    engine::text::FormatTo(out, "{0:F2}", v);
    // The value drifts so that the digits change: 3.14159 prints as 3.14, and four steps later
    // 3.14559 prints as 3.15. The {fmt} version pays for the same addition.
    v += 0.001;
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_Fmt_Fixed2(benchmark::State& state) {
  double v = 3.14159;
  for (auto _ : state) {
    fmt::memory_buffer out;
    fmt::format_to(std::back_inserter(out), "{0:.2f}", v);
    v += 0.001;
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_Format_PadHex(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    FormatBuffer out;
    // A negative width pads on the right: with i at 26 the text is "archer", two spaces, then
    // "|1A".
    engine::text::FormatTo(out, "{0,-8}|{1:X}", kName, ++i);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_Fmt_PadHex(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    fmt::memory_buffer out;
    // {fmt} spells the same left alignment as "<8", so both sides produce equal text.
    fmt::format_to(std::back_inserter(out), "{0:<8}|{1:X}", kName, ++i);
    benchmark::DoNotOptimize(out.data());
  }
}

// The same three into a returned string each.
void BM_Format_String(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    // Advanced once per pass, so the three calls share one value; at 1500 they print "476 of
    // 1024", "1.50" and "archer  |5DC".
    ++i;
    benchmark::DoNotOptimize(engine::text::Format("{0} of {1}", i & 1023, 1024));
    benchmark::DoNotOptimize(engine::text::Format("{0:F2}", i * 0.001));
    benchmark::DoNotOptimize(engine::text::Format("{0,-8}|{1:X}", kName, i));
  }
}

// One iteration makes three strings, so its time compares with BM_Format_String and not with the
// single-pattern benchmarks above.
void BM_Fmt_String(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    ++i;
    benchmark::DoNotOptimize(fmt::format("{0} of {1}", i & 1023, 1024));
    benchmark::DoNotOptimize(fmt::format("{0:.2f}", i * 0.001));
    benchmark::DoNotOptimize(fmt::format("{0:<8}|{1:X}", kName, i));
  }
}

BENCHMARK(BM_Format_Count);
BENCHMARK(BM_Fmt_Count);
BENCHMARK(BM_Format_Fixed2);
BENCHMARK(BM_Fmt_Fixed2);
BENCHMARK(BM_Format_PadHex);
BENCHMARK(BM_Fmt_PadHex);
BENCHMARK(BM_Format_String);
BENCHMARK(BM_Fmt_String);

}  // namespace
BENCHMARK_MAIN();
