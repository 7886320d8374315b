/*
 * Keeps a table of registered effects and a list of enabled volumes, and turns the two into blits
 * when a camera has rendered. Volumes join the list when enabled and leave it when disabled or
 * destroyed. The layer filters them by mask, profile and position, sorts them by priority, and
 * looks in their profiles for the settings of each effect that has a renderer. Effects are matched
 * by type; the functions that take a name first find the type in the table. The renderers share
 * one command buffer, which runs after the last effect.
 */
#include "engine/render/PostProcessing.h"

#include <algorithm>

#include "engine/anim/ActiveList.h"
#include "engine/physics/Collider.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/runtime/Errors.h"
#include "engine/scene/SceneObject.h"

namespace engine {

namespace {

struct PostProcessingState {
  std::vector<PostProcessing::Effect> effects;
  bool builtinsAdded = false;
};
PostProcessingState& ThePostProcessing() {
  static PostProcessingState s;
  return s;
}
// Runs before each read or registration, so a project that registers depth of field again replaces
// the built-in entry and does not add a second one. The entry has a null renderer, which makes the
// layer pass over it: its settings are data only.
void AddBuiltins() {
  if (ThePostProcessing().builtinsAdded) return;
  ThePostProcessing().builtinsAdded = true;
  ThePostProcessing().effects.insert(ThePostProcessing().effects.begin(), PostProcessing::Effect{typeid(DepthOfField), DepthOfField::kTypeName,
                                                                 [] { return std::make_shared<DepthOfField>(); }, nullptr});
}

anim::ActiveList<PostProcessVolume>& VolumeList() {
  // Allocated and not freed, so a volume destroyed while statics are torn down can still take
  // itself off the list.
  static auto* list = new anim::ActiveList<PostProcessVolume>();
  return *list;
}

}  // namespace

// An entry with the same type or the same name is overwritten in its slot, which keeps its place
// in the order effects are drawn.
void PostProcessing::Register(std::type_index type, std::string name, MakeSettings settings, MakeRenderer renderer) {
  AddBuiltins();
  for (Effect& e : ThePostProcessing().effects)
    if (e.type == type || e.name == name) {
      e = {type, std::move(name), std::move(settings), std::move(renderer)};
      return;
    }
  // Growth can move the elements, so a pointer from FindEffect holds only until the next new
  // registration.
  ThePostProcessing().effects.push_back({type, std::move(name), std::move(settings), std::move(renderer)});
}

const std::vector<PostProcessing::Effect>& PostProcessing::Effects() {
  AddBuiltins();
  return ThePostProcessing().effects;
}

const PostProcessing::Effect* PostProcessing::FindEffect(std::string_view name) {
  for (const Effect& e : Effects())
    if (e.name == name) return &e;
  return nullptr;
}

const PostProcessing::Effect* PostProcessing::FindEffect(std::type_index type) {
  for (const Effect& e : Effects())
    if (e.type == type) return &e;
  return nullptr;
}

std::vector<PostProcessVolume*> PostProcessing::Volumes() {
  std::vector<PostProcessVolume*> out;
  VolumeList().ForEach([&](PostProcessVolume& v) { out.push_back(&v); });
  return out;
}

void PostProcessing::ResetForTests() {
  ThePostProcessing() = PostProcessingState();
  VolumeList().Clear();
}

PostProcessProfile::PostProcessProfile(const PostProcessProfile& other) : Object(other) {
  for (const auto& [type, s] : other.settings_) settings_.emplace_back(type, s->Clone());
}

PostProcessEffectSettings* PostProcessProfile::AddSettings(std::type_index type,
                                                           std::shared_ptr<PostProcessEffectSettings> s) {
  // The settings passed in are dropped when the type is already present, so callers must go on
  // with the returned pointer.
  if (PostProcessEffectSettings* have = Find(type)) return have;
  settings_.emplace_back(type, std::move(s));
  return settings_.back().second.get();
}

PostProcessEffectSettings* PostProcessProfile::Find(std::type_index type) const {
  for (const auto& [t, s] : settings_)
    if (t == type) return s.get();
  return nullptr;
}

bool PostProcessProfile::Remove(std::type_index type) {
  return std::erase_if(settings_, [&](const auto& e) { return e.first == type; }) > 0;
}

PostProcessEffectSettings* PostProcessProfile::AddSettings(const std::string& typeName) {
  const PostProcessing::Effect* e = PostProcessing::FindEffect(typeName);
  return e ? AddSettings(e->type, e->settings()) : nullptr;
}

PostProcessEffectSettings* PostProcessProfile::GetSettings(const std::string& typeName) const {
  const PostProcessing::Effect* e = PostProcessing::FindEffect(typeName);
  return e ? Find(e->type) : nullptr;
}

bool PostProcessProfile::RemoveSettings(const std::string& typeName) {
  const PostProcessing::Effect* e = PostProcessing::FindEffect(typeName);
  return e && Remove(e->type);
}

// The list holds plain pointers, so the volume has to leave it before its memory goes.
PostProcessVolume::~PostProcessVolume() { VolumeList().Remove(this); }
void PostProcessVolume::OnEnable() { VolumeList().Add(this); }
void PostProcessVolume::OnDisable() { VolumeList().Remove(this); }

std::shared_ptr<Component> PostProcessVolume::Clone() const {
  auto copy = std::static_pointer_cast<PostProcessVolume>(CloneAs<PostProcessVolume>());
  copy->profile_ = nullptr;
  return copy;
}

// Once the copy exists, ProfileInUse returns it, and later changes to sharedProfile no longer
// reach this volume. A shared profile named "Night" gives "Night (Instance)"; with none, an empty
// profile is made.
std::shared_ptr<PostProcessProfile> PostProcessVolume::GetProfile() {
  if (!profile_) {
    profile_ = sharedProfile ? std::make_shared<PostProcessProfile>(*sharedProfile)
                             : std::make_shared<PostProcessProfile>();
    profile_->SetName((sharedProfile ? sharedProfile->Name() : std::string("Profile")) + " (Instance)");
  }
  return profile_;
}

// Tests the bounds of enabled colliders and not their exact shapes. A local volume without a
// collider covers nothing.
bool PostProcessVolume::Covers(const Vector3& point) const {
  if (isGlobal) return true;
  const SceneObject* o = GetSceneObject();
  if (!o) return false;
  for (const auto& c : o->Components())
    if (auto* collider = dynamic_cast<const Collider*>(c.get()); collider && collider->IsEnabledSelf())
      if (collider->GetBounds().Contains(point)) return true;
  return false;
}

PropertySheet::PropertySheet(const std::string& shaderName)
    : material_(std::make_shared<Material>(shaderName, shaderName)) {}

PropertySheet& PropertySheetFactory::Get(const std::string& shaderName) {
  auto it = sheets_.find(shaderName);
  // The sheet sits behind a unique_ptr and is reused, so values and keywords from earlier renders
  // stay until a renderer changes them.
  if (it == sheets_.end()) it = sheets_.emplace(shaderName, std::make_unique<PropertySheet>(shaderName)).first;
  return *it->second;
}

void PostProcessRenderContext::BlitFullscreenTriangle(const RenderTargetIdentifier& from,
                                                      const RenderTargetIdentifier& to, PropertySheet& sheet,
                                                      int pass) const {
  if (command) command->Blit(from, to, sheet.GetMaterial(), pass);
}

void PostProcessLayer::OnPostRender() {
  Camera* camera = GetComponent<Camera>();
  if (!camera) return;
  const Vector3 at = camera->Position();
  std::vector<PostProcessVolume*> volumes;
  for (PostProcessVolume* v : PostProcessing::Volumes()) {
    const SceneObject* o = v->GetSceneObject();
    // volumeLayer is a bit mask: a volume on layer 8 needs bit 8, value 256, and the default 0
    // admits none. The profile is checked here because the search below dereferences it.
    if (o && (volumeLayer & (1 << o->Layer())) && v->ProfileInUse() && v->Covers(at)) volumes.push_back(v);
  }
  // The highest priority answers for each effect; ties go to the first enabled.
  std::stable_sort(volumes.begin(), volumes.end(),
                   [](const PostProcessVolume* a, const PostProcessVolume* b) { return a->priority > b->priority; });
  CommandBuffer command;
  command.name = "PostProcessing";
  PostProcessRenderContext context{camera, RenderTargetIdentifier::CameraTarget(), RenderTargetIdentifier::CameraTarget(),
                                   &command, &sheets_};
  for (const PostProcessing::Effect& effect : PostProcessing::Effects()) {
    if (!effect.renderer) continue;
    const PostProcessEffectSettings* settings = nullptr;
    for (const PostProcessVolume* v : volumes) {
      // Inactive settings do not block the effect: if priority 5 has it switched off and priority
      // 0 has it on, priority 0 answers. The object found is passed on whole, without blending by
      // override flags.
      const PostProcessEffectSettings* s = v->ProfileInUse()->Find(effect.type);
      if (s && s->active) {
        settings = s;
        break;
      }
    }
    if (!settings) continue;
    auto& renderer = renderers_[effect.type];
    // Made at the first render that needs it and kept by type, so Init runs once per layer.
    if (!renderer) {
      renderer = effect.renderer();
      renderer->Init();
    }
    // One failing effect is logged and the next still gets its turn; blits it recorded before
    // throwing stay in the buffer.
    try {
      renderer->Render(context, *settings);
    } catch (const std::exception& e) {
      LogCaughtException(e, "the post-processing effect " + effect.name);
    }
  }
  std::vector<std::shared_ptr<RenderTexture>> held;
  Graphics::Run(command, camera, held);
  for (const auto& t : held) RenderTexture::ReleaseTemporary(t);
}

}  // namespace engine
