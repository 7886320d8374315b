#pragma once
// Developer test aids: a status text near the top right that fades out, and a
// plain class that sets it on the object named "ExternalSceneObject".
#include <memory>
#include <string>

#include "engine/math/Color.h"
#include "engine/scene/Behaviour.h"

namespace KXW {

class TestComponent2 : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.TestComponent2";
  static constexpr float kFadeRate = 2.75f;  // of the distance to transparent, per second

  // Shows the text in opaque yellow; it then fades and is never removed.
  void Test(const std::string& s);
  void Update() override;
  void OnGUI() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<TestComponent2>(); }

  engine::Color m_StatusColor = engine::Color::White();
  std::string m_StatusString;
};

class NonBehaviourTest {
 public:
  // Nothing happens when the object or its component is missing.
  void Test();
};

}  // namespace KXW
