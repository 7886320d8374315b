#pragma once
// Errors that cross the Lua boundary.
#include <string>

#include "engine/runtime/Errors.h"

namespace engine::lua {

// A Lua error raised in a call from C++: the Lua message text and the
// traceback taken where it was raised. what() is the message alone.
// StackTrace() is the Lua traceback.
class LuaError : public Error {
 public:
  explicit LuaError(const std::string& message, std::string traceback = {}) : Error(message, std::move(traceback)) {}
  std::string Message() const { return what(); }
  const std::string& Traceback() const { return StackTrace(); }
};

// A value on the Lua stack is not of the kind a C++ parameter or result needs.
// `index` is the stack slot; callers add "bad argument #n to 'f'" around it.
class TypeError : public ArgumentError {
 public:
  TypeError(int index, const std::string& message) : ArgumentError(message, {}), index_(index) {}
  int Index() const { return index_; }

 private:
  int index_;
};

}  // namespace engine::lua
