#pragma once
// Errors of the text module that pass to the caller: a malformed composite or
// number format, and text that does not parse as the asked-for value.
#include "engine/runtime/Errors.h"

namespace engine::text {

class TextError : public Error {
 public:
  using Error::Error;
};

// A bad placeholder, an unbalanced brace or an invalid number/date format.
class FormatError : public TextError {
 public:
  using TextError::TextError;
};

// Text that is not a number/date of the asked-for kind, or a value out of range.
class ParseError : public TextError {
 public:
  using TextError::TextError;
};

// A date-time outside the years 1 to 9999.
class RangeError : public TextError {
 public:
  using TextError::TextError;
};

}  // namespace engine::text
