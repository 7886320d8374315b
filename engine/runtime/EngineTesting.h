#pragma once
// A GoogleTest fixture for code that runs on the engine: every process-wide
// engine state is reset, the engine clock is manual, the engine log is
// captured, and `player` steps frames. Include it from tests only.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/Clock.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Player.h"

namespace engine::testing {

struct LoggedMessage {
  LogType type;
  std::string message;
  std::string stackTrace;
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() = default;
  ~EngineTest() override {
    Engine::ResetForTests();
    Log::ResetForTests();
    Clock::ResetForTests();
  }

  size_t CountLogged(LogType type) const {
    size_t n = 0;
    for (const auto& m : logged)
      if (m.type == type) ++n;
    return n;
  }
  // Whether a message of this type containing text was logged.
  bool WasLogged(LogType type, std::string_view text) const {
    for (const auto& m : logged)
      if (m.type == type && m.message.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  struct Reset {
    explicit Reset(std::vector<LoggedMessage>* into) {
      Engine::ResetForTests();
      Log::ResetForTests();
      Log::SetLevel(static_cast<int>(LogType::Exception));
      Log::SetConsoleEcho(false);
      Log::AddAnyThreadHandler([into](const std::string& m, const std::string& st, LogType t) {
        into->push_back({t, m, st});
      });
      Clock::ResetForTests();
      Clock::SetManual(true);
    }
  };

 protected:
  std::vector<LoggedMessage> logged;

 private:
  Reset reset_{&logged};

 protected:
  // Made after the reset, so its time starts on the manual clock.
  Player player;
};

}  // namespace engine::testing
