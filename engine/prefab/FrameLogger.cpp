/*
 * Logs through Log::Info once at start and then at a set interval of updates.
 */
#include "engine/prefab/FrameLogger.h"

#include "engine/prefab/ComponentType.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"

namespace engine::prefab {

void FrameLogger::Start() { Log::Info(GetSceneObject()->Name() + ": " + message); }

void FrameLogger::Update() {
  // The first test also keeps the modulo from dividing by zero; with everyFrames 2, updates 2, 4
  // and 6 log.
  if (everyFrames <= 0 || ++frames_ % everyFrames != 0) return;
  Log::Info(GetSceneObject()->Name() + ": " + message + ", frame " + std::to_string(Time::FrameCount()));
}

void RegisterFrameLogger() {
  ComponentType<FrameLogger>(FrameLogger::kTypeName)
      .Field("message", &FrameLogger::message)
      .Field("everyFrames", &FrameLogger::everyFrames);
}

}  // namespace engine::prefab
