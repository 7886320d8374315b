// The reading half of the codec: one pass over the body, front to back,
// building the table in place on the Lua stack.
//
// Nothing in this file may hold an object with a destructor across a Lua API
// call: a Lua error would jump over it. The per-field state of each message
// lives in its own frame (or, for large messages, in a userdata on the Lua
// stack), and failure texts in one static string, so a jump leaves nothing
// behind and the script function needs no protected call of its own.
#include <google/protobuf/wire_format_lite.h>

#include <bit>
#include <cassert>
#include <cstring>
#include <exception>

#include "core/log/D.h"
#include "engine/runtime/Log.h"
#include "net/proto/ProtoLuaCodec.h"
#include "net/proto/ProtoLuaCodecContext.h"
#include "net/proto/ProtoMgr.h"

namespace Google::Protobuf::detail {

namespace {

using google::protobuf::internal::WireFormatLite;

constexpr const char* kTruncated = "the body ended in the middle of a field (truncated, or a length in it is too large)";
constexpr const char* kMalformedVarint = "malformed varint (longer than 10 bytes)";
constexpr const char* kLengthTooLarge = "malformed length (more than 32 bits)";

template <class... A>
void Warn(std::string_view format, const A&... values) {
  CodecWarning(ProtoLuaCodec::kDecodeTag, format, values...);
}

// Per field of a message being decoded: slot is 0 when the field was not
// met, -1 when a single value was stored, else the stack slot of its list or
// map table; count is the elements appended to that list and hint the
// elements a look ahead found for it (lists of length-delimited values);
// keyBlock is the first stack slot of the element message's keys, or 0.
// A body has fewer than 2^31 bytes, so a list fewer elements.
struct DecodeField {
  int32_t slot;
  int32_t hint;
  int32_t keyBlock;
  int32_t count;
};

// Messages with up to this many fields keep their state in the C frame.
constexpr size_t kFrameFields = 48;

// The message being read: its fields' state, how many of its fields have not
// been met, and its table's stack slot.
struct Frame {
  DecodeField* fields;
  size_t missing;
  int table;
  bool lookedAhead;
  bool stacked;  // something of this message's stays above its table
};

std::string& FailureText() {
  static std::string text;
  return text;
}

class Decoder {
 public:
  Decoder(lua_State* L, KeySlots* slots, const uint8_t* data, const uint8_t* end)
      : L(L), p(data), end(end), keys(L, slots) {}

  bool Run(uint32_t id, bool tooLarge) {
    const ProtoMessage* m = ProtoMgr::GetProtoMessage(id);
    if (!m) return Fail("未定义的消息编号, MsgID = " + std::to_string(id));
    // Larger bodies than the reader can address fail as truncated.
    if (tooLarge) return WireFail(kTruncated);
    NewMessageTable(*m);
    return Message(*m, 0);
  }

 private:
  static DecodeField& Field(const Frame& f, const ProtoField& fd) { return f.fields[fd.Index]; }

  bool Fail(std::string text) {
    std::string& out = FailureText();
    out.assign(ProtoLuaCodec::kDecodeTag);
    out += text;
    return false;
  }
  bool WireFail(std::string_view why) { return Fail("buffer 解析异常,\ne = " + std::string(why)); }
  // A value read failed, reading nothing: the body ran out before the value
  // did, or a varint never ended within its ten bytes.
  bool ReadFail() { return WireFail(end - p < 10 ? kTruncated : kMalformedVarint); }

  // A tag whose field number is 0 names no field: peers never write one, so
  // the body is malformed rather than from a newer protocol.
  bool TagFail(uint32_t tag) {
    if (tag == 0) return WireFail("invalid tag (zero)");
    return WireFail("invalid tag " + std::to_string(tag) + " (field number 0)");
  }

  // The next tag into `tag`, 0 at the end of the message (the current
  // limit). False, after reporting, for a tag that does not end or has the
  // field number 0.
  [[gnu::always_inline]] bool ReadTag(uint32_t& tag) {
    tag = 0;
    if (p == end) return true;
    uint64_t v;
    if (!ReadVarint64(v)) return ReadFail();
    tag = static_cast<uint32_t>(v);  // the low 32 bits of a longer varint, as libprotobuf keeps them
    if (tag < 8) [[unlikely]] return TagFail(tag);
    return true;
  }

