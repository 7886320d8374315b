#pragma once
// Run-time parser of proto3 protocol texts. It accepts a fixed subset of the
// language (syntax, package, import, option, message with fields, map fields
// and nested enums, top-level enum), reads by words and chunks rather than
// tokens, and registers every message and enum by name in the protocol
// manager's name table. Tags are built once all texts of an initialisation
// are parsed, so fields may name types from texts listed later.
// Main thread only; the state is process-wide.
#include <functional>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "net/proto/ProtoDescriptor.h"

namespace Google::Protobuf {

// The tag build stopped: a type that no text defines, or a tag taken twice.
class ProtoBuildError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ProtoParser {
 public:
  // Reads one text by its full asset path; nothing when it does not load.
  using TextLoader = std::function<std::optional<std::string>(const std::string& path)>;

  // The folder prefix of the texts; the manager always ends it with "/".
  static std::string ProtoFolder;

  // The asset layer installs its text loader here.
  static void SetTextLoader(TextLoader loader);

  // Loads and parses the text ProtoFolder + name, at most once per process.
  static bool ParseFromFile(const std::string& name);
  // Parses one text from a stream of its UTF-8 bytes.
  static bool ParseFromFile(std::istream& stream);
  static bool ParseText(std::string_view utf8);

  // Resolves the user types of every queued field and builds its tag; throws
  // ProtoBuildError after its assertion when a type is missing or a tag is
  // taken. Fields built before the error leave the queue.
  static bool BuildTag();

  // Fields still waiting for their tag.
  static size_t PendingFieldCount();

  static void ResetForTests();
};

}  // namespace Google::Protobuf
