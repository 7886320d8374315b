#pragma once
// Writes a value tree as an MS-NRBF stream laid out the way .NET's
// BinaryFormatter lays it out: one id counter for objects, strings and
// libraries, the root first and referenced objects after it in the order they
// were first met; a class's first record carries its member names and types
// and later instances refer to it by id; strings are written where first
// used and referred to afterwards; value types (enums, key-value pairs) are
// written inline with negative ids.
#include <cstdint>
#include <vector>

#include "engine/nrbf/Document.h"

namespace engine::nrbf {

// root must be an object or a string. A member whose value does not fit its
// declared type raises FormatError.
std::vector<uint8_t> Write(const Value& root);

}  // namespace engine::nrbf
