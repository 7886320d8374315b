#pragma once
// Errors that the transport passes to its callers, and its byte-array type.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/Errors.h"

namespace Net {

using Bytes = std::vector<uint8_t>;

// A failure of the transport that reaches its caller: a rejected frame, a bad
// key text, an undecodable block.
class TransportError : public engine::Error {
 public:
  using engine::Error::Error;
};

// A required argument is missing; ParamName() names it.
class ArgumentError : public engine::ArgumentError {
 public:
  explicit ArgumentError(const std::string& paramName)
      : engine::ArgumentError("Value cannot be null. (Parameter '" + paramName + "')"), m_ParamName(paramName) {}
  ArgumentError(const std::string& paramName, const std::string& message)
      : engine::ArgumentError(message), m_ParamName(paramName) {}
  const std::string& ParamName() const { return m_ParamName; }

 private:
  std::string m_ParamName;
};

}  // namespace Net
