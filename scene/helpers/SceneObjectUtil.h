#pragma once
// Small helpers that scripts and a few components use around scene objects
// and the UI: layers by name, legacy animations and controller states, points
// between world, screen and UI-local space, the root of a composite object,
// the rendered width of a text, developer hooks into scripts, quaternion
// maths on plain numbers and 32-bit bit operations.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

class MapCamera;

namespace engine {
class Camera;
class Canvas;
class RectTransform;
class Text;
}  // namespace engine

namespace KXW {

// Every operation but the point conversions raises an error to its caller on a
// missing object, component or canvas, and changes nothing.
class SceneObjectUtil {
 public:
  // Overwritten by every WorldToUIPoint2 call, so the call allocates nothing.
  static inline engine::Vector2 m_uiPos;
  static inline engine::Vector2 m_tempPos;

  static constexpr const char* kUnknownLayerError = "SceneObjectUtil.SetLayerFromName layerName not exist!";

  // The layer on obj and on every active descendant; an unknown name logs and changes nothing.
  static void SetLayerFromName(engine::SceneObject* obj, const std::string& layerName);

  static void AnimationPlay(engine::SceneObject* obj, const std::string& name);
  static void AnimationStop(engine::SceneObject* obj, const std::string& name);
  static bool AnimationIsPlaying(engine::SceneObject* obj, const std::string& name);
  static void AnimatorPlay(engine::SceneObject* obj, const std::string& name);

  // Screen points into canvas-local (or rect-local) points through the
  // canvas's world camera. A point off the rect's plane gives (0, 0).
  static engine::Vector2 WorldToUIPoint(const engine::Canvas* canvas, const engine::Vector2& screenPos);
  static engine::Vector2 WorldToUIPointEx(const engine::Canvas* canvas, const engine::Vector2& screenPos,
                                          const engine::RectTransform* rectTransform);
  // World point to screen through the camera, then into the canvas's local
  // point; the depth is dropped, so points behind the camera map too.
  static engine::Vector2 WorldToUIPoint2(const engine::Canvas* canvas, const engine::Vector3& worldPos,
                                         const engine::Camera* worldCamera);
  static engine::Vector2 WorldToUIPoint2(const engine::Canvas* canvas, const engine::Vector3& worldPos,
                                         MapCamera* worldCamera);
  // The screen point with z the depth in front of the camera.
  static engine::Vector3 WorldToUIPoint3(const engine::Canvas* canvas, const engine::Vector3& worldPos,
                                         const engine::Camera* worldCamera);
  static engine::Vector2 ScreenPointToLocalPoint(const engine::RectTransform* trans, const engine::Vector2& screenPoint,
                                                 const engine::Camera* uiCamera);

 private:
  // The screen point's x and y into m_tempPos, its canvas-local point into m_uiPos.
  static engine::Vector2 ScreenToCanvas(const engine::Canvas& canvas, const engine::Vector3& screen);
};

// Names the object that stands for a whole composite object.
class GetRootNode : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "GetRootNode";
  engine::Ref<engine::SceneObject> root;

  engine::SceneObject* GetRoot() const { return root.Get(); }
  void Start() override {}
  void Update() override {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<GetRootNode>(); }
  void RemapReferences(const engine::CloneMap& map) override { root = map.Map(root); }
};

class UIUtils {
 public:
  // The width in pixels of textContent in the text's font, size and style: the
  // sum of the characters' advances, without kerning; tags count as text.
  static int32_t CalculateLengthOfText(const engine::Text* text, const std::string& textContent);
};

class UtilsFunc {
 public:
  using LuaParamStringFunc = std::function<void(const std::string& name)>;
  static constexpr const char* kPrintEntityState = "ObjectHelper.PrintEntityState";
  static constexpr const char* kToggleAILog = "ObjectHelper.DoToggleAILog";
  static constexpr const char* kToggleIsGod = "ObjectHelper.ToggleIsGod";

  // Each calls its script function with name, looked up afresh; silent when
  // there is no script environment or no such function.
  static void DoLuaPrintEntityState(const std::string& name);
  static void DoToggleAILog(const std::string& name);
  static void ToggleIsGod(const std::string& name);
  // Frames rendered since start-up over real seconds since start-up.
  static float GetAvgFPS();
};

class QuaternionUtil {
 public:
  // In: Euler angles in degrees in x, y, z (w unused); out: the rotation's components.
  static void Euler(float& x, float& y, float& z, float& w);
  static void MultiplyV3(float qx, float qy, float qz, float qw, float& vx, float& vy, float& vz);
};

// Shift counts are taken modulo 32 and shifts are done unsigned, so no count is undefined.
class Bit {
 public:
  static int32_t Or(int32_t A, int32_t B) { return A | B; }
  static int32_t And(int32_t A, int32_t B) { return A & B; }
  static int32_t Xor(int32_t A, int32_t B) { return A ^ B; }
  static int32_t LeftShift(int32_t A, int32_t num) {
    return static_cast<int32_t>(static_cast<uint32_t>(A) << (static_cast<uint32_t>(num) & 31u));
  }
  // Arithmetic: the sign bit is copied in.
  static int32_t RightShift(int32_t A, int32_t num) { return A >> (static_cast<uint32_t>(num) & 31u); }
};

}  // namespace KXW
