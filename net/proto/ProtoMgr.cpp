/*
 * Turns the listed protocol texts into descriptors, gives each registered name a hashed id, and
 * answers lookups by id or name. Init parses the texts and builds tags first, then rebuilds the id
 * table from the descriptors. Both tables are static, so all ProtoMgr instances share them, and
 * the id table merely points at descriptors held by the name table. Static initialisers add the
 * start-up hook that creates the manager and hand the codec's functions to the script host.
 */
#include "net/proto/ProtoMgr.h"

#include <unordered_map>
#include <utility>

#include "core/log/D.h"
#include "core/script/LuaHost.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/text/StringUtil.h"
#include "engine/text/Utf.h"
#include "net/proto/ProtoLuaCodec.h"
#include "net/proto/ProtoParser.h"

namespace Google::Protobuf {

namespace {

// Two views of the same entries: the vector keeps registration order for listings, the map serves
// lookups. A name that loses an id collision is in neither. The pointers do not own their
// descriptors.
struct IdTable {
  std::vector<std::pair<uint32_t, ProtoStructBase*>> ordered;
  std::unordered_map<uint32_t, ProtoStructBase*> byId;

  void Clear() {
    ordered.clear();
    byId.clear();
  }
};

// A function-local static is built on first use, so it is ready even for callers that run during
// static initialisation.
ProtoNameTable& Names() {
  static ProtoNameTable t;
  return t;
}

IdTable& Ids() {
  static IdTable t;
  return t;
}

const engine::StartupHook gRegisterProtoMgr(engine::StartupPhase::AfterFirstScene, "Google.Protobuf.ProtoMgr.CheckInstance",
                                             &ProtoMgr::CheckInstance);

// Feeds both the host registration and RegisterCodecFunctions, so names and order agree. Being
// constexpr, it is ready before the initialiser below runs.
constexpr std::pair<const char*, lua_CFunction> kCodecFunctions[] = {
    {"DecodeToLua", &ProtoMgr::DecodeToLua},
    {"EncodeFromLua", &ProtoMgr::EncodeFromLua},
    {"EncodeFromLuaRaw", &ProtoMgr::EncodeFromLuaRaw},
};

// The script host puts these in "helper" after its own "dofile", in this order.
const bool gHelperFunctions = [] {
  for (const auto& [name, f] : kCodecFunctions) LuaHost::RegisterHelperFunction(name, f);
  return true;
}();

}  // namespace

void ProtoMgr::CheckInstance() {
  if (!IProtoMgr::Mgr()) IProtoMgr::SetMgr(std::make_unique<ProtoMgr>());
}

void ProtoMgr::Init(const std::string& folder, const std::string& msgid, const std::vector<std::string>& protos) {
  // Must come first, since ids are hashed from the names it registers. If it throws, the previous
  // id table stays as it was.
  ParseProto(folder, protos);
  ParseIDMessageDef(folder + msgid);
}

ProtoNameTable& ProtoMgr::MessageMap() { return Names(); }

// Wraps modulo 2^32 through unsigned arithmetic. For "abc": 97, then 97 * 131 + 98 = 12805, then
// 12805 * 131 + 99 = 1677554.
uint32_t ProtoMgr::BKDRHash(std::string_view name) {
  uint32_t h = 0;
  for (size_t i = 0; i < name.size();) {
    auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      h = h * 131u + c;
      ++i;
      continue;
    }
    // Moves i past the whole sequence, which is why this branch has no increment of its own.
    char32_t cp = engine::text::DecodeUtf8(name, i);
    // Beyond 0xFFFF a character counts as two UTF-16 units: U+1F600 leaves 0xF600, which gives
    // 0xD83D and 0xDE00.
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      h = h * 131u + (0xD800u + (cp >> 10));
      h = h * 131u + (0xDC00u + (cp & 0x3FF));
    } else {
      h = h * 131u + cp;
    }
  }
  return h;
}

