#pragma once
// Post-processing as data: volumes carrying profiles of effect settings, and a
// layer on a camera that, once per render of its camera, hands each active
// custom effect of the volumes covering it to that effect's renderer. What
// the renderers draw is recorded as the camera's blits.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/scene/Behaviour.h"

namespace engine {

// A setting's value and whether its volume overrides the value below it.
template <class T>
struct ParameterOverride {
  T value{};
  bool overrideState = false;
  ParameterOverride() = default;
  explicit ParameterOverride(T v) : value(std::move(v)) {}
  void Override(T v) {
    value = std::move(v);
    overrideState = true;
  }
};
using FloatParameter = ParameterOverride<float>;
using IntParameter = ParameterOverride<int>;
using BoolParameter = ParameterOverride<bool>;
using ColorParameter = ParameterOverride<Color>;

class PostProcessEffectSettings {
 public:
  virtual ~PostProcessEffectSettings() = default;
  bool active = true;
  virtual std::shared_ptr<PostProcessEffectSettings> Clone() const = 0;
};

template <class T>
class EffectSettings : public PostProcessEffectSettings {
 public:
  std::shared_ptr<PostProcessEffectSettings> Clone() const override {
    return std::make_shared<T>(static_cast<const T&>(*this));
  }
};

enum class KernelSize { Small = 0, Medium = 1, Large = 2, VeryLarge = 3 };

class DepthOfField : public EffectSettings<DepthOfField> {
 public:
  static constexpr const char* kTypeName = "DepthOfField";
  FloatParameter focusDistance{10.0f};  // metres
  FloatParameter aperture{5.6f};        // f-stops
  FloatParameter focalLength{50.0f};    // millimetres
  ParameterOverride<KernelSize> kernelSize{KernelSize::Medium};
};

class PostProcessProfile : public Object {
 public:
  explicit PostProcessProfile(std::string name = {}) : Object(std::move(name)) {}
  // Deep: each settings is copied.
  PostProcessProfile(const PostProcessProfile& other);

  template <class T>
  T* AddSettings() {
    return static_cast<T*>(AddSettings(typeid(T), std::make_shared<T>()));
  }
  template <class T>
  bool TryGetSettings(T*& out) const {
    out = static_cast<T*>(Find(typeid(T)));
    return out != nullptr;
  }
  template <class T>
  bool HasSettings() const {
    return Find(typeid(T)) != nullptr;
  }
  template <class T>
  void RemoveSettings() {
    Remove(typeid(T));
  }
  // By the name the type was registered under; null for an unknown name.
  PostProcessEffectSettings* AddSettings(const std::string& typeName);
  PostProcessEffectSettings* GetSettings(const std::string& typeName) const;
  bool RemoveSettings(const std::string& typeName);

  // Adding a type it has already gives the one it has.
  PostProcessEffectSettings* AddSettings(std::type_index type, std::shared_ptr<PostProcessEffectSettings> s);
  PostProcessEffectSettings* Find(std::type_index type) const;
  bool Remove(std::type_index type);
  // In the order added.
  const std::vector<std::pair<std::type_index, std::shared_ptr<PostProcessEffectSettings>>>& Settings() const {
    return settings_;
  }

