/*
 * Checks the variant and its map through their public calls: text goes in with a type word, and
 * the result is compared by kind, value and log output. Two helpers turn an expectation into a
 * function, so one table can mix kinds and null results. The fixture first registers the act
 * system's type words, which the tables use, and captures the log. Taking the log empties it, so a
 * check of records covers only what was logged since the previous take.
 */
#include "core/mixed/MixedValue.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "act/ActTypes.h"
#include "act/PropertiesParameter.h"
#include "core/common/DCapture.h"
#include "core/mixed/MixedValueMap.h"
#include "engine/collections/CollectionErrors.h"

namespace KXW {
namespace {

using Assert = std::function<void(const MixedValuePtr&)>;

// The expected value's type fixes the kind to be found, so Holds(150.0f) fails on an int variant.
// A failing ASSERT leaves only the returned function, and the table loop goes on to its next case.
template <class T>
Assert Holds(T expected) {
  return [expected](const MixedValuePtr& v) {
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->Holds<T>()) << detail::KindName(*v->GetValueType());
    EXPECT_EQ(v->GetValue<T>(), expected);
  };
}
Assert None() {
  return [](const MixedValuePtr& v) { EXPECT_EQ(v, nullptr); };
}

struct MixedValueTest : ::testing::Test {
  MixedValueTest() { Act::AddMixedValueTypes(); }
  testing::DCapture log;
};

TEST_F(MixedValueTest, EveryTypeWordParsesItsTextForm) {
  using engine::Color;
  using engine::Vector2;
  using engine::Vector3;
  using MV = MixedValue;
  struct Case {
    const char* type;
    const char* text;
    Assert check;
  };
  // An int text must be wholly a number in range, so 1.5 and 2147483648, one above the int32_t
  // maximum, give 0 rather than 1 or a clamped value. A single vector3 with too few parts gives
  // null, an extra part is dropped and an unreadable one becomes 0. Inside an array a short
  // element is filled up instead, so "1,2;" gives (1,2,0) and, after the separator, (0,0,0). For
  // color_rgba255, 51 / 255 = 0.2 and 102 / 255 = 0.4.
  const Case cases[] = {
      {"bool", "true", Holds(true)},
      {"bool", " FaLsE ", Holds(false)},
      {"bool", "TRUE\t", Holds(true)},
      {"bool", "1", Holds(false)},
      {"bool", "yes", Holds(false)},
      {"int", " -42 ", Holds<int32_t>(-42)},
      {"int", "+7", Holds<int32_t>(7)},
      {"int", "abc", Holds<int32_t>(0)},
      {"int", "1.5", Holds<int32_t>(0)},
      {"int", "2147483648", Holds<int32_t>(0)},
      {"float", " 1.5e2 ", Holds(150.0f)},
      {"float", "-.25", Holds(-0.25f)},
      {"float", "1,5", Holds(0.0f)},
      {"float", "x", Holds(0.0f)},
      {"string", " as is; ", Holds(std::string(" as is; "))},
      {"string", "", Holds(std::string())},
      {"vector2", "1, 2", Holds(Vector2(1, 2))},
      {"vector2", "1", None()},
      {"vector3", "1, 2, 3", Holds(Vector3(1, 2, 3))},
      {"vector3", "1,2", None()},
      {"vector3", "1,2,x", Holds(Vector3(1, 2, 0))},
      {"vector3", "1,2,3,4", Holds(Vector3(1, 2, 3))},
      {"vector3", ",,", Holds(Vector3(0, 0, 0))},
      {"quaternion", "0,0,0,2", Holds(engine::Quaternion(0, 0, 0, 2))},  // not normalised
      {"quaternion", "0,0,1", None()},
      {"color_rgba", "0.5,1,0,0.25", Holds(Color(0.5f, 1, 0, 0.25f))},
      {"color_rgba", "1,1,1", None()},
      {"color_rgba255", "255,0,51,102", Holds(Color(1, 0, 0.2f, 0.4f))},
      {"color_rgba255", "255,0,51", None()},
      {"color_rgb255", "255,128,0", Holds(Color(1, 128.0f / 255, 0, 1))},
      {"color_rgb255", "255,128", None()},
      {"int_array", "1;2;x;-3", Holds(MV::IntArray{1, 2, 0, -3})},
      {"int[]", "", Holds(MV::IntArray{0})},
      {"int[]", "1;2;", Holds(MV::IntArray{1, 2, 0})},
      {"string_array", "a;;b", Holds(MV::StringArray{"a", "", "b"})},
      {"string[]", "", Holds(MV::StringArray{""})},
      {"float_array", "0.5;x", Holds(MV::FloatArray{0.5f, 0})},
      {"float[]", "1e1", Holds(MV::FloatArray{10})},
      {"vector3_array", "1,2,3;4,5,6", Holds(MV::Vector3Array{{1, 2, 3}, {4, 5, 6}})},
      {"vector3[]", "1,2;", Holds(MV::Vector3Array{{1, 2, 0}, {0, 0, 0}})},
      {"track_dir", "TANGENT", Holds(TrackDirectionType::Tangent)},
      {"track_dir", "fixed", Holds(TrackDirectionType::Fixed)},
      {"track_direction_type", "Target", Holds(TrackDirectionType::Target)},
      {"RotationType", "LookAt", Holds(Act::RotationType::LookAt)},
      {"RotationType", "LookTarget", Holds(Act::RotationType::LookTarget)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " '" << c.text << "'");
    c.check(MixedValue::FromString(c.text, c.type));
  }
  EXPECT_TRUE(log.Take().empty());
}

TEST_F(MixedValueTest, UnknownWordsAndEnumerationTextsAreLogged) {
  struct Case {
    const char* type;
    const char* text;
    Assert check;
    Debugger::KDBLogType logType;
    const char* message;
  };
  // An unknown word gives null and an Error record, while a known enumeration word with an
  // unreadable text gives a value and an Assert record. Words match by case, and so do
  // RotationType texts: "lookat" falls back to LookDirection, though track_dir accepts "TANGENT".
  const Case cases[] = {
      {"Float", "1", None(), Debugger::KDBLogType::Error, "[MixedValue] Act property type 'Float' not supported."},
      {"", "1", None(), Debugger::KDBLogType::Error, "[MixedValue] Act property type '' not supported."},
      {"rotationtype", "LookAt", None(), Debugger::KDBLogType::Error,
       "[MixedValue] Act property type 'rotationtype' not supported."},
      {"RotationType", "lookat", Holds(Act::RotationType::LookDirection), Debugger::KDBLogType::Assert,
       "Assert Failed: "},
      {"track_dir", "sideways", Holds(TrackDirectionType::Fixed), Debugger::KDBLogType::Assert, "Assert Failed: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    c.check(MixedValue::FromString(c.text, c.type));
    auto records = log.Take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, c.logType);
    EXPECT_EQ(records[0].message, c.message);
  }
}

TEST_F(MixedValueTest, RegistryListsWordsInRegistrationOrderAndNeverCaches) {
  EXPECT_EQ(MixedValue::GetRegisteredTypes(),
            (std::vector<std::string>{"bool", "int", "float", "string", "vector2", "vector3", "quaternion",
                                      "color_rgba", "color_rgba255", "color_rgb255", "int_array", "int[]",
                                      "string_array", "string[]", "float_array", "float[]", "vector3_array",
                                      "vector3[]", "track_dir", "track_direction_type", "RotationType"}));
  // Equal texts must give separate variants: the write to a changes its own box, and b must keep
  // 5.
  auto a = MixedValue::FromString("5", "int");
  auto b = MixedValue::FromString("5", "int");
  EXPECT_NE(a, b);
  a->SetValue(int32_t{6});
  EXPECT_EQ(b->GetValue<int32_t>(), 5);
}

TEST_F(MixedValueTest, KindsAreExactAndWrongReadsGiveDefaults) {
  auto v = MixedValue::New(int32_t{3});
  EXPECT_EQ(*v->GetValueType(), typeid(int32_t));
  EXPECT_EQ(v->GetValue<float>(), 0.0f);
  auto records = log.Take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].type, Debugger::KDBLogType::Error);
  EXPECT_EQ(records[0].message, "MixedValue类型是int，期望float");
  EXPECT_EQ(v->GetValue<float>(true), 0.0f);
  EXPECT_EQ(v->GetValue<TrackDirectionType>(true), TrackDirectionType::Fixed);  // an enum is not an int
  EXPECT_EQ(v->GetValue<std::string>(true), "");
  EXPECT_TRUE(log.Take().empty());

  v->SetValue(2.5f);
  EXPECT_EQ(*v->GetValueType(), typeid(float));
  EXPECT_EQ(v->GetValue<float>(), 2.5f);
  // A literal is stored as std::string, so it has to be read back under that type.
  v->SetValue("text");
  EXPECT_EQ(v->GetValue<std::string>(), "text");

  MixedValue empty;
  EXPECT_EQ(empty.GetValueType(), nullptr);
  EXPECT_EQ(empty.GetValue<int32_t>(), 0);
  records = log.Take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, "MixedValue类型是null，期望int");

  struct Custom {
    int n = 0;
  };
  // The kind here is shared_ptr<Custom>, and the read returns a copy of the pointer, so the write
  // through it reaches the same object.
  auto object = std::make_shared<Custom>();
  auto holder = MixedValue::New(object);
  holder->GetValue<std::shared_ptr<Custom>>()->n = 9;  // held by reference
  EXPECT_EQ(object->n, 9);
}

