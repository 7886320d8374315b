// The writing half of the codec: walks the message's fields in FieldMap
// order, reads each from the table by name and writes it in wire form into
// the context's buffer. A nested body's length is reserved as one byte and
// widened afterwards when the body turns out longer, so no nested body needs
// a buffer of its own.
//
// Nothing in this file may hold an object with a destructor across a Lua API
// call: table reads honour metamethods, which may raise Lua errors.
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <bit>
#include <cstring>

#include "core/log/D.h"
#include "engine/runtime/Log.h"
#include "net/proto/ProtoLuaCodec.h"
#include "net/proto/ProtoLuaCodecContext.h"
#include "net/proto/ProtoMgr.h"

namespace Google::Protobuf::detail {

namespace {

using google::protobuf::internal::WireFormatLite;
using Out = google::protobuf::io::CodedOutputStream;

template <class... A>
void Warn(std::string_view format, const A&... values) {
  CodecWarning(ProtoLuaCodec::kEncodeTag, format, values...);
}

// The engine error line of an integer type given a value that is no number.
const char* IntegerErrorLine(FieldType t) {
  switch (t) {
    case FieldType::FT_Int32:
    case FieldType::FT_Int32ToF:
      return "EncodeInt32 Error False";
    case FieldType::FT_Uint32:
      return "EncodeUint32 Error False";
    case FieldType::FT_Sint32:
      return "EncodeSint32 Error False";
    case FieldType::FT_Fixed32:
      return "EncodeFixed32 Error False";
    case FieldType::FT_Sfixed32:
      return "EncodeSfixed32 Error False";
    case FieldType::FT_Int64:
      return "EncodeInt64 Error False";
    case FieldType::FT_Uint64:
      return "EncodeUint64 Error False";
    case FieldType::FT_Sint64:
      return "EncodeSint64 Error False";
    case FieldType::FT_FixeD64:
      return "EncodeFixed64 Error False";
    case FieldType::FT_Sfixed64:
      return "EncodeSfixed64 Error False";
    default:
      return nullptr;
  }
}

bool IsLengthDelimitedType(FieldType t) {
  return t == FieldType::FT_String || t == FieldType::FT_Bytes || t == FieldType::FT_Message;
}

class Encoder {
 public:
  Encoder(lua_State* L, CodecContext& c, KeySlots* slots) : L(L), c(c), keys(L, slots) {}

  enum class Result { Written, NotAccepted, Failed };

  // The message table is at stack index 2.
  bool Run() {
    const ProtoMessage* m = ProtoMgr::GetProtoMessage(c.id);
    if (!m) return Fail("未定义的消息编号, MsgID = " + std::to_string(c.id));
    if (c.withHeader) {
      Fixed32(0);
      Fixed32(c.id);
    }
    if (!lua_istable(L, 2))
      return Fail("message " + m->Name + " needs a table, got " + lua_typename(L, lua_type(L, 2)));
    if (c.path.size() < static_cast<size_t>(ProtoLuaCodec::MaxDepth) + 2)
      c.path.resize(static_cast<size_t>(ProtoLuaCodec::MaxDepth) + 2);
    c.path[0] = lua_topointer(L, 2);
    if (!Message(*m, 2, 0)) return false;
    c.used = Used();
    if (c.withHeader) Out::WriteLittleEndian32ToArray(static_cast<uint32_t>(c.used - 4), c.out.data());
    return true;
  }

 private:
  bool Fail(std::string text) {
    c.error.assign(ProtoLuaCodec::kEncodeTag);
    c.error += text;
    return false;
  }

