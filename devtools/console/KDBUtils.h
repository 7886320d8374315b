#pragma once
// The console's wire form of a log record: one complete MS-NRBF stream per
// record, with the class and member names the peer tool binds to.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/log/KDBLogNode.h"
#include "engine/nrbf/Reader.h"
#include "engine/nrbf/TypeBinder.h"

namespace KXW::Debugger {

class KDBUtils {
 public:
  static constexpr const char* kLibrary = "Framework, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
  static constexpr const char* kNodeClass = "KXW.Debugger.KDBLogNode";
  static constexpr const char* kTypeClass = "KXW.Debugger.KDBLogNode+KDBLogType";
  static constexpr const char* kTracesClass = "KXW.Debugger.KDBLogNode+StackTraces";

  // Nothing for an absent record. Serialisation errors are raised.
  static std::optional<std::vector<uint8_t>> ObjToByteArr(const KDBLogNode* obj);

  // The root object of the stream as T, bound by type name whatever library the
  // stream names. A malformed stream, or a root of another type, raises
  // engine::nrbf::FormatError.
  template <class T>
  static T ByteArrToObj(std::span<const uint8_t> bytes) {
    const engine::nrbf::Document doc = engine::nrbf::Read(bytes);
    return UBinder().Read<T>(doc.Root());
  }

  // The framework's serialisable types, by name.
  static const engine::nrbf::TypeBinder& UBinder();
};

}  // namespace KXW::Debugger
