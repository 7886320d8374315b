/*
 * Implements the helpers that scripts and UI code use on scene objects, canvases, texts and plain
 * numbers. Most calls first pass their pointers through Need, which turns a missing or destroyed
 * object into an error, and then hand over to an engine component. The point conversions meet in
 * ToLocal or ScreenToCanvas, and the latter works through two shared static vectors. The developer
 * hooks go the other way, from C++ into Lua through CallScript.
 */
#include "scene/helpers/SceneObjectUtil.h"

#include <string_view>

#include "core/script/LuaHost.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/lua/LuaEnv.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Errors.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/text/Utf.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "map/camera/camera/MapCamera.h"
#include "ui/widgets/game/WorldFollow.h"

namespace KXW {

namespace {

// The UI's world-follow labels convert their points here.
[[maybe_unused]] const bool gWorldFollowPoint =
    (UpdateUIPosByObject::WorldToUIPoint = [](const engine::Canvas* canvas, const engine::Vector3& world,
                                              const engine::Camera* camera) {
      // The parameter types select the engine::Camera overload. The surrounding comma expression
      // assigns the function during static initialization and yields true only so that a constant
      // can hold the result.
      return SceneObjectUtil::WorldToUIPoint2(canvas, world, camera);
    }, true);

// A destroyed object can still have a non-null pointer, so both states are tested and both count
// as missing. The caller gets a reference and needs no further check; what becomes the start of
// the error message.
template <class T>
T& Need(T* p, const char* what) {
  if (!p || p->IsDestroyed()) throw engine::NullReferenceError(std::string(what) + " is missing");
  return *p;
}

engine::Animation& LegacyAnimation(engine::SceneObject* obj) {
  engine::Animation* a = Need(obj, "SceneObjectUtil: the object").GetComponent<engine::Animation>();
  return Need(a, "SceneObjectUtil: the object's animation component");
}

// The conversion's output on failure is the zero point, passed on as it is.
engine::Vector2 ToLocal(const engine::RectTransform& rect, const engine::Vector2& screen, const engine::Camera* cam) {
  engine::Vector2 local;
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screen, cam, local);
  return local;
}

const engine::RectTransform& CanvasRect(const engine::Canvas& canvas) {
  // A canvas may sit on a plain transform; the cast then gives null and Need raises the error.
  const auto* rect = dynamic_cast<const engine::RectTransform*>(canvas.GetTransform());
  return Need(rect, "SceneObjectUtil: the canvas's rect transform");
}

void CallScript(const char* path, const std::string& name) {
  engine::lua::LuaEnv* env = LuaHost::Env();
  if (!env) return;
  if (engine::lua::LuaFunction f = env->GetFunction(path)) f.Call(name);
}

}  // namespace

void SceneObjectUtil::SetLayerFromName(engine::SceneObject* obj, const std::string& layerName) {
  engine::SceneObject& root = Need(obj, "SceneObjectUtil.SetLayerFromName: the object");
  const int layer = engine::Layers::NameToLayer(layerName);
  if (layer < 0) {
    engine::Log::Error(kUnknownLayerError);
    return;
  }
  // The root takes the layer whether it is active or not. If it is inactive, no descendant is
  // active in the hierarchy either, so the root is the only object that changes.
  root.SetLayer(layer);
  root.GetTransform()->VisitDepthFirst([&](const engine::Transform* t) {
    engine::SceneObject* o = t->GetSceneObject();
    if (o == &root) return true;
    // Returning false keeps the visit out of this object's children, which are inactive in the
    // hierarchy along with it.
    if (!o->ActiveInHierarchy()) return false;
    o->SetLayer(layer);
    return true;
  });
}

void SceneObjectUtil::AnimationPlay(engine::SceneObject* obj, const std::string& name) {
  LegacyAnimation(obj).Play(name);
}

void SceneObjectUtil::AnimationStop(engine::SceneObject* obj, const std::string& name) {
  LegacyAnimation(obj).Stop(name);
}

bool SceneObjectUtil::AnimationIsPlaying(engine::SceneObject* obj, const std::string& name) {
  return LegacyAnimation(obj).IsPlaying(name);
}

void SceneObjectUtil::AnimatorPlay(engine::SceneObject* obj, const std::string& name) {
  engine::Animator* a = Need(obj, "SceneObjectUtil.AnimatorPlay: the object").GetComponent<engine::Animator>();
  Need(a, "SceneObjectUtil.AnimatorPlay: the object's animation controller").Play(name);
}

engine::Vector2 SceneObjectUtil::WorldToUIPoint(const engine::Canvas* canvas, const engine::Vector2& screenPos) {
  const engine::Canvas& c = Need(canvas, "SceneObjectUtil.WorldToUIPoint: the canvas");
  return ToLocal(CanvasRect(c), screenPos, c.worldCamera.Get());
}

engine::Vector2 SceneObjectUtil::WorldToUIPointEx(const engine::Canvas* canvas, const engine::Vector2& screenPos,
                                                  const engine::RectTransform* rectTransform) {
  // The canvas only supplies the camera here; the result is local to rectTransform, not to the
  // canvas.
  const engine::Canvas& c = Need(canvas, "SceneObjectUtil.WorldToUIPointEx: the canvas");
  return ToLocal(Need(rectTransform, "SceneObjectUtil.WorldToUIPointEx: the rect transform"), screenPos,
                 c.worldCamera.Get());
}

