/*
 * Checks the protocol manager from its hash function up to its use from Lua scripts. The fixture
 * supplies protocol texts from memory, and the tests then look at ids, enum tables, descriptors
 * and log lines. Later tests go through the KXW::ProtoMgr facade, which skips calls until
 * CheckInstance has registered a manager, and through its codec entries, which do nothing until a
 * patch replaces them. The hooks, the patch registry and the script host keep global state, so the
 * tests that use them reset it.
 */
#include "net/proto/ProtoMgr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/script/LuaHost.h"
#include "engine/lua/LuaEnv.h"
#include "engine/patch/PatchRegistry.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/text/StringUtil.h"
#include "net/proto/ProtoTesting.h"

namespace Google::Protobuf::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct ProtoMgrTest : ProtoFixture {};

TEST(ProtoMgrHashTest, MultipliesBy131OverUtf16UnitsModulo2To32) {
  struct Case {
    const char* name;
    uint32_t id;
  };
  // The hash takes the dot of "a.b" as an ordinary character, 46. The last two names were chosen
  // because they share an id, which the collision test needs.
  const Case cases[] = {
      {"", 0u},
      {"a", 97u},
      {"abc", 1677554u},
      {"Coord", 2803083529u},
      {"coord", 3637146409u},  // case matters
      {"a.b", 97u * 131u * 131u + 46u * 131u + 98u},
      {"位", 0x4F4Du},                                        // one unit
      {"\xF0\x9F\x98\x80", 0xD83Du * 131u + 0xDE00u},  // U+1F600: a surrogate pair
      {"MsgqvpMoA", 210868313u},
      {"MsgrhEHyT", 210868313u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProtoMgr::BKDRHash(c.name), c.id);
  }
}

TEST_F(ProtoMgrTest, IdsAreHashesOfRegisteredNamesAndListedWithDotsAsUnderscores) {
  InitWith(R"(message Login {
  int32 a = 1;
  map<int32, string> m = 2;
}
message a.b {
  int32 x = 1;
}
enum Color { RED = 0; }
)");
  // A temporary manager is enough here and below, since the tables behind it are static.
  auto def = ProtoMgr().GetMsgidDef();
  // The map field makes the parser register an entry message, map_int32_string, and this gets an
  // id like a declared one.
  for (const char* name : {"Login", "a.b", "map_int32_string", "Color"}) {
    SCOPED_TRACE(name);
    uint32_t id = ProtoMgr::BKDRHash(name);
    std::string listed = engine::text::Replace(name, ".", "_");
    ASSERT_TRUE(def.contains(listed));
    EXPECT_EQ(def[listed], id);
    // Lookup by name wants the registered spelling, with its dot; underscores belong to the listed
    // form alone.
    const ProtoStructBase* d = ProtoMgr::MessageMap().Find(name);
    if (d->IsMessage()) {
      EXPECT_EQ(d->AsMessage()->ID, id);
      EXPECT_EQ(ProtoMgr::GetProtoMessage(id), d);
    } else {
      EXPECT_EQ(ProtoMgr::GetProtoMessage(id), nullptr);  // an enum's id names no message
    }
  }
  // Login, a.b, the map entry and Color, with nothing else listed.
  EXPECT_EQ(def.size(), 4u);
  EXPECT_EQ(ProtoMgr::GetProtoMessage(12345u), nullptr);
}

TEST_F(ProtoMgrTest, EnumDefListsTopLevelAndNestedEnumsByRegisteredName) {
  InitWith(R"(enum Color { RED = 0; GREEN = 5; }
message M {
  enum E { A = 0; B = 1; }
  E e = 1;
}
)");
  auto def = ProtoMgr().GetEnumDef();
  // A nested enum is registered under its parent's name and an underscore, so E inside M is found
  // as M_E. Elements map from name to number, and GREEN keeps its declared 5.
  EXPECT_EQ(def, (ProtoEnumDef{{"Color", {{"RED", 0}, {"GREEN", 5}}}, {"M_E", {{"A", 0}, {"B", 1}}}}));
}