TEST_F(MixedValueTest, TextFormsInvertTheirParsers) {
  const engine::Vector3 v(1.5f, -2, 0.1f);
  EXPECT_EQ(MixedValue::ToString(v), "1.5,-2,0.1");
  EXPECT_EQ(MixedValue::FromString(MixedValue::ToString(v), "vector3")->GetValue<engine::Vector3>(), v);
  // 0.5 * 255 = 127.5 keeps its fraction in the text; rounding it to 128 would make the trip back
  // miss 0.5.
  const engine::Color c(1, 0.5f, 0, 0.2f);
  EXPECT_EQ(MixedValue::ToString(c), "255,127.5,0,51");
  EXPECT_EQ(MixedValue::FromString(MixedValue::ToString(c), "color_rgba255")->GetValue<engine::Color>(), c);
}

TEST_F(MixedValueTest, MapSetsFreshVariantsAndSharesAddedOnes) {
  MixedValueMap m;
  m.SetValue("speed", 1.0f);
  // Holding the first variant keeps its address in use, so the fresh one cannot get the same
  // address and spoil the comparison.
  auto first = *m.mData.Find("speed");
  m.SetValue("speed", 2.0f);
  EXPECT_NE(*m.mData.Find("speed"), first);  // a fresh variant, the last value wins
  EXPECT_EQ(m.GetValue("speed", 0.0f), 2.0f);
  EXPECT_EQ(m.Count(), 1);

  // Starts at 5 to show that a failed read overwrites the caller's variable with the default, here
  // 0.
  int32_t i = 5;
  EXPECT_FALSE(m.TryGetValue("speed", i));
  EXPECT_EQ(i, 0);
  EXPECT_FALSE(m.TryGetValue("missing", i));
  EXPECT_EQ(m.GetValue<int32_t>("speed", 7), 7);
  EXPECT_TRUE(m.HasValue<float>("speed"));
  EXPECT_FALSE(m.HasValue<int32_t>("speed"));
  EXPECT_FALSE(m.HasValue<float>("Speed"));

  auto shared = MixedValue::New(std::string("a"));
  // A MixedValuePtr argument selects the non-template overload, which adds this very variant. The
  // later write keeps the kind and so changes the box in place, and the map sees "b".
  m.SetValue("name", shared);
  shared->SetValue(std::string("b"));
  EXPECT_EQ(m.GetValue<std::string>("name", ""), "b");
  EXPECT_THROW(m.SetValue("name", MixedValue::New(1)), engine::DuplicateKeyError);
  // A null variant takes up a name and appears in the enumeration, but it has no kind, so the
  // typed test is false.
  m.SetValue("none", MixedValuePtr());
  EXPECT_FALSE(m.HasValue<int32_t>("none"));

  std::vector<std::string> names;
  for (const auto& [name, variant] : m) {
    names.push_back(name);
    if (name == "name") {
      EXPECT_EQ(variant, shared);
    }
  }
  EXPECT_EQ(names, (std::vector<std::string>{"speed", "name", "none"}));
  EXPECT_TRUE(log.Take().empty());
}

}  // namespace
}  // namespace KXW
