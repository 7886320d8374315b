/*
 * Logs a handler's failure as an exception; a null pointer gets a fixed text.
 */
#include "engine/collections/Event.h"

#include "engine/runtime/Log.h"

namespace engine::detail {

void LogEventHandlerError(const std::exception* e) {
  Log::Exception(e ? e->what() : "unknown exception in an event handler", Log::CurrentStackTrace(2));
}

}  // namespace engine::detail