  bool SkipFail(uint32_t tag, bool atEnd) {
    switch (static_cast<int>(WireFormatLite::GetTagWireType(tag))) {
      case WireFormatLite::WIRETYPE_END_GROUP:
        return WireFail("end-group tag " + std::to_string(tag) + " without a start-group");
      case WireFormatLite::WIRETYPE_START_GROUP:
        return WireFail("group " + std::to_string(tag) + " without its end-group tag, or nested too deeply");
      case 6:
      case 7:
        return WireFail("invalid wire type in tag " + std::to_string(tag));
      default:
        return WireFail(atEnd ? kTruncated : kMalformedVarint);
    }
  }

  // Fields this decoder does not read are skipped by libprotobuf's reader,
  // over the rest of the current message.
  bool Skip(uint32_t tag) {
    google::protobuf::io::CodedInputStream skip(p, static_cast<int>(end - p));
    skip.SetRecursionLimit(ProtoLuaCodec::MaxDepth);
    const bool ok = WireFormatLite::SkipField(&skip, tag);
    const void* rest;
    int left;
    skip.GetDirectBufferPointerInline(&rest, &left);
    if (!ok) return SkipFail(tag, left == 0);
    p = static_cast<const uint8_t*>(rest);
    return true;
  }

  // A varint that ends within ten bytes before the limit; false, reading
  // nothing and giving 0, for any other. A longer one keeps its low 64 bits.
  [[gnu::always_inline]] bool ReadVarint64(uint64_t& value) {
    if (p < end && *p < 0x80) [[likely]] {
      value = *p++;
      return true;
    }
    const ptrdiff_t n = end - p < 10 ? end - p : 10;
    uint64_t v = 0;
    for (ptrdiff_t i = 0; i < n; ++i) {
      const uint64_t b = p[i];
      v |= (b & 0x7F) << (7 * i);
      if (b < 0x80) {
        value = v;
        p += i + 1;
        return true;
      }
    }
    value = 0;
    return false;
  }
  // The low 32 bits of the varint, as libprotobuf reads a 32-bit one.
  [[gnu::always_inline]] bool ReadVarint32(uint32_t& value) {
    uint64_t v;
    const bool ok = ReadVarint64(v);
    value = static_cast<uint32_t>(v);
    return ok;
  }
  template <class T>
  [[gnu::always_inline]] bool ReadFixed(T& value) {
    if (end - p < static_cast<ptrdiff_t>(sizeof(T))) {
      value = 0;
      return false;
    }
    std::memcpy(&value, p, sizeof(T));
    p += sizeof(T);
    return true;
  }

  // A length with bits above 32 is refused, as libprotobuf refuses it, rather
  // than read as its low bits.
  [[gnu::always_inline]] bool ReadLength(uint32_t& len) {
    if (p < end && *p < 0x80 && *p < end - p) [[likely]] {
      len = *p++;
      return true;
    }
    return ReadLongLength(len);
  }
  [[gnu::noinline]] bool ReadLongLength(uint32_t& len) {
    len = 0;
    uint64_t v;
    if (!ReadVarint64(v)) return ReadFail();
    if (v > UINT32_MAX) return WireFail(kLengthTooLarge);
    len = static_cast<uint32_t>(v);
    if (len > static_cast<uint64_t>(end - p)) return WireFail(kTruncated);
    return true;
  }

  void NewMessageTable(const ProtoMessage& m) {
    const int extra = (m.IsPosition ? 1 : 0) + (ProtoLuaCodec::IsOutputMT ? 1 : 0);
    lua_createtable(L, 0, static_cast<int>(m.FieldMap.size()) + extra);
  }

  // The list (or map) table of a repeated field, made at its first occurrence
  // and kept on the stack for the rest of the message.
  [[gnu::always_inline]] int ListSlot(const ProtoField& fd, Frame& f, int arrayHint) {
    if (const int32_t slot = Field(f, fd).slot; slot > 0) [[likely]] return slot;
    return NewListSlot(fd, f, arrayHint);
  }
  [[gnu::noinline]] int NewListSlot(const ProtoField& fd, Frame& f, int arrayHint) {
    f.stacked = true;
    NewListTable(fd, arrayHint);
    keys.Push(fd.KeyIndex);
    lua_pushvalue(L, -2);
    lua_rawset(L, f.table);
    const int slot = lua_gettop(L);
    Field(f, fd).slot = slot;
    --f.missing;
    return slot;
  }

