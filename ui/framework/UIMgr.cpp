/*
 * Keeps the UI root and its camera in static references that the other functions read. Init must
 * run before screens are loaded, because it sets the folder, finds or loads the root and then
 * looks for the camera beneath it. Load builds a template path from that folder and passes the new
 * object to InitCanvasUI, which hides it, hangs it under the root and binds its canvas to the
 * camera. The remaining functions work on objects passed in: they search by name or path, fit
 * text, measure controls and attach event handlers.
 */
#include "ui/framework/UIMgr.h"

#include <vector>

#include "boot/resources/ResourceMgr.h"
#include "core/common/Common.h"
#include "core/log/D.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"
#include "engine/text/Utf.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextGenerator.h"
#include "ui/widgets/UICapture.h"

namespace KXW {

using engine::SceneObject;

std::string UIMgr::UIRootName() {
  SceneObject* root = UIRoot();
  return root ? root->Name() : std::string();
}

// Calling this again changes the folder and looks the camera up again, but a root already held
// stays, whatever path is given.
void UIMgr::Init(const std::string& rootPath, const std::string& uiFolder) {
  s_UIFolder = uiFolder;
  // Load joins folder and resource name directly, so the folder must end in a slash: "ui" becomes
  // "ui/".
  if (s_UIFolder.empty() || s_UIFolder.back() != '/') s_UIFolder += '/';
  CreateRootObject(rootPath);
  s_UICamera = engine::Ref<engine::Camera>(Common::FindComponentInObjChild<engine::Camera>(UIRoot(), kCameraName, true));
  if (!s_UICamera) D::Assert(false, "UI根节点中没有找到 Camera 组件, res = {0}", rootPath);
  UI::UICapture::Init();
}

void UIMgr::CreateRootObject(const std::string& rootPath) {
  if (s_UIRoot) return;
  // A root already in the scene wins over the asset; it is adopted with its name and position
  // unchanged.
  if (SceneObject* found = SceneObject::Find(kRootName)) {
    s_UIRoot = engine::Ref<SceneObject>(found);
    engine::SceneManager::DontDestroyOnLoad(found);
    return;
  }
  SceneObject* root = ResourceMgr::LoadSceneObject(rootPath);
  if (!root) return;  // the loader has logged it
  s_UIRoot = engine::Ref<SceneObject>(root);
  std::string name = root->Name();
  // Strips every clone suffix, 7 characters each, so "uiroot(Clone)" becomes "uiroot", the name
  // the lookup above searches for.
  for (size_t at; (at = name.find("(Clone)")) != std::string::npos;) name.erase(at, 7);
  root->SetName(name);
  engine::SceneManager::DontDestroyOnLoad(root);
  root->GetTransform()->SetLocalPosition({0, 0, 0});
}

// The object comes back inactive, so the caller has to activate it to show the screen.
SceneObject* UIMgr::Load(const std::string& name, const std::string& resName) {
  SceneObject* o = ResourceMgr::LoadSceneObject(s_UIFolder + resName + std::string(engine::kTemplateFileExtension));
  if (!o) {
    D::Error("UI元素加载失败: name = {0}, res = {1}", name, resName);
    return nullptr;
  }
  InitCanvasUI(o, name);
  return o;
}

void UIMgr::InitCanvasUI(SceneObject* o, const std::string& name) {
  if (!engine::Object::IsAlive(o)) return;
  o->SetName(name);
  o->GetTransform()->SetLocalScale({1, 1, 1});
  o->SetActive(false);
  // An object without a canvas keeps its new name, unit scale and inactive state, but is neither
  // parented to the root nor given a camera.
  if (!o->GetComponent<engine::Canvas>()) return;
  if (SceneObject* root = UIRoot()) o->GetTransform()->SetParent(root->GetTransform(), true);
  SetRenderCamera(o, UICamera());
}

// Overwrites the sorting order with 0 on each call, so a screen that needs another order must set
// it afterwards.
void UIMgr::SetRenderCamera(SceneObject* o, engine::Camera* camera) {
  auto* canvas = engine::Object::IsAlive(o) ? o->GetComponent<engine::Canvas>() : nullptr;
  if (!canvas) return;
  canvas->renderMode = engine::RenderMode::ScreenSpaceCamera;
  canvas->worldCamera = engine::Ref<engine::Camera>(camera);
  canvas->planeDistance = 5;
  canvas->sortingOrder = 0;
}

std::string UIMgr::GetHierarchyPath(SceneObject* o) {
  SceneObject* root = UIRoot();
  if (!engine::Object::IsAlive(o) || !root) return {};
  return Common::GetHierarchyPath(o->GetTransform(), root->GetTransform());
}

SceneObject* UIMgr::GetChild(SceneObject* root, std::string_view childName, const std::string* sourceName) {
  if (!engine::Object::IsAlive(root)) {
    D::Error("参数错误: 根节点为空");
    return nullptr;
  }
  SceneObject* start = root;
  if (sourceName) {
    start = Common::FindObjInChild(root, *sourceName);
    // A missing source ends the search; it does not fall back to the whole root.
    if (!start) return nullptr;
  }
  return Common::FindObjInChild(start, childName);
}

SceneObject* UIMgr::GetChildByPath(SceneObject* root, std::string_view path) {
  if (!engine::Object::IsAlive(root)) {
    D::Error("Null root node");
    return nullptr;
  }
  // The exact path is tried first. Failing that, the path is walked by segment: "Panel/Ok" finds
  // Panel under the root, then Ok under that Panel. There is no backtracking, so if the Panel
  // found has no Ok, the result is null even if another Panel has one.
  if (engine::Transform* direct = root->GetTransform()->Find(path)) return direct->GetSceneObject();
  SceneObject* at = root;
  size_t begin = 0;
  while (at) {
    const size_t end = path.find('/', begin);
    at = Common::FindObjInChild(at, path.substr(begin, end == std::string_view::npos ? end : end - begin));
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  if (at) return at;
  engine::Log::Error("GetChildByPath " + root->Name() + " Error path -> " + std::string(path) + "\n");
  return nullptr;
}

void UIMgr::RemoveAllChilds(SceneObject* o) {
  if (!engine::Object::IsAlive(o)) return;
  engine::Transform* t = o->GetTransform();
  for (size_t i = 0; i < t->ChildCount(); ++i) engine::Object::Destroy(t->GetChild(i)->GetSceneObject());
}

void UIMgr::SetTextWithEllipsis(engine::Text* text, const std::string& value, const std::string& mark) {
  if (!engine::Object::IsAlive(text)) return;
  const engine::RectTransform* rt = text->GetRectTransform();
  const engine::Vector2 size = rt ? rt->GetRect().Size() : engine::Vector2();
  engine::TextGenerator generator;
  generator.Populate(value, text->GetGenerationSettings(size));
  const int visible = generator.characterCountVisible();
  const std::u16string units = engine::text::ToUtf16(value);
  std::string shown = value;
  // The text is cut only when it does not fit and at least 2 characters are visible; otherwise the
  // full value is set. With 10 units and 6 visible, 5 are kept and the mark takes the place of the
  // sixth.
  if (visible >= 2 && static_cast<size_t>(visible) < units.size()) {
    size_t keep = static_cast<size_t>(visible - 1);
    // Never split a surrogate pair: cut before its first unit.
    if (keep > 0 && units[keep - 1] >= 0xD800 && units[keep - 1] <= 0xDBFF) --keep;
    shown = engine::text::ToUtf8(std::u16string_view(units).substr(0, keep)) + mark;
  }
  text->SetText(shown);
}

engine::Rect UIMgr::GetUIRectInCanvas(SceneObject* root, engine::RectTransform* element) {
  auto* canvas = engine::Object::IsAlive(root) ? root->GetComponent<engine::Canvas>() : nullptr;
  if (!canvas || !engine::Object::IsAlive(element)) return {};
  auto* canvasRect = dynamic_cast<engine::RectTransform*>(canvas->GetTransform());
  if (!canvasRect) return {};
  const engine::Vector3 world = element->Position();
  engine::Vector2 local;
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvasRect, {world.x, world.y},
                                                                   canvas->GetComponent<engine::Camera>(), local);
  const engine::Vector2 size = element->sizeDelta;
  // Treats the local point as the element's centre: point (10, 20) with size (100, 40) gives a
  // rectangle at (-40, 0) of that size.
  return {local.x - size.x * 0.5f, local.y - size.y * 0.5f, size.x, size.y};
}

std::string UIMgr::GetControlFullPath(SceneObject* o) {
  if (!engine::Object::IsAlive(o)) return {};
  std::vector<std::string> names;
  for (engine::Transform* t = o->GetTransform(); t; t = t->Parent()) {
    names.push_back(t->GetSceneObject()->Name());
    // The nearest canvas is included and ends the climb; without one, the path starts at the
    // topmost parent.
    if (t->GetSceneObject()->GetComponent<engine::Canvas>()) break;
  }
  std::string path;
  // Names were gathered from the control upwards, so they are joined in reverse, as in
  // "Canvas/Box".
  for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
  return path;
}

void UIMgr::AddListener(SceneObject* o, std::string_view type, UIEventHandler handler, bool playSound) {
  if (!engine::Object::IsAlive(o)) {
    D::Warning("UIMgr:AddListener() 错误, 控件为空");
    return;
  }
  EventTriggerListener* listener = EventTriggerListener::Get(o);
  if (!listener) {
    D::Error("Failed to add listener, '{0}' has not component 'EventTriggerListener'", GetControlFullPath(o));
    return;
  }
  // The sound key belongs to the listener, not to the event type: passing false also clears a key
  // set for an earlier type, while passing true keeps a custom key and fills in the default only
  // when it is empty.
  if (!playSound) listener->soundKey.clear();
  else if (listener->soundKey.empty()) listener->soundKey = kDefaultClickSound;
  listener->AddListener(type, std::move(handler));
}

void UIMgr::CloseListener(SceneObject* o, std::string_view type) {
  if (!engine::Object::IsAlive(o)) {
    D::Warning("UIMgr:AddListener() 错误, 控件为空");
    return;
  }
  if (auto* listener = o->GetComponent<EventTriggerListener>()) {
    listener->RemoveListener(type);
    return;
  }
  D::Warning("UIMgr:AddListeer() 错误， 控件 controlName = {0} 没有EventTriggerListener组件", o->Name());
}

// Forgets the held root and camera, so the next Init finds or loads them afresh.
void UIMgr::ResetForTests() {
  s_UIRoot.Reset();
  s_UICamera.Reset();
  s_UIFolder.clear();
  ClickErrorRangeSqr = 900.0f;
}

}  // namespace KXW
