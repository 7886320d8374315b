/*
 * Switches renderers by distance, sets a camera's cull distance per layer and manages camera depth
 * textures. Visibility controllers share one static list and a routine that walks it: the
 * controller that creates the list also starts the routine, and later ones only join. Both the
 * controllers and LayerBasedCulling shorten their distances by a delta chosen from the quality
 * tier, and find their camera by name, trying again until it exists. The remaining components work
 * on their own and are driven by engine callbacks.
 */
#include "scene/rendering/VisibilityCulling.h"

#include "core/routine/CoroutineMgr.h"
#include "engine/render/PostProcessing.h"
#include "engine/render/Shader.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace KXW {

namespace {
using ControllerList = std::vector<engine::Ref<VisibilityController>>;

// The holder is created once and not deleted, so an OnDestroy during process shutdown still finds
// it. A null pointer inside means that no list exists at present.
std::unique_ptr<ControllerList>& SharedList() {
  static auto* list = new std::unique_ptr<ControllerList>();
  return *list;
}
}  // namespace

// Tiers up to 1 use the low delta, 2 and 3 the medium one, and higher tiers none. Callers subtract
// the result, so a positive delta shortens the distance.
float QualityDistanceDelta(float lowDelta, float mediumDelta) {
  const int tier = GameQuality::Quality();
  if (tier <= 1) return lowDelta;
  if (tier <= 3) return mediumDelta;
  return 0.0f;
}

// The first match wins if several cameras share the name. Null tells the calling routines to try
// again later.
engine::Camera* FindEnabledCamera(const std::string& name) {
  for (engine::Camera* c : engine::Camera::AllCameras())
    if (c->GetSceneObject() && c->GetSceneObject()->Name() == name) return c;
  return nullptr;
}

// Collected once, so renderers added under this object later are not controlled.
void VisibilityController::Awake() {
  controlledRenderers.clear();
  for (engine::Renderer* r : GetSceneObject()->GetComponentsInChildren<engine::Renderer>())
    controlledRenderers.emplace_back(r);
}

void VisibilityController::Start() {
  auto& list = SharedList();
  if (!list) {
    list = std::make_unique<ControllerList>();
    // The routine is bound to the controller that created the list, and ends when that controller
    // goes.
    CoroutineMgr::StartCoroutine(UpdateControlledObjects(engine::Ref<VisibilityController>(this), UPDATE_INTERVAL));
  }
  list->emplace_back(this);
}

// One controller going drops the list for all; the next to start makes a new one.
void VisibilityController::OnDestroy() { SharedList().reset(); }

void VisibilityController::UpdateVisibilityPerDistance(const engine::Vector3& targetPosition) {
  const float d = engine::Vector3::Distance(GetTransform()->Position(), targetPosition);
  const float limit =
      maxVisibleDistance - QualityDistanceDelta(LOW_QUALITY_VISIBLE_DISTANCE_DELTA, MEDIUM_QUALITY_VISIBLE_DISTANCE_DELTA);
  // The limit itself still counts as visible: with a maximum of 50 and a delta of 10, a renderer
  // at 40 stays on.
  const bool on = d <= limit;
  for (const auto& r : controlledRenderers)
    if (engine::Renderer* renderer = r.Get(); renderer && renderer->Enabled() != on) renderer->SetEnabled(on);
}

// `bound` is taken by value because the routine outlives this call and needs its own copy.
engine::Routine VisibilityController::UpdateControlledObjects(engine::Ref<VisibilityController> bound, float wait) {
  const engine::WaitValue pause = engine::Seconds(wait);  // one wait value for every pass
  // Holding the bound controller weakly: the pass ends with it rather than read a destroyed one.
  while (VisibilityController* self = bound.Get()) {
    if (!self->targetCamera) self->targetCamera = engine::Ref<engine::Camera>(FindEnabledCamera(self->targetCameraName));
    // Fetched again on each pass, because OnDestroy may have dropped the list during the wait.
    const ControllerList* list = SharedList().get();
    if (engine::Camera* camera = self->targetCamera.Get(); camera && list) {
      const engine::Vector3 at = camera->GetTransform()->Position();
      // All controllers are measured against the bound controller's camera, not one found by their
      // own camera name. Inactive ones are skipped and their renderers keep the last state.
      for (const auto& c : *list)
        if (VisibilityController* vc = c.Get(); vc && vc->GetSceneObject()->ActiveInHierarchy())
          vc->UpdateVisibilityPerDistance(at);
    }
    co_yield pause;
  }
}

const std::vector<engine::Ref<VisibilityController>>* VisibilityController::Controllers() { return SharedList().get(); }

void VisibilityController::ResetForTests() { SharedList().reset(); }

float LayerBasedCulling::PerQualityDistanceDelta() const {
  return QualityDistanceDelta(LOW_QUALITY_VISIBLE_DISTANCE_DELTA, MEDIUM_QUALITY_VISIBLE_DISTANCE_DELTA);
}

// Layers without an entry stay 0. A listed layer whose distance drops to 0 or below gets 1, which
// keeps it apart from those: with a delta of 40, 100 becomes 60 and 30 becomes 1. A later entry
// for the same layer replaces an earlier one.
std::array<float, 32> LayerBasedCulling::GetCullingDistanceArray() const {
  std::array<float, 32> out{};
  const float delta = PerQualityDistanceDelta();
  for (const LayerCullingDistance& entry : cullingLayers) {
    const int layer = engine::Layers::NameToLayer(entry.layer);
    // An unknown name must not reach the array index below, so it is logged and the other layers
    // still apply.
    if (layer < 0 || layer >= 32) {
      engine::Log::Error("layer " + entry.layer + " undefined");
      continue;
    }
    const float d = entry.distance - delta;
    out[static_cast<size_t>(layer)] = d <= 0.0f ? 1.0f : d;
  }
  return out;
}

