#pragma once
// Errors that the collections pass to the caller.
#include <stdexcept>

namespace engine {

class CollectionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Add of a key that is already present.
class DuplicateKeyError : public CollectionError {
 public:
  using CollectionError::CollectionError;
};

// Checked lookup of a key that is absent.
class KeyNotFoundError : public CollectionError {
 public:
  using CollectionError::CollectionError;
};

// An iterator stepped after an entry was added or the collection cleared.
class CollectionModifiedError : public CollectionError {
 public:
  using CollectionError::CollectionError;
};

}  // namespace engine
