#pragma once
// Shader state shared by every material: the global keywords.
#include <string>
#include <string_view>

namespace engine {

class Shader {
 public:
  static void EnableKeyword(std::string_view keyword);
  static void DisableKeyword(std::string_view keyword);
  static bool IsKeywordEnabled(std::string_view keyword);
  static void ResetGlobalsForTests();
};

}  // namespace engine
