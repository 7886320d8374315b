/*
 * Runs small visual effects from the engine's callbacks: references and resources are set up in
 * Awake, Start or OnEnable, and the work is done in Update, before a camera renders, or by timed
 * calls. The scrolling material, the hidden depth camera and its texture belong to their
 * components, which give them up in OnDestroy or OnDisable. Chosen buildings affect one another
 * through a common root object.
 */
#include "scene/rendering/SceneEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Random.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Time.h"

// ---- UVAnimation ----

void UVAnimation::Awake() {
  engine::Renderer* r = GetComponent<engine::Renderer>();
  if (!r) {
    SetEnabled(false);  // the scene's renderer field stays as it was
    return;
  }
  _renderer = engine::Ref<engine::Renderer>(r);
  // Without a material the component stays enabled with _mat null, which the later methods check
  // for.
  if (!r->SharedMaterial()) return;
  _mat = r->GetMaterial();
  // An index of 0 or less keeps the material from GetMaterial. A larger one is clamped, so 5 with
  // three materials becomes 2; an empty list gives -1, hence the second check.
  if (matIndex > 0) {
    std::vector<std::shared_ptr<engine::Material>> all = r->GetMaterials();
    matIndex = std::min(matIndex, static_cast<int>(all.size()) - 1);
    if (matIndex >= 0) _mat = all[static_cast<size_t>(matIndex)];
  }
  if (_mat) _mat->SetColor("_TintColor", matDefaultColor);
}

void UVAnimation::Start() {
  if (!_renderer) return;
  m_offset = uvDefaultOffset;
  m_tiling = uvDefaultTiling;
  if (_mat) {
    _mat->SetMainTextureOffset(m_offset);
    _mat->SetMainTextureScale(m_tiling);
  }
}

void UVAnimation::Update() {
  if (uvOffsetSpeed.x == 0.0f && uvOffsetSpeed.y == 0.0f) return;
  const float dt = pauseTimer ? engine::Time::DeltaTime() : engine::Time::UnscaledDeltaTime();
  // A shift by one whole texture looks the same when the texture repeats, so 1.05 becomes 0.05.
  // One correction is enough while a frame moves the offset by no more than 1.
  auto wrap = [](float v) {
    if (v > 1.0f) return v - 1.0f;
    if (v < -1.0f) return v + 1.0f;
    return v;
  };
  m_offset.x = wrap(m_offset.x + uvOffsetSpeed.x * dt);
  m_offset.y = wrap(m_offset.y + uvOffsetSpeed.y * dt);
  if (_mat) _mat->SetMainTextureOffset(m_offset);
}

void UVAnimation::OnDestroy() {
  if (_mat) engine::Object::DestroyImmediate(_mat.get());
  _mat.reset();
}

// ---- BGFXSea ----

void BGFXSea::OnEnable() {
  auto* own = GetComponent<engine::Camera>();
  _MainCamera = engine::Ref<engine::Camera>(own);
  _mainCamTrans = engine::Ref<engine::Transform>(own ? own->GetSceneObject()->GetTransform() : nullptr);
  engine::SceneObject* o = engine::SceneObject::Create("celCamera");
  o->hideFlags = engine::HideFlags::HideAndDontSave;
  auto* cam = o->AddComponent<engine::Camera>();
  // Kept disabled so that it renders only when OnPreRender asks it to.
  cam->SetEnabled(false);
  _cam = engine::Ref<engine::Camera>(cam);
  _camTrans = engine::Ref<engine::Transform>(o->GetTransform());
  depthRtt = engine::RenderTexture::GetTemporary(engine::Screen::Width(), engine::Screen::Height(), 24,
                                                 engine::RenderTextureFormat::Depth);
}

void BGFXSea::OnPreRender() {
  if (!depthShader || !IsActiveAndEnabled()) return;
  engine::Camera* cam = _cam.Get();
  engine::Camera* main = _MainCamera.Get();
  if (!cam || !main) return;
  // CopyFrom has to come first: it brings in the main camera's settings, and the lines after it
  // replace those that differ for the depth pass.
  cam->CopyFrom(*main);
  cam->SetEnabled(false);
  cam->cullingMask = depthMask;
  cam->backgroundColor = engine::Color::White();
  cam->targetTexture = depthRtt;
  cam->RenderWithShader(depthShader, "RenderType");
  engine::Shader::SetGlobalTexture("_DepthMap", depthRtt);
  // Detached again so that the hidden camera does not hold on to the temporary texture that
  // OnDisable releases.
  cam->targetTexture = nullptr;
}

void BGFXSea::OnDisable() {
  if (engine::Camera* cam = _cam.Get()) {
    engine::SceneObject* o = cam->GetSceneObject();
    if (engine::Application::IsPlaying()) {
      engine::Object::Destroy(o);
    } else {
      engine::Object::DestroyImmediate(o);
    }
  }
  // With the references cleared, OnPreRender returns early until the next OnEnable builds a new
  // camera.
  _cam = {};
  _camTrans = {};
  if (depthRtt) engine::RenderTexture::ReleaseTemporary(depthRtt);
  depthRtt.reset();
}

// ---- Rotator ----

void Rotator::Update() { GetSceneObject()->GetTransform()->Rotate(direction * (speed * engine::Time::DeltaTime())); }

// ---- BuildingChooseEffect ----

void BuildingChooseEffect::Start() {
  sprite = engine::Ref<engine::SpriteRenderer>(GetComponent<engine::SpriteRenderer>());
  isGetMat = static_cast<bool>(sprite);
  // A choice made before Start is dropped here, so SetChooseState should be called after it.
  isSelect = false;
}

void BuildingChooseEffect::SetChooseState(bool select) {
  // Choosing the same building again does not restart its pulse.
  if (select == isSelect) return;
  isSelect = select;
  time = 0.0f;
  // Only choosing visits the others, and it calls them with false, so the calls go no deeper. The
  // search includes inactive buildings.
  if (!select) return;
  if (engine::SceneObject* root = objBuildRoot.Get())
    for (BuildingChooseEffect* other : root->GetComponentsInChildren<BuildingChooseEffect>(true))
      if (other->GetSceneObject() != GetSceneObject()) other->SetChooseState(false);
}

void BuildingChooseEffect::Update() {
  if (!isGetMat) return;
  // The colour is written every frame, so a released building returns to full white at its next
  // Update.
  float v = 1.0f;
  if (isSelect) {
    time += engine::Time::DeltaTime();
    // Maps the sine from -1..1 to minValue..maxValue. With the defaults the pulse starts at 0.75
    // and swings between 0.5 and 1.
    v = minValue + (std::sin(time * speed) + 1.0f) * 0.5f * (maxValue - minValue);
  }
  if (engine::SpriteRenderer* s = sprite.Get()) s->color = engine::Color(v, v, v, 1.0f);
}

// ---- GodFX_DelayAndLife ----

void GodFX_DelayAndLife::Start() {
  if (StartDelay < 0.0f) StartDelay = 0.0f;
  if (StartDelayRandom < 0.0f) StartDelayRandom = 0.0f;
  GetSceneObject()->SetActive(false);
  // StartDelayRandom is the other end of the range, not an addition: 1 and 3 give a delay between
  // 1 and 3 seconds.
  delay = random ? engine::Random::Shared().Range(StartDelay, StartDelayRandom) : StartDelay;
  Invoke("Show", [this] { Show(); }, delay);
  // Both timers count from this moment, so a delay of 1 and a life of 2 hide the object at 3
  // seconds.
  if (life > 0.0f) Invoke("delete", [this] { Delete(); }, delay + life);
}
