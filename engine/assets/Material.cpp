/*
 * Holds a material's state in small vectors searched linearly by name, so entries keep the order
 * in which they were first set. Calls by property id turn the id into a name and go through the
 * overload by name, so both routes reach the same value. The shader is held as a name and, when
 * known, as an object; lookups by name fill the gap when there is no object.
 */
#include "engine/assets/Material.h"

#include <algorithm>

#include "engine/render/Shader.h"

namespace engine {

// A given name wins; an empty one is replaced by the shader's name, or stays empty when the shader
// is null too.
Material::Material(const std::shared_ptr<Shader>& shader, std::string name)
    : Object(name.empty() && shader ? shader->Name() : std::move(name)) {
  SetShader(shader);
}

std::shared_ptr<Material> Material::CopyOf(const Material& other) { return std::make_shared<Material>(other); }

void Material::SetShaderName(std::string name) {
  // The lookup must come before the move, which leaves name with unspecified contents.
  shader_ = Shader::Find(name);
  shaderName_ = std::move(name);
}

// With no object held, the name is looked up on each call and the result is not stored, so a
// shader that becomes known later is still found.
std::shared_ptr<Shader> Material::GetShader() const { return shader_ ? shader_ : Shader::Find(shaderName_); }

void Material::SetShader(const std::shared_ptr<Shader>& shader) {
  shader_ = shader;
  if (shader) shaderName_ = shader->Name();
}

void Material::SetFloat(int id, float v) { SetFloat(Shader::IDToName(id), v); }
float Material::GetFloat(int id) const { return GetFloat(Shader::IDToName(id)); }
void Material::SetColor(int id, Color v) { SetColor(Shader::IDToName(id), v); }
Color Material::GetColor(int id) const { return GetColor(Shader::IDToName(id)); }
void Material::SetVector(int id, Vector4 v) { SetVector(Shader::IDToName(id), v); }
Vector4 Material::GetVector(int id) const { return GetVector(Shader::IDToName(id)); }
void Material::SetRenderTexture(std::string_view name, std::shared_ptr<RenderTexture> texture) {
  for (auto& [n, t] : renderTextures_) {
    if (n == name) {
      t = std::move(texture);
      return;
    }
  }
  renderTextures_.emplace_back(std::string(name), std::move(texture));
}

std::shared_ptr<RenderTexture> Material::GetRenderTexture(std::string_view name) const {
  for (const auto& [n, t] : renderTextures_) {
    if (n == name) return t;
  }
  return nullptr;
}

void Material::SetTexture(int id, std::shared_ptr<Texture2D> v) { SetTexture(Shader::IDToName(id), std::move(v)); }
std::shared_ptr<Texture2D> Material::GetTexture(int id) const { return GetTexture(Shader::IDToName(id)); }

// Adds a default entry when the name is new, so setting only a scale leaves the offset at (0, 0).
// The reference is good only until the next entry is added, as the vector may reallocate.
Material::Placement& Material::PlacementOf(std::string_view name) {
  for (Placement& p : placements_)
    if (p.name == name) return p;
  placements_.push_back({std::string(name)});
  return placements_.back();
}

// Reading never adds an entry; the getters supply the defaults on null.
const Material::Placement* Material::FindPlacement(std::string_view name) const {
  for (const Placement& p : placements_)
    if (p.name == name) return &p;
  return nullptr;
}

void Material::SetTextureScale(std::string_view name, Vector2 scale) { PlacementOf(name).scale = scale; }
Vector2 Material::GetTextureScale(std::string_view name) const {
  const Placement* p = FindPlacement(name);
  return p ? p->scale : Vector2(1, 1);
}
void Material::SetTextureOffset(std::string_view name, Vector2 offset) { PlacementOf(name).offset = offset; }
Vector2 Material::GetTextureOffset(std::string_view name) const {
  const Placement* p = FindPlacement(name);
  return p ? p->offset : Vector2(0, 0);
}

void Material::EnableKeyword(std::string_view keyword) {
  if (!IsKeywordEnabled(keyword)) keywords_.emplace_back(keyword);
}
void Material::DisableKeyword(std::string_view keyword) { std::erase(keywords_, keyword); }
void Material::SetShaderKeywords(const std::vector<std::string>& keywords) {
  keywords_.clear();
  // Adding through EnableKeyword drops repeats and keeps first positions: A, B, A gives A, B.
  for (const std::string& k : keywords) EnableKeyword(k);
}
bool Material::IsKeywordEnabled(std::string_view keyword) const {
  return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

}  // namespace engine
