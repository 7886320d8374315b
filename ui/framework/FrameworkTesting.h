#pragma once
// Test set-up of the UI framework: a scene with an event system and an
// overlay canvas on a 1280 x 720 screen, the framework's types registered,
// frames 1/16 s apart, scripted mouse and touches, and a recording sound
// implementation behind the audio facade's slot. Include it from tests only.
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "boot/bundles/BundleTesting.h"
#include "core/audio/SDKWwiseMgr.h"
#include "core/common/DCapture.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "ui/framework/FrameworkExports.h"
#include "ui/framework/InputMgr.h"
#include "ui/framework/UIMgr.h"

namespace KXW::testing {

// Records the sounds posted through the facade.
class RecordingSound : public IWwiseMgr {
 public:
  std::vector<std::string> played;  // "event/flags"

 protected:
  template <class Tuple>
  void Record(std::string_view name, const Tuple& args) {
    if constexpr (std::tuple_size_v<Tuple> == 7) {
      if (name == "PlayEvent") played.push_back(std::string(std::get<0>(args)) + "/" + std::to_string(std::get<3>(args)));
    }
  }
#define KXW_RECORD(R, NAME, PARAMS, ARGS)      \
  R Do##NAME PARAMS override {                 \
    Record(#NAME, std::forward_as_tuple ARGS); \
    return R();                                \
  }
  KXW_WWISE_OPERATIONS(KXW_RECORD)
#undef KXW_RECORD
};

class FrameworkTest : public AB::testing::BundleTest {
 protected:
  FrameworkTest() {
    engine::RegisterUiTypes();
    RegisterUiFrameworkTypes();
    UIMgr::ResetForTests();
    InputMgr::ResetForTests();
    IWwiseMgr::SetMgr(&sound);
    engine::SceneObject* es = engine::SceneObject::Create("EventSystem");
    system = es->AddComponent<engine::EventSystem>();
    es->AddComponent<engine::PointerInputModule>();
    canvas = MakeCanvas("Canvas", 0);
  }
  ~FrameworkTest() override {
    IWwiseMgr::SetMgr(nullptr);
    UIMgr::ResetForTests();
    InputMgr::ResetForTests();
  }

  static engine::SceneObject* MakeCanvas(const std::string& name, int sortingOrder) {
    engine::SceneObject* o = engine::SceneObject::Create(name);
    o->AddComponent<engine::RectTransform>();
    o->AddComponent<engine::Canvas>()->sortingOrder = sortingOrder;
    o->AddComponent<engine::GraphicRaycaster>();
    return o;
  }
  // A size x size image centred at the screen point (x, y), under parent.
  static engine::SceneObject* MakeImage(const std::string& name, engine::SceneObject* parent, float x, float y,
                                        float size = 100) {
    engine::SceneObject* o = engine::SceneObject::Create(name);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->sizeDelta = {size, size};
    o->GetTransform()->SetParent(parent->GetTransform(), false);
    rt->SetPosition({x, y, 0});
    o->AddComponent<engine::Image>();
    return o;
  }

  void Frame() { player.Step(1.0 / 16); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void MouseDown(float x, float y) {
    engine::Input::SetMousePosition({x, y});
    engine::Input::SetMouseButton(0, true);
    Frame();
  }
  void MouseTo(float x, float y) {
    engine::Input::SetMousePosition({x, y});
    Frame();
  }
  void MouseUp(float x, float y) {
    engine::Input::SetMousePosition({x, y});
    engine::Input::SetMouseButton(0, false);
    Frame();
  }
  void Tap(float x, float y) {
    MouseDown(x, y);
    MouseUp(x, y);
  }

  // Whether a record through D holds the text (records are kept as they are read).
  bool DLogged(std::string_view text) {
    for (auto& m : dcapture.TakeMessages()) dmessages.push_back(std::move(m));
    for (const auto& m : dmessages)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }

  DCapture dcapture;
  std::vector<std::string> dmessages;
  RecordingSound sound;
  engine::EventSystem* system = nullptr;
  engine::SceneObject* canvas = nullptr;
};

}  // namespace KXW::testing