TEST_F(ProtoMgrTest, FolderWithOrWithoutSlashLoadsTheSameAssets) {
  files["net/p/a.proto"] = "message A {\n  int32 x = 1;\n}\n";
  files["net/p/b.proto"] = "message B {\n  int32 x = 1;\n}\n";
  ProtoMgr().Init("net/p", "msgid.txt", {"a.proto"});
  ProtoMgr().Init("net/p/", "msgid.txt", {"b.proto"});
  // The missing slash is added once and an existing one is not doubled, so both calls build paths
  // of the same shape.
  EXPECT_THAT(loadedPaths, ElementsAre("net/p/a.proto", "net/p/b.proto"));
  EXPECT_EQ(ProtoParser::ProtoFolder, "net/p/");
}

TEST_F(ProtoMgrTest, SecondInitKeepsDescriptorsAndIds) {
  const std::string text = "message A {\n  int32 x = 1;\n  string s = 2;\n}\n";
  InitWith(text);
  const ProtoMessage* before = &Msg("A");
  auto ids = ProtoMgr().GetMsgidDef();
  InitWith(text);
  // The same address, not just equal content: pointers held from before the second Init must stay
  // valid.
  EXPECT_EQ(&Msg("A"), before);
  // Fields that were appended again would show up here as x, s, x, s.
  EXPECT_THAT(FieldOrder("A"), ElementsAre("x", "s"));
  EXPECT_EQ(ProtoMgr().GetMsgidDef(), ids);
  EXPECT_EQ(ProtoMgr::GetProtoMessage(ProtoMgr::BKDRHash("A")), before);
  // Silence matters because ids are rebuilt from scratch; entries left from the first Init would
  // be reported as collisions.
  EXPECT_THAT(LogTexts(), IsEmpty());
}

TEST_F(ProtoMgrTest, IdCollisionIsReportedAndTheFirstNameKeepsTheId) {
  InitWith("message MsgqvpMoA {\n  int32 x = 1;\n}\nmessage MsgrhEHyT {\n  string y = 1;\n}\n");
  EXPECT_THAT(LogTexts(), ElementsAre("[.proto解析]message id collision: MsgqvpMoA and MsgrhEHyT both hash to "
                                      "210868313; MsgrhEHyT has no id"));
  EXPECT_EQ(ProtoMgr::GetProtoMessage(210868313u), &Msg("MsgqvpMoA"));
  EXPECT_EQ(Msg("MsgqvpMoA").ID, 210868313u);
  // The later message is still registered and can be found by name, but it has no id to be sent
  // under.
  EXPECT_EQ(Msg("MsgrhEHyT").ID, ProtoMessage::kUnassignedID);
  auto def = ProtoMgr().GetMsgidDef();
  EXPECT_TRUE(def.contains("MsgqvpMoA"));
  EXPECT_FALSE(def.contains("MsgrhEHyT"));
}

TEST_F(ProtoMgrTest, BuildErrorEndsInitBeforeAnyIdIsAssigned) {
  // No type called Missing exists, so the tag build throws. A has been parsed by then, which is
  // why it can still be looked up below.
  EXPECT_THROW(InitWith("message A {\n  Missing m = 1;\n}\n"), ProtoBuildError);
  EXPECT_EQ(Msg("A").ID, ProtoMessage::kUnassignedID);
  // The throw comes before the id table is filled, so nothing is listed.
  EXPECT_THAT(ProtoMgr().GetMsgidDef(), IsEmpty());
}

TEST_F(ProtoMgrTest, FacadeSkipsEveryCallUntilTheHookRegistersTheManager) {
  files["p/a.proto"] = "message A {\n  int32 x = 1;\n}\n";
  EXPECT_EQ(KXW::ProtoMgr::Mgr(), nullptr);
  KXW::ProtoMgr::Init("p", "", {"a.proto"});
  // An empty list shows that Init did not even try to load the text.
  EXPECT_THAT(loadedPaths, IsEmpty());
  EXPECT_FALSE(KXW::ProtoMgr::GetMsgidDef().has_value());
  EXPECT_FALSE(KXW::ProtoMgr::GetEnumDef().has_value());
  // Has no result to check; it just has to return without a manager.
  KXW::ProtoMgr::SetDecodeMT(true);

  ProtoMgr::CheckInstance();
  IProto* registered = KXW::ProtoMgr::Mgr();
  ASSERT_NE(registered, nullptr);
  // A second call must keep the registered manager, since others may hold a pointer to it.
  ProtoMgr::CheckInstance();
  EXPECT_EQ(KXW::ProtoMgr::Mgr(), registered);

  KXW::ProtoMgr::Init("p", "", {"a.proto"});
  EXPECT_EQ(KXW::ProtoMgr::GetMsgidDef(), (ProtoMsgidDef{{"A", ProtoMgr::BKDRHash("A")}}));
  // With a manager the result is present but empty, as the text has no enum; without one there was
  // no value at all.
  EXPECT_EQ(KXW::ProtoMgr::GetEnumDef(), ProtoEnumDef{});
}

