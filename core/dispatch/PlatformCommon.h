#pragma once
#include <cstdint>
#include <string>

namespace KXW::Platform {

class Common {
 public:
  // "{prefix}_{counter}_{local ticks}"; the counter starts at 0 and is main-thread only.
  static std::string GetUniqueName(const std::string& prefix);
  static int32_t endfix;
};

}  // namespace KXW::Platform