engine::Vector2 SceneObjectUtil::WorldToUIPoint2(const engine::Canvas* canvas, const engine::Vector3& worldPos,
                                                 const engine::Camera* worldCamera) {
  const engine::Canvas& c = Need(canvas, "SceneObjectUtil.WorldToUIPoint2: the canvas");
  // Two cameras are involved: the one passed in projects the world point to the screen, and the
  // canvas's own camera takes that screen point into the canvas.
  return ScreenToCanvas(c, Need(worldCamera, "SceneObjectUtil.WorldToUIPoint2: the camera").WorldToScreenPoint(worldPos));
}

engine::Vector2 SceneObjectUtil::WorldToUIPoint2(const engine::Canvas* canvas, const engine::Vector3& worldPos,
                                                 MapCamera* worldCamera) {
  const engine::Canvas& c = Need(canvas, "SceneObjectUtil.WorldToUIPoint2: the canvas");
  return ScreenToCanvas(c, Need(worldCamera, "SceneObjectUtil.WorldToUIPoint2: the map camera").WorldToScreenPoint(worldPos));
}

engine::Vector2 SceneObjectUtil::ScreenToCanvas(const engine::Canvas& canvas, const engine::Vector3& screen) {
  m_tempPos = {screen.x, screen.y};
  // Clearing the shared result first keeps the point of an earlier call from being returned when
  // the conversion fails. The return is a copy, so a caller's point survives the next call, but
  // the statics themselves hold only the latest one.
  m_uiPos = engine::Vector2::Zero();
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(CanvasRect(canvas), m_tempPos,
                                                                  canvas.worldCamera.Get(), m_uiPos);
  return m_uiPos;
}

// The canvas is not used, so any value will do for it, null included; only the camera is required.
engine::Vector3 SceneObjectUtil::WorldToUIPoint3(const engine::Canvas*, const engine::Vector3& worldPos,
                                                 const engine::Camera* worldCamera) {
  return Need(worldCamera, "SceneObjectUtil.WorldToUIPoint3: the camera").WorldToScreenPoint(worldPos);
}

engine::Vector2 SceneObjectUtil::ScreenPointToLocalPoint(const engine::RectTransform* trans,
                                                         const engine::Vector2& screenPoint,
                                                         const engine::Camera* uiCamera) {
  return ToLocal(Need(trans, "SceneObjectUtil.ScreenPointToLocalPoint: the rect transform"), screenPoint, uiCamera);
}

int32_t UIUtils::CalculateLengthOfText(const engine::Text* text, const std::string& textContent) {
  const engine::Text& t = Need(text, "UIUtils.CalculateLengthOfText: the text");
  engine::Font& font = Need(t.font.get(), "UIUtils.CalculateLengthOfText: the text's font");
  // The glyphs are requested before they are measured, with the same size and style as the lookups
  // below, so that the font can have them ready.
  font.RequestCharactersInTexture(textContent, t.fontSize, t.fontStyle);
  int32_t total = 0;
  for (size_t pos = 0; pos < textContent.size();) {
    // DecodeUtf8 moves pos past the character it reads, which is why the loop header has no
    // increment. A character the font has no entry for adds nothing: advances of 10 and 12 with an
    // unknown one between them total 22.
    const char32_t ch = engine::text::DecodeUtf8(textContent, pos);
    // Characters beyond the 16-bit range are two units, neither with a glyph of its own.
    if (ch > 0xFFFF) continue;
    if (auto info = font.GetCharacterInfo(ch, t.fontSize, t.fontStyle)) total += info->advance;
  }
  return total;
}

void UtilsFunc::DoLuaPrintEntityState(const std::string& name) { CallScript(kPrintEntityState, name); }
void UtilsFunc::DoToggleAILog(const std::string& name) { CallScript(kToggleAILog, name); }
void UtilsFunc::ToggleIsGod(const std::string& name) { CallScript(kToggleIsGod, name); }

float UtilsFunc::GetAvgFPS() {
  // The average covers the whole run, so a recent drop barely shows: 3600 frames in 60 seconds
  // give 60, and one further second without a frame still gives about 59.
  return static_cast<float>(engine::Time::FrameCount()) / engine::Time::RealtimeSinceStartup();
}

void QuaternionUtil::Euler(float& x, float& y, float& z, float& w) {
  // The rotation is complete before the first write, since x, y and z are both the input angles
  // and the output.
  const engine::Quaternion q = engine::Quaternion::Euler(x, y, z);
  x = q.x;
  y = q.y;
  z = q.z;
  w = q.w;
}

void QuaternionUtil::MultiplyV3(float qx, float qy, float qz, float qw, float& vx, float& vy, float& vz) {
  // The product is held in v until all three inputs have been read. A quarter turn about y, (0,
  // 0.7071, 0, 0.7071), takes (0, 0, 1) to about (1, 0, 0); the quaternion is used as given,
  // without being normalized here.
  const engine::Vector3 v = engine::Quaternion{qx, qy, qz, qw} * engine::Vector3{vx, vy, vz};
  vx = v.x;
  vy = v.y;
  vz = v.z;
}

}  // namespace KXW
