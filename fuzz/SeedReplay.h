#pragma once
// The fuzz targets of kxw_fuzz_replay, each under its own name.
#include <cstddef>
#include <cstdint>
#include <vector>

struct FuzzTarget {
  const char* name;
  int (*testOneInput)(const uint8_t* data, size_t size);
  int (*initialize)(int* argc, char*** argv);  // null where the target has none
};

const std::vector<FuzzTarget>& FuzzTargets();
