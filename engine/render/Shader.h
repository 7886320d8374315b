#pragma once
// Shaders as named objects, and the shader state shared by every material:
// global values by name or property id, global keywords and the global
// maximum level of detail. Shader::Find knows the built-in names (the
// engine's and the game's shaders that the map and the UI use) and the
// shader assets of loaded bundles (the data-asset kind "shader", a JSON
// object {"name": "Custom/Ground", "maximumLOD": 300}).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/DataAsset.h"
#include "engine/assets/Material.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector4.h"

namespace engine {

class Shader : public DataAsset {
 public:
  static constexpr int kNoLOD = -1;
  // Names Find knows without any bundle.
  static const std::vector<std::string>& BuiltinNames();

  Shader() = default;
  explicit Shader(std::string shaderName) : shaderName_(std::move(shaderName)) {}
  // The shader's own name ("Unlit/Color"), not its asset's.
  const std::string& Name() const override { return shaderName_; }
  void SetShaderName(std::string name) { shaderName_ = std::move(name); }
  int maximumLOD = kNoLOD;

  // A loaded asset shader of that name, else the built-in one (one shared
  // instance per name), else a shader asset of a loaded bundle, decoded now;
  // null when none.
  static std::shared_ptr<Shader> Find(std::string_view name);
  // A new material drawing with the shader.
  static std::shared_ptr<Material> NewMaterial(const Shader& shader, std::string name = {});

  // Ids stable for the process, one per name, from 1.
  static int PropertyToID(std::string_view name);
  // Empty for an id no name has.
  static std::string IDToName(int id);

  static void SetGlobalFloat(std::string_view name, float v) { SetGlobalFloat(PropertyToID(name), v); }
  static void SetGlobalFloat(int id, float v);
  static float GetGlobalFloat(std::string_view name) { return GetGlobalFloat(PropertyToID(name)); }
  static float GetGlobalFloat(int id);
  static void SetGlobalInt(std::string_view name, int v) { SetGlobalInt(PropertyToID(name), v); }
  static void SetGlobalInt(int id, int v);
  static int GetGlobalInt(std::string_view name) { return GetGlobalInt(PropertyToID(name)); }
  static int GetGlobalInt(int id);
  static void SetGlobalVector(std::string_view name, const Vector4& v) { SetGlobalVector(PropertyToID(name), v); }
  static void SetGlobalVector(int id, const Vector4& v);
  static Vector4 GetGlobalVector(std::string_view name) { return GetGlobalVector(PropertyToID(name)); }
  static Vector4 GetGlobalVector(int id);
  static void SetGlobalColor(std::string_view name, const Color& c) { SetGlobalColor(PropertyToID(name), c); }
  static void SetGlobalColor(int id, const Color& c);
  static Color GetGlobalColor(std::string_view name) { return GetGlobalColor(PropertyToID(name)); }
  static Color GetGlobalColor(int id);
  static void SetGlobalMatrix(std::string_view name, const Matrix4x4& m) { SetGlobalMatrix(PropertyToID(name), m); }
  static void SetGlobalMatrix(int id, const Matrix4x4& m);
  static Matrix4x4 GetGlobalMatrix(std::string_view name) { return GetGlobalMatrix(PropertyToID(name)); }
  static Matrix4x4 GetGlobalMatrix(int id);
  // Textures of any kind (Texture2D, RenderTexture).
  static void SetGlobalTexture(std::string_view name, std::shared_ptr<Object> t) { SetGlobalTexture(PropertyToID(name), std::move(t)); }
  static void SetGlobalTexture(int id, std::shared_ptr<Object> t);
  static std::shared_ptr<Object> GetGlobalTexture(std::string_view name) { return GetGlobalTexture(PropertyToID(name)); }
  static std::shared_ptr<Object> GetGlobalTexture(int id);
  static void SetGlobalFloatArray(std::string_view name, std::vector<float> v) { SetGlobalFloatArray(PropertyToID(name), std::move(v)); }
  static void SetGlobalFloatArray(int id, std::vector<float> v);
  static std::vector<float> GetGlobalFloatArray(std::string_view name) { return GetGlobalFloatArray(PropertyToID(name)); }
  static std::vector<float> GetGlobalFloatArray(int id);
  static void SetGlobalVectorArray(std::string_view name, std::vector<Vector4> v) { SetGlobalVectorArray(PropertyToID(name), std::move(v)); }
  static void SetGlobalVectorArray(int id, std::vector<Vector4> v);
  static std::vector<Vector4> GetGlobalVectorArray(std::string_view name) { return GetGlobalVectorArray(PropertyToID(name)); }
  static std::vector<Vector4> GetGlobalVectorArray(int id);

  static void EnableKeyword(std::string_view keyword);
  static void DisableKeyword(std::string_view keyword);
  static bool IsKeywordEnabled(std::string_view keyword);

  // kNoLOD: no ceiling.
  static int GlobalMaximumLOD();
  static void SetGlobalMaximumLOD(int lod);

  // Registers the "shader" data-asset kind (also done before the first scene).
  static void RegisterAssetKind();
  static void ResetGlobalsForTests();

 protected:
  void Awake() override;

 private:
  std::string shaderName_;
};

}  // namespace engine
