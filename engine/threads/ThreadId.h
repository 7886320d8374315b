#pragma once
#include <cstdint>

namespace engine {

// A small positive id of the calling thread, given on first use and never reused
// in this process; 0 is never an id.
int32_t CurrentThreadId();

}  // namespace engine
