#pragma once
// Renderers that hide above a camera height and show again below a lower
// one; the gap keeps them from flickering while the camera hovers.
#include "engine/render/Renderer.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

class AutoHideOutlineBase : public engine::Behaviour {
 public:
  // The map camera's last height, kept by the scene's pass control, which
  // installs this at start-up; without it nothing changes.
  static inline float (*CameraHeight)() = nullptr;

  void Start() override;
  void Update() override;

 protected:
  AutoHideOutlineBase(float hideAbove, float showBelow) : hideAbove_(hideAbove), showBelow_(showBelow) {}
  AutoHideOutlineBase(const AutoHideOutlineBase&) = default;

 private:
  engine::Ref<engine::Renderer> m_Renderer;
  bool m_Enabled = false;
  float hideAbove_, showBelow_;
};

class AutoHideOutline : public AutoHideOutlineBase {
 public:
  static constexpr const char* kTypeName = "AutoHideOutline";
  AutoHideOutline() : AutoHideOutlineBase(41.0f, 39.0f) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<AutoHideOutline>(); }
};

class AutoHideOutlineCity : public AutoHideOutlineBase {
 public:
  static constexpr const char* kTypeName = "AutoHideOutlineCity";
  AutoHideOutlineCity() : AutoHideOutlineBase(16.0f, 15.0f) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<AutoHideOutlineCity>(); }
};

class AutoHideSoldier : public AutoHideOutlineBase {
 public:
  static constexpr const char* kTypeName = "AutoHideSoldier";
  AutoHideSoldier() : AutoHideOutlineBase(31.0f, 29.0f) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<AutoHideSoldier>(); }
};
