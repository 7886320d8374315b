#pragma once
// The play records keep only recent calls: a game that runs for hours plays
// animations without end, and nobody reads the old ones.
#include <cstddef>
#include <utility>
#include <vector>

namespace engine::anim {

// A full record drops its older half, so it holds between half of this and all of it.
inline constexpr std::size_t kRecordedCalls = 1024;

template <class T>
void RecordCall(std::vector<T>& calls, T call) {
  if (calls.size() >= kRecordedCalls)
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(kRecordedCalls / 2));
  calls.push_back(std::move(call));
}

}  // namespace engine::anim
