/*
 * Draws shadows in two independent ways. The self shadow makes its depth texture on enable, builds
 * a hidden camera under the light at the first frame step that has a shader, a light and a map,
 * and then in each step publishes matrices and settings as shader globals and renders the map.
 * V7Shadow sets up its camera, projector, material and texture on each enable, follows a target in
 * Update and gives the texture up on disable. The keywords and globals are shared by all shaders,
 * so two self-shadow components write to the same ones.
 */
#include "scene/rendering/CustomSelfShadow.h"

#include "engine/render/Graphics.h"
#include "engine/runtime/Application.h"
#include "engine/scene/Transform.h"

namespace KXW {

// Copies the settings and the light, but not the map, the camera or the matrix. Exit releases the
// map and destroys the camera, so each copy must make its own.
SelfShadowBase::SelfShadowBase(const SelfShadowBase& other)
    : engine::Behaviour(other),
      shadowsDepthShader(other.shadowsDepthShader),
      LightMapResolution(other.LightMapResolution),
      lightShadowMapBias(other.lightShadowMapBias),
      orthographicSize(other.orthographicSize),
      farClipPlane(other.farClipPlane),
      Intensity(other.Intensity),
      ONPCF(other.ONPCF),
      mainLight(other.mainLight) {}

void SelfShadowBase::OnEnable() {
  // A map that outlived the last disable is reused, with the resolution it was made with.
  if (!_shadowMapRT) {
    _shadowMapRT = engine::RenderTexture::Make(LightMapResolution, LightMapResolution, 16,
                                               engine::RenderTextureFormat::ARGBFloat);
    if (_shadowMapRT) {
      _shadowMapRT->wrapMode = engine::TextureWrapMode::Clamp;
      if (PointFiltered()) _shadowMapRT->filterMode = engine::FilterMode::Point;
    }
  }
  engine::Shader::EnableKeyword("SHADOW_ON");
}

void CustomSelfShadow::OnEnable() {
  SelfShadowBase::OnEnable();
  // Replaces whatever light was set or copied, so a clone uses the light on its own object.
  mainLight = engine::Ref<engine::Light>(GetComponent<engine::Light>());
}

void SelfShadowBase::RenderShadow() {
  engine::Light* light = mainLight.Get();
  if (!shadowsDepthShader || !light || !_shadowMapRT) return;
  // The settings in this block are read once per camera. Disabling and enabling the component
  // leads to a new camera that takes the current ones.
  if (!_cam) {
    engine::SceneObject* o = engine::SceneObject::Create(kCameraName);
    o->hideFlags = engine::HideFlags::NotSaved | engine::HideFlags::KeptOnUnload;
    auto* cam = o->AddComponent<engine::Camera>();
    _cam = engine::Ref<engine::Camera>(cam);
    engine::Transform* lt = light->GetSceneObject()->GetTransform();
    mainLightTf = engine::Ref<engine::Transform>(lt);
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = engine::Color::White();
    cam->SetEnabled(false);  // rendered only from here
    cam->orthographic = true;
    cam->nearClipPlane = 0.01f;
    cam->farClipPlane = farClipPlane;
    cam->orthographicSize = orthographicSize;
    cam->allowMSAA = false;
    cam->allowHDR = false;
    engine::Transform* ct = o->GetTransform();
    // The light's pose is taken before parenting, and parenting keeps the world pose, so the
    // camera sits exactly on the light and turns with it.
    ct->SetPositionAndRotation(lt->Position(), lt->Rotation());
    ct->SetParent(lt, true);  // follows the light
    cam->targetTexture = _shadowMapRT;
    cam->cullingMask = ShadowLayers();
    biasMatrix = engine::Matrix4x4::Identity();
    // Scales by 0.5 and then adds 0.5 on each axis, which takes the clip range -1..1 to 0..1: -1
    // becomes 0, 0 becomes 0.5 and 1 becomes 1.
    biasMatrix.m00 = biasMatrix.m11 = biasMatrix.m22 = 0.5f;
    biasMatrix.m03 = biasMatrix.m13 = biasMatrix.m23 = 0.5f;
  }
  engine::Camera* cam = _cam.Get();
  const engine::Matrix4x4 p = engine::Graphics::GPUProjectionMatrix(cam->ProjectionMatrix(), false);
  const engine::Matrix4x4 v = cam->WorldToCameraMatrix();
  // Applied right to left: world to camera space, then projection, then the shift to 0..1.
  engine::Shader::SetGlobalMatrix("_depthVPBias", biasMatrix * p * v);
  engine::Shader::SetGlobalMatrix("_depthV", v);
  // With the default far plane of 20 this is 0.05; the far plane must not be zero.
  engine::Shader::SetGlobalFloat("_farplaneScale", 1.0f / farClipPlane);
  engine::Shader::SetGlobalFloat("_lightShadowMapbias", lightShadowMapBias);
  engine::Shader::SetGlobalFloat("_ShadowIntensity", Intensity);
  if (ONPCF) {
    engine::Shader::EnableKeyword("PCF_ON");
    engine::Shader::SetGlobalFloat("_shadowMapSize", static_cast<float>(_shadowMapRT->Width()));
  } else {
    // The keyword is global and may still be on from elsewhere, so it is switched off in each
    // step, not just left alone.
    engine::Shader::DisableKeyword("PCF_ON");
  }
  cam->RenderWithShader(shadowsDepthShader, "DisplayShadow");
  engine::Shader::SetGlobalTexture("_shadowMap", _shadowMapRT);
}

// Runs on disable and again on destroy, so it has to bear being called twice: the second time the
// camera reference is empty and just the keyword is cleared.
void SelfShadowBase::Exit() {
  if (engine::Camera* cam = _cam.Get()) {
    const bool playing = engine::Application::IsPlaying();
    engine::SceneObject* o = cam->GetSceneObject();
    if (playing) {
      engine::Object::Destroy(o);
    } else {
      engine::Object::DestroyImmediate(o);
    }
    if (_shadowMapRT) _shadowMapRT->Release();
    _shadowMapRT.reset();
  }
  _cam = {};
  engine::Shader::DisableKeyword("SHADOW_ON");
}

void V7Shadow::Init() {
  engine::Transform* own = GetSceneObject()->GetTransform();
  if (engine::SceneObject* target = followTarget.Get()) {
    // Measured on each enable, before detaching. With this object at (2, 8, 3) and the target at
    // (1, 0, 1) the offset is (1, 8, 2), which Update adds to the target's position.
    mFollowTargetOffsetPos = own->Position() - target->GetTransform()->Position();
    own->SetParent(nullptr, true);
  }
  engine::Camera* cam = GetComponent<engine::Camera>();
  fCamera = engine::Ref<engine::Camera>(cam);
  if (cam) {
    cam->SetReplacementShader(engine::Shader::Find(kCasterShader), "RenderType");
    cam->SetEnabled(true);
    cam->clearFlags = engine::CameraClearFlags::SolidColor;
    cam->backgroundColor = engine::Color(0, 0, 0, 0);
    cam->cullingMask = CameraLayerMask;
    cam->orthographic = true;
    cam->orthographicSize = Size;
    cam->nearClipPlane = 0.01f;
    cam->farClipPlane = Depth;
    cam->rect = engine::Rect(0, 0, 1, 1);
    cam->depth = -10.0f;  // before the main cameras
    cam->renderingPath = engine::RenderingPath::Forward;
    cam->useOcclusionCulling = false;
    cam->allowHDR = false;
  }
  engine::Projector* projector = GetComponent<engine::Projector>();
  // An existing projector is reused, so enabling again does not stack a second one.
  if (!projector) projector = GetSceneObject()->AddComponent<engine::Projector>();
  fProjector = engine::Ref<engine::Projector>(projector);
  projector->orthographic = true;
  // Size, depth and near plane match the camera's, so the projector covers the same volume that
  // was rendered.
  projector->orthographicSize = Size;
  projector->nearClipPlane = 0.01f;
  projector->farClipPlane = Depth;
  projector->aspectRatio = 1.0f;
  // The projector takes the layers to skip, so the mask of layers to draw on is inverted.
  projector->ignoreLayers = ~ProjectorLayerMask;
  fMaterial = std::make_shared<engine::Material>("V7Shadow", kProjectorShader);
  projector->material = fMaterial;
  fRT = engine::RenderTexture::Make(textureSize, textureSize, 0, engine::RenderTextureFormat::ARGB32);
  if (fRT) {
    fRT->wrapMode = engine::TextureWrapMode::Clamp;
    fRT->filterMode = engine::FilterMode::Bilinear;
    fRT->anisoLevel = 0;
  }
  if (cam) cam->targetTexture = fRT;
  fMaterial->SetColor("_Color", ShadowColor);
  fMaterial->SetRenderTexture("_MainTex", fRT);
}

void V7Shadow::Update() {
  if (engine::SceneObject* target = followTarget.Get())
    GetSceneObject()->GetTransform()->SetPosition(target->GetTransform()->Position() + mFollowTargetOffsetPos);
}

void V7Shadow::OnDisable() {
  engine::Camera* cam = GetComponent<engine::Camera>();
  fCamera = engine::Ref<engine::Camera>(cam);
  if (!cam) return;
  if (cam->targetTexture) {
    // The camera lets go of the texture before it is released. The material still holds a pointer
    // to it, so Release is what frees it, not the end of this reference.
    std::shared_ptr<engine::RenderTexture> t = std::move(cam->targetTexture);
    cam->targetTexture = nullptr;
    t->Release();
    fRT.reset();
  }
  cam->SetEnabled(false);
}

}  // namespace KXW
