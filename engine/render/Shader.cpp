/*
 * Finds shaders by name and holds the global values, keywords and LOD limit in function-local
 * statics, without locking. A shader decoded from a bundle enters the name table through Awake,
 * which is how Find sees it after LoadBundleShaders has run. Global values are keyed by the
 * integer ids PropertyToID hands out, and each id holds one value of one kind at a time.
 */
#include "engine/render/Shader.h"

#include <algorithm>
#include <map>
#include <set>
#include <variant>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/JsonDataAsset.h"
#include "engine/runtime/StartupHooks.h"

namespace engine {
namespace {

using GlobalValue =
    std::variant<float, Vector4, Matrix4x4, std::shared_ptr<Object>, std::vector<float>, std::vector<Vector4>>;

struct Globals {
  std::map<int, GlobalValue> values;
  std::set<std::string, std::less<>> keywords;
  int maximumLOD = Shader::kNoLOD;
  // Weak, so being registered does not keep a shader alive; FindAsset drops entries whose shader
  // is gone.
  std::map<std::string, std::weak_ptr<Shader>, std::less<>> assets;
};

// The shader assets of a loaded bundle, listed once per bundle.
struct BundleShaders {
  // Only compared, never dereferenced; the weak pointer beside it tells whether the bundle still
  // exists.
  const AssetBundle* raw;
  std::weak_ptr<AssetBundle> bundle;
  std::vector<std::string> paths;
};
std::vector<BundleShaders>& KnownBundles() {
  static std::vector<BundleShaders> known;
  return known;
}

// Decodes the shader assets of every loaded bundle (each once while the bundle
// keeps it), so that they register by name.
void LoadBundleShaders() {
  auto& known = KnownBundles();
  // Dead and unloaded bundles go first, since a new bundle could be allocated at an old one's
  // address and would then match the stale path list by raw pointer.
  std::erase_if(known, [](const BundleShaders& b) {
    auto bundle = b.bundle.lock();
    return !bundle || bundle->IsUnloaded();
  });
  for (const auto& bundle : AssetBundle::GetAllLoadedAssetBundles()) {
    auto it = std::find_if(known.begin(), known.end(), [&](const BundleShaders& b) { return b.raw == bundle.get(); });
    if (it == known.end()) {
      BundleShaders entry{bundle.get(), bundle, {}};
      for (std::string& path : bundle->GetAllAssetNames())
        if (path.ends_with(".shader")) entry.paths.push_back(std::move(path));
      // The insertion may move the vector's storage, so the iterator is taken from its result.
      it = known.insert(known.end(), std::move(entry));
    }
    // Runs on every call, also for bundles already listed: only the list of paths is cached here.
    // The returned shader is dropped, so it stays findable only while something else owns it.
    for (const std::string& path : it->paths) bundle->LoadAsset<Shader>(path);
  }
}

Globals& G() {
  static Globals g;
  return g;
}

// Ids outlive the resets: they are stable for the process.
struct Ids {
  std::map<std::string, int, std::less<>> byName;
  // Slot 0 is taken by an empty string, so the first name gets id 1 and an id is also the index of
  // its name.
  std::vector<std::string> names{""};
};
Ids& I() {
  static Ids ids;
  return ids;
}

// An unset id and an id holding another kind both give T's default: after SetGlobalFloat(id,
// 2.5f), GetGlobalFloatArray(id) returns an empty vector.
template <class T>
T GetAs(int id) {
  auto it = G().values.find(id);
  if (it == G().values.end()) return T{};
  if (const T* v = std::get_if<T>(&it->second)) return *v;
  return T{};
}

}  // namespace

const std::vector<std::string>& Shader::BuiltinNames() {
  static const std::vector<std::string> names{
      "Standard",        "Unlit/Color",       "Unlit/Transparent",         "Unlit/Texture",
      "GUI/Text Shader", "Varnholt/ColorTransparent", "Varnholt/ReplacementShader", "KXW/UI/Emoji",
      "Unlit/Transparent Cutout", "Sprites/Default", "UI/Default", "Mobile/Diffuse",
      "v7/ColorTransparent"};
  return names;
}

namespace {

std::shared_ptr<Shader> FindAsset(std::string_view name) {
  auto& assets = G().assets;
  if (auto it = assets.find(name); it != assets.end()) {
    if (auto s = it->second.lock()) return s;
    assets.erase(it);
  }
  return nullptr;
}

}  // namespace

// Goes from cheapest to dearest, and the order decides clashes: a loaded asset called "Standard"
// hides the built-in one, but one still undecoded in its bundle does not, as the built-in answer
// returns first. Built-ins are made on first request and then owned by the static map for the
// process. An unknown name walks the loaded bundles on each call.
std::shared_ptr<Shader> Shader::Find(std::string_view name) {
  if (auto s = FindAsset(name)) return s;
  static std::map<std::string, std::shared_ptr<Shader>, std::less<>> builtins;
  if (auto it = builtins.find(name); it != builtins.end()) return it->second;
  for (const std::string& b : BuiltinNames())
    if (b == name) return builtins.emplace(b, std::make_shared<Shader>(b)).first->second;
  // A shader asset nothing has loaded yet is found in its bundle.
  LoadBundleShaders();
  return FindAsset(name);
}

std::shared_ptr<Material> Shader::NewMaterial(const Shader& shader, std::string name) {
  return std::make_shared<Material>(std::move(name), shader.Name());
}

// Registers under the name held at this moment, so the name must be set before and a later
// SetShaderName does not move the entry. A nameless shader is left out, and of two with the same
// name the last to awake wins. shared_from_this needs the shader to be owned by a shared_ptr.
void Shader::Awake() {
  if (!shaderName_.empty())
    G().assets[shaderName_] = std::static_pointer_cast<Shader>(shared_from_this());
}

int Shader::PropertyToID(std::string_view name) {
  auto& ids = I();
  if (auto it = ids.byName.find(name); it != ids.byName.end()) return it->second;
  // Taken before the append, so it equals the index the name is about to get.
  const int id = static_cast<int>(ids.names.size());
  ids.names.emplace_back(name);
  ids.byName.emplace(std::string(name), id);
  return id;
}

std::string Shader::IDToName(int id) {
  const auto& names = I().names;
  return id > 0 && static_cast<size_t>(id) < names.size() ? names[static_cast<size_t>(id)] : std::string();
}

// Floats and ints are one kind, as are vectors and colours.
void Shader::SetGlobalFloat(int id, float v) { G().values[id] = v; }
float Shader::GetGlobalFloat(int id) { return GetAs<float>(id); }
// Kept as a float, so both getters read it; whole numbers are exact up to 16777216. Reading back
// as int cuts the fraction: a stored 2.7 gives 2.
void Shader::SetGlobalInt(int id, int v) { G().values[id] = static_cast<float>(v); }
int Shader::GetGlobalInt(int id) { return static_cast<int>(GetAs<float>(id)); }
void Shader::SetGlobalVector(int id, const Vector4& v) { G().values[id] = v; }
Vector4 Shader::GetGlobalVector(int id) { return GetAs<Vector4>(id); }
void Shader::SetGlobalColor(int id, const Color& c) { G().values[id] = Vector4(c.r, c.g, c.b, c.a); }
Color Shader::GetGlobalColor(int id) {
  const Vector4 v = GetAs<Vector4>(id);
  return Color(v.x, v.y, v.z, v.w);
}
void Shader::SetGlobalMatrix(int id, const Matrix4x4& m) { G().values[id] = m; }
// Does its own lookup instead of using GetAs, so that an unset id or another kind reads as the
// identity.
Matrix4x4 Shader::GetGlobalMatrix(int id) {
  auto it = G().values.find(id);
  const Matrix4x4* m = it == G().values.end() ? nullptr : std::get_if<Matrix4x4>(&it->second);
  return m ? *m : Matrix4x4::Identity();
}
void Shader::SetGlobalTexture(int id, std::shared_ptr<Object> t) { G().values[id] = std::move(t); }
std::shared_ptr<Object> Shader::GetGlobalTexture(int id) { return GetAs<std::shared_ptr<Object>>(id); }
void Shader::SetGlobalFloatArray(int id, std::vector<float> v) { G().values[id] = std::move(v); }
std::vector<float> Shader::GetGlobalFloatArray(int id) { return GetAs<std::vector<float>>(id); }
void Shader::SetGlobalVectorArray(int id, std::vector<Vector4> v) { G().values[id] = std::move(v); }
std::vector<Vector4> Shader::GetGlobalVectorArray(int id) { return GetAs<std::vector<Vector4>>(id); }

void Shader::EnableKeyword(std::string_view keyword) { G().keywords.emplace(keyword); }
void Shader::DisableKeyword(std::string_view keyword) {
  auto& k = G().keywords;
  if (auto it = k.find(keyword); it != k.end()) k.erase(it);
}
bool Shader::IsKeywordEnabled(std::string_view keyword) { return G().keywords.contains(keyword); }

int Shader::GlobalMaximumLOD() { return G().maximumLOD; }
void Shader::SetGlobalMaximumLOD(int lod) { G().maximumLOD = lod; }

void Shader::RegisterAssetKind() {
  JsonDataAssetType<Shader>("shader")
      .Field("name", &Shader::shaderName_)
      .Field("maximumLOD", &Shader::maximumLOD);
}

// The name table is carried over because shaders enter it only in Awake; one already loaded would
// not register again by itself.
void Shader::ResetGlobalsForTests() {
  auto assets = std::move(G().assets);
  G() = Globals();
  G().assets = std::move(assets);  // loaded shaders live as long as their bundles
}

namespace {
// Constructed during static initialisation, so the registration is handed to the startup hooks
// without any caller.
const StartupHook kShaderKindHook(StartupPhase::BeforeFirstScene, "Shader assets", [] { Shader::RegisterAssetKind(); });
}  // namespace

}  // namespace engine
