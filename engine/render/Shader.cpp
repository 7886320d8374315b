#include "engine/render/Shader.h"

#include <map>
#include <set>

namespace engine {
namespace {
std::set<std::string, std::less<>>& Keywords() {
  static std::set<std::string, std::less<>> k;
  return k;
}

constexpr std::string_view kKnownShaders[] = {
    "Standard",           "Unlit/Color",          "Unlit/Transparent",          "Unlit/Texture",
    "GUI/Text Shader",    "Varnholt/ColorTransparent", "Varnholt/ReplacementShader", "KXW/UI/Emoji",
};
}  // namespace

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  static std::map<std::string, std::shared_ptr<Shader>, std::less<>> made;
  if (auto it = made.find(name); it != made.end()) return it->second;
  for (std::string_view known : kKnownShaders) {
    if (known == name) return made.emplace(std::string(name), std::make_shared<Shader>(std::string(name))).first->second;
  }
  return nullptr;
}

std::shared_ptr<Material> Shader::NewMaterial(const Shader& shader, std::string name) {
  return std::make_shared<Material>(std::move(name), shader.Name());
}

void Shader::EnableKeyword(std::string_view keyword) { Keywords().emplace(keyword); }
void Shader::DisableKeyword(std::string_view keyword) {
  auto& k = Keywords();
  if (auto it = k.find(keyword); it != k.end()) k.erase(it);
}
bool Shader::IsKeywordEnabled(std::string_view keyword) { return Keywords().contains(keyword); }
void Shader::ResetGlobalsForTests() { Keywords().clear(); }

}  // namespace engine
