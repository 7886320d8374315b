/*
 * Captures a stack text as an Error is built, and turns caught exceptions into log entries.
 */
#include "engine/runtime/Errors.h"

#include "engine/runtime/Log.h"

namespace engine {

Error::Error(const std::string& message)
    : std::runtime_error(message), stackTrace_(Log::CurrentStackTrace(2)) {}

void LogCaughtException(const std::exception& e, const std::string& where) {
  std::string trace;
  // Other exception types carry no stack text, so for them `where` alone becomes the trace.
  if (auto* err = dynamic_cast<const Error*>(&e)) trace = err->StackTrace();
  if (trace.empty()) trace = where;
  else trace = where + "\n" + trace;
  Log::Exception(e.what(), trace);
}

void LogUnknownException(const std::string& where) { Log::Exception("unknown exception", where); }

}  // namespace engine
