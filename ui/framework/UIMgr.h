#pragma once
// The UI root: the one object every screen hangs under, and the camera that
// draws the UI. Loads screens under it with a camera-space canvas, finds
// controls, shortens texts with an ellipsis, measures controls in their
// canvas and attaches pointer-event handlers with the standard click sound.
// Main thread only. Null objects given to it do nothing and answer null, ""
// or the zero rectangle.
#include <string>
#include <string_view>

#include "engine/math/Rect.h"
#include "engine/render/Camera.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "ui/framework/EventTriggerListener.h"

namespace KXW {

class UIMgr {
 public:
  static constexpr const char* kRootName = "uiroot";
  static constexpr const char* kCameraName = "UICamera";
  static constexpr const char* kDefaultClickSound = "Play_sfx_ui_common_button";

  // Squared click tolerance in screen pixels (30 pixels).
  static inline float ClickErrorRangeSqr = 900.0f;

  static engine::SceneObject* UIRoot() { return s_UIRoot.Get(); }
  static std::string UIRootName();
  static engine::Camera* UICamera() { return s_UICamera.Get(); }
  static const std::string& UIFolder() { return s_UIFolder; }

  // A root asset that does not load leaves the root empty (the camera
  // assertion fires); a later Init tries again.
  static void Init(const std::string& rootPath, const std::string& uiFolder);
  static void CreateRootObject(const std::string& rootPath);
  static engine::SceneObject* Load(const std::string& name, const std::string& resName);
  static void InitCanvasUI(engine::SceneObject* o, const std::string& name);
  static void SetRenderCamera(engine::SceneObject* o, engine::Camera* camera);
  static std::string GetHierarchyPath(engine::SceneObject* o);
  // A null source name starts at the root; an empty one is a name like any other.
  static engine::SceneObject* GetChild(engine::SceneObject* root, std::string_view childName,
                                       const std::string* sourceName = nullptr);
  static engine::SceneObject* GetChildByPath(engine::SceneObject* root, std::string_view path);
  static void RemoveAllChilds(engine::SceneObject* o);
  // Never cuts between the two units of a surrogate pair: it cuts one unit earlier.
  static void SetTextWithEllipsis(engine::Text* text, const std::string& value, const std::string& mark);
  static engine::Rect GetUIRectInCanvas(engine::SceneObject* root, engine::RectTransform* element);
  static std::string GetControlFullPath(engine::SceneObject* o);
  static void AddListener(engine::SceneObject* o, std::string_view type, UIEventHandler handler, bool playSound = true);
  static void CloseListener(engine::SceneObject* o, std::string_view type);

  static void ResetForTests();

 private:
  static inline engine::Ref<engine::SceneObject> s_UIRoot;
  static inline engine::Ref<engine::Camera> s_UICamera;
  static inline std::string s_UIFolder;
};

}  // namespace KXW
