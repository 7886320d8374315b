#include "engine/render/Renderer.h"

#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/SceneObject.h"

namespace engine {

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  material_ = std::move(m);
  own_ = false;
}

std::shared_ptr<Material> Renderer::GetMaterial() {
  if (!own_ && material_) {
    auto copy = std::make_shared<Material>(*material_);
    copy->SetName(material_->Name() + " (Instance)");
    material_ = std::move(copy);
    own_ = true;
  }
  return material_;
}

void Renderer::SetMaterial(std::shared_ptr<Material> m) {
  material_ = std::move(m);
  own_ = material_ != nullptr;
}

std::vector<std::shared_ptr<Material>> Renderer::SharedMaterials() const {
  std::vector<std::shared_ptr<Material>> out;
  if (material_ || !moreMaterials_.empty()) out.push_back(material_);
  out.insert(out.end(), moreMaterials_.begin(), moreMaterials_.end());
  return out;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
  own_ = false;
  material_ = materials.empty() ? nullptr : materials.front();
  moreMaterials_.assign(materials.begin() + (materials.empty() ? 0 : 1), materials.end());
  moreOwn_.assign(moreMaterials_.size(), false);
}

std::vector<std::shared_ptr<Material>> Renderer::GetMaterials() {
  std::vector<std::shared_ptr<Material>> out;
  if (material_ || !moreMaterials_.empty()) out.push_back(GetMaterial());
  moreOwn_.resize(moreMaterials_.size(), false);
  for (size_t i = 0; i < moreMaterials_.size(); ++i) {
    if (!moreOwn_[i] && moreMaterials_[i]) {
      auto copy = Material::CopyOf(*moreMaterials_[i]);
      copy->SetName(moreMaterials_[i]->Name() + " (Instance)");
      moreMaterials_[i] = std::move(copy);
      moreOwn_[i] = true;
    }
    out.push_back(moreMaterials_[i]);
  }
  return out;
}

namespace {
// The project's sorting layers, in id order.
const std::vector<std::string>& SortingLayerNames() {
  static const std::vector<std::string> names{"Default", "March"};
  return names;
}
}  // namespace

int SortingLayers::NameToID(std::string_view name) {
  const auto& names = SortingLayerNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return 0;
}

std::string SortingLayers::IDToName(int id) {
  const auto& names = SortingLayerNames();
  return id >= 0 && static_cast<size_t>(id) < names.size() ? names[static_cast<size_t>(id)] : names.front();
}

Bounds Renderer::WorldBounds() const {
  const Transform* t = GetTransform();
  return Bounds(t ? t->Position() : Vector3::Zero(), Vector3::Zero());
}

std::shared_ptr<Mesh> MeshFilter::GetMesh() {
  if (!own_ && mesh_) {
    auto copy = std::make_shared<Mesh>(*mesh_);
    copy->SetName(mesh_->Name() + " Instance");
    mesh_ = std::move(copy);
    own_ = true;
  }
  return mesh_;
}

namespace {
// The box around the eight corners of a local box, moved into the world.
Bounds LocalToWorldBox(const Transform& t, const Bounds& local) {
  const Matrix4x4 m = t.LocalToWorldMatrix();
  Bounds out(m.MultiplyPoint3x4(local.Min()), Vector3::Zero());
  for (int c = 1; c < 8; ++c) {
    const Vector3 corner(c & 1 ? local.Max().x : local.Min().x, c & 2 ? local.Max().y : local.Min().y,
                         c & 4 ? local.Max().z : local.Min().z);
    out.Encapsulate(m.MultiplyPoint3x4(corner));
  }
  return out;
}
}  // namespace

Bounds MeshRenderer::WorldBounds() const {
  const MeshFilter* filter = GetComponent<MeshFilter>();
  const Transform* t = GetTransform();
  if (!filter || !filter->SharedMesh() || !t) return Renderer::WorldBounds();
  return LocalToWorldBox(*t, filter->SharedMesh()->bounds);
}

Bounds SpriteRenderer::WorldBounds() const {
  const Transform* t = GetTransform();
  if (!sprite || !t || sprite->PixelsPerUnit() <= 0) return Renderer::WorldBounds();
  const Vector2 size = sprite->GetRect().Size() / sprite->PixelsPerUnit();
  const Vector2 min(-sprite->Pivot().x * size.x, -sprite->Pivot().y * size.y);
  return LocalToWorldBox(*t, Bounds::FromMinMax({min.x, min.y, 0}, {min.x + size.x, min.y + size.y, 0}));
}

void RegisterRenderTypes() {
  prefab::ComponentType<Camera>(Camera::kTypeName)
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("depth", &Camera::depth)
      .Field("rect", &Camera::rect)
      .Field("clearFlags", &Camera::clearFlags)
      .Field("backgroundColor", &Camera::backgroundColor);
  prefab::ComponentType<Renderer> renderer(Renderer::kTypeName);
  prefab::ComponentType<MeshFilter>(MeshFilter::kTypeName)
      .Property(
          "sharedMesh",
          [](const MeshFilter& f) { return f.SharedMesh() ? f.SharedMesh()->Name() : std::string(); },
          [](MeshFilter& f, const std::string& name) {
            if (name.empty()) {
              f.SetSharedMesh(nullptr);
              return;
            }
            auto mesh = Primitives::BuiltinMesh(name);
            if (!mesh) throw prefab::DescriptionError("no built-in mesh \"" + name + "\"");
            f.SetSharedMesh(std::move(mesh));
          });
  prefab::ComponentType<TextMesh>(TextMesh::kTypeName)
      .Field("text", &TextMesh::text)
      .Field("fontSize", &TextMesh::fontSize)
      .Field("characterSize", &TextMesh::characterSize)
      .Field("anchor", &TextMesh::anchor);
  prefab::ComponentType<MeshRenderer>(MeshRenderer::kTypeName).Field("shadowCastingMode", &MeshRenderer::shadowCastingMode);
  prefab::ComponentType<SpriteRenderer>(SpriteRenderer::kTypeName).Field("color", &SpriteRenderer::color);
}

// Scenes name these types, so they are known before the first one loads.
const StartupHook kRenderTypesHook(StartupPhase::BeforeFirstScene, "RenderTypes", [] { RegisterRenderTypes(); });

}  // namespace engine
