#pragma once
// A material as data: the shader's name and named properties, in the order
// they were first set.
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/math/Color.h"
#include "engine/math/Vector4.h"

namespace engine {

class Material : public Object {
 public:
  using Value = std::variant<float, Color, Vector4, std::shared_ptr<Texture2D>>;
  struct Property {
    std::string name;
    Value value;
  };

  Material(std::string name, std::string shaderName) : Object(std::move(name)), shaderName_(std::move(shaderName)) {}

  const std::string& ShaderName() const { return shaderName_; }
  void SetShaderName(std::string name) { shaderName_ = std::move(name); }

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

  std::string shaderName_;
  std::vector<Property> properties_;
};

}  // namespace engine
