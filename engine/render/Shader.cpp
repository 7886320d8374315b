#include "engine/render/Shader.h"

#include <set>

namespace engine {
namespace {
std::set<std::string, std::less<>>& Keywords() {
  static std::set<std::string, std::less<>> k;
  return k;
}
}  // namespace

void Shader::EnableKeyword(std::string_view keyword) { Keywords().emplace(keyword); }
void Shader::DisableKeyword(std::string_view keyword) {
  auto& k = Keywords();
  if (auto it = k.find(keyword); it != k.end()) k.erase(it);
}
bool Shader::IsKeywordEnabled(std::string_view keyword) { return Keywords().contains(keyword); }
void Shader::ResetGlobalsForTests() { Keywords().clear(); }

}  // namespace engine
