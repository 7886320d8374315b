// Any bytes as the runner's input script: either a clean error or events that
// are in range and replay without failing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/input/ScriptedInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using engine::ScriptedInput;
  try {
    ScriptedInput script = ScriptedInput::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    int last = 0;
    for (const auto& e : script.Events()) {
      if (e.frame < 1 || e.frame < last) __builtin_trap();
      last = e.frame;
    }
    script.Feed(last);
    if (!script.Finished()) __builtin_trap();
    engine::Input::BeginFrame();
    engine::Input::ResetForTests();
  } catch (const engine::InputScriptError&) {
  }
  return 0;
}
