/*
 * Keeps track of the enabled cameras, renders them and converts points between world, viewport and
 * screen. Rendering a camera records a request with Graphics and runs its command buffers, with
 * callbacks to its object's components before and after. RenderAll does this for the enabled
 * cameras in depth order, then passes the cameras rendered since its last run to the visibility
 * update. The conversions build on one another: screen points go through the viewport, and
 * viewport points through view space, which looks down -z.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/anim/ActiveList.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {
// View space looks down -z, world space along +z.
Matrix4x4 FlipZ() { return Matrix4x4::Scale({1, 1, -1}); }
}  // namespace

namespace {
// Never destroyed: cameras still alive at exit leave it during static destruction.
anim::ActiveList<Camera>& Cameras() {
  static auto* list = new anim::ActiveList<Camera>();
  return *list;
}

// The cameras that rendered since the last visibility pass, on request or in the phase.
std::vector<Ref<Camera>>& RenderedSinceVisibility() {
  static auto* list = new std::vector<Ref<Camera>>();
  return *list;
}
}  // namespace

// Removes the camera here as well as in OnDisable, so the list keeps no pointer to a destroyed
// camera even if it was still enabled.
Camera::~Camera() { Cameras().Remove(this); }
void Camera::OnEnable() { Cameras().Add(this); }
void Camera::OnDisable() { Cameras().Remove(this); }

std::vector<Camera*> Camera::AllCameras() {
  std::vector<Camera*> out;
  Cameras().ForEach([&](Camera& c) { out.push_back(&c); });
  return out;
}

int Camera::AllCamerasCount() { return static_cast<int>(AllCameras().size()); }

void Camera::SetTargetBuffers(std::shared_ptr<RenderTexture> colorBuffer, std::shared_ptr<RenderTexture> depthBuffer) {
  colorBuffer_ = std::move(colorBuffer);
  depthBuffer_ = std::move(depthBuffer);
}

void Camera::SetReplacementShader(std::shared_ptr<Shader> shader, std::string replacementTag) {
  replacementShader_ = std::move(shader);
  replacementTag_ = std::move(replacementTag);
}

void Camera::ResetReplacementShader() {
  replacementShader_ = nullptr;
  replacementTag_.clear();
}

// Copies the settings, world position and rotation, and layer. Command buffers stay as they are on
// this camera, and the buffers and replacement shader become shared with the other camera, not
// duplicated. A new setting has to be added here by hand.
void Camera::CopyFrom(const Camera& other) {
  if (&other == this) return;
  orthographic = other.orthographic;
  orthographicSize = other.orthographicSize;
  fieldOfView = other.fieldOfView;
  nearClipPlane = other.nearClipPlane;
  farClipPlane = other.farClipPlane;
  depth = other.depth;
  rect = other.rect;
  clearFlags = other.clearFlags;
  backgroundColor = other.backgroundColor;
  targetTexture = other.targetTexture;
  cullingMask = other.cullingMask;
  targetDisplay = other.targetDisplay;
  allowHDR = other.allowHDR;
  allowMSAA = other.allowMSAA;
  depthTextureMode = other.depthTextureMode;
  renderingPath = other.renderingPath;
  useOcclusionCulling = other.useOcclusionCulling;
  layerCullDistances = other.layerCullDistances;
  layerCullSpherical = other.layerCullSpherical;
  aspect_ = other.aspect_;
  colorBuffer_ = other.colorBuffer_;
  depthBuffer_ = other.depthBuffer_;
  replacementShader_ = other.replacementShader_;
  replacementTag_ = other.replacementTag_;
  // Either camera may lack a transform or scene object; the settings are then still copied and
  // only that part is left out.
  if (GetTransform() && other.GetTransform()) {
    GetTransform()->SetPositionAndRotation(other.GetTransform()->Position(), other.GetTransform()->Rotation());
  }
  if (GetSceneObject() && other.GetSceneObject()) GetSceneObject()->SetLayer(other.GetSceneObject()->Layer());
}

void Camera::Render() { RenderAs(replacementShader_, replacementTag_, true); }

// Uses the given shader for this one render and leaves the stored replacement shader and tag
// untouched.
void Camera::RenderWithShader(std::shared_ptr<Shader> shader, const std::string& replacementTag) {
  RenderAs(shader, replacementTag, true);
}

// The order matters: OnPreRender, clearing the target, the record, the command buffers, then
// OnPostRender. The camera's own enabled state is not checked, so a disabled camera can be
// rendered by request; RenderAll does its own check.
void Camera::RenderAs(const std::shared_ptr<Shader>& shader, const std::string& tag, bool onRequest) {
  // The receivers of this camera's object, gathered once: a callback may change the components.
  std::vector<Ref<Behaviour>> receivers;
  if (SceneObject* o = GetSceneObject())
    for (const auto& c : o->Components())
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && dynamic_cast<CameraRenderReceiver*>(b))
        receivers.emplace_back(b);
  auto each = [&](void (CameraRenderReceiver::*call)()) {
    // Looks each receiver up again just before its call, as an earlier callback may have destroyed
    // or disabled it. An exception is logged and the remaining receivers still get their turn.
    for (const auto& r : receivers) {
      Behaviour* b = r.Get();
      if (!b || !b->IsActiveAndEnabled()) continue;
      try {
        (dynamic_cast<CameraRenderReceiver*>(b)->*call)();
      } catch (const std::exception& e) {
        LogCaughtException(e, "a camera's render callback");
      }
    }
  };
  each(&CameraRenderReceiver::OnPreRender);
  // A callback may have destroyed this camera, so no member may be touched before this check.
  if (!Object::IsAlive(this)) return;
  // Resolved after OnPreRender, so a target that a callback sets there takes effect in this same
  // render.
  const std::shared_ptr<RenderTexture> target = ActiveTarget();
  if (target && clearFlags == CameraClearFlags::SolidColor) target->Fill(backgroundColor);
  Graphics::Record({Time::FrameCount(), Ref<Camera>(this), Name(), target, cullingMask, shader, tag, onRequest});
  RenderedSinceVisibility().emplace_back(this);
  // Shared by the four stages and released only after the last, so a texture held for an early
  // stage is still there for a later one.
  std::vector<std::shared_ptr<RenderTexture>> held;
  for (CameraEvent stage : {CameraEvent::BeforeForwardOpaque, CameraEvent::AfterForwardOpaque,
                            CameraEvent::BeforeImageEffects, CameraEvent::AfterEverything})
    for (const auto& buffer : GetCommandBuffers(stage)) Graphics::Run(*buffer, this, held);
  for (const auto& t : held) RenderTexture::ReleaseTemporary(t);
  each(&CameraRenderReceiver::OnPostRender);
}

// Works on a snapshot of references, because the callbacks run while rendering may enable, disable
// or destroy cameras.
void Camera::RenderAll() {
  std::vector<Ref<Camera>> order;
  Cameras().ForEach([&](Camera& c) { order.emplace_back(&c); });
  // Lower depth renders first, and the stable sort keeps list order among equals: depths 1, 0, 1
  // render as second, first, third. The references are used unchecked here because no callback has
  // run since they were gathered.
  std::stable_sort(order.begin(), order.end(), [](const Ref<Camera>& a, const Ref<Camera>& b) {
    return a.Get()->depth < b.Get()->depth;
  });
  for (const auto& c : order)
    if (Camera* cam = c.Get(); cam && cam->IsActiveAndEnabled())
      cam->RenderAs(cam->replacementShader_, cam->replacementTag_, false);
  std::vector<Camera*> rendered;
  // A camera rendered both on request and in the loop above is listed twice; it is passed on once,
  // at its first place. Cameras destroyed in the meantime drop out.
  for (const auto& c : RenderedSinceVisibility())
    if (Camera* cam = c.Get(); cam && std::find(rendered.begin(), rendered.end(), cam) == rendered.end())
      rendered.push_back(cam);
  // Emptied before the update, so a camera rendered while that runs counts towards the next pass.
  RenderedSinceVisibility().clear();
  Renderer::UpdateVisibility(rendered);
}

void Camera::ResetForTests() {
  Cameras().Clear();
  RenderedSinceVisibility().clear();
}

// Takes the first camera whose own Enabled flag is set, in the order the tagged objects are found,
// or null if there is none.
Camera* Camera::Main() {
  for (SceneObject* o : SceneObject::FindAllWithTag(kMainCameraTag))
    for (Camera* c : o->GetComponents<Camera>())
      if (c->Enabled()) return c;
  return nullptr;
}

// A null buffer is ignored. The same buffer may be added more than once and then runs that many
// times, in the order of adding.
void Camera::AddCommandBuffer(CameraEvent stage, std::shared_ptr<CommandBuffer> buffer) {
  if (buffer) commandBuffers_.emplace_back(stage, std::move(buffer));
}

// Removes each entry that matches both stage and buffer, duplicates included; the same buffer
// under another stage stays.
void Camera::RemoveCommandBuffer(CameraEvent stage, const std::shared_ptr<CommandBuffer>& buffer) {
  std::erase_if(commandBuffers_, [&](const auto& e) { return e.first == stage && e.second == buffer; });
}

std::vector<std::shared_ptr<CommandBuffer>> Camera::GetCommandBuffers(CameraEvent stage) const {
  std::vector<std::shared_ptr<CommandBuffer>> out;
  for (const auto& [s, b] : commandBuffers_)
    if (s == stage) out.push_back(b);
  return out;
}

// A positive aspect_ wins over the computed one. Otherwise the shape of the pixel rectangle
// decides: half the width of a 1920 by 1080 screen gives 960 / 1080, about 0.89. A rectangle
// without height gives 1, which avoids dividing by zero.
float Camera::Aspect() const {
  if (aspect_ > 0.0f) return aspect_;
  Rect r = PixelRect();
  return r.height > 0.0f ? r.width / r.height : 1.0f;
}

// Scales the fractions in rect by the screen size: on 800 by 600, x 0.5 and width 0.5 become 400
// and 400.
Rect Camera::PixelRect() const {
  const float w = static_cast<float>(Screen::Width());
  const float h = static_cast<float>(Screen::Height());
  return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

// Fractions of a pixel are cut off, not rounded: a width of 333.5 gives 333.
int Camera::PixelWidth() const { return static_cast<int>(PixelRect().width); }
int Camera::PixelHeight() const { return static_cast<int>(PixelRect().height); }

Vector3 Camera::Position() const { return GetTransform() ? GetTransform()->Position() : Vector3::Zero(); }
Vector3 Camera::Forward() const { return GetTransform() ? GetTransform()->Forward() : Vector3::Forward(); }

// The flip applies first and the pose second, so view point (0, 0, -5) lands 5 units in front of
// the camera. The scale is fixed at one, so a scaled object does not stretch the view.
Matrix4x4 Camera::CameraToWorldMatrix() const {
  const Transform* t = GetTransform();
  const Matrix4x4 pose = t ? Matrix4x4::TRS(t->Position(), t->Rotation(), Vector3::One()) : Matrix4x4::Identity();
  return pose * FlipZ();
}

Matrix4x4 Camera::WorldToCameraMatrix() const { return CameraToWorldMatrix().Inverse(); }

Matrix4x4 Camera::ProjectionMatrix() const {
  const float aspect = Aspect();
  if (orthographic) {
    // orthographicSize is half the visible height: size 5 with aspect 2 shows x from -10 to 10 and
    // y from -5 to 5.
    return Matrix4x4::Ortho(-orthographicSize * aspect, orthographicSize * aspect, -orthographicSize,
                            orthographicSize, nearClipPlane, farClipPlane);
  }
  return Matrix4x4::Perspective(fieldOfView, aspect, nearClipPlane, farClipPlane);
}

// Dividing by w gives -1 to 1 across the view, which is mapped to 0 to 1. The z returned is the
// distance ahead of the camera in world units, not the clip depth; ViewportToWorldPoint needs it
// in that form.
Vector3 Camera::WorldToViewportPoint(const Vector3& p) const {
  const Vector3 view = WorldToCameraMatrix().MultiplyPoint3x4(p);
  const Vector4 clip = ProjectionMatrix() * Vector4(view.x, view.y, view.z, 1.0f);
  return {(clip.x / clip.w + 1.0f) * 0.5f, (clip.y / clip.w + 1.0f) * 0.5f, -view.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& v) const {
  // Half the height visible at distance v.z. In perspective it grows with distance: a field of
  // view of 60 degrees at distance 10 gives tan 30° * 10, about 5.77. An orthographic view is
  // equally high at any distance.
  float halfHeight = orthographic ? orthographicSize : std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f) * v.z;
  float halfWidth = halfHeight * Aspect();
  const Vector3 view((v.x * 2.0f - 1.0f) * halfWidth, (v.y * 2.0f - 1.0f) * halfHeight, -v.z);
  return CameraToWorldMatrix().MultiplyPoint3x4(view);
}

// Subtracts the rectangle's origin first, so for a camera on the right half of an 800 pixel wide
// screen, x 600 becomes (600 - 400) / 400 = 0.5. The distance in z passes through unchanged.
Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
  const Rect r = PixelRect();
  return {(s.x - r.x) / r.width, (s.y - r.y) / r.height, s.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
  const Rect r = PixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& p) const { return ViewportToScreenPoint(WorldToViewportPoint(p)); }

Vector3 Camera::ScreenToWorldPoint(const Vector3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

// Starts on the near plane, not at the camera. Orthographic rays all run parallel to the view
// direction, while perspective rays spread out from the camera's position through the start point.
// The z of the given point is ignored.
Ray Camera::ViewportPointToRay(const Vector3& v) const {
  const Vector3 onNear = ViewportToWorldPoint({v.x, v.y, nearClipPlane});
  if (orthographic) return Ray(onNear, Forward());
  return Ray(onNear, onNear - Position());
}

Ray Camera::ScreenPointToRay(const Vector3& s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

}  // namespace engine
