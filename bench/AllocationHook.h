#pragma once
// Counts the program's heap allocations, so benchmarks can report those of
// their timed part. Include it from exactly one file of a benchmark program:
// it replaces the global allocation functions.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace kxwbench {
inline std::atomic<int64_t> gAllocations{0};
}  // namespace kxwbench

// Kept out of line, so the compiler does not pair the malloc inside with a delete elsewhere.
[[gnu::noinline]] void* operator new(std::size_t size) {
  kxwbench::gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
