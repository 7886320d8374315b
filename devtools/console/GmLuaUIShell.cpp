/*
 * Runs typed console lines through LuaShell and passes text to a single listener, a panel with its
 * callback; without both, text is dropped.
 */
#include "devtools/console/GmLuaUIShell.h"

#include <stdexcept>

#include "devtools/console/LuaShell.h"

// A new listener replaces the old one, while a null or destroyed component leaves the old one in
// place.
void GmLuaUIShell::AddLogListener(engine::Component* component, Listener callback) {
  if (!component || component->IsDestroyed()) return;
  output_panel = engine::Ref<engine::Component>(component);
  Output = std::move(callback);
}

bool GmLuaUIShell::OnInputLine(const std::optional<std::string>& line) {
  if (!line) throw std::invalid_argument("GmLuaUIShell.OnInputLine: line is null");
  // Results and errors both go through Log, so errors get the log colour too, with a line break
  // added.
  LuaShell::Run(
      LuaShell::RewriteGrave(*line), [](const std::string& r) { Log(r); },
      [](const std::string& e) { Log(e + "\n"); });
  return false;
}

void GmLuaUIShell::Emit(const std::string& msg, engine::Color color) {
  engine::Component* panel = output_panel.Get();
  if (!panel || !Output) return;
  Output(panel, msg, color);
}

void GmLuaUIShell::Log(const std::string& msg) { Emit(msg, kLogColor); }
void GmLuaUIShell::Warning(const std::string& msg) { Emit(msg, kWarningColor); }
void GmLuaUIShell::Error(const std::string& msg) { Emit(msg, kErrorColor); }

void GmLuaUIShell::ResetForTests() {
  output_panel = {};
  Output = nullptr;
}

