/*
 * Keeps track of which materials and meshes are shared and which are a component's own copies, and
 * of whether some camera sees a renderer. The first owning read copies a shared material or mesh
 * in place, and a flag beside the pointer records it. Visibility is worked out only for renderers
 * in one process-wide list, which they enter through OnEnable or Track and leave on disable or
 * destruction. UpdateVisibility tests their WorldBounds against the planes of the given cameras,
 * then SetVisible tells the receivers on the same object. A startup hook registers the render
 * component types by name.
 */
#include "engine/render/Renderer.h"

#include <array>
#include <cmath>

#include "engine/anim/ActiveList.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/PostProcessing.h"
#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/SceneObject.h"

namespace engine {

namespace {

// Allocated once and not deleted, so a renderer destroyed during static teardown can still call
// Remove on it.
anim::ActiveList<Renderer>& Tracked() {
  static auto* list = new anim::ActiveList<Renderer>();
  return *list;
}
long g_visibilityTests = 0;

// The six planes of a camera's view volume, from its clip matrix's rows:
// (a, b, c, d) with a point inside when a·x + b·y + c·z + d >= 0.
std::array<Vector4, 6> ViewPlanes(const Camera& c) {
  // Projection times world-to-camera takes a world point straight to clip space, so the planes
  // built from it are in world space and can be held against WorldBounds directly.
  const Matrix4x4 m = c.ProjectionMatrix() * c.WorldToCameraMatrix();
  const Vector4 r0(m.m00, m.m01, m.m02, m.m03), r1(m.m10, m.m11, m.m12, m.m13), r2(m.m20, m.m21, m.m22, m.m23),
      r3(m.m30, m.m31, m.m32, m.m33);
  // Clip space keeps -w <= x <= w, which gives w + x >= 0 and w - x >= 0, hence r3 + r0 and r3 -
  // r0; y and z follow the same pattern. The planes are not normalized, which is enough for InView
  // because it uses only the sign.
  return {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
}

bool InView(const std::array<Vector4, 6>& planes, const Bounds& b) {
  const Vector3 c = b.center, e = b.extents;
  for (const Vector4& p : planes) {
    // The box's half-size measured along the plane's normal, so the test below is made for the
    // corner furthest inside. With plane (1, 0, 0, 1) and centre x = -1.5, an extent of 0.6 gives
    // -1.5 + 1 + 0.6 = 0.1 and passes, while 0.4 gives -0.1 and is out. A box beyond a corner of
    // the volume can still pass all six planes, so the answer errs towards visible.
    const float reach = std::abs(p.x) * e.x + std::abs(p.y) * e.y + std::abs(p.z) * e.z;
    if (p.x * c.x + p.y * c.y + p.z * c.z + p.w + reach < 0) return false;
  }
  return true;
}

}  // namespace

// UpdateVisibility walks the list, so a renderer must leave it before its memory goes.
Renderer::~Renderer() { Tracked().Remove(this); }

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  material_ = std::move(m);
  own_ = false;
}

std::shared_ptr<Material> Renderer::GetMaterial() {
  // Copies once: the instance takes the shared pointer's place, so SharedMaterial returns it too
  // from then on, and other renderers keep the original. Without a material own_ stays false and
  // null is returned.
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
  // The material is taken as it is, without a copy or a new name. Null is not counted as owned.
  own_ = material_ != nullptr;
}

std::vector<std::shared_ptr<Material>> Renderer::SharedMaterials() const {
  std::vector<std::shared_ptr<Material>> out;
  // A null first slot is still listed when later slots exist, so that an index means the same slot
  // everywhere: no first material plus one more gives two entries.
  if (material_ || !more_.empty()) out.push_back(material_);
  for (const Slot& slot : more_) out.push_back(slot.material);
  return out;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
  own_ = false;
  // The first material goes to material_ and the rest to more_, all marked shared. An empty vector
  // leaves the renderer with no slots.
  material_ = materials.empty() ? nullptr : materials.front();
  more_.clear();
  for (size_t i = 1; i < materials.size(); ++i) more_.push_back({std::move(materials[i]), false});
}

std::vector<std::shared_ptr<Material>> Renderer::GetMaterials() {
  std::vector<std::shared_ptr<Material>> out;
  if (material_ || !more_.empty()) out.push_back(GetMaterial());
  for (Slot& slot : more_) {
    if (!slot.own && slot.material) {
      auto copy = Material::CopyOf(*slot.material);
      // The name is read before the slot is overwritten on the next line, while it still points at
      // the shared material.
      copy->SetName(slot.material->Name() + " (Instance)");
      slot.material = std::move(copy);
      slot.own = true;
    }
    out.push_back(slot.material);
  }
  return out;
}

void Renderer::SetMaterials(std::vector<std::shared_ptr<Material>> materials) {
  SetSharedMaterials(std::move(materials));
  // Ownership is marked after the call above, which resets each flag to shared. The materials
  // vector has been moved from by now, so the flags are derived from the members.
  own_ = material_ != nullptr;
  for (Slot& slot : more_) slot.own = slot.material != nullptr;
}

namespace {
// The project's sorting layers, in id order.
const std::vector<std::string>& SortingLayerNames() {
  // The position in this list is the id, as stored in sortingLayerID: "Default" is 0 and "March"
  // is 1. Reordering the names would change what stored ids mean.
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
  // An id outside the list, such as -1 or 2, reads as "Default", matching NameToID's 0 for an
  // unknown name.
  return id >= 0 && static_cast<size_t>(id) < names.size() ? names[static_cast<size_t>(id)] : names.front();
}

Bounds Renderer::WorldBounds() const {
  const Transform* t = GetTransform();
  // Zero extents turn InView into a point test at the position, or at the origin without a
  // transform.
  return Bounds(t ? t->Position() : Vector3::Zero(), Vector3::Zero());
}

bool Renderer::IsVisible() {
  // Tracking only enrols the renderer. The first read returns visible_ as it stands, false for one
  // not tracked before, until the next UpdateVisibility.
  Track();
  return visible_;
}

void Renderer::Track() {
  // Set even while the renderer is disabled, so that OnEnable adds it later. Each IsVisible call
  // comes through here, so Add is also called for a renderer already in the list.
  tracked_ = true;
  if (IsActiveAndEnabled()) Tracked().Add(this);
}

void Renderer::OnEnable() {
  // Components are searched only until the renderer is tracked; the flag survives disabling, so
  // later enables skip the search.
  if (!tracked_)
    if (SceneObject* o = GetSceneObject())
      for (const auto& c : o->Components())
        if (Behaviour* b = c->AsBehaviour(); b && b->AsVisibilityReceiver()) {
          tracked_ = true;
          break;
        }
  if (tracked_) Tracked().Add(this);
}

void Renderer::OnDisable() {
  // Leaves the list first, then reports the loss of visibility, as UpdateVisibility will no longer
  // visit this renderer to do so.
  Tracked().Remove(this);
  SetVisible(false);
}

void Renderer::SetVisible(bool visible) {
  // Receivers hear changes only. visible_ is updated before they are called, so a callback that
  // reads IsVisible gets the new value.
  if (visible_ == visible) return;
  visible_ = visible;
  SceneObject* o = GetSceneObject();
  if (!o) return;
  // Gathered first: a callback may change the components.
  std::vector<Ref<Behaviour>> receivers;
  for (const auto& c : o->Components())
    if (Behaviour* b = c->AsBehaviour(); b && b->AsVisibilityReceiver()) receivers.emplace_back(b);
  for (const auto& r : receivers) {
    Behaviour* b = r.Get();
    // An earlier callback may have destroyed or disabled this receiver, so both are checked just
    // before its own call.
    if (!b || !b->IsActiveAndEnabled()) continue;
    // Caught per receiver, so one that throws does not keep the others from being told.
    try {
      VisibilityReceiver* receiver = b->AsVisibilityReceiver();
      visible ? receiver->OnBecameVisible() : receiver->OnBecameInvisible();
    } catch (const std::exception& e) {
      LogCaughtException(e, "a visibility callback");
    }
  }
}

void Renderer::UpdateVisibility(const std::vector<Camera*>& cameras) {
  if (Tracked().Size() == 0) return;
  std::vector<std::pair<const Camera*, std::array<Vector4, 6>>> views;
  for (const Camera* c : cameras) views.emplace_back(c, ViewPlanes(*c));
  // Changes are gathered and applied after the walk, because a callback can enable, disable or
  // destroy renderers and so alter the list being walked.
  std::vector<std::pair<Ref<Renderer>, bool>> changes;
  Tracked().ForEach([&](Renderer& r) {
    const Bounds b = r.WorldBounds();
    // Layer 10 gives 1 << 10 = 1024, to be matched against a camera's cullingMask. A renderer
    // without an object counts as layer 0.
    const int layerBit = r.GetSceneObject() ? 1 << r.GetSceneObject()->Layer() : 1;
    bool seen = false;
    for (const auto& [camera, planes] : views) {
      if (!(camera->cullingMask & layerBit)) continue;
      ++g_visibilityTests;
      if (InView(planes, b)) {
        seen = true;
        break;
      }
    }
    // With no camera in the list seen stays false, so renderers that were visible turn invisible.
    if (seen != r.visible_) changes.emplace_back(&r, seen);
  });
  for (const auto& [r, seen] : changes)
    if (Renderer* renderer = r.Get()) renderer->SetVisible(seen);
}

long Renderer::VisibilityTests() { return g_visibilityTests; }

void Renderer::ResetForTests() {
  // Live renderers keep their tracked_ flag, so they join the list again at their next OnEnable or
  // IsVisible.
  Tracked().Clear();
  g_visibilityTests = 0;
}

std::shared_ptr<Mesh> MeshFilter::GetMesh() {
  // The copy replaces the shared mesh in mesh_, so MeshRenderer::WorldBounds, which reads
  // SharedMesh, follows changes made to the copy's bounds.
  if (!own_ && mesh_) {
    auto copy = std::make_shared<Mesh>(*mesh_);
    copy->SetName(mesh_->Name() + " Instance");
    mesh_ = std::move(copy);
    own_ = true;
  }
  return mesh_;
}

Bounds Renderer::ToWorld(const Transform& t, const Bounds& local) {
  const Matrix4x4 m = t.LocalToWorldMatrix();
  // Starts from a real corner instead of an empty box at the origin, which would pull the origin
  // into the result.
  Bounds out(m.MultiplyPoint3x4(local.Min()), Vector3::Zero());
  // The bits of c choose max or min for x, y and z: c = 5 is max x, min y, max z. Corner 0 is
  // already in the box. A square from -0.5 to 0.5 turned by 45 degrees about z comes out about
  // 1.414 wide.
  for (int c = 1; c < 8; ++c) {
    const Vector3 corner(c & 1 ? local.Max().x : local.Min().x, c & 2 ? local.Max().y : local.Min().y,
                         c & 4 ? local.Max().z : local.Min().z);
    out.Encapsulate(m.MultiplyPoint3x4(corner));
  }
  return out;
}

Bounds MeshRenderer::WorldBounds() const {
  const MeshFilter* filter = GetComponent<MeshFilter>();
  const Transform* t = GetTransform();
  if (!filter || !filter->SharedMesh() || !t) return Renderer::WorldBounds();
  return ToWorld(*t, filter->SharedMesh()->bounds);
}

Bounds SkinnedMeshRenderer::WorldBounds() const {
  const Transform* t = GetTransform();
  if (!sharedMesh || !t) return Renderer::WorldBounds();
  return ToWorld(*t, sharedMesh->bounds);
}

Bounds SpriteRenderer::WorldBounds() const {
  const Transform* t = GetTransform();
  // A zero or negative scale falls back to the point box, which also keeps the division below
  // valid.
  if (!sprite || !t || sprite->PixelsPerUnit() <= 0) return Renderer::WorldBounds();
  const Vector2 size = sprite->GetRect().Size() / sprite->PixelsPerUnit();
  // The pivot is a fraction of the size. A 100 by 50 pixel rect at 100 pixels per unit is 1 by 0.5
  // units, and pivot (0.5, 0) puts its lower corner at (-0.5, 0).
  Vector2 min(-sprite->Pivot().x * size.x, -sprite->Pivot().y * size.y);
  // A flip mirrors the sprite about its pivot.
  if (flipX) min.x = -min.x - size.x;
  // For height 1 and pivot 0.25 the sprite spans -0.25 to 0.75; flipped, min is 0.25 - 1 = -0.75
  // and the span is -0.75 to 0.25.
  if (flipY) min.y = -min.y - size.y;
  return ToWorld(*t, Bounds::FromMinMax({min.x, min.y, 0}, {min.x + size.x, min.y + size.y, 0}));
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
  // A named variable, because with nothing chained after it the same line without a name would
  // parse as a declaration.
  prefab::ComponentType<Renderer> renderer(Renderer::kTypeName);
  prefab::ComponentType<MeshFilter>(MeshFilter::kTypeName)
      .Property(
          "sharedMesh",
          [](const MeshFilter& f) { return f.SharedMesh() ? f.SharedMesh()->Name() : std::string(); },
          [](MeshFilter& f, const std::string& name) {
            // The getter above gives an empty string for a filter without a mesh, so an empty name
            // restores that state.
            if (name.empty()) {
              f.SetSharedMesh(nullptr);
              return;
            }
            auto mesh = Primitives::BuiltinMesh(name);
            // Thrown before the filter is touched, so an unknown name leaves its mesh as it was.
            if (!mesh) throw prefab::DescriptionError("no built-in mesh \"" + name + "\"");
            f.SetSharedMesh(std::move(mesh));
          });
  prefab::ComponentType<TextMesh>(TextMesh::kTypeName)
      .Field("text", &TextMesh::text)
      .Field("fontSize", &TextMesh::fontSize)
      .Field("characterSize", &TextMesh::characterSize)
      .Field("anchor", &TextMesh::anchor);
  // The Renderer registration above lists no fields, so a derived type names the inherited ones it
  // describes: three here, sortingOrder alone for sprites.
  prefab::ComponentType<MeshRenderer>(MeshRenderer::kTypeName)
      .Field("shadowCastingMode", &MeshRenderer::shadowCastingMode)
      .Field("receiveShadows", &MeshRenderer::receiveShadows)
      .Field("sortingOrder", &MeshRenderer::sortingOrder);
  prefab::ComponentType<SkinnedMeshRenderer> skinned(SkinnedMeshRenderer::kTypeName);
  prefab::ComponentType<SpriteRenderer>(SpriteRenderer::kTypeName)
      .Field("color", &SpriteRenderer::color)
      .Field("flipX", &SpriteRenderer::flipX)
      .Field("flipY", &SpriteRenderer::flipY)
      .Field("sortingOrder", &SpriteRenderer::sortingOrder);
  prefab::ComponentType<LineRenderer>(LineRenderer::kTypeName)
      .Field("startWidth", &LineRenderer::startWidth)
      .Field("endWidth", &LineRenderer::endWidth)
      .Field("loop", &LineRenderer::loop)
      .Field("useWorldSpace", &LineRenderer::useWorldSpace);
  prefab::ComponentType<TrailRenderer>(TrailRenderer::kTypeName)
      .Field("time", &TrailRenderer::time)
      .Field("emitting", &TrailRenderer::emitting);
  prefab::ComponentType<PostProcessVolume>(PostProcessVolume::kTypeName)
      .Field("isGlobal", &PostProcessVolume::isGlobal)
      .Field("priority", &PostProcessVolume::priority);
  prefab::ComponentType<PostProcessLayer>(PostProcessLayer::kTypeName).Field("volumeLayer", &PostProcessLayer::volumeLayer);
}

// Scenes name these types, so they are known before the first one loads.
const StartupHook kRenderTypesHook(StartupPhase::BeforeFirstScene, "RenderTypes", [] { RegisterRenderTypes(); });

}  // namespace engine
