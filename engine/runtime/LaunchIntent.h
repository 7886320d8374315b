#pragma once
// The intent that launched the program. Headless there is no launcher to ask:
// the runner sets the launching link's data text from its option, tests set it.
#include <optional>
#include <string>

namespace engine {

class LaunchIntent {
 public:
  // The data text of the launching link; nothing when the launch carried none.
  static std::optional<std::string> Data();
  static void SetData(std::optional<std::string> data);
  static void ResetForTests();
};

}  // namespace engine