  // Counts the elements of each repeated length-delimited field from the one
  // whose tag was just read to the end of the message, so that their lists
  // are made at their full size. Only a size: it stops quietly at a fault,
  // which the reading proper then reports.
  void LookAhead(const ProtoMessage& m, Frame& f, uint32_t tag) {
    f.lookedAhead = true;
    google::protobuf::io::CodedInputStream scan(p, static_cast<int>(end - p));
    do {
      const ProtoField* fd = m.FieldMap.Find(tag);
      if (fd && fd->Shape == FieldShape::List) ++Field(f, *fd).hint;
      if (!WireFormatLite::SkipField(&scan, tag)) return;
      tag = scan.ReadTagNoLastTag();
    } while (tag != 0);
  }

  void NewListTable(const ProtoField& fd, int arrayHint) {
    if (fd.LabelType == LabelType::LT_Map) {
      lua_createtable(L, 0, 0);
      if (ProtoLuaCodec::IsOutputMT && fd.UserDefined) {
        keys.Push(TypeTagKey());
        lua_pushstring(L, fd.UserDefined->Name.c_str());
        lua_rawset(L, -3);
      }
    } else {
      lua_createtable(L, arrayHint, 0);
    }
  }

  // Values in a packed run of `len` bytes, for sizing its list once.
  int PackedCount(FieldType t, uint32_t len) const {
    auto wire = ProtoDescriptor::FieldWire(t);
    if (wire == WireFormatLite::WIRETYPE_FIXED32) return static_cast<int>(len / 4);
    if (wire == WireFormatLite::WIRETYPE_FIXED64) return static_cast<int>(len / 8);
    int n = 0;
    for (uint32_t i = 0; i < len; ++i) n += p[i] < 0x80;
    return n;
  }

  bool PushDefault(FieldType t) {
    switch (t) {
      case FieldType::FT_Double:
      case FieldType::FT_Float:
      case FieldType::FT_Int32ToF:
        lua_pushnumber(L, 0.0);
        return true;
      case FieldType::FT_Bool:
        lua_pushboolean(L, 0);
        return true;
      case FieldType::FT_String:
        lua_pushlstring(L, "", 0);
        return true;
      case FieldType::FT_Bytes:
        lua_createtable(L, 1, 0);
        lua_pushinteger(L, 0);
        lua_rawseti(L, -2, 1);
        return true;
      case FieldType::FT_Group:
        return Fail("DecodeGroup 已废弃");
      case FieldType::FT_Message:
      case FieldType::FT_Unknown:
        lua_pushnil(L);
        return true;
      default:
        lua_pushinteger(L, 0);
        return true;
    }
  }

  // Bytes become a table of little-endian 64-bit words, always ending with
  // the word of the n mod 8 remaining bytes.
  void PushWords(const uint8_t* p, uint32_t n) {
    const uint32_t words = n / 8 + 1;
    lua_createtable(L, static_cast<int>(words), 0);
    for (uint32_t k = 0; k < words; ++k) {
      uint64_t w = 0;
      const uint32_t base = k * 8;
      const uint32_t take = base + 8 <= n ? 8 : n - base;
      for (uint32_t b = 0; b < take; ++b) w |= static_cast<uint64_t>(p[base + b]) << (8 * b);
      lua_pushinteger(L, static_cast<lua_Integer>(w));
      lua_rawseti(L, -2, static_cast<lua_Integer>(k + 1));
    }
  }

