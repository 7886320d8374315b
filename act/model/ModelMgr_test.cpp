/*
 * Exercises the model configuration from XML text to lookups, fallbacks, log messages and the
 * script interface. Two routes lead in: Install packs the text into a bundle so that Init and
 * ReloadModelConfig read it through the resource layer, while LoadModelConfigText takes it
 * directly and leaves the default record unset. ModelMgr keeps its data in statics, so the fixture
 * clears them around a test. Log records gather in dcapture, and Logged takes them out; several
 * tests call it once to drop the set-up's messages before they check what a lookup wrote.
 */
#include "act/model/ModelMgr.h"

#include <gtest/gtest.h>

#include "act/SkillExports.h"
#include "engine/lua/Class.h"
#include "engine/lua/LuaEnv.h"

#include "boot/bundles/BundleTesting.h"
#include "boot/resources/ResourceMgr.h"
#include "core/common/DCapture.h"

namespace {

using KXW::ModelConfigInfo;
using KXW::ModelMgr;
using KXW::ModelQuality;

// Covers the format's cases in four models: b uses every element, a sets only a name, d is the
// default and stands third, c has an attack set with one key. The ids are not in alphabetical
// order, so a sorted list would not pass for file order.
constexpr const char* kGood = R"(<?xml version="1.0" encoding="utf-8"?>
<model_config default="d">
  <model id="b" name="Bravo" display_model="bravo_show" mbs="0.5">
    <hit_time atk_remote="0.3" cast_hit="1.25" cast_hit_s2_after="2"/>
    <scale battle_scale="1.5" intro_scale="0.8"/>
    <res low="Res/b_low" high="Res/b_high"/>
    <action_sound>
      <attack sound_name="gun_fire"/>
      <!-- not an action -->
      <die/>
    </action_sound>
    <atk_set remote_set="" close_set="c1"/>
  </model>
  <model id="a" name="Tank"><hit_time/><scale/><res/></model>
  <model id="d" name="Default"><hit_time/><scale/><res low="Res/d_low" high="Res/d_high"/></model>
  <model id="c" name="Charlie"><hit_time/><scale/><res/><atk_set remote_set="r1"/></model>
</model_config>
)";

class ModelMgrTest : public AB::testing::BundleTest {
 protected:
  ModelMgrTest() { ModelMgr::ResetForTests(); }
  ~ModelMgrTest() override { ModelMgr::ResetForTests(); }

  // The file in a packed bundle at the configuration's path.
  void Install(std::string_view text) {
    // A fresh asset layer, so the new file is read rather than the one loaded before.
    Reset();
    ResourceMgr::ResetForTests();
    Write("Res/Combat/Data/model_config.xml", text);
    std::string layout = R"({"version": "1.0.)";
    // The version goes up with every Install, 1.0.1 and then 1.0.2, so a second file in one test
    // comes as a newer bundle.
    layout += std::to_string(++version);
    layout += R"(", "bundles": [{"name": "combat.ab", "assets": ["Res/Combat"]}]})";
    Announce(Pack(layout));
    // Initialize comes last: it picks up the bundle announced just before.
    Run(AB::Bundles::Initialize(false, false));
  }
  int version = 0;
  // Takes the records out, so a second call returns only what was logged in between.
  std::vector<KXW::testing::DCapture::Record> Logged() { return dcapture.Take(); }

  KXW::testing::DCapture dcapture;
};