 private:
  std::vector<std::pair<std::type_index, std::shared_ptr<PostProcessEffectSettings>>> settings_;
};

class PostProcessVolume : public Behaviour {
 public:
  static constexpr const char* kTypeName = "engine.PostProcessVolume";
  ~PostProcessVolume() override;
  // Global volumes cover every camera; others cover a camera inside a collider on their object.
  bool isGlobal = false;
  float priority = 0.0f;
  std::shared_ptr<PostProcessProfile> sharedProfile;
  // The volume's own copy of the shared profile, made at the first read.
  std::shared_ptr<PostProcessProfile> GetProfile();
  void SetProfile(std::shared_ptr<PostProcessProfile> p) { profile_ = std::move(p); }
  bool HasInstantiatedProfile() const { return profile_ != nullptr; }
  // What it applies: its own profile when it has one.
  const std::shared_ptr<PostProcessProfile>& ProfileInUse() const { return profile_ ? profile_ : sharedProfile; }
  bool Covers(const Vector3& point) const;
  // A copy shares the profile asset, not the original's own instance of it.
  std::shared_ptr<Component> Clone() const override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::shared_ptr<PostProcessProfile> profile_;
};

// What an effect draws with: a material made from a shader name, with values and keywords.
class PropertySheet {
 public:
  explicit PropertySheet(const std::string& shaderName);
  Material& Properties() { return *material_; }
  const std::shared_ptr<Material>& GetMaterial() const { return material_; }
  void EnableKeyword(std::string_view k) { material_->EnableKeyword(k); }
  void DisableKeyword(std::string_view k) { material_->DisableKeyword(k); }
  void ClearKeywords() { material_->SetShaderKeywords({}); }

 private:
  std::shared_ptr<Material> material_;
};

class PropertySheetFactory {
 public:
  // One sheet per shader name, kept for the layer's life.
  PropertySheet& Get(const std::string& shaderName);

 private:
  std::map<std::string, std::unique_ptr<PropertySheet>, std::less<>> sheets_;
};

struct PostProcessRenderContext {
  Camera* camera = nullptr;
  RenderTargetIdentifier source;
  RenderTargetIdentifier destination;
  CommandBuffer* command = nullptr;
  PropertySheetFactory* propertySheets = nullptr;
  // A full-screen draw of the sheet's material with the pass, into the destination.
  void BlitFullscreenTriangle(const RenderTargetIdentifier& from, const RenderTargetIdentifier& to, PropertySheet& sheet,
                              int pass) const;
};

class PostProcessEffectRenderer {
 public:
  virtual ~PostProcessEffectRenderer() = default;
  virtual void Init() {}
  // Called once per render of the camera while the effect is active; settings is the effect's.
  virtual void Render(PostProcessRenderContext& context, const PostProcessEffectSettings& settings) = 0;
};

class PostProcessLayer : public Behaviour, public CameraRenderReceiver {
 public:
  static constexpr const char* kTypeName = "engine.PostProcessLayer";
  PostProcessLayer() = default;
  // The settings, without the effect renderers and sheets made for the original's camera.
  PostProcessLayer(const PostProcessLayer& other)
      : Behaviour(other), CameraRenderReceiver(other), volumeLayer(other.volumeLayer) {}
  // The layers whose volumes apply to this camera.
  int volumeLayer = 0;
  std::shared_ptr<Component> Clone() const override { return CloneAs<PostProcessLayer>(); }
  // The renders of the effects, recorded with the camera's other blits.
  void OnPostRender() override;

 private:
  std::map<std::type_index, std::unique_ptr<PostProcessEffectRenderer>> renderers_;
  PropertySheetFactory sheets_;
};

class PostProcessing {
 public:
  using MakeSettings = std::function<std::shared_ptr<PostProcessEffectSettings>()>;
  using MakeRenderer = std::function<std::unique_ptr<PostProcessEffectRenderer>()>;
  // A settings type under a name, with the renderer type that draws it (none for data only).
  static void Register(std::type_index type, std::string name, MakeSettings settings, MakeRenderer renderer);
  template <class S, class R>
  static void RegisterEffect(std::string name) {
    Register(typeid(S), std::move(name), [] { return std::make_shared<S>(); },
             [] { return std::make_unique<R>(); });
  }
  // Registered types in registration order, with their names.
  struct Effect {
    std::type_index type;
    std::string name;
    MakeSettings settings;
    MakeRenderer renderer;
  };
  static const std::vector<Effect>& Effects();
  static const Effect* FindEffect(std::string_view name);
  static const Effect* FindEffect(std::type_index type);
  // The enabled volumes, in the order they were enabled.
  static std::vector<PostProcessVolume*> Volumes();
  static void ResetForTests();
};

}  // namespace engine
