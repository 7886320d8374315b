/*
 * Checks the act parse on small records built in memory: the trigger chosen, the property tables,
 * the sorted indexes and the exact messages logged on bad input. Later tests cover the two
 * clipboards, timeline sorting, the heap profile and loading the same kinds of record as assets
 * from a bundle. The fixture registers two act kinds and captures the log; a parse test hands raw
 * text to the act manager, then reads the parsed fields and the captured messages. Kinds and
 * clipboards are static state, so the fixture takes them down again when a test ends.
 */
#include "act/ActMgr.h"

#include <gtest/gtest.h>

#include "act/ActAssets.h"
#include "boot/bundles/BundleTesting.h"
#include "core/common/DCapture.h"

namespace {

using KXW::ActData;
using KXW::ActSetData;
using KXW::Act::ActMgr;
using Trigger = ActMgr::ActTriggerType;

class ActParseTest : public AB::testing::BundleTest {
 protected:
  // The parse resolves a type word only for a registered kind, so these two must be known before a
  // test parses. ActNothing, used further down, stays unregistered to reach the unknown-kind
  // message.
  ActParseTest() {
    ActMgr::RegisterActKind("ActAnimation", {});
    ActMgr::RegisterActKind("ActSound", {});
  }
  // Registrations and clipboards outlive the fixture object. Left in place they would reach the
  // next test, and the clipboard test expects CanPaste to be false at first.
  ~ActParseTest() override {
    ActMgr::UnregisterActKind("ActAnimation");
    ActMgr::UnregisterActKind("ActSound");
    KXW::Act::ActDataUtility::ResetForTests();
  }
  // Adds newly captured messages to the ones already taken and returns the whole list, so a second
  // call repeats the earlier messages until messages is cleared.
  std::vector<std::string> Errors() {
    for (auto& m : dcapture.TakeMessages()) messages.push_back(std::move(m));
    return messages;
  }
  static std::shared_ptr<ActData> Act(const std::string& type, const std::string& start) {
    auto a = std::make_shared<ActData>(type);
    a->RawStartTime = start;
    return a;
  }
  KXW::testing::DCapture dcapture;
  std::vector<std::string> messages;
};

// One row per start text. "#hit,0.25,9" shows that a third part is ignored, "#" gives a point with
// an empty name and no message, and "#hit,x" logs the bad offset yet still indexes the act under
// hit with offset 0.
TEST_F(ActParseTest, StartTextsChooseTheTrigger) {
  struct Case {
    const char* text;
    Trigger trigger;
    float time;
    const char* point;
    float offset;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"0", Trigger::Time, 0, "", 0, nullptr},
      {"2.5", Trigger::Time, 2.5f, "", 0, nullptr},
      {"#hit", Trigger::Point, 0, "hit", 0, nullptr},
      {"#hit,0.25,9", Trigger::Point, 0, "hit", 0.25f, nullptr},
      {"#", Trigger::Point, 0, "", 0, nullptr},
      {"OnHit", Trigger::Event, 0, "", 0, nullptr},
      {"#hit,x", Trigger::Point, 0, "hit", 0, "Invalid act in 'set', bad point offset: x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Both stores are emptied, since messages holds what earlier rows took and dcapture what was
    // logged after that. Otherwise a row after a failing one would see its message.
    messages.clear();
    dcapture.Take();
    EXPECT_EQ(ActMgr::CheckActTriggerType(c.text), c.trigger);
    ActSetData set;
    set.Name = "set";
    auto act = Act("ActAnimation", c.text);
    set.AddActData(act);
    ActMgr::ParseActSetDataProperties(set);
    EXPECT_EQ(act->NodeType, "KXW.Act.ActAnimation");
    switch (c.trigger) {
      case Trigger::Time:
        ASSERT_EQ(set.ActDataListTime.size(), 1u);
        EXPECT_FLOAT_EQ(act->StartTime, c.time);
        break;
      case Trigger::Point: {
        ASSERT_EQ(set.ActDataListPoint.Count(), 1);
        EXPECT_TRUE(set.ActDataListPoint.ContainsKey(c.point));
        EXPECT_EQ(act->StartPoint, c.point);
        EXPECT_FLOAT_EQ(act->StartPointOffset, c.offset);
        // A point act gets a start_time entry from the parse: for "#hit,0.25,9" the key is hit and
        // the type float. ActSet reads this property to learn when the point happens and adds the
        // offset itself.
        const auto* start = act->ExternalProperties.Find("start_time");
        ASSERT_TRUE(start);
        EXPECT_EQ(*start, (ActData::KeyAndType{c.point, "float"})) << "the point's time is the caller's argument";
        break;
      }
      case Trigger::Event:
        EXPECT_EQ(act->StartEvent, c.text);
        EXPECT_TRUE(set.ActDataListEvent.ContainsKey(c.text));
        break;
    }
    if (c.error) {
      EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
    } else {
      EXPECT_TRUE(Errors().empty());
    }
  }
}

// One act carries good and bad entries side by side, and the message list pins both wording and
// order. A bad entry is dropped on its own; the entries after it are still parsed.
TEST_F(ActParseTest, PropertiesSplitIntoStaticExternalAndDynamicTables) {
  ActSetData set;
  set.Name = "s";
  auto act = Act("ActAnimation", "#hit");
  for (const KXW::ActPropertyData& p : std::vector<KXW::ActPropertyData>{
           {"target", "#target", "string"},
           {"empty", "#", "string"},
           {"$targets_%i%", "", "string"},
           {"$name", "", "int"},
           {"$", "", "int"},
           {"f", "@f", "float"},
           {"g", "@", "float"},
           {"duration", "1.5", "float"},
           {"duration", "2", "float"},
           {"odd", "1", "no_such_type"},
           {"start_time", "#early", "float"},
       })
    act->RawProperties.push_back(p);
  set.AddActData(act);
  // A disabled act of an unknown kind says nothing.
  auto off = Act("ActNothing", "0");
  off->Enable = false;
  set.AddActData(off);
  set.AddActData(Act("ActNothing", "0"));
  set.AddActData(Act("ActSound", ""));
  ActMgr::ParseActSetDataProperties(set);

  EXPECT_EQ(*act->ExternalProperties.Find("target"), (ActData::KeyAndType{"target", "string"}));
  // The family "$targets_%i%" becomes targets_1 to targets_5, each with its own name as the
  // argument key.
  for (int i = 1; i <= 5; ++i) {
    const std::string n = "targets_" + std::to_string(i);
    EXPECT_EQ(*act->ExternalProperties.Find(n), (ActData::KeyAndType{n, "string"}));
  }
  // "$name" has no %i%, so its five expansions are the same word: the first is stored and the
  // other four log the duplicate messages expected below.
  EXPECT_EQ(*act->ExternalProperties.Find("name"), (ActData::KeyAndType{"name", "int"}));
  // Raw properties are parsed before the start text adds its own start_time, so the authored key
  // early holds and the point's entry is logged as the duplicate.
  EXPECT_EQ(*act->ExternalProperties.Find("start_time"), (ActData::KeyAndType{"early", "float"})) << "the first stays";
  EXPECT_FALSE(act->ExternalProperties.ContainsKey("empty"));
  EXPECT_EQ(*act->DynamicProperties.Find("f"), (ActData::KeyAndType{"f", "float"}));
  EXPECT_FALSE(act->DynamicProperties.ContainsKey("g"));
  ASSERT_TRUE(act->StaticProperties.ContainsKey("duration"));
  // The first of the two duration entries holds: 1.5 stays and 2 is reported.
  EXPECT_FLOAT_EQ((*act->StaticProperties.Find("duration"))->GetValue<float>(), 1.5f);
  EXPECT_FALSE(act->StaticProperties.ContainsKey("odd"));

  const std::vector<std::string> expected = {
      "Invalid external property in 's', name = empty, value = #",
      "Duplication act property, ActSet = s, ActData = ActAnimation, Property = name",
      "Duplication act property, ActSet = s, ActData = ActAnimation, Property = name",
      "Duplication act property, ActSet = s, ActData = ActAnimation, Property = name",
      "Duplication act property, ActSet = s, ActData = ActAnimation, Property = name",
      "Bad property in 's', type=ActAnimation, property=$",
      "Invalid external property in 's', name = g, value = @",
      "Duplication act property, ActSet = s, ActData = ActAnimation, Property = duration",
      "[MixedValue] Act property type 'no_such_type' not supported.",
      "Duplication act property, ActSet = s, ActData = ActAnimation, Property = start_time",
      "Invalid act in 's', unkown act type: ActNothing.",
      "Invalid act in 's', empty start time.",
  };
  EXPECT_EQ(Errors(), expected);
  // Only the "#hit" act reaches an index. Both ActNothing acts start at "0" and would sit in the
  // time list if disabled or unknown acts were indexed.
  EXPECT_EQ(set.ActDataListPoint.Count(), 1);
  EXPECT_TRUE(set.ActDataListTime.empty());

  // Parsing again from cleared tables gives the same result.
  set.Clear();
  // Clear also empties each act's own tables. Entries left there would make the second parse
  // report its properties as duplicates.
  EXPECT_FALSE(act->ExternalProperties.ContainsKey("target"));
  // The set lives on the stack, so the shared pointer gets a deleter that does nothing; the
  // default one would delete a local variable.
  ActMgr::ParseActSetData({std::shared_ptr<ActSetData>(&set, [](ActSetData*) {})});
  // The count is target, five of the family, name and start_time: 1 + 5 + 1 + 1 = 8.
  EXPECT_EQ(act->ExternalProperties.Count(), 8);
}

// Acts that compare equal keep the order they were added in: b at 0.5 leads, then a before c, both
// at 1.0. Within the point hit, p2 with offset 0.1 comes before p1 with 0.2.
TEST_F(ActParseTest, TimesSortStablyAndPairsListArgumentKeys) {
  ActSetData set;
  auto a = Act("ActAnimation", "1.0"), b = Act("ActAnimation", "0.5"), c = Act("ActSound", "1.0");
  auto p1 = Act("ActAnimation", "#hit,0.2"), p2 = Act("ActAnimation", "#hit,0.1");
  auto e1 = Act("ActAnimation", "OnHit"), e2 = Act("ActSound", "OnHit");
  for (const auto& x : {a, b, c, p1, p2, e1, e2}) set.AddActData(x);
  ActMgr::ParseActSetDataProperties(set);
  EXPECT_EQ(set.ActDataListTime, (std::vector<std::shared_ptr<ActData>>{b, a, c}));
  EXPECT_EQ(*set.ActDataListPoint.Find("hit"), (std::vector<std::shared_ptr<ActData>>{p2, p1}));
  EXPECT_EQ(*set.ActDataListEvent.Find("OnHit"), (std::vector<std::shared_ptr<ActData>>{e1, e2}));

  // Added after the parse and still found below, as GetExternalPropertyPairs works on the raw text
  // and not on the parsed tables.
  p1->AddRawProperty("target", "#target", "string");
  p1->AddRawProperty("none", "#", "string");
  p1->AddRawProperty("$t_%i%", "", "string");
  const auto pairs = p1->GetExternalPropertyPairs();
  // One pair for target, five for the family and one for the start text make 7. The property
  // called none adds nothing, its value being a bare "#".
  ASSERT_EQ(pairs.size(), 7u);
  EXPECT_EQ(pairs.front(), (std::pair<std::string, std::string>{"target", "target"}));
  EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"t_1", "t_1"}));
  EXPECT_EQ(pairs.back(), (std::pair<std::string, std::string>{"RawStartTime", "hit,0.2"}));
  // Keys follow AllActData, where p1 still precedes p2, since sorting touched only the indexes. A
  // start text counts as a key with its offset included, so the two hit acts give two different
  // keys.
  EXPECT_EQ(set.GetAllExternalPropertyKeys(),
            (std::vector<std::string>{"target", "t_1", "t_2", "t_3", "t_4", "t_5", "hit,0.2", "hit,0.1"}));
}