TEST_F(ModelMgrTest, InitReadsTheFileThroughTheResourcesAndFindsTheDefault) {
  Install(kGood);
  ModelMgr::Init();
  EXPECT_EQ(ModelMgr::GetAllModelIDs(), (std::vector<std::string>{"b", "a", "d", "c"})) << "file order";
  ASSERT_TRUE(ModelMgr::DefaultMci());
  EXPECT_EQ(ModelMgr::DefaultMci()->ID, "d");

  std::shared_ptr<ModelConfigInfo> b;
  ASSERT_TRUE(ModelMgr::GetMci("b", b));
  EXPECT_EQ(b->Name, "Bravo");
  EXPECT_EQ(b->DisplayModel, "bravo_show");
  EXPECT_FLOAT_EQ(b->InverseMBS, 0.5f);
  EXPECT_FLOAT_EQ(b->BattleScale, 1.5f);
  EXPECT_FLOAT_EQ(b->IntroScale, 0.8f);
  EXPECT_EQ(b->ResLow, "Res/b_low");
  EXPECT_EQ(b->GetModelResName(ModelQuality::High), "Res/b_high");
  EXPECT_FLOAT_EQ(ModelMgr::GetHitTime("b", "cast_hit"), 1.25f);
  EXPECT_FLOAT_EQ(ModelMgr::GetHitTime("b", "cast_hit_s2_after"), 2.0f);
  std::shared_ptr<ModelConfigInfo> none;
  EXPECT_FALSE(ModelMgr::GetMci("zz", none));
  EXPECT_FALSE(none);
  EXPECT_TRUE(ModelMgr::Contains("c"));
  EXPECT_FALSE(ModelMgr::Contains("zz"));
}

TEST_F(ModelMgrTest, TheEdgesOfTheFormat) {
  ASSERT_TRUE(ModelMgr::LoadModelConfigText(kGood));
  // A bare model: every default.
  std::shared_ptr<ModelConfigInfo> a;
  ASSERT_TRUE(ModelMgr::GetMci("a", a));
  EXPECT_EQ(a->DisplayModel, "Tank");
  EXPECT_FLOAT_EQ(a->InverseMBS, 1.0f);
  EXPECT_EQ(a->HitTimes.size(), 10u);
  for (const auto& [key, value] : a->HitTimes) EXPECT_EQ(value, 0.0f) << key;
  EXPECT_FLOAT_EQ(a->BattleScale, 1.0f);
  EXPECT_FLOAT_EQ(a->IntroScale, 1.0f);
  EXPECT_EQ(a->ResLow, "Tank");
  EXPECT_EQ(a->ResHigh, "Tank");
  EXPECT_TRUE(a->ActionSounds.empty());
  EXPECT_TRUE(a->AtkSet.empty());

  // An empty remote_set is left out.
  std::shared_ptr<ModelConfigInfo> b;
  ASSERT_TRUE(ModelMgr::GetMci("b", b));
  EXPECT_EQ(b->AtkSet, (std::map<std::string, std::string>{{"close_set", "c1"}}));
  EXPECT_EQ(ModelMgr::GetAttackSet("b", "close_set"), "c1");
  EXPECT_EQ(ModelMgr::GetAttackSet("b", "remote_set"), std::nullopt);
  EXPECT_EQ(ModelMgr::GetAttackSet("zz", "close_set"), std::nullopt);
  EXPECT_EQ(ModelMgr::GetAttackSet("c", "remote_set"), "r1");

  // Action sounds: the element's name is the action; comments are no actions.
  EXPECT_EQ(b->ActionSounds.size(), 2u);
  EXPECT_EQ(ModelMgr::GetActionSoundName("b", "attack"), "gun_fire");
  EXPECT_EQ(b->ActionSounds.at("attack").ActionName, "attack");
  // Three misses with one answer: an action without a sound, an action not listed, and an unknown
  // id.
  EXPECT_EQ(ModelMgr::GetActionSoundName("b", "die"), "");
  EXPECT_EQ(ModelMgr::GetActionSoundName("b", "walk"), "");
  EXPECT_EQ(ModelMgr::GetActionSoundName("zz", "attack"), "");
  // Unlike GetHitTime, these lookups miss without a warning.
  EXPECT_TRUE(Logged().empty());
}

