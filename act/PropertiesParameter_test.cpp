/*
 * Checks where a property's value comes from and what is logged on the way. The fixture parses one
 * act whose properties cover static, external and dynamic texts, and each test reads them through
 * a PropertiesParameter built from the same arguments. Captured messages are part of the expected
 * result, so a read that should be silent fails the test if it logs.
 */
#include "act/PropertiesParameter.h"

#include <gtest/gtest.h>

#include "act/ActMgr.h"
#include "core/common/DCapture.h"
#include "engine/runtime/EngineTesting.h"

namespace {

using KXW::ActData;
using KXW::ActSetData;
using KXW::MixedValue;
using KXW::Act::ActMgr;
using KXW::Act::PropertiesParameter;
using KXW::Act::SpeedControlType;

class PropertiesParameterTest : public engine::testing::EngineTest {
 protected:
  PropertiesParameterTest() {
    ActMgr::RegisterActKind("ActEffect", {});
    // The set of warned formulas outlives a test; without this reset an earlier warning would
    // silence the one expected here.
    KXW::Act::DynamicPropertyMgr::ResetForTests();
    act = std::make_shared<ActData>("ActEffect");
    act->RawStartTime = "#hit";
    // Parsing sorts these by their first character: "#both" becomes an external property with key
    // "both", "@x*2" a dynamic one with formula "x*2", and plain text a static value. The name
    // "both" is listed twice on purpose, to land in the static and the external table.
    for (const KXW::ActPropertyData& p : std::vector<KXW::ActPropertyData>{
             {"both", "1.5", "float"},
             {"both", "#both", "float"},
             {"speed", "2.5", "float"},
             {"target", "#target", "string"},
             {"count", "#count", "int"},
             {"channel", "1", "int"},
             {"offset", "#offset", "vector3"},
             {"missing", "#nobody", "string"},
             {"bad", "#bad", "vector3"},
             {"f", "@x*2", "float"},
         })
      act->RawProperties.push_back(p);
    set.Name = "s";
    set.AddActData(act);
    ActMgr::ParseActSetDataProperties(set);
    // Drops whatever parsing logged, so that the tests count only messages from their own reads.
    dcapture.Take();
  }
  ~PropertiesParameterTest() override { ActMgr::UnregisterActKind("ActEffect"); }

  std::vector<std::string> Messages() { return dcapture.TakeMessages(); }

  KXW::testing::DCapture dcapture;
  ActSetData set;
  std::shared_ptr<ActData> act;
  PropertiesParameter::Args args{{"both", "9"}, {"target", "hero"}, {"count", "3"}, {"offset", "1,2,3"},
                                 {"bad", "1,2"}, {"hit", "1.25"}};
};

TEST_F(PropertiesParameterTest, ResolvesStaticExternalAndDynamicValues) {
  PropertiesParameter p(args);
  EXPECT_EQ(p.GetProperty<std::string>("target", "none"), "none") << "no current act: the default";
  EXPECT_TRUE(p.GetKeys().empty());
  p.CurrentRefActData = act.get();

  struct Case {
    const char* what;
    std::function<bool()> check;
    std::vector<std::string> messages;
  };
  // Order matters: the first read of "f" uses up its only warning, which the next case relies on.
  // The float read as int gives 0 and not the default 7, because a default stands in for an absent
  // value, not for one of the wrong type.
  const std::vector<Case> cases = {
      {"static over external", [&] { return p.GetProperty<float>("both", 0) == 1.5f; }, {}},
      {"external text", [&] { return p.GetProperty<std::string>("target", "") == "hero"; }, {}},
      {"external int", [&] { return p.GetProperty<int32_t>("count", 0) == 3; }, {}},
      {"external vector", [&] { return p.GetProperty<engine::Vector3>("offset", {}) == engine::Vector3(1, 2, 3); }, {}},
      {"enumeration held as int", [&] { return p.GetProperty("channel", SpeedControlType::SCT_CONSTANT) ==
                                             SpeedControlType::SCT_SHOW_TIME; }, {}},
      {"float read as int", [&] { return p.GetProperty<int32_t>("speed", 7) == 0; }, {"MixedValue类型是"}},
      {"float read as int, ignoring errors", [&] { return p.GetProperty<int32_t>("speed", 7, true) == 0; }, {}},
      {"missing argument", [&] { return p.GetProperty<std::string>("missing", "dflt") == "dflt"; },
       {"外部属性 missing 没有得到真实输入, ad = KXW.Act.ActEffect."}},
      {"unparsable argument", [&] { return p.GetProperty<engine::Vector3>("bad", {5, 5, 5}) == engine::Vector3(5, 5, 5); },
       {"外部属性 bad 解析失败，ov = 1,2, key = bad, ctype = vector3"}},
      {"dynamic gives zero", [&] { return p.GetProperty<float>("f", 4) == 0; },
       {"[DynamicPropertyMgr] Dynamic property 'x*2' is not evaluated"}},
      {"dynamic warns once", [&] { return p.GetProperty<float>("f", 4) == 0; }, {}},
      {"unknown name", [&] { return p.GetProperty<float>("nothing", 4) == 4; }, {}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.check()) << c.what;
    // Taking the messages empties the capture for the next case. Their number must match exactly,
    // while each text need only contain the expected fragment.
    const auto got = Messages();
    ASSERT_EQ(got.size(), c.messages.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NE(got[i].find(c.messages[i]), std::string::npos) << got[i];
  }
  // Eleven properties were added; "both" counts once, which leaves nine names, and the act's start
  // time adds "start_time" as the tenth.
  EXPECT_EQ(p.GetKeys().size(), 10u);

  std::string target;
  EXPECT_TRUE(p.TryGetProperty("target", target));
  EXPECT_EQ(target, "hero");
  // The output is reset before the lookup, so a failed call leaves an empty string and not the
  // earlier "hero".
  EXPECT_FALSE(p.TryGetProperty("missing", target));
  EXPECT_EQ(target, "");
  EXPECT_FALSE(p.TryGetProperty("nothing", target));
}

TEST_F(PropertiesParameterTest, EventParametersReplaceArgumentsAndPointTimesReadSilently) {
  PropertiesParameter p(args);
  p.CurrentRefActData = act.get();
  // Stands in for a triggered event's parameter: it is found under the key before the argument
  // "hero" is looked at.
  p.ExternalParameter.Set("target", MixedValue::New(std::string("boss")));
  EXPECT_EQ(p.GetProperty<std::string>("target", ""), "boss");

  // Passing the act selects the const overload, which skips ExternalParameter and logs nothing.
  // The start time "#hit" leads to the argument "1.25"; with no arguments, or a null act, the
  // given default comes back.
  EXPECT_FLOAT_EQ(p.GetProperty<float>(act.get(), "start_time", -1), 1.25f);
  PropertiesParameter none({});
  EXPECT_FLOAT_EQ(none.GetProperty<float>(act.get(), "start_time", 0), 0);
  EXPECT_FLOAT_EQ(none.GetProperty<float>(nullptr, "start_time", 2), 2);
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
