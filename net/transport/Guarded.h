#pragma once
// Runs one callback at a transport boundary: a throwing one is logged and the
// caller goes on with the rest of its work.
#include <exception>

#include "engine/runtime/Errors.h"

namespace Net {

template <class F>
void Guarded(const char* what, F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    engine::LogCaughtException(e, what);
  } catch (...) {
    engine::LogUnknownException(what);
  }
}

}  // namespace Net