TEST_F(ModelMgrTest, LookupsOfUnknownIdsAndKeys) {
  // This read sets the default id to d, but the record behind it is set by Init or
  // ReloadModelConfig.
  ASSERT_TRUE(ModelMgr::LoadModelConfigText(kGood));
  // Before Init chose a default, unknown ids have nothing to fall back to.
  EXPECT_EQ(ModelMgr::GetModelName("zz"), "");
  EXPECT_EQ(ModelMgr::GetModelResName("zz", ModelQuality::High), "");
  Install(kGood);
  ModelMgr::Init();
  // Drops what the installing and Init may have logged, so the counts below concern the lookups.
  Logged();
  EXPECT_EQ(ModelMgr::GetModelName("zz"), "Default");
  EXPECT_EQ(ModelMgr::GetModelName("b"), "Bravo");
  EXPECT_EQ(ModelMgr::GetModelResName("zz", ModelQuality::High), "Res/d_high");
  EXPECT_EQ(ModelMgr::GetModelResName("zz", ModelQuality::Low), "Res/d_low");

  // A key the file left out is there with 0 and no warning; one outside the ten warns.
  EXPECT_EQ(ModelMgr::GetHitTime("a", "cast_hit"), 0.0f);
  EXPECT_TRUE(Logged().empty());
  EXPECT_EQ(ModelMgr::GetHitTime("a", "jump"), 0.0f);
  // Hit times have no fallback: the default model d holds cast_hit too, but an unknown id still
  // warns.
  EXPECT_EQ(ModelMgr::GetHitTime("zz", "cast_hit"), 0.0f);
  auto logged = Logged();
  ASSERT_EQ(logged.size(), 2u);
  // The model is named by its Name when the id is known (Tank for a) and by the id itself
  // otherwise (zz).
  EXPECT_EQ(logged[0].message, "[ModelMgr] Failed to get 'jump' from model 'Tank', 0.0f returned.");
  EXPECT_EQ(logged[1].message, "[ModelMgr] Failed to get 'cast_hit' from model 'zz', 0.0f returned.");
  EXPECT_EQ(logged[1].type, KXW::Debugger::KDBLogType::Warning);

  // A quality outside the enumeration.
  EXPECT_EQ(ModelMgr::GetModelResName("b", static_cast<ModelQuality>(0)), "");
  logged = Logged();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].message, "Illegal model quality: 0");
  EXPECT_EQ(logged[0].type, KXW::Debugger::KDBLogType::Error);
}

TEST_F(ModelMgrTest, AMissingFileOrDefaultIsLogged) {
  // Well-formed XML, so it fails on the root element and not in the parser.
  Install("<other/>");
  ModelMgr::Init();
  auto logged = Logged();
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(logged.back().message, "[ModelMgr] Model config not loaded, the earlier table stays: no <model_config> root element");
  EXPECT_FALSE(ModelMgr::DefaultMci());

  // The read succeeds here, since the reader does not look the default id up; Init does that and
  // warns.
  Install(R"(<model_config default="x"><model id="a"><hit_time/><scale/><res/></model></model_config>)");
  ModelMgr::Init();
  logged = Logged();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].message, "[ModelMgr] Default model config information not found.");
  EXPECT_EQ(logged[0].type, KXW::Debugger::KDBLogType::Warning);
  EXPECT_FALSE(ModelMgr::DefaultMci());
}

TEST_F(ModelMgrTest, WithoutTheFileTheAssertionIsLoggedAndTheTableStays) {
  Install("<unused/>");
  // Loaded from text, past the bundles, so the four models are there although the installed file
  // holds none.
  ASSERT_TRUE(ModelMgr::LoadModelConfigText(kGood));
  Write("Res/Combat/Data/other.txt", "x");
  // The same bundle name now lists other.txt alone, which leaves the configuration path without an
  // asset.
  Announce(Pack(R"({"version": "1.0.1", "bundles": [{"name": "combat.ab", "assets": ["Res/Combat/Data/other.txt"]}]})"));
  Run(AB::Bundles::Initialize(false, false));
  Logged();
  EXPECT_FALSE(ModelMgr::LoadAllModelConfig());
  bool asserted = false;
  // Looks through all the records, so other messages about the failed load do not disturb the
  // check.
  for (const auto& r : Logged())
    asserted |= r.message == "Assert Failed: [ModelMgr] Failed to load model config information.";
  EXPECT_TRUE(asserted);
  EXPECT_EQ(ModelMgr::GetAllModelIDs().size(), 4u);
}

