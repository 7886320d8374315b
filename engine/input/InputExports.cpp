// Touches, the mouse and keys for scripts.

#include "engine/input/Input.h"
#include "engine/input/TouchStack.h"
#include "engine/lua/Class.h"
#include "engine/runtime/StartupHooks.h"

namespace engine {

namespace {
// Registers the touch phases and the input functions under the names scripts use. Properties are
// read without a call, as in engine.Input.touchCount.
void ExportInputTypes() {
  using lua::Class;
  lua::Enum<TouchPhase>("engine.TouchPhase")
      .Value("Began", TouchPhase::Began)
      .Value("Moved", TouchPhase::Moved)
      .Value("Stationary", TouchPhase::Stationary)
      .Value("Ended", TouchPhase::Ended)
      .Value("Canceled", TouchPhase::Canceled);
  // The GetTouches lambda returns a plain vector by deduction, so it hands over a copy rather than
  // a reference into the snapshot that BeginFrame clears. The GetAxis lambda takes a std::string,
  // which converts to the string_view that the function expects.
  Class<Input>("engine.Input")
      .StaticProperty("touchCount", &Input::TouchCount)
      .Static("GetTouch", &Input::GetTouch)
      .Static("GetTouches", [] { return Input::Touches(); })
      .Static("GetMousePosition", &Input::MousePosition)
      .Static("GetMouseButton", &Input::GetMouseButton)
      .Static("GetMouseButtonDown", &Input::GetMouseButtonDown)
      .Static("GetMouseButtonUp", &Input::GetMouseButtonUp)
      .Static("GetMouseScrollDelta", &Input::MouseScrollDelta)
      .Static("GetAxis", [](const std::string& name) { return Input::GetAxis(name); })
      .Static("GetKey", &Input::GetKey)
      .Static("GetKeyDown", &Input::GetKeyDown)
      .Static("GetKeyUp", &Input::GetKeyUp)
      .StaticProperty("anyKey", &Input::AnyKey)
      // Raw feed, seen from the next frame on: scripts that play input themselves.
      .Static("BeginTouch", &Input::BeginTouch)
      .Static("MoveTouch", &Input::MoveTouch)
      .Static("EndTouch", &Input::EndTouch)
      .Static("SetMousePosition", &Input::SetMousePosition)
      .Static("SetMouseButton", &Input::SetMouseButton);
}
// A namespace-scope object, so the export function is passed to its constructor during static
// initialisation, with no explicit call.
const lua::Exports kInputExports(&ExportInputTypes);
}  // namespace

}  // namespace engine
