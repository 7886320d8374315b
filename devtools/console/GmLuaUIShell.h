#pragma once
// The line handler of an in-game operator panel: runs typed Lua and reports
// its output, coloured by kind, to the one listener the panel registered.
#include <functional>
#include <optional>
#include <string>

#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class GmLuaUIShell {
 public:
  using Listener = std::function<void(engine::Component* panel, const std::string& msg, engine::Color color)>;

  static constexpr engine::Color kLogColor{1, 1, 1, 1};
  static constexpr engine::Color kWarningColor{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
  static constexpr engine::Color kErrorColor{1, 0, 0, 1};

  static inline engine::Ref<engine::Component> output_panel;
  static inline Listener Output;

  // An absent component changes nothing; a later call replaces the listener.
  static void AddLogListener(engine::Component* component, Listener callback);
  // "`expr" runs as print(expr); results and errors go to Log. Always false.
  // An absent line raises std::invalid_argument.
  static bool OnInputLine(const std::optional<std::string>& line);
  static void Log(const std::string& msg);
  static void Warning(const std::string& msg);
  static void Error(const std::string& msg);
  static void Init() {}

  static void ResetForTests();

 private:
  static void Emit(const std::string& msg, engine::Color color);
};

