/*
 * Moves a particle effect to the edge of a bar's fill, copies plain fields into a material each
 * frame, and sets sorting orders relative to a parent canvas. The components work independently:
 * they look up what they need in Awake or Start, and later calls use those stored references. When
 * the particle, material or canvas is absent, the step that depends on it returns early.
 */
#include "ui/widgets/game/UIProgressBar.h"

#include "engine/patch/PatchRegistry.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

// ---- UIProgressBar ----

void UIProgressBar::Awake() {
  KXWImage::Awake();
  if (engine::SceneObject* p = Particle.Get()) mParticleSys = p->GetComponentInChildren<engine::ParticleSystem>(true);
}

void UIProgressBar::SetTo(float v) {
  SetFillAmount(v);
  TryMoveFollow();
}

void UIProgressBar::TryMoveFollow() {
  engine::SceneObject* p = Particle.Get();
  if (!p) return;
  engine::ParticleSystem* system = mParticleSys.Get();
  // An effect that is already showing is stopped first, so that the Play below begins a new run at
  // the new place.
  if (p->ActiveSelf()) {
    if (system) system->Stop();
  } else {
    p->SetActive(true);
  }
  const auto* rect = GetRectTransform();
  const float w = rect ? rect->sizeDelta.x : 0;
  engine::Transform* t = p->GetTransform();
  const engine::Vector3 at = t->LocalPosition();
  // The fill edge measured from the bar's middle: width 200 at fill 0.75 gives 150 - 100 = 50, and
  // an empty bar gives -100. Only x changes.
  t->SetLocalPosition(engine::Vector3(w * fillAmount() - w * 0.5f, at.y, at.z));
  if (system) system->Play();
}

// ---- UIImagePropertyHelper ----

void UIImagePropertyHelper::Start() {
  if (auto* image = GetComponent<engine::Image>()) mMT = image->material();
  else if (auto* raw = GetComponent<engine::RawImage>()) mMT = raw->material();
  mMainTextProID = engine::Shader::PropertyToID("_MainTex");
  mTintColorProID = engine::Shader::PropertyToID("_TintColor");
  mColorModeProID = engine::Shader::PropertyToID("_ColorMode");
  nColorScaleProID = engine::Shader::PropertyToID("_ColorScale");
}

void UIImagePropertyHelper::Update() {
  if (!mMT) return;
  mMT->SetMainTextureScale(engine::Vector2(tilingX, tilingY));
  mMT->SetMainTextureOffset(engine::Vector2(offsetX, offsetY));
  mMT->SetFloat(mColorModeProID, colorMode);
  // Keeps the low byte, so values outside 0 to 255 wrap instead of clamping: 256 becomes 0 and -1
  // becomes 255.
  auto low8 = [](int v) { return static_cast<uint8_t>(v & 0xFF); };
  tintColor = engine::Color32(low8(tintColorR), low8(tintColorG), low8(tintColorB), low8(tintColorA));
  mMT->SetColor(mTintColorProID, engine::Color(tintColor.r / 255.0f, tintColor.g / 255.0f, tintColor.b / 255.0f,
                                               tintColor.a / 255.0f));
  mMT->SetFloat(nColorScaleProID, colorScale);
}

// ---- SyncCanvasSortLayer ----

void SyncCanvasSortLayer::Start() {
  engine::SceneObject* self = GetSceneObject();
  if (!isUI) {
    if (auto* c = GetComponentInParent<engine::Canvas>()) mCanvasParent = c;
    return;
  }
  if (!parent) {
    if (engine::Transform* p = GetTransform()->Parent()) parent = p->GetSceneObject();
  }
  // The search starts at the parent, so it does not find the canvas this object carries itself.
  if (engine::SceneObject* p = parent.Get()) mCanvasParent = p->GetComponentInParent<engine::Canvas>();
  engine::Canvas* own = self->GetComponent<engine::Canvas>();
  if (!own) {
    own = self->AddComponent<engine::Canvas>();
    own->overrideSorting = true;
    own->notEditable = true;
  }
  mCanvas = own;
  if (!self->GetComponent<engine::GraphicRaycaster>()) self->AddComponent<engine::GraphicRaycaster>();
}

void SyncCanvasSortLayer::Update() {
  if (mLastOffsetOrder != mOfferOrder) UpdateOffsetOrder(mOfferOrder);
}

void SyncCanvasSortLayer::UpdateOffsetOrder(int offsetOrder) {
  engine::Canvas* base = mCanvasParent.Get();
  // Returns before the offset is recorded, so Update keeps trying while there is no canvas.
  if (!base) return;
  mLastOffsetOrder = offsetOrder;
  const int order = base->sortingOrder + offsetOrder;
  if (isUI) {
    if (engine::Canvas* c = mCanvas.Get()) c->sortingOrder = order;
    return;
  }
  for (engine::Renderer* r : GetSceneObject()->GetComponentsInChildren<engine::Renderer>()) r->sortingOrder = order;
}

// ---- ToggleActive ----

void ToggleActive::Start() { engine::patch::PatchRegistry::Run("ToggleActive.Start"); }

void ToggleActive::Update() { engine::patch::PatchRegistry::Run("ToggleActive.Update"); }