TEST_F(ActParseTest, ClipboardsAndTimelineItems) {
  using namespace KXW::Act;
  SkillTimelineItem item;
  item.tags = "t";
  item.time = 2;
  // The name a appears twice to show which pair wins in the map: "2" replaces "1", while the list
  // itself keeps all three pairs.
  item.externalArgs = {{"a", "1"}, {"a", "2"}, {"b", "3"}};
  SkillTimelineItem copy(item);
  EXPECT_FALSE(copy.tags);
  copy.externalArgs[0].value = "changed";
  EXPECT_EQ(item.externalArgs[0].value, "1") << "the copy has its own pairs";
  EXPECT_EQ(item.GetExternalArgs(), (std::map<std::string, std::string>{{"a", "2"}, {"b", "3"}}));

  SkillTimeline timeline;
  for (float t : {3.0f, 1.0f, 2.0f}) {
    auto i = std::make_shared<SkillTimelineItem>();
    i->time = t;
    timeline.actSets.push_back(i);
  }
  timeline.Sort();
  EXPECT_FLOAT_EQ(timeline[0]->time, 1);
  EXPECT_FLOAT_EQ(timeline[2]->time, 3);

  ActData source("ActAnimation");
  source.AddRawProperty("speed", "2", "float");
  source.RawStartTime = "1";
  // This value tells a paste from a full copy: Set does not carry HideZoom, so same ends with its
  // default 0.
  source.HideZoom = 5;
  EXPECT_FALSE(ActDataUtility::CanPaste());
  ActDataUtility::CopyAct(source);
  ActData other("ActSound");
  ActDataUtility::PasteActValues(&other);
  EXPECT_TRUE(other.RawProperties.empty()) << "another type word changes nothing";
  ActData same("ActAnimation");
  ActDataUtility::PasteActValues(&same);
  EXPECT_EQ(same.RawProperties, source.RawProperties);
  EXPECT_EQ(same.RawStartTime, "1");
  EXPECT_FLOAT_EQ(same.HideZoom, 0);
  ActSetData set;
  ActDataUtility::PasteActAsNew(&set);
  EXPECT_EQ(set.AllActData.size(), 1u);
  ActDataUtility::CopySkillTimelineItem(item);
  // Clearing empties the act clipboard only. The timeline item copied just before can still be
  // pasted and becomes the fourth entry.
  ActDataUtility::ClearPasteBoard();
  EXPECT_FALSE(ActDataUtility::CanPaste());
  EXPECT_TRUE(ActDataUtility::CanPasteSkillTimelineItem());
  ActDataUtility::PasteSkillTimelineItemAsNew(&timeline);
  EXPECT_EQ(timeline.Count(), 4);

  // Finishing before a start and starting twice are both refused with a message. The refused start
  // leaves the name load in place, as the last message shows; only its prefix is compared, because
  // heap growth can differ between runs.
  ActDataUtility::FinishMemoryProfile();
  ActDataUtility::StartMemoryProfile("load");
  ActDataUtility::StartMemoryProfile("again");
  ActDataUtility::FinishMemoryProfile();
  const auto log = Errors();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "[MemoryProfile]Not running");
  EXPECT_EQ(log[1], "[MemoryProfile]Already started");
  EXPECT_TRUE(log[2].starts_with("[MemoryProfile]<load>")) << log[2];
}

