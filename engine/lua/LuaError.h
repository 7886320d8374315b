#pragma once
// Errors that cross the Lua boundary.
#include <stdexcept>
#include <string>

namespace engine::lua {

// A Lua error raised in a call from C++: the Lua message text and the
// traceback taken where it was raised. what() is the message alone.
class LuaError : public std::runtime_error {
 public:
  explicit LuaError(const std::string& message, std::string traceback = {})
      : std::runtime_error(message), traceback_(std::move(traceback)) {}
  std::string Message() const { return what(); }
  const std::string& Traceback() const { return traceback_; }

 private:
  std::string traceback_;
};

// A value on the Lua stack is not of the kind a C++ parameter or result needs.
// `index` is the stack slot; callers add "bad argument #n to 'f'" around it.
class TypeError : public std::runtime_error {
 public:
  TypeError(int index, const std::string& message) : std::runtime_error(message), index_(index) {}
  int Index() const { return index_; }

 private:
  int index_;
};

}  // namespace engine::lua
