#pragma once
// Shared set-up of the protocol tests: a clean manager, protocol texts served
// from memory, and the log records that D and the engine log produced.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string_view>

#include "core/log/KDBEditorShellLocal.h"
#include "core/log/KDBOutputer.h"
#include "engine/runtime/Log.h"
#include "net/proto/ProtoLuaCodec.h"
#include "net/proto/ProtoMgr.h"
#include "net/proto/ProtoParser.h"

namespace Google::Protobuf::testing {

using LogType = KXW::Debugger::KDBLogNode::KDBLogType;

struct LogLine {
  LogType type;
  std::string text;
};

// Collects D's records through the in-process console queue, and the engine
// log's own lines.
class LogCapture {
 public:
  LogCapture() {
    using KXW::Debugger::KDBOutputer;
    KDBOutputer::ResetForTests();
    KDBOutputer::GetInstance().mEditorShellLocal = std::make_unique<KXW::Debugger::KDBEditorShellLocal>();
    KDBOutputer::mIsInis = true;
    while (KXW::Debugger::KDBEditorShellLocal::GetMessage()) {
    }
    engine::Log::SetConsoleEcho(false);
    mHandler = engine::Log::AddAnyThreadHandler([this](const std::string& m, const std::string&, engine::LogType t) {
      std::lock_guard lock(mMutex);
      mEngine.push_back({t, m});
    });
  }
  ~LogCapture() {
    engine::Log::RemoveHandler(mHandler);
    KXW::Debugger::KDBOutputer::ResetForTests();
  }

  // D's records since the last call.
  std::vector<LogLine> Take() {
    std::vector<LogLine> out;
    while (auto r = KXW::Debugger::KDBEditorShellLocal::GetMessage()) out.push_back({r->Type, r->Message});
    return out;
  }
  // The engine log's lines since the last call.
  std::vector<std::pair<engine::LogType, std::string>> TakeEngine() {
    std::lock_guard lock(mMutex);
    return std::exchange(mEngine, {});
  }
  static std::vector<std::string> Texts(const std::vector<LogLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(l.text);
    return out;
  }

 private:
  int mHandler = 0;
  std::mutex mMutex;
  std::vector<std::pair<engine::LogType, std::string>> mEngine;
};

struct ProtoFixture : ::testing::Test {
  std::map<std::string, std::string> files;  // asset path -> text
  std::vector<std::string> loadedPaths;
  std::unique_ptr<LogCapture> logs;

  void SetUp() override {
    logs = std::make_unique<LogCapture>();
    Reset();
  }
  // A fresh manager whose texts come from `files`.
  void Reset() {
    ProtoMgr::ResetForTests();
    files.clear();
    loadedPaths.clear();
    ProtoParser::SetTextLoader([this](const std::string& path) -> std::optional<std::string> {
      loadedPaths.push_back(path);
      auto it = files.find(path);
      if (it == files.end()) return std::nullopt;
      return it->second;
    });
  }
  void TearDown() override {
    logs.reset();
    ProtoMgr::ResetForTests();
    IProtoMgr::ResetForTests();
  }

  // One initialisation over texts given in order as (name, text).
  void InitWith(const std::vector<std::pair<std::string, std::string>>& texts, const std::string& folder = "proto") {
    std::vector<std::string> names;
    for (const auto& [name, text] : texts) {
      files[(folder.ends_with('/') ? folder : folder + "/") + name] = text;
      names.push_back(name);
    }
    ProtoMgr().Init(folder, "msgid", names);
  }
  void InitWith(const std::string& text) { InitWith({{"a.proto", text}}); }

  static const ProtoMessage& Msg(const std::string& name) {
    ProtoStructBase* d = ProtoMgr::MessageMap().Find(name);
    if (!d || !d->AsMessage()) throw std::runtime_error("no message " + name);
    return *d->AsMessage();
  }
  static const ProtoField& Field(const std::string& msg, const std::string& field) {
    for (const ProtoField* f : Msg(msg).FieldMap.Ordered())
      if (f->Name == field) return *f;
    throw std::runtime_error("no field " + msg + "." + field);
  }
  static std::vector<std::string> FieldOrder(const std::string& msg) {
    std::vector<std::string> out;
    for (const ProtoField* f : Msg(msg).FieldMap.Ordered()) out.push_back(f->Name);
    return out;
  }
  std::vector<std::string> LogTexts() { return LogCapture::Texts(logs->Take()); }
  bool Logged(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
};

// The start of the codec tests' texts: an enum and a small message that the
// others use.
inline const std::string kColorAndSub = R"(syntax = "proto3";
enum Color { RED = 0; BLUE = 2; }
message Sub {
  int32 x = 1;
  string name = 2;
}
)";

// The end of the codec tests' texts: a self-nesting message, a group field,
// an entry message with more than key and value, and a map whose entry name
// names an enum.
inline const std::string kOddShapes = R"(
message Node {
  Node child = 1;
  int32 v = 2;
}
message WithGroup {
  group g = 1;
}
message map_int32_W {
  int32 key = 1;
  int32 value = 2;
  int32 extra = 3;
  repeated int32 many = 4;
}
enum map_int32_E2 { Z0 = 0; }
message Odd {
  map<int32, W> w = 1;
  map<int32, E2> e2 = 2;
  int32 v = 3;
}
message W {
}
message E2 {
}
)";