// A read that wrote into the live table would be caught by the cases whose first model is good: x
// would be stored before y or the repeated x fails. The case without res has a second, emptier
// model, and the message still names model 1, because the first error ends the read.
TEST_F(ModelMgrTest, AMalformedFileLeavesTheEarlierTableWhole) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;  // after the prefix
  } cases[] = {
      {"not XML", "<model_config default='d'>", "the file is not XML ("},
      {"no root", "<models default='d'/>", "no <model_config> root element"},
      {"no default", "<model_config><model id='x'><hit_time/><scale/><res/></model></model_config>",
       "<model_config> has no default"},
      {"no hit_time", "<model_config default='x'><model id='x'><scale/><res/></model></model_config>",
       "model 1 (id 'x') has no <hit_time>"},
      {"no scale", "<model_config default='x'><model id='x'><hit_time/><res/></model></model_config>",
       "model 1 (id 'x') has no <scale>"},
      {"no res", "<model_config default='x'><model id='x'><hit_time/><scale/></model><model id='y'/></model_config>",
       "model 1 (id 'x') has no <res>"},
      {"bad hit time",
       "<model_config default='x'><model id='x'><hit_time/><scale/><res/></model>"
       "<model id='y'><hit_time cast_hit='fast'/><scale/><res/></model></model_config>",
       "model 2 (id 'y'): <hit_time> cast_hit is not a number: 'fast'"},
      {"bad mbs", "<model_config default='x'><model id='x' mbs='1,5'><hit_time/><scale/><res/></model></model_config>",
       "model 1 (id 'x'): <model> mbs is not a number: '1,5'"},
      {"empty scale", "<model_config default='x'><model id='x'><hit_time/><scale battle_scale=''/><res/></model></model_config>",
       "model 1 (id 'x'): <scale> battle_scale is not a number: ''"},
      {"repeated id",
       "<model_config default='x'><model id='x'><hit_time/><scale/><res/></model>"
       "<model id='x'><hit_time/><scale/><res/></model></model_config>",
       "model 2: the id 'x' is given twice"},
      {"repeated action",
       "<model_config default='x'><model id='x'><hit_time/><scale/><res/>"
       "<action_sound><hit sound_name='a'/><hit sound_name='b'/></action_sound></model></model_config>",
       "model 1 (id 'x'): the action 'hit' is given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case begins with the same good table, so what is left after it comes from that case.
    ModelMgr::ResetForTests();
    ASSERT_TRUE(ModelMgr::LoadModelConfigText(kGood));
    Logged();
    EXPECT_FALSE(ModelMgr::LoadModelConfigText(c.text));
    auto logged = Logged();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].type, KXW::Debugger::KDBLogType::Error);
    const std::string prefix = "[ModelMgr] Model config not loaded, the earlier table stays: ";
    // Compares as many characters as the expected text has; the case that is not XML goes on with
    // the parser's description and a byte offset.
    EXPECT_EQ(logged[0].message.substr(0, prefix.size() + std::string_view(c.error).size()), prefix + c.error);
    EXPECT_EQ(ModelMgr::GetAllModelIDs(), (std::vector<std::string>{"b", "a", "d", "c"}));
    EXPECT_EQ(ModelMgr::DefaultModelId(), "d");
    EXPECT_EQ(ModelMgr::GetActionSoundName("b", "attack"), "gun_fire");
  }
  // At the first read the earlier table is the empty one, and Init stops before the default lookup.
  ModelMgr::ResetForTests();
  // The model lacks res, so the read fails and the default x is not looked up.
  Install("<model_config default='x'><model id='x'><hit_time/><scale/></model></model_config>");
  Logged();
  ModelMgr::Init();
  EXPECT_TRUE(ModelMgr::GetAllModelIDs().empty());
  EXPECT_FALSE(ModelMgr::DefaultMci());
  auto logged = Logged();
  ASSERT_EQ(logged.size(), 1u) << "no default warning after a failed read";
}

