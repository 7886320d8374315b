/*
 * Uses an atomic exchange so that only one of several failures at once is reported, and logs it
 * inside an engine-only scope.
 */
#include "core/log/SinkFailure.h"

#include "core/log/KDBLogger.h"

namespace KXW::Debugger {

void SinkFailure::Failed(std::string_view what) {
  if (failing_.exchange(true)) return;
  ToEngineLogOnly(engine::LogType::Error, what);
}

void SinkFailure::ToEngineLogOnly(engine::LogType type, std::string_view message) {
  KDBLogger::EngineOnlyScope engineOnly;
  engine::Log::Message(type, message);
}

}  // namespace KXW::Debugger