  // The buffer is written through w up to lim; c.used is brought up to date
  // at the end.
  size_t Used() const { return static_cast<size_t>(w - c.out.data()); }
  uint8_t* Need(size_t n) {
    if (static_cast<size_t>(lim - w) < n) [[unlikely]] Grow(n);
    return w;
  }
  void Grow(size_t n) {
    const size_t used = Used();
    c.out.resize(std::max(c.out.size() * 2, used + n + 256));
    w = c.out.data() + used;
    lim = c.out.data() + c.out.size();
  }
  void Advance(uint8_t* end) { w = end; }
  void Varint32(uint32_t v) { Advance(Out::WriteVarint32ToArray(v, Need(5))); }
  void Varint64(uint64_t v) { Advance(Out::WriteVarint64ToArray(v, Need(10))); }
  void Int32(int32_t v) { Advance(Out::WriteVarint32SignExtendedToArray(v, Need(10))); }
  void Fixed32(uint32_t v) { Advance(Out::WriteLittleEndian32ToArray(v, Need(4))); }
  void Fixed64(uint64_t v) { Advance(Out::WriteLittleEndian64ToArray(v, Need(8))); }
  void LengthAndBytes(const char* p, size_t n) {
    Varint32(static_cast<uint32_t>(n));
    std::memcpy(Need(n), p, n);
    w += n;
  }

  size_t BeginLength() {
    Need(1);
    ++w;
    return Used() - 1;
  }
  bool EndLength(size_t at) {
    const size_t len = Used() - at - 1;
    if (len > static_cast<size_t>(INT32_MAX)) return Fail("the body is larger than 2 GiB");
    const size_t width = Out::VarintSize32(static_cast<uint32_t>(len));
    if (width > 1) {
      Need(width - 1);
      std::memmove(c.out.data() + at + width, c.out.data() + at + 1, len);
      w += width - 1;
    }
    Out::WriteVarint32ToArray(static_cast<uint32_t>(len), c.out.data() + at);
    return true;
  }

  // What a tag that was already written is followed by when its value is
  // not accepted.
  void Zero(FieldType t) {
    switch (ProtoDescriptor::FieldWire(t).value_or(WT_Varint)) {
      case WT_Fixed64:
        Fixed64(0);
        break;
      case WT_Fixed32:
        Fixed32(0);
        break;
      case WT_LengthDelimited:
        Varint32(0);
        break;
      default:
        Varint32(0);
        break;
    }
  }

  // The integer of a number or numeric string (0 for one with no integer
  // value); false, with the type's engine error line, for anything else.
  [[gnu::always_inline]] bool Integer(int v, FieldType t, lua_Integer& out) {
    int isInteger = 0;
    out = lua_tointegerx(L, v, &isInteger);
    if (isInteger || lua_isnumber(L, v)) [[likely]] return true;
    NotAnInteger(t);
    return false;
  }
  [[gnu::noinline, gnu::cold]] static void NotAnInteger(FieldType t) {
    if (const char* line = IntegerErrorLine(t)) {
      std::string text(ProtoLuaCodec::kEncodeTag);
      text += line;
      engine::Log::Error(text);
    }
  }

  // Writes the value at stack index v without a tag. Inlined into each loop
  // that calls it: the call and its type switch are most of a scalar's cost.
  [[gnu::always_inline]] Result Value(const ProtoField& fd, int v, int depth) {
    const FieldType t = fd.FieldType;
    switch (t) {
      case FieldType::FT_Double:
        if (!lua_isnumber(L, v)) return Result::NotAccepted;
        Fixed64(std::bit_cast<uint64_t>(static_cast<double>(lua_tonumber(L, v))));
        return Result::Written;
      case FieldType::FT_Float:
        if (!lua_isnumber(L, v)) return Result::NotAccepted;
        Fixed32(std::bit_cast<uint32_t>(static_cast<float>(lua_tonumber(L, v))));
        return Result::Written;
      case FieldType::FT_Bool:
        if (!lua_isboolean(L, v)) return Result::NotAccepted;
        Varint32(lua_toboolean(L, v) ? 1 : 0);
        return Result::Written;
      case FieldType::FT_Enum:
        if (!lua_isnumber(L, v)) return Result::NotAccepted;
        Int32(static_cast<int32_t>(lua_tointegerx(L, v, nullptr)));
        return Result::Written;
      case FieldType::FT_String:
      case FieldType::FT_Bytes: {
        const int kind = lua_type(L, v);
        if (kind == LUA_TSTRING || (kind == LUA_TNUMBER && t == FieldType::FT_String)) {
          size_t n = 0;
          const char* s = lua_tolstring(L, v, &n);
          LengthAndBytes(s, n);
        } else {
          Varint32(0);
        }
        return Result::Written;
      }
      case FieldType::FT_Message:
        return Nested(fd, v, depth);
      case FieldType::FT_Group:
        Fail("EncodeGroup 已废弃");
        return Result::Failed;
      case FieldType::FT_Unknown:
        Fail("field " + fd.Name + " has no resolved type");
        return Result::Failed;
      default:
        break;
    }
    lua_Integer i;
    if (!Integer(v, t, i)) return Result::NotAccepted;
    switch (t) {
      case FieldType::FT_Int32:
      case FieldType::FT_Int32ToF:
        Int32(static_cast<int32_t>(i));
        break;
      case FieldType::FT_Uint32:
        Varint32(static_cast<uint32_t>(i));
        break;
      case FieldType::FT_Sint32:
        Varint32(WireFormatLite::ZigZagEncode32(static_cast<int32_t>(i)));
        break;
      case FieldType::FT_Fixed32:
      case FieldType::FT_Sfixed32:
        Fixed32(static_cast<uint32_t>(i));
        break;
      case FieldType::FT_Int64:
      case FieldType::FT_Uint64:
        Varint64(static_cast<uint64_t>(i));
        break;
      case FieldType::FT_Sint64:
        Varint64(WireFormatLite::ZigZagEncode64(i));
        break;
      default:  // FT_FixeD64, FT_Sfixed64
        Fixed64(static_cast<uint64_t>(i));
        break;
    }
    return Result::Written;
  }

