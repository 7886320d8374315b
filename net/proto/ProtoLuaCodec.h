#pragma once
// The codec between Lua tables and protocol-buffer bodies. It walks the
// descriptors built from the protocol texts over libprotobuf's wire reader and
// writer, building or reading the tables directly on the Lua stack; there are
// no generated classes and no reflection.
//
// Lua errors are longjmps, and any allocation inside the Lua API may run a
// finalizer or a metamethod that raises one or calls the codec again. So no
// walk holds a C++ object that needs its destructor across a Lua call. The
// decoder keeps its working state in its own frames, which a Lua error may
// jump over, so the script function runs it unprotected; the encoder writes
// into a pooled buffer, so each encode runs inside lua_pcall and gives the
// buffer back before raising.
#include <lua.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Google::Protobuf {

// A failure of a C++ caller's decode or encode, with the text a script would get.
class ProtoCodecError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ProtoLuaCodec {
 public:
  // Every decoded message table and map table gets "_mt" with its message's
  // name (a map table the entry message's). Off at start.
  static inline bool IsOutputMT = false;

  // Messages nest at most this many levels below the top one, in both
  // directions; deeper bodies and tables (or a table that contains itself)
  // fail with a clear error.
  static constexpr int kDefaultMaxDepth = 64;
  static inline int MaxDepth = kDefaultMaxDepth;

  // The texts' direction tags.
  static constexpr std::string_view kDecodeTag = "[Proto->Lua] ";
  static constexpr std::string_view kEncodeTag = "[Lua->Proto] ";

  // Reads the message record at `index` (its 32-bit id and body bytes). The
  // bytes must stay valid while the values it leaves on the stack remain
  // there. The default reads a KXW.NetMsgData in place, and anything else by
  // its fields "MsgID" and "Buff" (a string), honouring metamethods (see
  // ReadRecordFields). False when `index` holds no record.
  using RecordReader = bool (*)(lua_State* L, int index, uint32_t& id, const char*& data, size_t& size);
  static void SetRecordReader(RecordReader reader);
  static bool ReadRecordFields(lua_State* L, int index, uint32_t& id, const char*& data, size_t& size);

  // Script functions. DecodeToLua(record) returns the id and the table;
  // EncodeFromLua(id, table) returns length, id and body; EncodeFromLuaRaw(id,
  // table) the body alone. Failures raise script errors.
  static int DecodeToLua(lua_State* L);
  static int EncodeFromLua(lua_State* L);
  static int EncodeFromLuaRaw(lua_State* L);

  // C++ forms: the decoded table is pushed onto L; encodes read the table at
  // `tableIndex`. Failures throw ProtoCodecError.
  static void DecodeToLua(lua_State* L, uint32_t id, std::string_view body);
  static std::string EncodeFromLua(lua_State* L, uint32_t id, int tableIndex);
  static std::string EncodeFromLuaRaw(lua_State* L, uint32_t id, int tableIndex);
};

}  // namespace Google::Protobuf
