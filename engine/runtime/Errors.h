#pragma once
// The project's exceptions: errors that pass to the caller. Each carries the
// stack text of the place that raised it, so an uncaught one can be logged
// with it.
#include <stdexcept>
#include <string>

namespace engine {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message);
  Error(const std::string& message, std::string stackTrace)
      : std::runtime_error(message), stackTrace_(std::move(stackTrace)) {}
  const std::string& StackTrace() const { return stackTrace_; }

 private:
  std::string stackTrace_;
};

// Use of an object that is absent or already destroyed.
class NullReferenceError : public Error {
 public:
  using Error::Error;
};

class ArgumentError : public Error {
 public:
  using Error::Error;
};

class InvalidOperationError : public Error {
 public:
  using Error::Error;
};

class NotSupportedError : public Error {
 public:
  using Error::Error;
};

// Logs an exception caught at an engine boundary (a callback, a routine step,
// a hook) as an Exception entry of the engine log. `where` names the callback.
void LogCaughtException(const std::exception& e, const std::string& where);
void LogUnknownException(const std::string& where);

}  // namespace engine