  // A single value whose tag is written: a value that is not accepted becomes
  // the type's zero, so every tag has its value.
  bool TaggedValue(const ProtoField& fd, uint32_t tag, int v, int depth) {
    Varint32(tag);
    switch (Value(fd, v, depth)) {
      case Result::Failed:
        return false;
      case Result::NotAccepted:
        Zero(fd.FieldType);
        return true;
      default:
        return true;
    }
  }

  Result Nested(const ProtoField& fd, int v, int depth) {
    const ProtoMessage* sub = fd.UserDefined ? fd.UserDefined->AsMessage() : nullptr;
    if (!sub) {
      Fail("错误的嵌套msg模板, name = " + (fd.UserDefined ? fd.UserDefined->Name : fd.Name));
      return Result::Failed;
    }
    const std::string& owner = fd.BindMsg->Name;
    if (!lua_istable(L, v)) {
      Fail("field " + fd.Name + " of message " + owner + " needs a table, got " + lua_typename(L, lua_type(L, v)));
      return Result::Failed;
    }
    const int inner = depth + 1;
    if (inner > ProtoLuaCodec::MaxDepth) {
      Fail("message nesting is deeper than " + std::to_string(ProtoLuaCodec::MaxDepth) + " levels at field " +
           fd.Name + " of message " + owner);
      return Result::Failed;
    }
    const void* self = lua_topointer(L, v);
    for (int i = 0; i <= depth; ++i) {
      if (c.path[static_cast<size_t>(i)] == self) {
        Fail("table refers to itself through field " + fd.Name + " of message " + owner);
        return Result::Failed;
      }
    }
    c.path[static_cast<size_t>(inner)] = self;
    const size_t at = BeginLength();
    if (!Message(*sub, v, inner) || !EndLength(at)) return Result::Failed;
    return Result::Written;
  }

  bool RepeatedLengthDelimited(const ProtoField& fd, int v, int depth) {
    if (!lua_istable(L, v)) return true;
    const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, v));
    for (lua_Integer i = 1; i <= n; ++i) {
      lua_rawgeti(L, v, i);
      Varint32(fd.Tag);
      const bool ok = Value(fd, v + 1, depth) != Result::Failed;
      lua_pop(L, 1);
      if (!ok) return false;
    }
    return true;
  }