engine::Routine LayerBasedCulling::SetLayerBasedCulling() {
  // With the camera already known this loop is skipped and the routine finishes without waiting.
  // Otherwise it looks once, waits for the end of the frame and checks again.
  while (!targetCamera) {
    targetCamera = engine::Ref<engine::Camera>(FindEnabledCamera(targetCameraName));
    co_yield engine::EndOfFrame();
  }
  engine::Camera* camera = targetCamera.Get();
  camera->layerCullDistances = GetCullingDistanceArray();
  camera->layerCullSpherical = sphericalDistance;
  workingThread = nullptr;
}

void LayerBasedCulling::OnQualityLevelChosen() {
  // A routine that applied at once has ended inside the start: it no longer counts as running.
  if (workingThread && !workingThread->IsDone()) return;
  workingThread = nullptr;
  auto handle = StartCoroutine(SetLayerBasedCulling());
  if (handle && !handle->IsDone()) workingThread = std::move(handle);
}

std::shared_ptr<engine::Component> LayerBasedCulling::Clone() const {
  auto copy = std::static_pointer_cast<LayerBasedCulling>(CloneAs<LayerBasedCulling>());
  // With the original's handle, the copy would take that routine for its own and skip starting
  // one.
  copy->workingThread = nullptr;
  return copy;
}

void VisableHelper::Start() {
  if (!go)
    if (engine::Camera* main = engine::Camera::Main()) go = engine::Ref<engine::SceneObject>(main->GetSceneObject());
  mRenderer = engine::Ref<engine::MeshRenderer>(GetComponent<engine::MeshRenderer>());
  mLastCheckTime = 0.0f;
  // Squared once so that Update can compare without a square root. A change to `distance` after
  // Start is therefore not noticed.
  mDistanceSQR = distance * distance;
}

void VisableHelper::Update() {
  engine::SceneObject* target = go.Get();
  engine::MeshRenderer* renderer = mRenderer.Get();
  if (!target || !renderer) {
    // Without a target or renderer the component turns itself off, which ends the checks until
    // something enables it again.
    SetEnabled(false);
    return;
  }
  const float now = engine::Time::RealtimeSinceStartup();
  if (now - mLastCheckTime < CheckInteval) return;
  mLastCheckTime = now;
  const engine::Vector3 apart = GetTransform()->Position() - target->GetTransform()->Position();
  // The comparison is strict: with a distance of 10, an offset of (6, 8, 0) has a squared length
  // of 100 and is hidden.
  renderer->SetEnabled(apart.SqrMagnitude() < mDistanceSQR);
}

void VisibleOrInvisible::Awake() {
  // Its renderer may have been enabled before this component was added.
  if (auto* r = GetComponent<engine::Renderer>()) r->TrackVisibility();
}

void DepthTextureTest::OnEnable() {
  // Sets only the Depth bit and leaves other modes alone; OnDisable clears that same bit, whoever
  // set it.
  if (auto* c = GetComponent<engine::Camera>()) c->depthTextureMode |= static_cast<int>(engine::DepthTextureMode::Depth);
}

void DepthTextureTest::OnDisable() {
  if (auto* c = GetComponent<engine::Camera>()) c->depthTextureMode &= ~static_cast<int>(engine::DepthTextureMode::Depth);
}

engine::RenderTargetIdentifier ReuseCameraSceneDepth::ColorRenderTarget() const { return {colorTexture}; }

void ReuseCameraSceneDepth::Awake() {
  targetCamera = engine::Ref<engine::Camera>(GetComponent<engine::Camera>());
  cameraDepthTextureProp = engine::Shader::PropertyToID("_CameraDepthTexture");
}

void ReuseCameraSceneDepth::Start() {
  engine::Camera* camera = targetCamera.Get();
  // Returning here leaves depthTexture null, and OnPreRender then binds nothing.
  if (!camera || !GetComponent<engine::PostProcessLayer>()) return;
  const int w = camera->PixelWidth(), h = camera->PixelHeight();
  // The color target has no depth bits because depth goes to its own 24-bit texture. Both take the
  // camera's pixel size as it is at this moment.
  colorTexture = engine::RenderTexture::Make(w, h, 0, engine::RenderTextureFormat::Default);
  depthTexture = engine::RenderTexture::Make(w, h, 24, engine::RenderTextureFormat::Depth);
  if (!colorTexture || !depthTexture) return;
  colorTexture->SetName("Color Buffer of Custom RT");
  depthTexture->SetName("Depth Buffer of Custom RT");
  camera->SetTargetBuffers(colorTexture, depthTexture);
}

void ReuseCameraSceneDepth::OnPreRender() {
  if (depthTexture) engine::Shader::SetGlobalTexture(cameraDepthTextureProp, depthTexture);
}

// The property is global to all shaders, so it is cleared after this camera's render to keep its
// depth from being read elsewhere.
void ReuseCameraSceneDepth::OnPostRender() { engine::Shader::SetGlobalTexture(cameraDepthTextureProp, nullptr); }

}  // namespace KXW
