
/*
 * Publishes the console to Lua as GmLuaUIShell. A listener added from a script is remembered by a
 * flag and dropped when the script environment closes, so that its callback is not used
 * afterwards.
 */
#include <optional>
#include <string>

#include "devtools/console/GmLuaUIShell.h"
#include "core/script/LuaHost.h"
#include "engine/lua/Class.h"

namespace KXW::Debugger {
namespace {

bool gListenerFromScript = false;

// A script's listener dies with its environment.
void ForgetScriptListener() {
  if (!gListenerFromScript) return;
  gListenerFromScript = false;
  GmLuaUIShell::output_panel = {};
  GmLuaUIShell::Output = nullptr;
}

void ExportConsole() {
  LuaHost::EnvClosing().Add(&ForgetScriptListener);
  using S = GmLuaUIShell;
  engine::lua::Class<S>("GmLuaUIShell")
      .StaticProperty("output_panel", [] { return S::output_panel.Get(); })
      .Static("AddLogListener",
              [](engine::Component* component, S::Listener callback) {
                // Checked before the call because AddLogListener ignores a null or destroyed
                // component. Setting the flag then would make the closing environment clear a
                // listener that C++ code had added.
                const bool present = component && !component->IsDestroyed();
                S::AddLogListener(component, std::move(callback));
                if (present) gListenerFromScript = true;
              })
      .Static("OnInputLine", [](const std::optional<std::string>& line) { return S::OnInputLine(line); })
      .Static("Log", &S::Log)
      .Static("Warning", &S::Warning)
      .Static("Error", &S::Error)
      .Static("Init", &S::Init);
}
const engine::lua::Exports kConsoleExports(&ExportConsole);
}  // namespace

}  // namespace KXW::Debugger