void ProtoMgr::ParseProto(std::string folder, const std::vector<std::string>& protos) {
  if (!folder.ends_with('/')) folder += '/';
  ProtoParser::ProtoFolder = folder;
  for (const std::string& name : protos)
    if (!ProtoParser::ParseFromFile(name)) D::Warning(".proto 文件解析失败, file = {0}", name);
  // Runs once, after the last file; one that failed to parse has been warned about and does not
  // stop the others.
  ProtoParser::BuildTag();
}

void ProtoMgr::ParseIDMessageDef(const std::string&) {
  IdTable& ids = Ids();
  // Without this, a second Init would find every name's id taken by the name itself and report
  // collisions.
  ids.Clear();
  for (ProtoStructBase* d : Names().Ordered()) {
    uint32_t id = BKDRHash(d->Name);
    auto [it, added] = ids.byId.emplace(id, d);
    if (!added) {
      // The first name keeps the id; a silent takeover would send the later
      // message's tables with the earlier message's layout.
      D::Error("[.proto解析]message id collision: {0} and {1} both hash to {2}; {1} has no id", it->second->Name,
               d->Name, id);
      continue;
    }
    ids.ordered.emplace_back(id, d);
    // Enums are listed with an id too, but just messages store it.
    if (ProtoMessage* m = d->AsMessage()) m->ID = id;
  }
}

const ProtoMessage* ProtoMgr::GetProtoMessage(uint32_t id) {
  const auto& byId = Ids().byId;
  auto it = byId.find(id);
  return it == byId.end() ? nullptr : it->second->AsMessage();
}

ProtoMsgidDef ProtoMgr::GetMsgidDef() {
  ProtoMsgidDef out;
  for (const auto& [id, d] : Ids().ordered) out[engine::text::Replace(d->Name, ".", "_")] = id;
  return out;
}

ProtoEnumDef ProtoMgr::GetEnumDef() {
  ProtoEnumDef out;
  for (const ProtoStructBase* d : Names().Ordered()) {
    const ProtoEnum* e = d->AsEnum();
    if (!e) continue;
    // Creates the entry even for an enum without elements.
    auto& elements = out[e->Name];
    for (const auto& [value, name] : e->EnumElementMap) elements[name] = value;
  }
  return out;
}

void ProtoMgr::SetDecodeMT(bool isOutputMT) { ProtoLuaCodec::IsOutputMT = isOutputMT; }

void ProtoMgr::LogDef() {
  std::string lines;
  for (const auto& [id, d] : Ids().ordered) lines += std::to_string(id) + " = " + d->Name + ",\n";
  D::Log("[{0}]", lines);
}

void ProtoMgr::LogProto() {
  D::Log("[proto]\n{0}", ListCollection(Names().Ordered(), 0, [](const ProtoStructBase* d) { return d->ToString(); }));
}

int ProtoMgr::DecodeToLua(lua_State* L) { return ProtoLuaCodec::DecodeToLua(L); }
int ProtoMgr::EncodeFromLua(lua_State* L) { return ProtoLuaCodec::EncodeFromLua(L); }
int ProtoMgr::EncodeFromLuaRaw(lua_State* L) { return ProtoLuaCodec::EncodeFromLuaRaw(L); }

void ProtoMgr::RegisterCodecFunctions(lua_State* L, int helperTableIndex) {
  // The pushes below would shift a relative index such as -1, so it is made absolute first.
  const int t = lua_absindex(L, helperTableIndex);
  for (const auto& [name, f] : kCodecFunctions) {
    lua_pushstring(L, name);
    lua_pushcfunction(L, f);
    lua_rawset(L, t);
  }
}

void ProtoMgr::ResetForTests() {
  // Names and ids are cleared together because the ids point into the descriptors.
  Names().Clear();
  Ids().Clear();
  ProtoParser::ResetForTests();
  ProtoLuaCodec::IsOutputMT = false;
  ProtoLuaCodec::MaxDepth = ProtoLuaCodec::kDefaultMaxDepth;
}

}  // namespace Google::Protobuf
