/*
 * Keeps one process-wide event and forwards registration, removal and raising to it; a true result
 * from Raise means only that a handler was registered, not that an atlas was delivered.
 */
#include "engine/assets/LateAtlasRequest.h"

namespace engine {

namespace {
// Built on first use, so a handler may register even during static initialisation.
Event<const std::string&, const LateAtlasRequest::Answer&>& Requested() {
  static Event<const std::string&, const LateAtlasRequest::Answer&> e;
  return e;
}
}  // namespace

EventToken LateAtlasRequest::Register(Handler handler) { return Requested().Add(std::move(handler)); }

bool LateAtlasRequest::Unregister(EventToken token) { return Requested().Remove(token); }

int LateAtlasRequest::Registrations() { return Requested().Count(); }

bool LateAtlasRequest::Raise(const std::string& tag, const Answer& answer) {
  if (Requested().Empty()) return false;
  Requested().Invoke(tag, answer);
  return true;
}

void LateAtlasRequest::ResetForTests() { Requested().RemoveAll(); }

}  // namespace engine
