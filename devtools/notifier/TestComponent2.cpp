/*
 * Draws a status text whose colour fades frame by frame. Test sets text and colour, Update moves
 * the colour and OnGUI draws with it; a startup hook registers the component type before the first
 * scene.
 */
#include "devtools/notifier/TestComponent2.h"

#include "engine/gui/Gui.h"
#include "engine/prefab/ComponentType.h"
#include "engine/render/Screen.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/runtime/Time.h"
#include "engine/scene/SceneObject.h"

namespace KXW {
namespace {

const engine::StartupHook kTestComponent2TypesHook(engine::StartupPhase::BeforeFirstScene, "developer test component type",
                                     [] { engine::prefab::ComponentType<TestComponent2>{TestComponent2::kTypeName}; });

}  // namespace

void TestComponent2::Test(const std::string& s) {
  m_StatusString = s;
  m_StatusColor = engine::Color::Yellow();
}

void TestComponent2::Update() {
  // Covers a share of the remaining distance: at 60 frames per second 2.75/60, about 4.6% a frame,
  // so alpha nears 0 ever more slowly.
  m_StatusColor = engine::Color::Lerp(m_StatusColor, engine::Color(1, 1, 1, 0), engine::Time::DeltaTime() * kFadeRate);
}

void TestComponent2::OnGUI() {
  // Set before Label, which draws in the current GUI colour.
  engine::GUI::color = m_StatusColor;
  engine::GUI::Label(engine::Rect(static_cast<float>(engine::Screen::Width()) - 190, 95, 400, 50), m_StatusString,
                     engine::GUIStyle{});
}

void NonBehaviourTest::Test() {
  engine::SceneObject* target = engine::SceneObject::Find("ExternalSceneObject");
  if (!target) return;
  if (auto* component = target->GetComponent<TestComponent2>()) component->Test("Hello World!");
}

}  // namespace KXW
