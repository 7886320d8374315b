#pragma once
// The codec between Lua tables and protocol-buffer bodies, walking the
// descriptors built from the protocol texts.
namespace Google::Protobuf {

class ProtoLuaCodec {
 public:
  // Every decoded message and map table gets "_mt" with its message's name.
  static inline bool IsOutputMT = false;
};

}  // namespace Google::Protobuf