  // Reads one value of a scalar type and pushes it.
  template <FieldType T>
  [[gnu::always_inline]] bool Scalar() {
    uint32_t v32;
    uint64_t v64;
    if constexpr (T == FieldType::FT_Double) {
      if (!ReadFixed(v64)) return ReadFail();
      lua_pushnumber(L, std::bit_cast<double>(v64));
    } else if constexpr (T == FieldType::FT_Float) {
      if (!ReadFixed(v32)) return ReadFail();
      lua_pushnumber(L, std::bit_cast<float>(v32));
    } else if constexpr (T == FieldType::FT_Int32 || T == FieldType::FT_Enum) {
      if (!ReadVarint32(v32)) return ReadFail();
      lua_pushinteger(L, static_cast<int32_t>(v32));
    } else if constexpr (T == FieldType::FT_Uint32) {
      if (!ReadVarint32(v32)) return ReadFail();
      lua_pushinteger(L, v32);
    } else if constexpr (T == FieldType::FT_Sint32) {
      if (!ReadVarint32(v32)) return ReadFail();
      lua_pushinteger(L, WireFormatLite::ZigZagDecode32(v32));
    } else if constexpr (T == FieldType::FT_Fixed32 || T == FieldType::FT_Sfixed32) {
      if (!ReadFixed(v32)) return ReadFail();
      lua_pushinteger(L, static_cast<int32_t>(v32));
    } else if constexpr (T == FieldType::FT_Int64 || T == FieldType::FT_Uint64) {
      if (!ReadVarint64(v64)) return ReadFail();
      lua_pushinteger(L, static_cast<lua_Integer>(v64));
    } else if constexpr (T == FieldType::FT_Sint64) {
      if (!ReadVarint64(v64)) return ReadFail();
      lua_pushinteger(L, WireFormatLite::ZigZagDecode64(v64));
    } else if constexpr (T == FieldType::FT_FixeD64 || T == FieldType::FT_Sfixed64) {
      if (!ReadFixed(v64)) return ReadFail();
      lua_pushinteger(L, static_cast<lua_Integer>(v64));
    } else if constexpr (T == FieldType::FT_Bool) {
      if (!ReadVarint32(v32)) return ReadFail();
      lua_pushboolean(L, v32 != 0);
    } else {
      static_assert(T == FieldType::FT_Int32ToF);
      if (!ReadVarint32(v32)) return ReadFail();
      lua_pushnumber(L, static_cast<double>(static_cast<float>(static_cast<int32_t>(v32)) * 0.001f));
    }
    return true;
  }

  // Calls `use.template operator()<T>()` with the field's scalar type T, or
  // `other()` for a type that is no scalar.
  template <class Use, class Other>
  [[gnu::always_inline]] static bool WithScalarType(FieldType t, Use use, Other other) {
    switch (t) {
      case FieldType::FT_Double: return use.template operator()<FieldType::FT_Double>();
      case FieldType::FT_Float: return use.template operator()<FieldType::FT_Float>();
      case FieldType::FT_Int32: return use.template operator()<FieldType::FT_Int32>();
      case FieldType::FT_Enum: return use.template operator()<FieldType::FT_Enum>();
      case FieldType::FT_Uint32: return use.template operator()<FieldType::FT_Uint32>();
      case FieldType::FT_Sint32: return use.template operator()<FieldType::FT_Sint32>();
      case FieldType::FT_Fixed32: return use.template operator()<FieldType::FT_Fixed32>();
      case FieldType::FT_Sfixed32: return use.template operator()<FieldType::FT_Sfixed32>();
      case FieldType::FT_Int64: return use.template operator()<FieldType::FT_Int64>();
      case FieldType::FT_Uint64: return use.template operator()<FieldType::FT_Uint64>();
      case FieldType::FT_Sint64: return use.template operator()<FieldType::FT_Sint64>();
      case FieldType::FT_FixeD64: return use.template operator()<FieldType::FT_FixeD64>();
      case FieldType::FT_Sfixed64: return use.template operator()<FieldType::FT_Sfixed64>();
      case FieldType::FT_Bool: return use.template operator()<FieldType::FT_Bool>();
      case FieldType::FT_Int32ToF: return use.template operator()<FieldType::FT_Int32ToF>();
      default: return other();
    }
  }

  // Reads one value of the field's type and pushes it.
  [[gnu::always_inline]] bool Value(const ProtoField& fd, int depth) {
    return WithScalarType(
        fd.FieldType, [this]<FieldType T>() __attribute__((always_inline)) { return Scalar<T>(); },
        [&]() __attribute__((always_inline)) {
          switch (fd.FieldType) {
            case FieldType::FT_String:
            case FieldType::FT_Bytes: {
              uint32_t len;
              if (!ReadLength(len)) return false;
              const uint8_t* at = p;
              p += len;
              if (fd.FieldType == FieldType::FT_String) lua_pushlstring(L, reinterpret_cast<const char*>(at), len);
              else PushWords(at, len);
              return true;
            }
            case FieldType::FT_Message:
              return Nested(fd, depth);
            case FieldType::FT_Group:
              return Fail("DecodeGroup 已废弃");
            default:
              return Fail("field " + fd.Name + " has no resolved type");
          }
        });
  }