TEST_F(ModelMgrTest, ReloadPointsTheDefaultAtTheRebuiltRecord) {
  Install(kGood);
  ModelMgr::Init();
  // A copy of the shared pointer and not a reference: DefaultMci returns a reference to the
  // static, which the reload changes.
  const std::shared_ptr<ModelConfigInfo> first = ModelMgr::DefaultMci();
  ASSERT_TRUE(first);
  Install(R"(<model_config default="d"><model id="d" name="Renamed"><hit_time/><scale/><res/></model></model_config>)");
  ModelMgr::ReloadModelConfig();
  ASSERT_TRUE(ModelMgr::DefaultMci());
  EXPECT_NE(ModelMgr::DefaultMci(), first);
  EXPECT_EQ(ModelMgr::GetModelName("zz"), "Renamed");
  EXPECT_EQ(first->Name, "Default") << "a holder of the old record keeps it";

  // A rebuilt table without the default keeps the record chosen before.
  Install(R"(<model_config default="q"><model id="e" name="E"><hit_time/><scale/><res/></model></model_config>)");
  // The read succeeds and the default id becomes q, which no model has; the lookup fails and
  // defaultMci_ is left on the record from the reload before.
  ModelMgr::ReloadModelConfig();
  ASSERT_TRUE(ModelMgr::DefaultMci());
  EXPECT_EQ(ModelMgr::DefaultMci()->Name, "Renamed");
  // The table itself is replaced; the Renamed record lives on through defaultMci_ alone.
  EXPECT_EQ(ModelMgr::GetAllModelIDs(), std::vector<std::string>{"e"});
}

TEST_F(ModelMgrTest, ScriptsGetTheRecordAsASecondResult) {
  engine::lua::LuaEnv env;
  Install(kGood);
  env.DoString("KXW.ModelMgr.Init()");
  // GetMci's out parameter reaches Lua as a second return value after the bool, a null record and
  // an empty optional arrive as nil, and DefaultMci reads as a field rather than a call. The
  // script returns its findings in one list, checked by position below.
  const auto got = env.DoString(R"(
    local M = KXW.ModelMgr
    local ok, b = M.GetMci("b")
    local missing, none = M.GetMci("zz")
    return ok, b.DisplayModel, b.HitTimes.cast_hit, b.ActionSounds.attack.SoundName, b.AtkSet.close_set,
           missing, none == nil, M.GetAttackSet("b", "remote_set") == nil, M.DefaultMci.ID,
           M.GetModelResName("zz", KXW.ModelQuality.Low), table.concat(M.GetAllModelIDs(), ","),
           b:GetModelResName(KXW.ModelQuality.High))");
  ASSERT_EQ(got.size(), 12u);
  EXPECT_TRUE(got[0].ToBool());
  EXPECT_EQ(got[1].AsString(), "bravo_show");
  EXPECT_FLOAT_EQ(static_cast<float>(got[2].AsNumber()), 1.25f);
  EXPECT_EQ(got[3].AsString(), "gun_fire");
  EXPECT_EQ(got[4].AsString(), "c1");
  EXPECT_FALSE(got[5].ToBool());
  EXPECT_TRUE(got[6].ToBool());
  EXPECT_TRUE(got[7].ToBool());
  EXPECT_EQ(got[8].AsString(), "d");
  // zz is unknown and falls back to d, here in low quality.
  EXPECT_EQ(got[9].AsString(), "Res/d_low");
  EXPECT_EQ(got[10].AsString(), "b,a,d,c");
  EXPECT_EQ(got[11].AsString(), "Res/b_high");
}

}  // namespace
