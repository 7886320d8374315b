#pragma once
// Profiling markers that the scripts call. This build samples nothing.
#include <string_view>

class P {
 public:
  static void B(std::string_view name) { (void)name; }
  static void E() {}
};