  static const ProtoMessage* SubMessage(const ProtoField& fd) {
    return fd.UserDefined ? fd.UserDefined->AsMessage() : nullptr;
  }

  bool Nested(const ProtoField& fd, int depth, int keyBlock = 0) {
    const ProtoMessage* sub = SubMessage(fd);
    if (!sub) return Fail("错误的嵌套msg模板, name = " + (fd.UserDefined ? fd.UserDefined->Name : fd.Name));
    uint32_t len;
    if (!ReadLength(len)) return false;
    const uint8_t* outer = end;
    end = p + len;
    NewMessageTable(*sub);
    // The message reads to its limit or fails.
    if (!Message(*sub, depth + 1, keyBlock)) return false;
    end = outer;
    return true;
  }

  // A repeated scalar may come as one element per tag, with the element's own
  // wire type, instead of packed; every proto3 reader takes both.
  static const ProtoField* UnpackedElementOf(const ProtoMessage& m, uint32_t tag) {
    const uint32_t wire = tag & 7u;
    if (wire == WireFormatLite::WIRETYPE_LENGTH_DELIMITED) return nullptr;
    const ProtoField* list = m.FieldMap.Find((tag & ~7u) | WireFormatLite::WIRETYPE_LENGTH_DELIMITED);
    if (!list || list->Shape != FieldShape::Packed) return nullptr;
    return ProtoDescriptor::FieldWire(list->FieldType) == wire ? list : nullptr;
  }

  // The values of a run go to the list at `slot`; the type is looked at once
  // per run, not once per value.
  [[gnu::noinline]] bool Packed(const ProtoField& fd, Frame& f, int depth) {
    uint32_t len;
    if (!ReadLength(len)) return false;
    const bool first = Field(f, fd).slot == 0;
    const int slot = ListSlot(fd, f, first ? PackedCount(fd.FieldType, len) : 0);
    if (len == 0) return true;
    int32_t count = Field(f, fd).count;
    const uint8_t* outer = end;
    end = p + len;
    const bool ok = WithScalarType(
        fd.FieldType,
        [&]<FieldType T>() {
          while (p < end) {
            if (!Scalar<T>()) return false;
            lua_rawseti(L, slot, ++count);
          }
          return true;
        },
        [&] {
          while (p < end) {
            if (!Value(fd, depth)) return false;
            lua_rawseti(L, slot, ++count);
          }
          return true;
        });
    if (!ok) return false;
    end = outer;
    Field(f, fd).count = count;
    return true;
  }

