#pragma once
#include <string>

#include "engine/runtime/Errors.h"

namespace engine {

// A file or folder operation failed; the text names the path and the system's reason.
class IoError : public Error {
 public:
  using Error::Error;
};

// A whole-file write could not make its file or put it in place (a folder in
// the way, no right to the folder, a file that may not be replaced): what would
// also stop opening the file in place. A failure while the bytes go to disk
// (a full disk) is a plain IoError.
class FileOpenError : public IoError {
 public:
  using IoError::IoError;
};

// A reader ran past the end of its data.
class EndOfDataError : public IoError {
 public:
  using IoError::IoError;
};

}  // namespace engine