TEST_F(ProtoMgrTest, FacadeCodecEntriesAreEmptyUntilAPatchReplacesThem) {
  engine::patch::PatchRegistry::ResetForTests();
  engine::lua::LuaEnv env;
  lua_State* L = env.State();
  for (lua_CFunction f : {&KXW::ProtoMgr::DecodeToLua, &KXW::ProtoMgr::EncodeFromLua, &KXW::ProtoMgr::EncodeFromLuaRaw}) {
    // The entries return no results and leave the stack alone.
    EXPECT_EQ(f(L), 0);
    EXPECT_EQ(lua_gettop(L), 0);
  }
  engine::patch::PatchRegistry::Load(
      std::string_view("hotfix.Register('KXW.ProtoMgr.EncodeFromLuaRaw', function() patched = (patched or 0) + 1 end)"),
      "Game");
  engine::patch::PatchRegistry::ApplyTo(env);
  // The replacement runs but returns nothing, so the result count stays 0 and the counter has to
  // prove the call.
  EXPECT_EQ(KXW::ProtoMgr::EncodeFromLuaRaw(L), 0);
  EXPECT_EQ(KXW::ProtoMgr::EncodeFromLua(L), 0);
  // EncodeFromLua was called too, and a count of 1 shows that the patch touched just the function
  // it names.
  EXPECT_EQ(env.DoString("return patched")[0].AsInteger(), 1);
  // The replacement lives in this Lua state, so it is withdrawn before env is destroyed at the end
  // of the test.
  engine::patch::PatchRegistry::DropReplacements(&env);
  engine::patch::PatchRegistry::ResetForTests();
}

TEST_F(ProtoMgrTest, StartupHookRegistersTheManagerAndTheHostGetsTheCodecFunctions) {
  engine::StartupHooks::ResetForTests();
  // Runs the phase by hand, with no scene loaded, to show that the static hook in the manager's
  // source is in place.
  engine::StartupHooks::Run(engine::StartupPhase::AfterFirstScene);
  EXPECT_NE(dynamic_cast<ProtoMgr*>(IProtoMgr::Mgr()), nullptr);

  // Answers every script name with an empty main, so the host can start without real script files.
  LuaHost::SetScriptSource([](const std::string&) -> std::optional<std::string> { return "function main() end"; });
  LuaMgr::Init("");
  // The host's own dofile is checked next to the codec functions, since these are added to the
  // same table and must not displace it.
  auto kinds = LuaMgr::DoString("return type(helper.dofile), type(helper.DecodeToLua), type(helper.EncodeFromLua), "
                                "type(helper.EncodeFromLuaRaw)");
  ASSERT_EQ(kinds.size(), 4u);
  for (const auto& k : kinds) EXPECT_EQ(k.AsString(), "function");
  // The script source and the host are global and would otherwise reach into later tests.
  LuaHost::ResetForTests();
  engine::StartupHooks::ResetForTests();
}

TEST_F(ProtoMgrTest, DumpsListIdsAndDescriptors) {
  // B is used before it is declared, and the dump still shows it resolved as the field's type.
  InitWith("message A {\n  int32 x = 1;\n  B b = 2;\n}\nmessage B {\n}\nenum E { Z = 0; O = 1; }\n");
  ProtoMgr::LogDef();
  ProtoMgr::LogProto();
  auto texts = LogTexts();
  ASSERT_EQ(texts.size(), 2u);
  const std::string a = std::to_string(ProtoMgr::BKDRHash("A"));
  // Ids are listed in the order of registration, not by value.
  EXPECT_EQ(texts[0], "[" + a + " = A,\n" + std::to_string(ProtoMgr::BKDRHash("B")) + " = B,\n" +
                          std::to_string(ProtoMgr::BKDRHash("E")) + " = E,\n]");
  // A tag is the field number times 8 plus the wire type: x gives 1 * 8 + 0 = 8, and the message
  // field b gives 2 * 8 + 2 = 18.
  EXPECT_EQ(texts[1], "[proto]\nProtoMessage A =\n[\n    ID = " + a +
                          ",\n    FieldMap = \n    [\n"
                          "[Tag=8, Name=x, ID=1, LT=LT_Single, FT=FT_Int32, UD=null],\n"
                          "[Tag=18, Name=b, ID=2, LT=LT_Single, FT=FT_Message, UD=B],\n"
                          "    ]\n],\n"
                          "ProtoMessage B =\n[\n    ID = " +
                          std::to_string(ProtoMgr::BKDRHash("B")) +
                          ",\n    FieldMap = \n    [\n    ]\n],\n"
                          "ProtoEnum E =\n[\n    0 = Z,\n    1 = O,\n],\n");
}

}  // namespace
}  // namespace Google::Protobuf::testing

