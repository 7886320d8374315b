#pragma once
#include <stdexcept>
#include <string>

namespace engine {

// A file or folder operation failed; the text names the path and the system's reason.
class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A reader ran past the end of its data.
class EndOfDataError : public IoError {
 public:
  using IoError::IoError;
};

}  // namespace engine
