#pragma once
// The framework's view of the protocol manager: an interface, an abstract
// manager with one registered instance, and the static facade KXW.ProtoMgr
// that the scripts and the connector call. Every facade call is skipped while
// no manager is registered.
#include <lua.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Message name -> message id.
using ProtoMsgidDef = std::map<std::string, uint32_t>;
// Enum name -> (element name -> value).
using ProtoEnumDef = std::map<std::string, std::map<std::string, uint32_t>>;

class IProto {
 public:
  virtual ~IProto() = default;
  virtual void Init(const std::string& folder, const std::string& msgid, const std::vector<std::string>& protos) = 0;
  virtual ProtoMsgidDef GetMsgidDef() = 0;
  virtual ProtoEnumDef GetEnumDef() = 0;
  virtual void SetDecodeMT(bool isOutputMT) = 0;
};

class IProtoMgr : public IProto {
 public:
  // The registered manager, or null.
  static IProtoMgr* Mgr();
  // Filled once by the implementation's start-up hook.
  static void SetMgr(std::unique_ptr<IProtoMgr> mgr);
  static void ResetForTests();
};

namespace KXW {

class ProtoMgr {
 public:
  static IProto* Mgr();
  static void Init(const std::string& folder, const std::string& msgid, const std::vector<std::string>& protos);
  static std::optional<ProtoMsgidDef> GetMsgidDef();
  static std::optional<ProtoEnumDef> GetEnumDef();
  static void SetDecodeMT(bool isOutputMT);

  // Empty in this build: they exist to be replaced, and a replacement
  // registered with the patch registry under "KXW.ProtoMgr." and the name
  // runs instead. The working functions of these names are
  // Google::Protobuf::ProtoMgr's.
  static int DecodeToLua(lua_State* L);
  static int EncodeFromLua(lua_State* L);
  static int EncodeFromLuaRaw(lua_State* L);
};


}  // namespace KXW
