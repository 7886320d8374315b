#pragma once
// What the act run time did, for the runner's trace: sets started, moved
// into the main map, cancelled and ended, and acts created and ended. Lines
// are kept only while it is on; the runner takes them at each frame's end.
#include <string>
#include <utility>
#include <vector>

namespace KXW::Act {

class ActTrace {
 public:
  static inline bool Enabled = false;
  static void Record(std::string line) { lines_.push_back(std::move(line)); }
  static std::vector<std::string> Take() { return std::exchange(lines_, {}); }

 private:
  static inline std::vector<std::string> lines_;
};

}  // namespace KXW::Act
