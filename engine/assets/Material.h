#pragma once
// A material as data: its shader (by name, and the shader object when the
// name is known), named properties in the order they were first set (ints
// are kept as floats, as shaders see them), texture scales and offsets, and
// keywords. Properties are also reached by shader property id.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/math/Vector2.h"
#include "engine/math/Color.h"
#include "engine/math/Vector4.h"

namespace engine {

class RenderTexture;
class Shader;

class Material : public Object {
 public:
  using Value = std::variant<float, Color, Vector4, std::shared_ptr<Texture2D>>;
  struct Property {
    std::string name;
    Value value;
  };

  Material(std::string name, std::string shaderName) : Object(std::move(name)), shaderName_(std::move(shaderName)) {}
  // A material drawing with the shader (named after it when no name is given).
  explicit Material(const std::shared_ptr<Shader>& shader, std::string name = {});
  // A copy with the same values; a new object.
  static std::shared_ptr<Material> CopyOf(const Material& other);

  const std::string& ShaderName() const { return shaderName_; }
  // A known name finds its shader; an unknown one is kept with no shader. Values stay.
  void SetShaderName(std::string name);
  // The shader object; null when the name is unknown.
  std::shared_ptr<Shader> GetShader() const;
  void SetShader(const std::shared_ptr<Shader>& shader);

  void SetInt(std::string_view name, int v) { Set(name, static_cast<float>(v)); }
  int GetInt(std::string_view name) const { return static_cast<int>(Get<float>(name)); }
  // By shader property id (Shader::PropertyToID).
  void SetFloat(int id, float v);
  float GetFloat(int id) const;
  void SetInt(int id, int v) { SetFloat(id, static_cast<float>(v)); }
  int GetInt(int id) const { return static_cast<int>(GetFloat(id)); }
  void SetColor(int id, Color v);
  Color GetColor(int id) const;
  void SetVector(int id, Vector4 v);
  Vector4 GetVector(int id) const;
  void SetTexture(int id, std::shared_ptr<Texture2D> v);
  std::shared_ptr<Texture2D> GetTexture(int id) const;

  // Scale (1, 1) and offset (0, 0) unless set; the main texture is "_MainTex".
  void SetTextureScale(std::string_view name, Vector2 scale);
  Vector2 GetTextureScale(std::string_view name) const;
  void SetTextureOffset(std::string_view name, Vector2 offset);
  Vector2 GetTextureOffset(std::string_view name) const;
  Vector2 MainTextureScale() const { return GetTextureScale("_MainTex"); }
  void SetMainTextureScale(Vector2 v) { SetTextureScale("_MainTex", v); }
  Vector2 MainTextureOffset() const { return GetTextureOffset("_MainTex"); }
  void SetMainTextureOffset(Vector2 v) { SetTextureOffset("_MainTex", v); }

  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;
  // In the order they were enabled.
  const std::vector<std::string>& ShaderKeywords() const { return keywords_; }
  // Replaces them all; a repeated keyword counts once.
  void SetShaderKeywords(const std::vector<std::string>& keywords);

  bool HasProperty(std::string_view name) const { return Find(name) != nullptr; }
  // Setting replaces a property of the name, whatever its kind was.
  void SetFloat(std::string_view name, float v) { Set(name, v); }
  void SetColor(std::string_view name, Color v) { Set(name, v); }
  void SetVector(std::string_view name, Vector4 v) { Set(name, v); }
  void SetTexture(std::string_view name, std::shared_ptr<Texture2D> v) { Set(name, std::move(v)); }
  // A missing property, or one of another kind, gives 0, clear, zero or null.
  float GetFloat(std::string_view name) const { return Get<float>(name); }
  Color GetColor(std::string_view name) const { return Get<Color>(name); }
  Vector4 GetVector(std::string_view name) const { return Get<Vector4>(name); }
  std::shared_ptr<Texture2D> GetTexture(std::string_view name) const { return Get<std::shared_ptr<Texture2D>>(name); }
  const std::vector<Property>& Properties() const { return properties_; }
  // A render texture drawn by the material (a picture rendered at run time, never stored in a bundle).
  void SetRenderTexture(std::string_view name, std::shared_ptr<RenderTexture> texture);
  std::shared_ptr<RenderTexture> GetRenderTexture(std::string_view name) const;

 private:
  const Property* Find(std::string_view name) const {
    for (const Property& p : properties_)
      if (p.name == name) return &p;
    return nullptr;
  }
  void Set(std::string_view name, Value v) {
    for (Property& p : properties_)
      if (p.name == name) {
        p.value = std::move(v);
        return;
      }
    properties_.push_back({std::string(name), std::move(v)});
  }
  template <class T>
  T Get(std::string_view name) const {
    const Property* p = Find(name);
    if (const T* v = p ? std::get_if<T>(&p->value) : nullptr) return *v;
    return T{};
  }

  struct Placement {
    std::string name;
    Vector2 scale{1, 1};
    Vector2 offset{0, 0};
  };
  Placement& PlacementOf(std::string_view name);
  const Placement* FindPlacement(std::string_view name) const;

  std::string shaderName_;
  std::shared_ptr<Shader> shader_;
  std::vector<Property> properties_;
  std::vector<Placement> placements_;
  std::vector<std::string> keywords_;
  std::vector<std::pair<std::string, std::shared_ptr<RenderTexture>>> renderTextures_;
};

}  // namespace engine
