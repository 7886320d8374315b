/*
 * Keeps the settings and cached references of four independent UI components, and fixes what a
 * clone takes over from its source. The progress bar copies everything and then has its references
 * mapped into the cloned objects. The material helper copies its material pointer too, and shares
 * it until its own Start looks one up. The sorting component copies only its settings, so its
 * canvases and last applied order are worked out afresh.
 */
#pragma once
// Small UI components: a filled progress bar whose particle effect jumps to
// the fill edge, a pusher of material values from fields, a sorting-order
// follower of the enclosing canvas, and a one-call show/hide switch.
#include <memory>

#include "engine/anim/ParticleSystem.h"
#include "engine/assets/Material.h"
#include "engine/math/Color.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "ui/widgets/controls/KXWImage.h"

class UIProgressBar : public KXW::UI::KXWImage {
 public:
  static constexpr const char* kTypeName = "UIProgressBar";

  engine::Ref<engine::SceneObject> Particle;
  engine::Ref<engine::ParticleSystem> mParticleSys;
  bool mIslFollow = false;

  float To() const { return fillAmount(); }
  void SetTo(float v);
  bool IsFollow() const { return mIslFollow; }
  void SetIsFollow(bool v) { mIslFollow = v; }
  void TryMoveFollow();

  void Awake() override;
  UIProgressBar() = default;
  UIProgressBar(const UIProgressBar&) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UIProgressBar>(); }
  // The copied references still point at the source's particle objects until they are mapped here;
  // the base class maps its own first.
  void RemapReferences(const engine::CloneMap& map) override {
    KXWImage::RemapReferences(map);
    Particle = map.Map(Particle);
    mParticleSys = map.Map(mParticleSys);
  }
};

class UIImagePropertyHelper : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "UIImagePropertyHelper";

  float tilingX = 1, tilingY = 1;
  float offsetX = 0, offsetY = 0;
  float colorMode = 1;
  float colorScale = 2;
  int tintColorR = 255, tintColorG = 255, tintColorB = 255, tintColorA = 255;
  // Rebuilt by Update from the four ints above while a material is set, so a colour written here
  // directly is lost.
  engine::Color32 tintColor{255, 255, 255, 255};
  std::shared_ptr<engine::Material> mMT;
  int mMainTextProID = 0, mTintColorProID = 0, mColorModeProID = 0, nColorScaleProID = 0;

  void Start() override;
  void Update() override;
  UIImagePropertyHelper() = default;
  UIImagePropertyHelper(const UIImagePropertyHelper&) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UIImagePropertyHelper>(); }
};

class SyncCanvasSortLayer : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "SyncCanvasSortLayer";

  engine::Ref<engine::Canvas> mCanvasParent;
  engine::Ref<engine::Canvas> mCanvas;
  // Starts different from mOfferOrder (0 against 1), which makes the first Update apply the
  // offset.
  int mLastOffsetOrder = 0;
  int mOfferOrder = 1;
  bool isUI = false;
  engine::Ref<engine::SceneObject> parent;

  // Only stores the offset; Update compares it with the last applied one and does the work on its
  // next run.
  void SetOffsetOrder(int offsetOrder) { mOfferOrder = offsetOrder; }
  void UpdateOffsetOrder(int offsetOrder);
  void Start() override;
  void Update() override;
  SyncCanvasSortLayer() = default;
  // The canvases and mLastOffsetOrder are not copied: the clone's Start finds its own canvases.
  SyncCanvasSortLayer(const SyncCanvasSortLayer& o)
      : Behaviour(o), mOfferOrder(o.mOfferOrder), isUI(o.isUI), parent(o.parent) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<SyncCanvasSortLayer>(); }
  void RemapReferences(const engine::CloneMap& map) override { parent = map.Map(parent); }
};

class ToggleActive : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "ToggleActive";
  // Shows the object when told false, hides it when told true.
  void SetToggleActive(bool active) { GetSceneObject()->SetActive(!active); }
  // Empty in this build: they exist so that a patch can replace them.
  void Start() override;
  void Update() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<ToggleActive>(); }
};
