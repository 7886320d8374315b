// Cameras, the screen and renderers for scripts.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/lua/Class.h"
#include "engine/lua/MathStack.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Lighting.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Mesh.h"
#include "engine/render/PostProcessing.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Shader.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/video/VideoPlayer.h"

namespace engine {

namespace {

// Binds textures, shaders, materials, lights and the global settings. A pointer to a function
// carries no default arguments and cannot choose between overloads, so calls that rely on either
// are wrapped in lambdas. Where a name is given twice, the two versions differ in the number or
// the types of their arguments.
void ExportTexturesAndShaders() {
  using lua::Class;
  // The strings are the names scripts use. Changing one breaks the scripts that mention it, while
  // the C++ enumerator behind it can be renamed freely.
  lua::Enum<TextureFormat>("engine.TextureFormat")
      .Value("Alpha8", TextureFormat::Alpha8)
      .Value("RGB24", TextureFormat::RGB24)
      .Value("RGBA32", TextureFormat::RGBA32);
  lua::Enum<RenderTextureFormat>("engine.RenderTextureFormat")
      .Value("Default", RenderTextureFormat::Default)
      .Value("ARGB32", RenderTextureFormat::ARGB32)
      .Value("RGBA32", RenderTextureFormat::RGBA32)
      .Value("ARGBFloat", RenderTextureFormat::ARGBFloat)
      .Value("Depth", RenderTextureFormat::Depth);
  using T = Texture2D;
  // Scripts make a texture with two, four or five arguments; there is no version with a format but
  // no mip flag. Such textures start with an empty name. The wrap, filter and anisotropy settings
  // are fields written directly, while size, format, mipmap count, upload count and readability
  // are given no setter.
  Class<T>("engine.Texture2D")
      .Base<Object>()
      .Factory([](int w, int h) { return T::Create("", w, h); })
      .Factory([](int w, int h, TextureFormat f, bool mips) { return T::Create("", w, h, f, mips); })
      .Factory([](int w, int h, TextureFormat f, bool mips, bool linear) { return T::Create("", w, h, f, mips, linear); })
      .Property("width", &T::Width)
      .Property("height", &T::Height)
      .Property("format", &T::Format)
      .Property("mipmapCount", &T::MipmapCount)
      .Field("wrapMode", &T::wrapMode)
      .Field("filterMode", &T::filterMode)
      .Field("anisoLevel", &T::anisoLevel)
      .Method("GetPixel", &T::GetPixel)
      .Method("SetPixel", [](T& t, int x, int y, Color c) {
        // Turns a float channel into a byte. Clamping comes first so that the cast cannot wrap:
        // 1.5 becomes 255 and -0.2 becomes 0. lround rounds halves away from zero, so 0.5 gives
        // 127.5 and then 128, where a plain cast would give 127.
        auto b = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        t.SetPixel32(x, y, {b(c.r), b(c.g), b(c.b), b(c.a)});
      })
      .Method("Apply", [](T& t) { t.Apply(); })
      .Method("Apply", [](T& t, bool mips, bool noLongerReadable) { t.Apply(mips, noLongerReadable); })
      .Property("uploadCount", &T::UploadCount)
      .Property("isReadable", &T::IsReadable)
      .Method("ReadPixels", [](T& t, Rect source, int x, int y) { t.ReadPixels(source, x, y); })
      .Method("EncodeToPNG", [](const T& t) {
        const std::vector<uint8_t> png = t.EncodeToPNG();
        // The string serves as a byte buffer, since Lua strings may contain zero bytes. It is
        // built from the two iterators for the same reason: construction from a character pointer
        // would stop at the first zero in the image data.
        return std::string(png.begin(), png.end());
      });
  using R = RenderTexture;
  // The format may be left out both when making a texture and when asking for a temporary one, and
  // the C++ side then picks it. Create, Release and IsCreated act on an instance, while the active
  // texture and the temporary ones are reached through the class itself.
  Class<R>("engine.RenderTexture")
      .Base<Object>()
      .Factory([](int w, int h, int depth) { return R::Make(w, h, depth); })
      .Factory([](int w, int h, int depth, RenderTextureFormat f) { return R::Make(w, h, depth, f); })
      .Property("width", &R::Width)
      .Property("height", &R::Height)
      .Property("depth", &R::Depth)
      .Property("format", &R::Format)
      .Field("wrapMode", &R::wrapMode)
      .Field("filterMode", &R::filterMode)
      .Field("anisoLevel", &R::anisoLevel)
      .Method("Create", &R::Create)
      .Method("Release", &R::Release)
      .Method("IsCreated", &R::IsCreated)
      .StaticProperty("active", [] { return R::Active(); }, [](std::shared_ptr<R> t) { R::SetActive(std::move(t)); })
      .Static("GetTemporary", [](int w, int h, int depth) { return R::GetTemporary(w, h, depth); })
      .Static("GetTemporary", [](int w, int h, int depth, RenderTextureFormat f) { return R::GetTemporary(w, h, depth, f); })
      .Static("ReleaseTemporary", &R::ReleaseTemporary);
  using S = Shader;
  // Float, int, vector and color globals can be reached by name or by a number, the id that
  // PropertyToID returns; the type of the first argument selects the version. Textures and float
  // arrays have the name version alone. A global texture is taken as any Object, a wider type than
  // Material's SetTexture accepts below.
  Class<S>("engine.Shader")
      .Base<Object>()
      .Static("Find", [](std::string_view name) { return S::Find(name); })
      .Static("PropertyToID", [](std::string_view name) { return S::PropertyToID(name); })
      .Field("maximumLOD", &S::maximumLOD)
      .StaticProperty("globalMaximumLOD", &S::GlobalMaximumLOD, &S::SetGlobalMaximumLOD)
      .Static("EnableKeyword", &S::EnableKeyword)
      .Static("DisableKeyword", &S::DisableKeyword)
      .Static("IsKeywordEnabled", &S::IsKeywordEnabled)
      .Static("SetGlobalFloat", [](std::string_view n, float v) { S::SetGlobalFloat(n, v); })
      .Static("SetGlobalFloat", [](int id, float v) { S::SetGlobalFloat(id, v); })
      .Static("GetGlobalFloat", [](std::string_view n) { return S::GetGlobalFloat(n); })
      .Static("GetGlobalFloat", [](int id) { return S::GetGlobalFloat(id); })
      .Static("SetGlobalInt", [](std::string_view n, int v) { S::SetGlobalInt(n, v); })
      .Static("SetGlobalInt", [](int id, int v) { S::SetGlobalInt(id, v); })
      .Static("GetGlobalInt", [](std::string_view n) { return S::GetGlobalInt(n); })
      .Static("GetGlobalInt", [](int id) { return S::GetGlobalInt(id); })
      .Static("SetGlobalVector", [](std::string_view n, Vector4 v) { S::SetGlobalVector(n, v); })
      .Static("SetGlobalVector", [](int id, Vector4 v) { S::SetGlobalVector(id, v); })
      .Static("GetGlobalVector", [](std::string_view n) { return S::GetGlobalVector(n); })
      .Static("GetGlobalVector", [](int id) { return S::GetGlobalVector(id); })
      .Static("SetGlobalColor", [](std::string_view n, Color c) { S::SetGlobalColor(n, c); })
      .Static("SetGlobalColor", [](int id, Color c) { S::SetGlobalColor(id, c); })
      .Static("GetGlobalColor", [](std::string_view n) { return S::GetGlobalColor(n); })
      .Static("GetGlobalColor", [](int id) { return S::GetGlobalColor(id); })
      .Static("SetGlobalTexture", [](std::string_view n, std::shared_ptr<Object> t) { S::SetGlobalTexture(n, std::move(t)); })
      .Static("GetGlobalTexture", [](std::string_view n) { return S::GetGlobalTexture(n); })
      .Static("SetGlobalFloatArray", [](std::string_view n, std::vector<float> v) { S::SetGlobalFloatArray(n, std::move(v)); })
      .Static("GetGlobalFloatArray", [](std::string_view n) { return S::GetGlobalFloatArray(n); });
  using M = Material;
  // Made from a shader or as a copy of another material. GetFloat and SetFloat are the accessors
  // here that also take a property id; the others want the name. Textures are set as Texture2D,
  // and reading has two methods, one for ordinary textures and one for render textures, so a
  // script has to ask for the kind it expects.
  Class<M>("engine.Material")
      .Base<Object>()
      .Factory([](const std::shared_ptr<Shader>& shader) { return std::make_shared<M>(shader); })
      .Factory([](const M& other) { return M::CopyOf(other); })
      .Property("shader", &M::GetShader, [](M& m, const std::shared_ptr<Shader>& s) { m.SetShader(s); })
      .Property("shaderName", [](const M& m) { return m.ShaderName(); }, [](M& m, std::string n) { m.SetShaderName(std::move(n)); })
      .Method("HasProperty", [](const M& m, std::string_view n) { return m.HasProperty(n); })
      .Method("SetFloat", [](M& m, std::string_view n, float v) { m.SetFloat(n, v); })
      .Method("SetFloat", [](M& m, int id, float v) { m.SetFloat(id, v); })
      .Method("GetFloat", [](const M& m, std::string_view n) { return m.GetFloat(n); })
      .Method("GetFloat", [](const M& m, int id) { return m.GetFloat(id); })
      .Method("SetInt", [](M& m, std::string_view n, int v) { m.SetInt(n, v); })
      .Method("GetInt", [](const M& m, std::string_view n) { return m.GetInt(n); })
      .Method("SetColor", [](M& m, std::string_view n, Color c) { m.SetColor(n, c); })
      .Method("GetColor", [](const M& m, std::string_view n) { return m.GetColor(n); })
      .Method("SetVector", [](M& m, std::string_view n, Vector4 v) { m.SetVector(n, v); })
      .Method("GetVector", [](const M& m, std::string_view n) { return m.GetVector(n); })
      .Method("SetTexture", [](M& m, std::string_view n, std::shared_ptr<Texture2D> t) { m.SetTexture(n, std::move(t)); })
      .Method("GetTexture", [](const M& m, std::string_view n) { return m.GetTexture(n); })
      .Method("GetRenderTexture", [](const M& m, std::string_view n) { return m.GetRenderTexture(n); })
      .Method("SetTextureScale", [](M& m, std::string_view n, Vector2 v) { m.SetTextureScale(n, v); })
      .Method("GetTextureScale", [](const M& m, std::string_view n) { return m.GetTextureScale(n); })
      .Method("SetTextureOffset", [](M& m, std::string_view n, Vector2 v) { m.SetTextureOffset(n, v); })
      .Method("GetTextureOffset", [](const M& m, std::string_view n) { return m.GetTextureOffset(n); })
      .Method("EnableKeyword", &M::EnableKeyword)
      .Method("DisableKeyword", &M::DisableKeyword)
      .Method("IsKeywordEnabled", &M::IsKeywordEnabled)
      .Property("shaderKeywords", &M::ShaderKeywords, &M::SetShaderKeywords)
      .Method("GetMainTextureScale", &M::MainTextureScale)
      .Method("SetMainTextureScale", &M::SetMainTextureScale)
      .Method("GetMainTextureOffset", &M::MainTextureOffset)
      .Method("SetMainTextureOffset", &M::SetMainTextureOffset);
  lua::Enum<LightType>("engine.LightType")
      .Value("Spot", LightType::Spot)
      .Value("Directional", LightType::Directional)
      .Value("Point", LightType::Point)
      .Value("Area", LightType::Area);
  lua::Enum<LightShadows>("engine.LightShadows")
      .Value("None", LightShadows::None)
      .Value("Hard", LightShadows::Hard)
      .Value("Soft", LightShadows::Soft);
  // The color goes through a Get and Set pair, as the camera background and the line colors do
  // further down. The remaining members are fields, so a script's value is stored as it comes,
  // without a range check in this binding.
  Class<Light>("engine.Light")
      .Base<Behaviour>()
      .Field("type", &Light::type)
      .Method("GetColor", [](const Light& l) { return l.color; })
      .Method("SetColor", [](Light& l, Color c) { l.color = c; })
      .Field("intensity", &Light::intensity)
      .Field("shadows", &Light::shadows)
      .Field("cullingMask", &Light::cullingMask)
      .Field("range", &Light::range);
  // Has neither a base nor a factory: scripts get no instance and use the class as a holder of
  // static functions.
  Class<RenderSettings>("engine.RenderSettings")
      .Static("GetAmbientLight", &RenderSettings::AmbientLight)
      .Static("SetAmbientLight", &RenderSettings::SetAmbientLight)
      .Static("GetAmbientSkyColor", &RenderSettings::AmbientSkyColor)
      .Static("SetAmbientSkyColor", &RenderSettings::SetAmbientSkyColor)
      .Static("GetAmbientEquatorColor", &RenderSettings::AmbientEquatorColor)
      .Static("SetAmbientEquatorColor", &RenderSettings::SetAmbientEquatorColor)
      .Static("GetAmbientGroundColor", &RenderSettings::AmbientGroundColor)
      .Static("SetAmbientGroundColor", &RenderSettings::SetAmbientGroundColor);
  // The version with one argument leaves applyExpensiveChanges at its C++ default, true. The
  // lambda for names declares no return type, so it returns a copy of the list, and nothing a
  // script does to the result reaches the engine's own names.
  Class<QualitySettings>("engine.QualitySettings")
      .Static("GetQualityLevel", &QualitySettings::GetQualityLevel)
      .Static("SetQualityLevel", [](int level) { QualitySettings::SetQualityLevel(level); })
      .Static("SetQualityLevel", [](int level, bool apply) { QualitySettings::SetQualityLevel(level, apply); })
      .StaticProperty("names", [] { return QualitySettings::Names(); })
      .StaticProperty("masterTextureLimit", &QualitySettings::MasterTextureLimit, &QualitySettings::SetMasterTextureLimit);
  // The last recorded render: camera name, frame, target name ("" for the
  // screen), culling mask, replacement tag; an empty name and frame 0 before the first.
  Class<Graphics>("engine.Graphics")
      .Static("LastRender", [] {
        // Guards the call to back() below, which is undefined on an empty vector. The lambda's
        // return type is deduced, so this tuple must have exactly the types of the one below; a
        // value added to or changed in one return has to be matched in the other.
        if (Graphics::Renders().empty()) return std::make_tuple(std::string(), 0, std::string(), 0, std::string());
        const RenderRecord& r = Graphics::Renders().back();
        // A null target means that the camera drew to the screen, so its name is read only after
        // the check.
        return std::make_tuple(r.cameraName, r.frame, r.target ? r.target->Name() : std::string(), r.cullingMask,
                               r.replacementTag);
      })
      .StaticProperty("renderCount", [] { return static_cast<int>(Graphics::Renders().size()); })
      .Static("Blit", [](std::shared_ptr<RenderTexture> s, std::shared_ptr<RenderTexture> d) { Graphics::Blit(s, d); })
      .Static("Blit", [](std::shared_ptr<RenderTexture> s, std::shared_ptr<RenderTexture> d, std::shared_ptr<Material> m, int pass) {
        // The pass has no default in this version: a script that gives a material must give the
        // pass number too.
        Graphics::Blit(s, d, std::move(m), pass);
      });
}

// Lays points out as plain numbers, the reverse of Points: (1, 2, 3) and (4, 5, 6) become 1, 2, 3,
// 4, 5, 6. An empty list gives an empty list.
std::vector<float> Flat(const std::vector<Vector3>& v) {
  std::vector<float> out;
  // The final size is known, three numbers per point, so one allocation is enough.
  out.reserve(v.size() * 3);
  for (const Vector3& p : v) out.insert(out.end(), {p.x, p.y, p.z});
  return out;
}

std::vector<Vector3> Points(const std::vector<float>& flat) {
  std::vector<Vector3> out;
  // Takes complete triples only: seven numbers give two points and the seventh is ignored. The
  // condition adds to i and does not subtract from size(), because size() is unsigned and size() -
  // 2 would wrap to a huge value for a list with fewer than two numbers.
  for (size_t i = 0; i + 2 < flat.size(); i += 3) out.emplace_back(flat[i], flat[i + 1], flat[i + 2]);
  return out;
}

// Materials, meshes and their renderers. Point lists cross as flat lists of numbers (x, y, z, x, y, z, ...).
void ExportContent() {
  using lua::Class;
  lua::Enum<MeshTopology>("engine.MeshTopology")
      .Value("Triangles", MeshTopology::Triangles)
      .Value("Lines", MeshTopology::Lines)
      .Value("LineStrip", MeshTopology::LineStrip)
      .Value("Points", MeshTopology::Points);
  lua::Enum<IndexFormat>("engine.IndexFormat").Value("UInt16", IndexFormat::UInt16).Value("UInt32", IndexFormat::UInt32);
  // Vertices go through Flat and Points, so a trailing incomplete triple is dropped on the way in.
  // Indices pass through unchanged and count vertices from 0, although Lua lists themselves start
  // at 1. GetBounds reads the stored bounds and computes nothing; a script that wants them worked
  // out again calls RecalculateBounds.
  Class<Mesh>("engine.Mesh")
      .Base<Object>()
      .Factory([] { return std::make_shared<Mesh>(); })
      .Property("vertexCount", [](const Mesh& m) { return static_cast<int>(m.vertices.size()); })
      .Method("GetVertices", [](const Mesh& m) { return Flat(m.vertices); })
      .Method("SetVertices", [](Mesh& m, const std::vector<float>& flat) { return m.SetVertices(Points(flat)); })
      .Property("indexFormat", &Mesh::GetIndexFormat, [](Mesh& m, IndexFormat f) { m.SetIndexFormat(f); })
      .Property("subMeshCount", &Mesh::SubMeshCount, &Mesh::SetSubMeshCount)
      .Method("SetIndices", [](Mesh& m, std::vector<int32_t> i, MeshTopology t, int sub) { return m.SetIndices(std::move(i), t, sub); })
      .Method("SetTriangles", [](Mesh& m, std::vector<int32_t> i, int sub) { return m.SetTriangles(std::move(i), sub); })
      .Method("GetIndices", [](const Mesh& m, int sub) { return m.GetIndices(sub); })
      .Method("GetTopology", [](const Mesh& m, int sub) { return m.GetTopology(sub); })
      .Method("RecalculateBounds", &Mesh::RecalculateBounds)
      .Method("RecalculateNormals", &Mesh::RecalculateNormals)
      .Method("Clear", &Mesh::Clear)
      .Method("MarkDynamic", &Mesh::MarkDynamic)
      .Method("UploadMeshData", &Mesh::UploadMeshData)
      .Property("isReadable", &Mesh::IsReadable)
      // centre x, y, z, then size x, y, z
      .Method("GetBounds", [](const Mesh& m) { return std::make_tuple(m.bounds.center, m.bounds.Size()); });
  // The renderer classes below name this one as their base, so a member added here is meant for
  // all of them. The getters for the shared material and the shared list are lambdas that return
  // by value, so a script receives its own copy of the list and has to assign it back for a change
  // to take effect.
  Class<Renderer>("engine.Renderer")
      .Base<Behaviour>()
      .Property("sharedMaterial", [](const Renderer& r) { return r.SharedMaterial(); }, &Renderer::SetSharedMaterial)
      .Property("material", &Renderer::GetMaterial, &Renderer::SetMaterial)
      .Property("sharedMaterials", [](const Renderer& r) { return r.SharedMaterials(); }, &Renderer::SetSharedMaterials)
      .Property("materials", &Renderer::GetMaterials, &Renderer::SetMaterials)
      .Property("sortingLayerName", &Renderer::SortingLayerName,
                [](Renderer& r, std::string_view name) { r.SetSortingLayerName(name); })
      .Field("sortingLayerID", &Renderer::sortingLayerID)
      .Field("sortingOrder", &Renderer::sortingOrder)
      .Field("shadowCastingMode", &Renderer::shadowCastingMode)
      .Field("receiveShadows", &Renderer::receiveShadows)
      .Property("isVisible", &Renderer::IsVisible)
      // centre x, y, z, then size x, y, z
      .Method("GetBounds", [](const Renderer& r) {
        // Kept in a local so that the centre and the size come from the same call and cannot
        // disagree.
        const Bounds b = r.WorldBounds();
        return std::make_tuple(b.center, b.Size());
      });
  lua::Enum<ShadowCastingMode>("engine.ShadowCastingMode")
      .Value("Off", ShadowCastingMode::Off)
      .Value("On", ShadowCastingMode::On)
      .Value("TwoSided", ShadowCastingMode::TwoSided)
      .Value("ShadowsOnly", ShadowCastingMode::ShadowsOnly);
  // Derives from Component and not from Behaviour, unlike the renderers. Objects made by
  // Primitives::Create are given one common mesh per shape through SetSharedMesh, so a script that
  // edits the vertices of such a sharedMesh alters each object using that shape.
  Class<MeshFilter>("engine.MeshFilter")
      .Base<Component>()
      .Property("sharedMesh", [](const MeshFilter& f) { return f.SharedMesh(); }, &MeshFilter::SetSharedMesh)
      .Property("mesh", &MeshFilter::GetMesh, &MeshFilter::SetMesh);
  // Adds no members of its own; the registration lets scripts name the type and use what Renderer
  // offers.
  Class<MeshRenderer>("engine.MeshRenderer").Base<Renderer>();
  // Carries its mesh in a field of its own, whereas Primitives::Create gives a MeshRenderer's
  // object its mesh through a MeshFilter.
  Class<SkinnedMeshRenderer>("engine.SkinnedMeshRenderer").Base<Renderer>().Field("sharedMesh", &SkinnedMeshRenderer::sharedMesh);
  // Alpha goes through accessors, while the two flips are plain fields.
  Class<SpriteRenderer>("engine.SpriteRenderer")
      .Base<Renderer>()
      .Property("alpha", &SpriteRenderer::Alpha, &SpriteRenderer::SetAlpha)
      .Field("flipX", &SpriteRenderer::flipX)
      .Field("flipY", &SpriteRenderer::flipY);
  using L = LineRenderer;
  // Whole position lists cross as flat numbers by way of Points and Flat, so passing 3 points
  // means passing 9 numbers. SetPosition and GetPosition are bound straight to the C++ methods and
  // handle one point at a time.
  Class<L>("engine.LineRenderer")
      .Base<Renderer>()
      .Property("positionCount", &L::PositionCount, &L::SetPositionCount)
      .Method("SetPosition", &L::SetPosition)
      .Method("GetPosition", &L::GetPosition)
      .Method("SetPositions", [](L& l, const std::vector<float>& flat) { l.SetPositions(Points(flat)); })
      .Method("GetPositions", [](const L& l) { return Flat(l.GetPositions()); })
      .Field("startWidth", &L::startWidth)
      .Field("endWidth", &L::endWidth)
      .Field("loop", &L::loop)
      .Field("useWorldSpace", &L::useWorldSpace)
      .Method("GetStartColor", [](const L& l) { return l.startColor; })
      .Method("SetStartColor", [](L& l, Color c) { l.startColor = c; })
      .Method("GetEndColor", [](const L& l) { return l.endColor; })
      .Method("SetEndColor", [](L& l, Color c) { l.endColor = c; });
  // positionCount has no setter here, in contrast to the line renderer above, whose count scripts
  // may set.
  Class<TrailRenderer>("engine.TrailRenderer")
      .Base<Renderer>()
      .Field("time", &TrailRenderer::time)
      .Field("emitting", &TrailRenderer::emitting)
      .Property("positionCount", &TrailRenderer::PositionCount)
      .Method("Clear", &TrailRenderer::Clear);
}

// Post-processing volumes and the video player.
void ExportMedia() {
  using lua::Class;
  // Templates cannot be called from a script, so effects are named by the string they were
  // registered under; an unknown name makes both HasSettings and RemoveSettings answer false.
  // Depth of field is the one effect with its own add and get methods here. Adding it twice
  // returns the settings already there, with their values untouched.
  Class<PostProcessProfile>("engine.PostProcessProfile")
      .Base<Object>()
      .Factory([] { return std::make_shared<PostProcessProfile>(); })
      .Method("HasSettings", [](const PostProcessProfile& p, const std::string& type) { return p.GetSettings(type) != nullptr; })
      .Method("RemoveSettings", [](PostProcessProfile& p, const std::string& type) { return p.RemoveSettings(type); })
      // Depth of field by its type name: added or found; null for another type.
      .Method("AddDepthOfField", [](PostProcessProfile& p) { return p.AddSettings<DepthOfField>(); })
      .Method("GetDepthOfField", [](const PostProcessProfile& p) {
        DepthOfField* d = nullptr;
        // The result can be ignored because TryGetSettings writes null to d when the profile lacks
        // the effect. The object belongs to the profile, and removing the effect there ends that
        // ownership.
        p.TryGetSettings(d);
        return d;
      });
  // Has no factory, so scripts obtain one from a profile. Assigning a parameter calls Override,
  // which stores the value and raises its flag together; C++ code that writes value directly
  // leaves the flag down. The kernel size crosses as an integer and is clamped before the cast, so
  // 7 becomes 3, VeryLarge, and -1 becomes 0, Small.
  Class<DepthOfField>("engine.DepthOfField")
      .Property("active", [](const DepthOfField& d) { return d.active; }, [](DepthOfField& d, bool v) { d.active = v; })
      .Property("focusDistance", [](const DepthOfField& d) { return d.focusDistance.value; },
                [](DepthOfField& d, float v) { d.focusDistance.Override(v); })
      .Property("aperture", [](const DepthOfField& d) { return d.aperture.value; },
                [](DepthOfField& d, float v) { d.aperture.Override(v); })
      .Property("focalLength", [](const DepthOfField& d) { return d.focalLength.value; },
                [](DepthOfField& d, float v) { d.focalLength.Override(v); })
      .Property("kernelSize", [](const DepthOfField& d) { return static_cast<int>(d.kernelSize.value); },
                [](DepthOfField& d, int v) { d.kernelSize.Override(static_cast<KernelSize>(std::clamp(v, 0, 3))); })
      .Method("IsOverridden", [](const DepthOfField& d, std::string_view name) {
        if (name == "focusDistance") return d.focusDistance.overrideState;
        if (name == "aperture") return d.aperture.overrideState;
        if (name == "focalLength") return d.focalLength.overrideState;
        // Any other name ends here as false, including "active", which is a plain bool without an
        // override flag.
        return name == "kernelSize" && d.kernelSize.overrideState;
      });
  // Reading profile has a side effect: GetProfile makes the volume's own copy, and from then on
  // changes to sharedProfile do not show on this volume. HasInstantiatedProfile, bound as a
  // property and so read without a call, tells whether that has happened without causing it.
  // Assigning a null profile drops the copy and puts sharedProfile back in use.
  Class<PostProcessVolume>("engine.PostProcessVolume")
      .Base<Behaviour>()
      .Field("isGlobal", &PostProcessVolume::isGlobal)
      .Field("priority", &PostProcessVolume::priority)
      .Field("sharedProfile", &PostProcessVolume::sharedProfile)
      .Property("profile", &PostProcessVolume::GetProfile, &PostProcessVolume::SetProfile)
      .Property("HasInstantiatedProfile", &PostProcessVolume::HasInstantiatedProfile);
  // Scripts supply the mask and not a layer number: layers 8 and 9 together are 256 + 512 = 768.
  Class<PostProcessLayer>("engine.PostProcessLayer").Base<Behaviour>().Field("volumeLayer", &PostProcessLayer::volumeLayer);
  using V = VideoPlayer;
  // Frame numbers cross as doubles, which hold whole numbers exactly up to 2 to the power 53. On
  // the way back the cast drops the fraction, so setting frame to 12.9 asks for frame 12. The play
  // state, frame count, frame rate and length have no setter; a script changes the state through
  // Prepare, Play, Pause and Stop.
  Class<V>("engine.VideoPlayer")
      .Base<Behaviour>()
      .Static("RegisterClip", &V::RegisterClip)
      .Field("url", &V::url)
      .Field("playOnAwake", &V::playOnAwake)
      .Field("isLooping", &V::isLooping)
      .Field("targetTexture", &V::targetTexture)
      .Method("SetTargetAudioSource", &V::SetTargetAudioSource)
      .Method("GetTargetAudioSource", &V::GetTargetAudioSource)
      .Event("prepareCompleted", &V::prepareCompleted)
      .Event("loopPointReached", &V::loopPointReached)
      .Method("Prepare", &V::Prepare)
      .Method("Play", &V::Play)
      .Method("Pause", &V::Pause)
      .Method("Stop", &V::Stop)
      .Property("isPlaying", &V::IsPlaying)
      .Property("isPaused", &V::IsPaused)
      .Property("isPrepared", &V::IsPrepared)
      .Property("time", &V::Time, &V::SetTime)
      .Property("frame", [](const V& v) { return static_cast<double>(v.Frame()); },
                [](V& v, double f) { v.SetFrame(static_cast<long>(f)); })
      .Property("frameCount", [](const V& v) { return static_cast<double>(v.FrameCount()); })
      .Property("frameRate", &V::FrameRate)
      .Property("length", &V::Length);
}

// The single entry point for this group of bindings: it registers the camera types and the screen
// itself and calls the other three functions for the rest. A new function of this kind has to be
// called from here, or its classes never reach scripts.
void ExportRenderTypes() {
  using lua::Class;
  using C = Camera;
  // Lens and clipping values are fields and are stored as given, whereas aspect goes through
  // SetAspect and the pixel size can only be read. The list of cameras and the main camera are
  // lambdas evaluated at each read, so a script that keeps the result holds a snapshot from that
  // moment.
  Class<C>("engine.Camera")
      .Base<Behaviour>()
      .Field("orthographic", &C::orthographic)
      .Field("orthographicSize", &C::orthographicSize)
      .Field("fieldOfView", &C::fieldOfView)
      .Field("nearClipPlane", &C::nearClipPlane)
      .Field("farClipPlane", &C::farClipPlane)
      .Field("depth", &C::depth)
      .Property("aspect", &C::Aspect, &C::SetAspect)
      .Property("pixelWidth", &C::PixelWidth)
      .Property("pixelHeight", &C::PixelHeight)
      .Method("WorldToScreenPoint", &C::WorldToScreenPoint)
      .Method("ScreenToWorldPoint", &C::ScreenToWorldPoint)
      .Method("WorldToViewportPoint", &C::WorldToViewportPoint)
      .Method("ViewportToWorldPoint", &C::ViewportToWorldPoint)
      .Method("ScreenToViewportPoint", &C::ScreenToViewportPoint)
      .Method("ViewportToScreenPoint", &C::ViewportToScreenPoint)
      // origin x, y, z, then direction x, y, z
      .Method("ScreenPointToRay", [](const C& c, Vector3 s) {
        // The ray is worked out once, so the origin and the direction returned belong together.
        Ray r = c.ScreenPointToRay(s);
        return std::make_tuple(r.origin, r.direction);
      })
      .Field("cullingMask", &C::cullingMask)
      .Field("clearFlags", &C::clearFlags)
      .Method("GetBackgroundColor", [](const C& c) { return c.backgroundColor; })
      .Method("SetBackgroundColor", [](C& c, Color v) { c.backgroundColor = v; })
      .Field("targetTexture", &C::targetTexture)
      .Method("SetTargetBuffers", &C::SetTargetBuffers)
      .Field("targetDisplay", &C::targetDisplay)
      .Field("allowHDR", &C::allowHDR)
      .Field("allowMSAA", &C::allowMSAA)
      .Field("depthTextureMode", &C::depthTextureMode)
      .Field("renderingPath", &C::renderingPath)
      .Field("useOcclusionCulling", &C::useOcclusionCulling)
      .Field("layerCullSpherical", &C::layerCullSpherical)
      .Method("GetLayerCullDistances",
              [](const C& c) { return std::vector<float>(c.layerCullDistances.begin(), c.layerCullDistances.end()); })
      .Method("SetLayerCullDistances", [](C& c, const std::vector<float>& d) {
        // Clearing first means that a short list resets the layers it does not mention: {10, 20}
        // sets layers 0 and 1 and leaves 0 for the others, whatever they held before.
        c.layerCullDistances.fill(0.0f);
        // The smaller of the two sizes bounds the copy, so a short list is not read past its end
        // and extra entries in a long one are ignored.
        std::copy_n(d.begin(), std::min(d.size(), c.layerCullDistances.size()), c.layerCullDistances.begin());
      })
      .Method("SetReplacementShader", &C::SetReplacementShader)
      .Method("ResetReplacementShader", &C::ResetReplacementShader)
      .Method("CopyFrom", [](C& c, const C& other) { c.CopyFrom(other); })
      .Method("Render", &C::Render)
      .Method("RenderWithShader", &C::RenderWithShader)
      .StaticProperty("main", [] { return C::Main(); })
      .StaticProperty("allCameras", [] { return C::AllCameras(); })
      .StaticProperty("allCamerasCount", [] { return C::AllCamerasCount(); });
  lua::Enum<CameraClearFlags>("engine.CameraClearFlags")
      .Value("Skybox", CameraClearFlags::Skybox)
      .Value("SolidColor", CameraClearFlags::SolidColor)
      .Value("Depth", CameraClearFlags::Depth)
      .Value("Nothing", CameraClearFlags::Nothing);
  lua::Enum<RenderingPath>("engine.RenderingPath")
      .Value("UsePlayerSettings", RenderingPath::UsePlayerSettings)
      .Value("VertexLit", RenderingPath::VertexLit)
      .Value("Forward", RenderingPath::Forward)
      .Value("DeferredLighting", RenderingPath::DeferredLighting)
      .Value("DeferredShading", RenderingPath::DeferredShading);
  ExportTexturesAndShaders();
  // Width and height are read-only properties; the one way to change them from here is
  // SetResolution, which takes both along with the full-screen flag.
  Class<Screen>("engine.Screen")
      .StaticProperty("width", &Screen::Width)
      .StaticProperty("height", &Screen::Height)
      .Static("SetResolution", [](int w, int h, bool full) { Screen::SetResolution(w, h, full); });
  ExportContent();
  ExportMedia();
}
// Its constructor runs during static initialisation and hands over the function's address, so
// nothing else has to mention ExportRenderTypes by name. The object must stay even though it looks
// unused: without it none of the classes above would be registered.
const lua::Exports kRenderExports(&ExportRenderTypes);
}  // namespace

}  // namespace engine