// A negative value as a varint carries it: its 64-bit two's complement.
inline uint64_t Neg(int64_t v) { return static_cast<uint64_t>(v); }

// Wire bytes written by hand, field by field.
struct Wire {
  std::string bytes;

  Wire& Varint(uint64_t v) {
    do {
      uint8_t b = v & 0x7F;
      v >>= 7;
      bytes.push_back(static_cast<char>(v ? b | 0x80 : b));
    } while (v);
    return *this;
  }
  Wire& Tag(uint32_t field, uint32_t wire) { return Varint((uint64_t{field} << 3) | wire); }
  Wire& V(uint32_t field, uint64_t v) { return Tag(field, 0).Varint(v); }
  Wire& F32(uint32_t field, uint32_t v) {
    Tag(field, 5);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
    return *this;
  }
  Wire& F64(uint32_t field, uint64_t v) {
    Tag(field, 1);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
    return *this;
  }
  Wire& S(uint32_t field, std::string_view s) {
    Tag(field, 2).Varint(s.size());
    bytes.append(s);
    return *this;
  }
  Wire& M(uint32_t field, const Wire& sub) { return S(field, sub.bytes); }
  Wire& Raw(std::string_view hex) {
    for (size_t i = 0; i + 1 < hex.size();) {
      if (hex[i] == ' ') {
        ++i;
        continue;
      }
      bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
      i += 2;
    }
    return *this;
  }
};

inline std::string Hex(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (unsigned char b : bytes) {
    std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", b);
    out += buf;
  }
  return out;
}

// A float as Dump shows it: shortest exact form, always with a point.
inline std::string NumberText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  std::string text = buf;
  if (text.find_first_of(".eni") == std::string::npos) text += ".0";
  return text;
}

// A Lua value as canonical text: keys sorted (integers first), integers and
// floats told apart ("1" and "1.0"), strings quoted.
inline std::string Dump(lua_State* L, int index) {
  index = lua_absindex(L, index);
  char buf[64];
  switch (lua_type(L, index)) {
    case LUA_TNIL:
      return "nil";
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
      if (lua_isinteger(L, index)) {
        std::snprintf(buf, sizeof buf, "%" PRId64, static_cast<int64_t>(lua_tointeger(L, index)));
      } else {
        return NumberText(lua_tonumber(L, index));
      }
      return buf;
    case LUA_TSTRING: {
      size_t n;
      const char* s = lua_tolstring(L, index, &n);
      return "\"" + std::string(s, n) + "\"";
    }
    case LUA_TTABLE: {
      std::vector<std::pair<lua_Integer, std::string>> ints;
      std::vector<std::pair<std::string, std::string>> names;
      lua_pushnil(L);
      while (lua_next(L, index)) {
        std::string value = Dump(L, -1);
        if (lua_type(L, -2) == LUA_TNUMBER && lua_isinteger(L, -2)) {
          ints.emplace_back(lua_tointeger(L, -2), value);
        } else {
          lua_pushvalue(L, -2);
          names.emplace_back(Dump(L, -1), value);
          lua_pop(L, 1);
          if (names.back().first.front() == '"') names.back().first = names.back().first.substr(1, names.back().first.size() - 2);
        }
        lua_pop(L, 1);
      }
      std::sort(ints.begin(), ints.end());
      std::sort(names.begin(), names.end());
      std::string out = "{";
      for (const auto& [k, v] : ints) out += (out.size() > 1 ? "," : "") + std::to_string(k) + "=" + v;
      for (const auto& [k, v] : names) out += (out.size() > 1 ? "," : "") + k + "=" + v;
      return out + "}";
    }
    default:
      return lua_typename(L, lua_type(L, index));
  }
}

// A Lua state with the codec's functions in the global table "helper".
struct CodecFixture : ProtoFixture {
  lua_State* L = nullptr;

  void SetUp() override {
    ProtoFixture::SetUp();
    L = luaL_newstate();
    luaL_openlibs(L);
    lua_newtable(L);
    ProtoMgr::RegisterCodecFunctions(L, -1);
    lua_setglobal(L, "helper");
  }
  void TearDown() override {
    lua_close(L);
    ProtoFixture::TearDown();
  }

  static uint32_t Id(const std::string& msg) { return ProtoMgr::BKDRHash(msg); }

  // The decoded table as text, or "error: " and the failure's text.
  std::string Decode(const std::string& msg, const std::string& body) {
    const int top = lua_gettop(L);
    std::string out;
    try {
      ProtoLuaCodec::DecodeToLua(L, Id(msg), body);
      out = Dump(L, -1);
      lua_pop(L, 1);
    } catch (const ProtoCodecError& e) {
      out = std::string("error: ") + e.what();
    }
    EXPECT_EQ(lua_gettop(L), top);
    return out;
  }
  std::string Decode(const std::string& msg, const Wire& body) { return Decode(msg, body.bytes); }

  // Runs a chunk; its error text, or empty.
  std::string Run(const std::string& code) {
    if (luaL_dostring(L, code.c_str()) == LUA_OK) return {};
    std::string e = lua_tostring(L, -1);
    lua_pop(L, 1);
    return e;
  }
  std::string GlobalDump(const char* name) {
    lua_getglobal(L, name);
    std::string out = Dump(L, -1);
    lua_pop(L, 1);
    return out;
  }
};

}  // namespace Google::Protobuf::testing
