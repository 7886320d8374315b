#pragma once
// Errors that the transport passes to its callers, and its byte-array type.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace Net {

using Bytes = std::vector<uint8_t>;

// A failure of the transport that reaches its caller: a rejected frame, a bad
// key text, an undecodable block.
class TransportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A required argument is missing; ParamName() names it.
class ArgumentError : public TransportError {
 public:
  explicit ArgumentError(const std::string& paramName)
      : TransportError("Value cannot be null. (Parameter '" + paramName + "')"), m_ParamName(paramName) {}
  ArgumentError(const std::string& paramName, const std::string& message)
      : TransportError(message), m_ParamName(paramName) {}
  const std::string& ParamName() const { return m_ParamName; }

 private:
  std::string m_ParamName;
};

}  // namespace Net
