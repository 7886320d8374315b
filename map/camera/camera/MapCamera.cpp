/*
 * Gathers the child cameras on first use and routes reads, writes and movement between them and an
 * overriding camera. Nearly everything goes through MainCamera or ForEachChildCamera, which both
 * trigger the gathering, so callers need not wait for Awake. Empty references are skipped, and
 * reads without a main camera fall back to default values.
 */
#include "map/camera/camera/MapCamera.h"

#include "engine/scene/SceneObject.h"

using engine::Camera;
using engine::Vector3;

namespace {
// What a camera reads before anything was set, for reads without a main camera.
const Camera& Defaults() {
  static const Camera c;
  return c;
}
}  // namespace

engine::Camera* MapCamera::MainCamera() {
  GetCamera();
  return mOverriddenCamera ? mOverriddenCamera.Get() : m_Camera.Get();
}

void MapCamera::GetCamera() {
  // A filled m_Cameras marks the gathering as done. Without a scene object it stays empty, so a
  // later call tries again.
  if (m_Cameras || !GetSceneObject()) return;
  std::vector<engine::Ref<Camera>> found;
  for (Camera* c : GetSceneObject()->GetComponentsInChildren<Camera>()) found.emplace_back(c);
  if (found.empty()) {
    AddCamera();
    return;
  }
  // Has to be stored before MainCamera is called below: that method calls GetCamera again, which
  // returns at once only because the list is filled.
  m_Cameras = std::move(found);
  if (Camera* main = Camera::Main()) {
    for (const auto& c : *m_Cameras)
      if (c.Get() == main) m_Camera = c;
  }
  if (!MainCamera()) m_Camera = m_Cameras->front();
}

void MapCamera::AddCamera() {
  if (!GetSceneObject()) return;
  Camera* c = GetSceneObject()->AddComponent<Camera>();
  m_Camera = engine::Ref<Camera>(c);
  m_Cameras = std::vector<engine::Ref<Camera>>{m_Camera};
}

void MapCamera::SetOverriddenMainCamera(Camera* camera) {
  // The old camera is looked up before the reference changes and the new one after it. Passing the
  // current camera again therefore switches it off and back on.
  if (Camera* current = MainCamera()) current->SetEnabled(false);
  mOverriddenCamera = engine::Ref<Camera>(camera);
  if (Camera* next = MainCamera()) next->SetEnabled(true);
}

template <class F>
void MapCamera::ForEachChildCamera(F&& f) {
  // The overriding camera is not added to this list, so a setter does not reach it unless it is
  // also a child camera.
  GetCamera();
  if (!m_Cameras) return;
  for (const auto& c : *m_Cameras)
    if (c) f(*c);
}

// Reads through the main camera; a fresh camera's value when there is none.
#define KXW_MAP_CAMERA_FIELD(Type, Name, field)                                 \
  Type MapCamera::Name() {                                                      \
    Camera* c = MainCamera();                                                   \
    return c ? c->field : Defaults().field;                                       \
  }                                                                             \
  void MapCamera::Set##Name(Type v) {                                           \
    ForEachChildCamera([v](Camera& c) { c.field = v; });                        \
  }
// While an overriding camera is set, a getter can return something other than the value just set,
// because it reads that camera and the setter writes the children.
KXW_MAP_CAMERA_FIELD(engine::CameraClearFlags, ClearFlags, clearFlags)
KXW_MAP_CAMERA_FIELD(bool, Orthographic, orthographic)
KXW_MAP_CAMERA_FIELD(float, OrthographicSize, orthographicSize)
KXW_MAP_CAMERA_FIELD(float, FieldOfView, fieldOfView)
KXW_MAP_CAMERA_FIELD(float, NearClipPlane, nearClipPlane)
#undef KXW_MAP_CAMERA_FIELD

float MapCamera::Aspect() {
  Camera* c = MainCamera();
  return c ? c->Aspect() : Defaults().Aspect();
}
void MapCamera::SetAspect(float v) {
  ForEachChildCamera([v](Camera& c) { c.SetAspect(v); });
}

float MapCamera::FarClipPlane() {
  Camera* c = MainCamera();
  return c ? c->farClipPlane : Defaults().farClipPlane;
}
void MapCamera::SetFarClipPlane(float v) {
  // The getter returns the stored sum, so writing a read value back adds the offset again: with an
  // offset of 5, writing 100 stores 105, and writing that back stores 110.
  ForEachChildCamera([v](Camera& c) { c.farClipPlane = v + FixFarClip; });
}

int MapCamera::PixelWidth() {
  Camera* c = MainCamera();
  return c ? c->PixelWidth() : 0;
}
int MapCamera::PixelHeight() {
  Camera* c = MainCamera();
  return c ? c->PixelHeight() : 0;
}

// Conversions without a camera answer the zero vector (and a zero ray).
#define KXW_MAP_CAMERA_CONVERSION(Result, Name)          \
  Result MapCamera::Name(const Vector3& p) {              \
    Camera* c = MainCamera();                             \
    return c ? c->Name(p) : Result();                     \
  }
KXW_MAP_CAMERA_CONVERSION(engine::Ray, ScreenPointToRay)
KXW_MAP_CAMERA_CONVERSION(Vector3, ScreenToWorldPoint)
KXW_MAP_CAMERA_CONVERSION(Vector3, WorldToScreenPoint)
KXW_MAP_CAMERA_CONVERSION(Vector3, ViewportToWorldPoint)
KXW_MAP_CAMERA_CONVERSION(Vector3, WorldToViewportPoint)
KXW_MAP_CAMERA_CONVERSION(engine::Ray, ViewportPointToRay)
#undef KXW_MAP_CAMERA_CONVERSION

void MapCamera::SetPosition(const Vector3& pos) {
  const bool overridden = IsUsingOverriddenCamera();
  // Setting the enabled state on each move keeps the children from rendering beside the overriding
  // camera, and brings them back after it is gone.
  ForEachChildCamera([overridden](Camera& c) { c.SetEnabled(!overridden); });
  if (overridden) {
    if (auto* t = mOverriddenCamera->GetTransform()) t->SetPosition(pos);
  } else if (auto* t = GetTransform()) {
    t->SetPosition(pos);
  }
}

void MapCamera::OnApplicationPause(bool paused) {
  // On resume the children are switched on, except under an overriding camera, where they must
  // stay off.
  if (paused || IsUsingOverriddenCamera()) return;
  ForEachChildCamera([](Camera& c) { c.SetEnabled(true); });
}

