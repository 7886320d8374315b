#pragma once
// The build channel's name, lower case. It decides whether the engine log is
// filtered and whether the developer overlay runs.
#include <string>

class KXWBuildChannel {
 public:
  static const std::string& Channel();
};