namespace Google::Protobuf::testing {
namespace {

TEST_F(ProtoMgrTest, ScriptsInitAndReadTheTablesThroughTheFacade) {
  files["p/a.proto"] = "message A {\n  int32 x = 1;\n}\nenum E {\n  E_NONE = 0;\n  E_ONE = 1;\n}\n";
  engine::lua::LuaEnv env;
  // The facade's missing value reaches the script as nil.
  EXPECT_TRUE(env.DoString("return KXW.ProtoMgr.GetMsgidDef()")[0].IsNil()) << "skipped without a manager";
  ProtoMgr::CheckInstance();
  auto r = env.DoString(R"(
    KXW.ProtoMgr.Init("p", "", {"a.proto"})
    local ids, enums = KXW.ProtoMgr.GetMsgidDef(), KXW.ProtoMgr.GetEnumDef()
    return ids.A, enums.E.E_ONE
  )");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].AsInteger(), ProtoMgr::BKDRHash("A"));
  EXPECT_EQ(r[1].AsInteger(), 1);
}

TEST_F(ProtoMgrTest, ScriptsReachTheRegisteredManagerAndTheReplaceableCodecEntries) {
  engine::patch::PatchRegistry::ResetForTests();
  files["p/a.proto"] = "message A {\n  int32 x = 1;\n}\n";
  engine::lua::LuaEnv env;
  EXPECT_TRUE(env.DoString("return KXW.ProtoMgr.Mgr")[0].IsNil()) << "none registered yet";
  ProtoMgr::CheckInstance();
  // Here the script calls methods on the manager object itself, with a colon, where the test
  // before used the facade's functions.
  auto r = env.DoString(R"(
    local mgr = KXW.ProtoMgr.Mgr
    mgr:Init("p", "", {"a.proto"})
    mgr:SetDecodeMT(true)
    return mgr:GetMsgidDef().A, next(mgr:GetEnumDef()) == nil, rawequal(mgr, KXW.ProtoMgr.Mgr)
  )");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].AsInteger(), ProtoMgr::BKDRHash("A"));
  // The text declares no enum, so the table exists but has no first key.
  EXPECT_TRUE(r[1].ToBool());
  EXPECT_TRUE(r[2].ToBool()) << "one manager";
  // The flag set by the script arrives in the codec's static switch.
  EXPECT_TRUE(ProtoLuaCodec::IsOutputMT);

  // Empty bodies: no results, whatever the script passes, until a patch replaces them.
  auto counts = env.DoString(R"(
    local m = KXW.ProtoMgr
    return select('#', m.DecodeToLua()), select('#', m.DecodeToLua({MsgID = 1, Buff = ''})),
           select('#', m.EncodeFromLua(1, {})), select('#', m.EncodeFromLuaRaw(1))
  )");
  ASSERT_EQ(counts.size(), 4u);
  // Counting with select tells no result at all from a returned nil, which would count as 1.
  for (const auto& n : counts) EXPECT_EQ(n.AsInteger(), 0);
  engine::patch::PatchRegistry::Load(
      std::string_view("hotfix.Register('KXW.ProtoMgr.DecodeToLua', function() patched = true end)"), "Game");
  engine::patch::PatchRegistry::ApplyTo(env);
  env.DoString("KXW.ProtoMgr.DecodeToLua({})");
  EXPECT_TRUE(env.DoString("return patched")[0].ToBool());
  // Same order as in the facade test: replacements leave the state first, then the registry
  // forgets the patch.
  engine::patch::PatchRegistry::DropReplacements(&env);
  engine::patch::PatchRegistry::ResetForTests();
}

}  // namespace
}  // namespace Google::Protobuf::testing
