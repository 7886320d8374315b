/*
 * Adapts objects, cameras and post-processing to the quality tier, and passes and shadows to a
 * height. Two components subscribe to QualityChanged, apply the tier once themselves and
 * unsubscribe in OnDestroy with the same key. The others work from their own start, enabling or
 * frame updates, or when CheckEnable is called.
 */
#include "scene/rendering/QualityComponents.h"

#include <cmath>
#include <limits>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace KXW {

namespace {
// The keys components subscribe to QualityChanged under: the object and its method.
constexpr std::uintptr_t kDeal = 1;
constexpr std::uintptr_t kSetQuality = 2;

template <class T, void (T::*Method)()>
engine::EventToken Subscribe(T* self, std::uintptr_t method) {
  // The callback holds a Ref instead of the raw pointer, so a call after the component is gone
  // does nothing.
  engine::Ref<T> ref(self);
  return GameQuality::QualityChanged().Add({self, method}, [ref] {
    if (T* t = ref.Get()) (t->*Method)();
  });
}
}  // namespace

void QualityActive::Start() {
  // Taken as switched on, so the first Deal acts only when the tier is too low.
  m_Active = true;
  Subscribe<QualityActive, &QualityActive::Deal>(this, kDeal);
  Deal();
}

void QualityActive::OnDestroy() { GameQuality::QualityChanged().Remove(engine::EventKey{this, kDeal}); }

void QualityActive::Deal() {
  const bool active = GameQuality::Quality() >= static_cast<int>(m_RenderQuality);
  if (active == m_Active) return;
  m_Active = active;
  // With no listed components the whole object is switched; otherwise just the listed ones, and
  // the object stays active.
  if (m_Components.empty()) {
    GetSceneObject()->SetActive(active);
    return;
  }
  for (const auto& c : m_Components)
    if (engine::Behaviour* b = c.Get()) b->SetEnabled(active);
}

FxQualityCtrl::QualityLevel FxQualityCtrl::GetQualityLevel() {
  const int tier = GameQuality::Quality();
  // Tiers 4 and up are High, 2 and 3 Middle, and anything lower is Low.
  if (tier >= 4) return QualityLevel::High;
  if (tier >= 2) return QualityLevel::Middle;
  return QualityLevel::Low;
}

// The comparison is strict: an object is hidden at its own hideAtQualityLevel too.
void FxQualityCtrl::SetQuality() { GetSceneObject()->SetActive(hideAtQualityLevel < GetQualityLevel()); }

void FxQualityCtrl::Awake() {
  SetQuality();
  // Subscribed even if the line above has just hidden the object, since a later change must be
  // able to show it again.
  Subscribe<FxQualityCtrl, &FxQualityCtrl::SetQuality>(this, kSetQuality);
}

void FxQualityCtrl::OnDestroy() { GameQuality::QualityChanged().Remove(engine::EventKey{this, kSetQuality}); }

void HDRQualityControl::Awake() { mCamera = engine::Ref<engine::Camera>(GetComponent<engine::Camera>()); }

void HDRQualityControl::OnEnable() {
  if (mCamera) StartCoroutine(EnableHDR(true));
}

void HDRQualityControl::OnDisable() {
  // A routine cannot run on an inactive object; disabling on an active one switches HDR off.
  if (mCamera && GetSceneObject()->ActiveInHierarchy()) StartCoroutine(EnableHDR(false));
}

engine::Routine HDRQualityControl::EnableHDR(bool enable) {
  // The change is applied only after two yields, so it never happens within OnEnable or OnDisable
  // itself.
  co_yield nullptr;
  co_yield nullptr;
  // Looked up again because the camera may have been destroyed during the wait.
  if (engine::Camera* c = mCamera.Get()) c->allowHDR = enable;
}

void GamePassControl::Start() {
  if (!m_Trans) m_Trans = engine::Ref<engine::Transform>(GetTransform());
  m_PassEnabled = true;
  m_LightEnabled = true;
  // A light assigned beforehand wins; the search by name is only a fallback.
  if (!m_Light)
    if (engine::SceneObject* o = engine::SceneObject::Find(kMainLightName))
      m_Light = engine::Ref<engine::Light>(o->GetComponent<engine::Light>());
  CheckEnable();
}

void GamePassControl::CheckEnable() {
  engine::Transform* t = m_Trans.Get();
  if (!t) return;
  const float y = t->Position().y;
  if (std::abs(s_CameraHeight - y) < std::numeric_limits<float>::denorm_min()) return;
  s_CameraHeight = y;
  // The margin of 1 on both sides stops flicker near the limit: with a limit of 10 the pass goes
  // off above 11 and comes back below 9, and between them the state holds.
  if (y > m_HightChangeShader + 1 && m_PassEnabled) {
    m_PassEnabled = false;
    GameQuality::SetReplacementShaderLOD(300);
  } else if (y < m_HightChangeShader - 1 && !m_PassEnabled) {
    m_PassEnabled = true;
    GameQuality::ResetReplacementShaderLOD();
  }
  if (y > m_HightChangeShadow + 1 && m_LightEnabled) {
    m_LightEnabled = false;
    // The flag changes even without a light, so the switch is not tried again at each new height.
    if (engine::Light* l = m_Light.Get()) l->shadows = engine::LightShadows::None;
  } else if (y < m_HightChangeShadow - 1 && !m_LightEnabled) {
    m_LightEnabled = true;
    if (engine::Light* l = m_Light.Get()) l->shadows = engine::LightShadows::Soft;
  }
}

void PostProcessingToggleNode::Update() {
  if (!m_VerifyQuality) return;
  // The frame that finds the volume only stores it; the state is applied on the next one. Without
  // a volume the search repeats each frame.
  if (!m_ControlledPPV) {
    m_ControlledPPV = engine::Ref<engine::PostProcessVolume>(GetComponent<engine::PostProcessVolume>());
    return;
  }
  // Lowered so that the tier is checked once per request, not every frame.
  m_VerifyQuality = false;
  m_EnableState = GameQuality::Quality() >= static_cast<int>(m_EnableMinRenderQuality);
  m_ControlledPPV->SetEnabled(m_EnableState);
}

// Returns null when no profile was kept or it has no depth of field settings.
engine::DepthOfField* PostProcessParamHelper::DOF() const {
  engine::DepthOfField* dof = nullptr;
  if (profile_) profile_->TryGetSettings(dof);
  return dof;
}

void PostProcessParamHelper::Start() {
  if (engine::SceneObject* o = postProcessVolume.Get())
    m_PostProcessVolume = engine::Ref<engine::PostProcessVolume>(o->GetComponent<engine::PostProcessVolume>());
  engine::PostProcessVolume* v = m_PostProcessVolume.Get();
  // The profile is kept only if it has depth of field. It is the shared one, so values written in
  // Update reach every volume that uses it.
  if (v && v->sharedProfile && v->sharedProfile->HasSettings<engine::DepthOfField>()) profile_ = v->sharedProfile;
}

void PostProcessParamHelper::Update() {
  // With the flag down the lookup is skipped and the profile keeps its last values.
  engine::DepthOfField* dof = DOF_updateFlag ? DOF() : nullptr;
  if (!dof) return;
  dof->focusDistance.value = DOF_FocusDistance;
  dof->aperture.value = DOF_Aperture;
  dof->focalLength.value = DOF_FocalLength;
  dof->kernelSize.value = DOF_MaxBlurSize;
}

}  // namespace KXW