  bool MapEntry(const ProtoField& fd, uint32_t tag, Frame& f, int depth) {
    const int slot = ListSlot(fd, f, 0);
    if (fd.FieldType != FieldType::FT_Message) {
      Warn("map字段解析异常, fieldName = {0}, fieldType = {1} (expect FT_Message)", fd.Name, FieldTypeName(fd.FieldType));
      return Skip(tag);
    }
    const ProtoMessage* e = fd.UserDefined ? fd.UserDefined->AsMessage() : nullptr;
    if (!e) {
      Warn("错误的嵌套msg模板, name = " + (fd.UserDefined ? fd.UserDefined->Name : fd.Name));
      return Skip(tag);
    }
    uint32_t len;
    if (!ReadLength(len)) return false;
    const uint8_t* outer = end;
    end = p + len;

    const char* strKey = nullptr;
    uint32_t strKeyLen = 0;
    int64_t key64 = -1;
    int32_t key32 = -1;
    bool hasValue = false;
    for (;;) {
      uint32_t kvTag;
      if (!ReadTag(kvTag)) return false;
      if (kvTag == 0) break;
      const ProtoField* kv = e->FieldMap.Find(kvTag);
      if (!kv) {
        Warn("map 内嵌字段模板或字段wire错误, msg = {0}, field_tag = {1}\n1. 请检测 Proto 协议是否更新\n2.连接的服务器是否正确",
             e->Name, kvTag);
        if (!Skip(kvTag)) return false;
      } else if (kv->LabelType != LabelType::LT_Single) {
        Warn("map 内嵌字段 label 只支持 single, LabelType = {0}", LabelTypeName(kv->LabelType));
        if (!Skip(kvTag)) return false;
      } else if (kv->ID == 2) {
        if (hasValue) lua_pop(L, 1);
        if (!Value(*kv, depth)) return false;
        hasValue = true;
      } else if (kv->ID == 1) {
        if (!Key(*kv, kvTag, strKey, strKeyLen, key64, key32)) return false;
      } else {
        Warn("map 解析异常，数据只能有k、v, kvTag = {0}", kvTag);
        if (!Skip(kvTag)) return false;
      }
    }
    end = outer;

    if (!hasValue) {
      const ProtoField* vf = e->FieldByNumber(2);
      if (!PushDefault(vf ? vf->FieldType : FieldType::FT_Message)) return false;
    }
    if (strKeyLen == 0 && key64 == -1) lua_pushinteger(L, key32);
    else if (strKeyLen == 0) lua_pushinteger(L, key64);
    else lua_pushlstring(L, strKey, strKeyLen);
    lua_insert(L, -2);
    lua_rawset(L, slot);
    return true;
  }

  bool Key(const ProtoField& kf, uint32_t tag, const char*& strKey, uint32_t& strKeyLen, int64_t& key64,
           int32_t& key32) {
    uint32_t v32;
    uint64_t v64;
    switch (kf.FieldType) {
      case FieldType::FT_String:
        if (!ReadLength(v32)) return false;
        strKey = reinterpret_cast<const char*>(p);
        strKeyLen = v32;
        p += v32;
        return true;
      case FieldType::FT_Int64:
        if (!ReadVarint64(v64)) return ReadFail();
        key64 = static_cast<int64_t>(v64);
        return true;
      case FieldType::FT_Int32:
      case FieldType::FT_Enum:
        if (!ReadVarint32(v32)) return ReadFail();
        key32 = static_cast<int32_t>(v32);
        return true;
      case FieldType::FT_Sint32:
        if (!ReadVarint32(v32)) return ReadFail();
        key32 = WireFormatLite::ZigZagDecode32(v32);
        return true;
      default:
        Warn("不支持的map.key字段类型，FieldType = {0}", FieldTypeName(kf.FieldType));
        key32 = -1;
        return Skip(tag);
    }
  }

  bool EnsureRoom(int top, int room) {
    if (top + room <= stackChecked) return true;
    if (!lua_checkstack(L, room)) return false;
    stackChecked = top + room;
    return true;
  }

  // The field keys of a list's element message, pushed once above the list
  // when it has a few elements, so that each element copies its keys from the
  // stack. Returns their first slot, or 0 for none.
  int ElementKeys(const ProtoField& fd, Frame& f) {
    DecodeField& d = Field(f, fd);
    if (d.keyBlock != 0 || d.hint < 2) return d.keyBlock;
    const ProtoMessage* sub = SubMessage(fd);
    if (!sub) return 0;
    const int top = lua_gettop(L);
    if (!EnsureRoom(top, static_cast<int>(sub->FieldMap.size()) + 8)) return 0;
    for (const ProtoField* e : sub->FieldMap.Ordered()) keys.Push(e->KeyIndex);
    d.keyBlock = top + 1;
    f.stacked = true;
    return d.keyBlock;
  }

  void PushFieldKey(const ProtoField& fd, int keyBlock) {
    if (keyBlock) lua_pushvalue(L, keyBlock + fd.Index);
    else keys.Push(fd.KeyIndex);
  }

