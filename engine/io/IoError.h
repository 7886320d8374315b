#pragma once
#include <string>

#include "engine/runtime/Errors.h"

namespace engine {

// A file or folder operation failed; the text names the path and the system's reason.
class IoError : public Error {
 public:
  using Error::Error;
};

// A reader ran past the end of its data.
class EndOfDataError : public IoError {
 public:
  using IoError::IoError;
};

}  // namespace engine