  bool Packed(const ProtoField& fd, int v, int depth) {
    if (lua_isnil(L, v)) return true;
    Varint32(fd.Tag);
    const size_t at = BeginLength();
    if (lua_istable(L, v)) {
      const lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, v));
      for (lua_Integer i = 1; i <= n; ++i) {
        lua_rawgeti(L, v, i);
        const bool ok = Value(fd, v + 1, depth) != Result::Failed;  // not accepted: left out
        lua_pop(L, 1);
        if (!ok) return false;
      }
    }
    return EndLength(at);
  }

  // The "_mt" entry that the decoder's type tag adds to a map table: the
  // entry message's name under that key.
  bool IsTypeTag(int key, int value, const std::string& entryName) const {
    if (lua_type(L, key) != LUA_TSTRING || lua_type(L, value) != LUA_TSTRING) return false;
    size_t keyLen = 0, valueLen = 0;
    const char* k = lua_tolstring(L, key, &keyLen);
    const char* n = lua_tolstring(L, value, &valueLen);
    return std::string_view(k, keyLen) == "_mt" && std::string_view(n, valueLen) == entryName;
  }

  bool Map(const ProtoField& fd, int v, int depth) {
    const ProtoMessage* e = fd.UserDefined ? fd.UserDefined->AsMessage() : nullptr;
    if (!e) {
      Warn("错误的map嵌套msg模板, name = " + (fd.UserDefined ? fd.UserDefined->Name : fd.Name));
      return true;
    }
    const ProtoField* key = nullptr;
    const ProtoField* value = nullptr;
    for (const ProtoField* f : e->FieldMap.Ordered()) {
      if (f->ID == 1) {
        key = f;
      } else if (f->ID == 2) {
        value = f;
      } else {
        Warn("map 解析异常，数据只能有k、v, kvTag = {0}", f->Tag);
        return true;
      }
    }
    if (!key || !value) {
      Warn("错误的map嵌套msg模板, name = " + e->Name);
      return true;
    }
    if (!lua_istable(L, v)) {
      Warn("获取 map 字段失败，name = {0}", fd.Name);
      return true;
    }
    lua_pushnil(L);
    while (lua_next(L, v)) {
      const int val = lua_gettop(L);
      if (IsTypeTag(val - 1, val, e->Name)) {
        lua_settop(L, val - 1);
        continue;
      }
      Varint32(fd.Tag);
      const size_t at = BeginLength();
      lua_pushvalue(L, val - 1);  // a copy: converting the key must not disturb the traversal
      const bool keyOk = TaggedValue(*key, key->Tag, val + 1, depth);
      lua_settop(L, val);
      if (!keyOk || !TaggedValue(*value, value->Tag, val, depth) || !EndLength(at)) return false;
      lua_settop(L, val - 1);
    }
    return true;
  }

  bool Message(const ProtoMessage& m, int t, int depth) {
    if (!lua_checkstack(L, 8)) return Fail("Lua stack overflow");
    const int v = lua_gettop(L) + 1;  // each field's value, popped before the next
    for (const ProtoField* fd : m.FieldMap.Ordered()) {
      keys.Push(fd->KeyIndex);
      lua_gettable(L, t);
      bool ok = true;
      switch (fd->LabelType) {
        case LabelType::LT_Map:
          ok = Map(*fd, v, depth);
          break;
        case LabelType::LT_Repeated:
          ok = IsLengthDelimitedType(fd->FieldType) ? RepeatedLengthDelimited(*fd, v, depth) : Packed(*fd, v, depth);
          break;
        default:
          if (!lua_isnil(L, v)) ok = TaggedValue(*fd, fd->Tag, v, depth);
          break;
      }
      lua_settop(L, v - 1);
      if (!ok) return false;
    }
    return true;
  }

  lua_State* L;
  CodecContext& c;
  uint8_t* w = c.out.data() + c.used;
  uint8_t* lim = c.out.data() + c.out.size();
  Keys keys;
};

}  // namespace

int EncodeProtected(lua_State* L, void* context, KeySlots* slots) {
  auto* c = static_cast<CodecContext*>(context);
  c->used = 0;
  FinishWalk(L, *c, ProtoLuaCodec::kEncodeTag, [&] { return Encoder(L, *c, slots).Run(); });
  lua_pushlstring(L, reinterpret_cast<const char*>(c->out.data()), c->used);
  return 1;
}

}  // namespace Google::Protobuf::detail
