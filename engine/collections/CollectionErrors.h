#pragma once
// Errors that the collections pass to the caller.
#include "engine/runtime/Errors.h"

namespace engine {

// Add of a key that is already present.
class DuplicateKeyError : public ArgumentError {
 public:
  using ArgumentError::ArgumentError;
};

// Checked lookup of a key that is absent.
class KeyNotFoundError : public Error {
 public:
  using Error::Error;
};

// An iterator stepped after an entry was added or the collection cleared.
class CollectionModifiedError : public InvalidOperationError {
 public:
  using InvalidOperationError::InvalidOperationError;
};

}  // namespace engine
