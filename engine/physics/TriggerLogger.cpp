/*
 * Writes an info line naming both objects for each trigger callback; stay lines are off until
 * logStay is set, as they would repeat.
 */
#include "engine/physics/TriggerLogger.h"

#include "engine/physics/Collider.h"
#include "engine/runtime/Log.h"

namespace engine {

void TriggerLogger::OnTriggerEnter(Collider* other) { Log::Info(Name() + ": enter " + other->Name()); }

void TriggerLogger::OnTriggerStay(Collider* other) {
  if (logStay) Log::Info(Name() + ": stay " + other->Name());
}

void TriggerLogger::OnTriggerExit(Collider* other) { Log::Info(Name() + ": exit " + other->Name()); }

}  // namespace engine
