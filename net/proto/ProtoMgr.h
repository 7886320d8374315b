#pragma once
// The protocol manager: owns the descriptors parsed from the protocol texts
// and the table of message ids. A message id is not read from any file: it is
// the 131-multiplier hash of the message's registered name over UTF-16 units.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/proto/IProtoMgr.h"
#include "net/proto/ProtoDescriptor.h"

namespace Google::Protobuf {

class ProtoMgr final : public IProtoMgr {
 public:
  // Start-up hook (after the first scene has loaded): registers a manager as
  // IProtoMgr.Mgr unless one is registered.
  static void CheckInstance();

  // Parses the listed texts from `folder` and rebuilds the id table. `msgid`
  // names a message-id text that is not read: ids are hashed from names.
  // Throws ProtoBuildError when the tag build stops; no id is assigned then.
  void Init(const std::string& folder, const std::string& msgid, const std::vector<std::string>& protos) override;
  ProtoMsgidDef GetMsgidDef() override;
  ProtoEnumDef GetEnumDef() override;
  void SetDecodeMT(bool isOutputMT) override;

  static ProtoNameTable& MessageMap();
  // The message descriptor of an id; null for an enum's id or an unknown id.
  static const ProtoMessage* GetProtoMessage(uint32_t id);
  static uint32_t BKDRHash(std::string_view name);

  static void ParseProto(std::string folder, const std::vector<std::string>& protos);
  static void ParseIDMessageDef(const std::string& msgid);

  // Diagnostic dumps of the id table and of every descriptor.
  static void LogDef();
  static void LogProto();

  // The codec's script functions, which the script host puts in "helper".
  static int DecodeToLua(lua_State* L);
  static int EncodeFromLua(lua_State* L);
  static int EncodeFromLuaRaw(lua_State* L);
  // Sets "DecodeToLua", "EncodeFromLua" and "EncodeFromLuaRaw" in the table at
  // `helperTableIndex`, with raw sets and in this order.
  static void RegisterCodecFunctions(lua_State* L, int helperTableIndex);

  // Forgets every descriptor, id and loaded text.
  static void ResetForTests();
};

}  // namespace Google::Protobuf
