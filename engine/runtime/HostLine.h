#pragma once
// Lines of the program hosting the engine (the runner's own): passed on as a
// log message when the filter lets it through, else only printed to the
// console, so what the game sets the filter to never silences them.
#include <string_view>

#include "engine/runtime/Log.h"

namespace engine {

void HostLine(LogType type, std::string_view message);

}  // namespace engine