// The records load as ".asset" files through the resource facade.
TEST_F(ActParseTest, RecordsLoadAsSettingsAssets) {
  // The "type" field of an asset names the record to build, so the types are registered before the
  // first load.
  KXW::Act::RegisterActAssetTypes();
  Write("Res/Combat/Data/greet.asset", R"({"type": "KXW.ActSetData", "fields": {
    "Name": "greet", "SCType": 1, "AllActData": [
      {"type": "ActAnimation", "RawStartTime": "#hit,0.5", "HideZoom": 3,
       "RawProperties": [{"name": "animation", "value": "walk", "type": "string"}]}]}})");
  Write("Res/Combat/Data/ActFilter.asset", R"({"type": "KXW.Act.ActAssetFilter", "fields": {
    "assets": [{"path": "Assets/Res/Combat/Data/greet.asset"}, {"path": "x", "excluded": true}]}})");
  Write("Res/Combat/Data/skill.asset", R"({"type": "KXW.Act.SkillTimeline", "fields": {
    "skillName": "skill", "actSets": [{"actSetData": "Assets/Res/Combat/Data/greet.asset", "time": 1,
                                       "externalArgs": [{"name": "hit", "value": "0.5"}]}]}})");
  // Two files that must fail: one has a number where Name needs text, the other has no record
  // type. Both loads are expected to give null and not a half-filled record.
  Write("Res/Combat/Data/bad.asset", R"({"type": "KXW.ActSetData", "fields": {"Name": 3}})");
  Write("Res/Combat/Data/untyped.asset", R"({"fields": {"Name": "x"}})");
  // The files and the pack's folder are named from "Res/" on, while the loads below ask for the
  // same paths with "Assets/" in front.
  Announce(Pack(R"({"version": "1.0.0", "bundles": [{"name": "data.ab", "assets": ["Res/Combat/Data"]}]})"));
  Run(AB::Bundles::Initialize(false, false));

  auto set = ResourceMgr::LoadResource<ActSetData>("Assets/Res/Combat/Data/greet.asset");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->Name, "greet");
  EXPECT_EQ(set->SCType, KXW::Act::SpeedControlType::SCT_SHOW_TIME);
  ASSERT_EQ(set->AllActData.size(), 1u);
  EXPECT_EQ(set->AllActData[0]->RawStartTime, "#hit,0.5");
  EXPECT_FLOAT_EQ(set->AllActData[0]->HideZoom, 3);
  EXPECT_EQ(set->AllActData[0]->RawProperties[0].value, "walk");

  auto filter = ResourceMgr::LoadResource<KXW::Act::ActAssetFilter>("Assets/Res/Combat/Data/ActFilter.asset");
  ASSERT_TRUE(filter);
  ASSERT_EQ(filter->assets.size(), 2u);
  EXPECT_TRUE(filter->assets[1].excluded);
  auto skill = ResourceMgr::LoadResource<KXW::Act::SkillTimeline>("Assets/Res/Combat/Data/skill.asset");
  ASSERT_TRUE(skill);
  EXPECT_EQ(skill->Count(), 1);
  EXPECT_EQ((*skill)[0]->GetExternalArgs().at("hit"), "0.5");
  EXPECT_FALSE(ResourceMgr::LoadResource<ActSetData>("Assets/Res/Combat/Data/bad.asset"));
  EXPECT_FALSE(ResourceMgr::LoadResource<ActSetData>("Assets/Res/Combat/Data/untyped.asset"));
}

}  // namespace
