/*
 * Times frames from a hook in the player's input phase: each Mark closes the frame the previous
 * one opened and opens the next. Records survive Stop, so a later Start adds to them, numbering
 * again from 1.
 */
#include "engine/runtime/FrameTimes.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/runtime/Player.h"

namespace engine {
namespace {

int64_t WallNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t CpuNs() {
  timespec t{};
  // Counts the calling thread only, so Stop must run on the thread that runs the hook.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

void FrameTimes::Start() {
  if (hook_ >= 0) return;
  hook_ = Player::AddHook(Player::Hook::Input, [this] { Mark(); });
}

void FrameTimes::Stop() {
  if (hook_ < 0) return;
  Player::RemoveHook(hook_);
  hook_ = -1;
  // Zero means no frame has begun since Start, so there is none to close.
  if (started_ > 0) Mark();
  // Discards the frame that the closing Mark has just opened.
  started_ = 0;
}

void FrameTimes::Mark() {
  const int64_t wall = WallNs(), cpu = CpuNs();
  if (started_ > 0) Record({started_, static_cast<double>(wall - wallNs_) / 1e6, static_cast<double>(cpu - cpuNs_) / 1e6});
  ++started_;
  wallNs_ = wall;
  cpuNs_ = cpu;
}

std::vector<FrameTimes::Frame> FrameTimes::Slowest(size_t n) const {
  std::vector<Frame> out = frames_;
  // Without this limit, a large n would put the sort's middle past the end.
  n = std::min(n, out.size());
  std::partial_sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n), out.end(),
                    [](const Frame& a, const Frame& b) {
                      return a.cpuMs != b.cpuMs ? a.cpuMs > b.cpuMs : a.number < b.number;
                    });
  out.resize(n);
  return out;
}

std::string FrameTimes::Describe(const std::vector<Frame>& frames) {
  std::string s;
  char buf[96];
  for (const Frame& f : frames) {
    std::snprintf(buf, sizeof buf, "%s#%lld %.1f ms (cpu %.1f)", s.empty() ? "" : ", ",
                  static_cast<long long>(f.number), f.wallMs, f.cpuMs);
    s += buf;
  }
  return s;
}

}  // namespace engine
