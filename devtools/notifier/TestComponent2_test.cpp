/*
 * Steps a simulated player at 60 frames per second to check the fade and the drawn label, then
 * calls the plain driver class with its target absent, incomplete and complete.
 */
#include "devtools/notifier/TestComponent2.h"

#include <gtest/gtest.h>

#include "engine/gui/Gui.h"
#include "engine/render/Screen.h"
#include "engine/runtime/EngineTesting.h"
#include "engine/scene/SceneObject.h"

namespace KXW {
namespace {

class TestComponent2Test : public engine::testing::EngineTest {};

TEST_F(TestComponent2Test, TheStatusShowsInYellowAtTheTopRightAndFades) {
  auto* status = engine::SceneObject::Create("status")->AddComponent<TestComponent2>();
  player.Step(1.0 / 60);
  status->Test("done");
  for (int i = 0; i < 30; ++i) player.Step(1.0 / 60);
  // Each step keeps 1 - 2.75/60, about 0.954, of alpha, and 0.954 to the 30th power is about
  // 0.245.
  EXPECT_NEAR(status->m_StatusColor.a, 0.25, 0.02);
  const engine::GUIRecord& label = engine::GUI::Drawn().at(0);
  EXPECT_EQ(label.text, "done");
  EXPECT_EQ(label.rect, engine::Rect(static_cast<float>(engine::Screen::Width()) - 190, 95, 400, 50));
  EXPECT_FLOAT_EQ(label.color.a, status->m_StatusColor.a);
  EXPECT_FLOAT_EQ(label.color.b, status->m_StatusColor.b);  // yellow moving towards white
  EXPECT_LT(label.color.b, 1.0f);
  for (int i = 0; i < 30; ++i) player.Step(1.0 / 60);
  // Thirty more steps multiply by the same factor again: 0.245 * 0.245 is about 0.06.
  EXPECT_NEAR(status->m_StatusColor.a, 0.06, 0.01);
  EXPECT_GT(status->m_StatusColor.a, 0);
  EXPECT_EQ(engine::GUI::Drawn().size(), 1u);  // never removed
}

TEST_F(TestComponent2Test, TheDriverNeedsTheNamedObjectAndItsComponent) {
  NonBehaviourTest driver;
  // The first two calls must return quietly, as a missing object or component is a normal case for
  // the driver.
  driver.Test();  // no object
  auto* object = engine::SceneObject::Create("ExternalSceneObject");
  driver.Test();  // no component
  auto* status = object->AddComponent<TestComponent2>();
  driver.Test();
  EXPECT_EQ(status->m_StatusString, "Hello World!");
  // Exactly yellow, because no frame has been stepped since Test, so Update has not faded it.
  EXPECT_EQ(status->m_StatusColor, engine::Color::Yellow());
}

}  // namespace
}  // namespace KXW
