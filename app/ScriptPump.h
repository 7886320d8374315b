#pragma once
// Until the boot sequence exists, the runner's own kept-alive object pumps
// the debugger and the script host each frame, as the boot object will.
#include "engine/scene/Behaviour.h"

namespace app {

class ScriptPump : public engine::Behaviour {
 public:
  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;
};

}  // namespace app
