#pragma once
// How long each frame took, from one frame's start to the next: the wall time
// and the main thread's own processor time (which a busy machine inflates
// less). Started, it times every frame the player drives until stopped.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class FrameTimes {
 public:
  struct Frame {
    int64_t number = 0;  // counted from 1
    double wallMs = 0, cpuMs = 0;
  };

  FrameTimes() = default;
  FrameTimes(const FrameTimes&) = delete;
  FrameTimes& operator=(const FrameTimes&) = delete;
  ~FrameTimes() { Stop(); }

  void Start();
  // Closes the frame in progress.
  void Stop();
  void Record(const Frame& f) { frames_.push_back(f); }
  // The n frames of most processor time, most first (the earlier of equals first).
  std::vector<Frame> Slowest(size_t n) const;
  // "#66 93.1 ms (cpu 88.0), #145 ..."
  static std::string Describe(const std::vector<Frame>& frames);

 private:
  void Mark();

  std::vector<Frame> frames_;
  int hook_ = -1;
  int64_t started_ = 0;  // frames begun
  int64_t wallNs_ = 0, cpuNs_ = 0;
};

}  // namespace engine