  bool Message(const ProtoMessage& m, int depth, int keyBlock = 0) {
    if (depth > ProtoLuaCodec::MaxDepth)
      return WireFail("message nesting is deeper than " + std::to_string(ProtoLuaCodec::MaxDepth) + " levels");
    const size_t fields = m.FieldMap.size();
    const int t = lua_gettop(L);
    // Room checked once stays ours for the whole call.
    if (!EnsureRoom(t, static_cast<int>(fields) + 9)) return Fail("Lua stack overflow");
    DecodeField local[kFrameFields];
    Frame f{local, fields, t, false, false};
    if (fields > kFrameFields) [[unlikely]] {
      f.fields = static_cast<DecodeField*>(lua_newuserdata(L, fields * sizeof(DecodeField)));
      f.stacked = true;
    }
    std::memset(f.fields, 0, fields * sizeof(DecodeField));
    if (ProtoLuaCodec::IsOutputMT) {
      keys.Push(TypeTagKey());
      lua_pushstring(L, m.Name.c_str());
      lua_rawset(L, t);
    }

    // Held here: the Lua calls between two fields would make the compiler
    // read it again through m.
    const std::span<const ProtoField* const> dense = m.FieldMap.Dense();
    for (;;) {
      uint32_t tag;
      if (!ReadTag(tag)) return false;
      if (tag == 0) break;
      const ProtoField* fd = tag < dense.size() ? dense[tag] : m.FieldMap.Find(tag);
      if (!fd) {
        if (const ProtoField* list = UnpackedElementOf(m, tag)) {
          const int slot = ListSlot(*list, f, 0);
          if (!Value(*list, depth)) return false;
          lua_rawseti(L, slot, ++Field(f, *list).count);
          continue;
        }
        Warn("字段模板或字段wire错误, msg = {0}, field_tag = {1}\n1. 请检测 Proto 协议是否更新\n2.连接的服务器是否正确", m.Name,
             tag);
        if (!Skip(tag)) return false;
        continue;
      }
      switch (fd->Shape) {
        case FieldShape::Map:
          if (!MapEntry(*fd, tag, f, depth)) return false;
          break;
        case FieldShape::List: {
          if (!f.lookedAhead) LookAhead(m, f, tag);
          const int slot = ListSlot(*fd, f, Field(f, *fd).hint);
          if (fd->FieldType == FieldType::FT_Message ? !Nested(*fd, depth, ElementKeys(*fd, f)) : !Value(*fd, depth))
            return false;
          lua_rawseti(L, slot, ++Field(f, *fd).count);  // after Value: a nested message may move the frames
          break;
        }
        case FieldShape::Packed:
          if (!Packed(*fd, f, depth)) return false;
          break;
        case FieldShape::Single:
          PushFieldKey(*fd, keyBlock);
          if (!Value(*fd, depth)) return false;
          lua_rawset(L, t);
          if (int32_t& state = Field(f, *fd).slot; state == 0) {
            state = -1;
            --f.missing;
          }
          break;
      }
    }

    if (f.missing != 0) {
      for (const ProtoField* fd : m.FieldMap.Ordered()) {
        if (Field(f, *fd).slot != 0) continue;
        const bool list = fd->LabelType == LabelType::LT_Repeated || fd->LabelType == LabelType::LT_Map;
        if (!list && fd->FieldType == FieldType::FT_Message) continue;
        PushFieldKey(*fd, keyBlock);
        if (list) NewListTable(*fd, 0);
        else if (!PushDefault(fd->FieldType)) return false;
        lua_rawset(L, t);
      }
    }
    if (m.IsPosition) {
      keys.Push(PositionExtraKey());
      lua_pushnumber(L, 0.0);
      lua_rawset(L, t);
    }
    if (f.stacked) lua_settop(L, t);
    assert(lua_gettop(L) == t);
    return true;
  }

  lua_State* L;
  const uint8_t* p;    // the next byte to read
  const uint8_t* end;  // the limit: the end of the innermost message, run or entry
  Keys keys;
  int stackChecked = 0;  // the stack has room up to this index
};

}  // namespace

bool DecodeBody(lua_State* L, KeySlots* slots, uint32_t id, const char* data, size_t size) {
  const auto* begin = reinterpret_cast<const uint8_t*>(data);
  const bool tooLarge = size > static_cast<size_t>(INT32_MAX);
  try {
    return Decoder(L, slots, begin, tooLarge ? begin : begin + size).Run(id, tooLarge);
  } catch (const std::exception& e) {
    // Only logging throws; it never runs inside a Lua call.
    FailureText().assign(ProtoLuaCodec::kDecodeTag).append(e.what());
    return false;
  }
}

const std::string& DecodeFailure() { return FailureText(); }

}  // namespace Google::Protobuf::detail
