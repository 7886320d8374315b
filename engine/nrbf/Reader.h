#pragma once
// Reads an MS-NRBF stream into a Document. Every length, count and id is
// checked against the bytes that remain and against the limits before
// anything is allocated, so bytes from a network can only raise FormatError.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/nrbf/Document.h"

namespace engine::nrbf {

struct ReadLimits {
  int maxDepth = 64;                     // nesting of inline records
  size_t maxObjects = 1u << 20;          // objects and strings
  size_t maxMembersPerClass = 4096;
  size_t maxTotalElements = 1u << 22;    // members and array elements over the stream
  size_t maxStringBytes = 16u << 20;
};

// The stream's root object (or string) becomes the document's root; member
// references are resolved, forward ones included. Bytes after the message end
// are ignored.
Document Read(std::span<const uint8_t> bytes, const ReadLimits& limits = {});

}  // namespace engine::nrbf
