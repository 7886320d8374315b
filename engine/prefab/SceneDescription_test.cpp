/*
 * Checks the scene description from the outside, through Parse, ToText and Find. One sample text
 * serves the tests of reading and writing, while a table of faulty texts pins down the error
 * messages. The last tests build their input in code to probe the limits on nesting.
 */
#include "engine/prefab/SceneDescription.h"

#include <gtest/gtest.h>

namespace engine::prefab {
namespace {

// Leaves out many keys on purpose, such as "active" and "rotation" on Boot and "tag" on Second, so
// that the defaults show. Leaf sits two levels below its root, for the path lookups.
const char* kBoot = R"({
  "objects": [
    { "name": "Boot", "layer": 5, "tag": "Player",
      "transform": { "position": [1, 2, 3], "scale": [2, 2, 2] },
      "components": [ { "type": "SampleLogger", "fields": { "message": "hi", "times": 3 } } ],
      "children": [ { "name": "Child", "active": false, "children": [ { "name": "Leaf" } ] } ] },
    { "name": "Second", "transform": { "euler": [0, 90, 0] } }
  ]
})";

TEST(SceneDescriptionTest, ReadsTheFormatWithDefaults) {
  SceneDescription d = SceneDescription::Parse(kBoot);
  ASSERT_EQ(d.objects.size(), 2u);
  const ObjectDescription& boot = d.objects[0];
  EXPECT_EQ(boot.name, "Boot");
  EXPECT_TRUE(boot.active);
  EXPECT_EQ(boot.layer, 5);
  EXPECT_EQ(boot.tag, "Player");
  EXPECT_EQ(boot.transform.position, (std::array<float, 3>{1, 2, 3}));
  EXPECT_EQ(boot.transform.rotation, (std::array<float, 4>{0, 0, 0, 1}));
  ASSERT_EQ(boot.components.size(), 1u);
  EXPECT_EQ(boot.components[0].type, "SampleLogger");
  EXPECT_TRUE(boot.components[0].enabled);
  EXPECT_EQ(boot.components[0].fields["times"], 3);
  EXPECT_EQ(d.objects[1].tag, "Untagged");
  // A turn of 90 degrees about y has sin 45° in y and cos 45° in w, both 0.7071068.
  EXPECT_NEAR(d.objects[1].transform.rotation[1], 0.7071068f, 1e-6f);
  EXPECT_NEAR(d.objects[1].transform.rotation[3], 0.7071068f, 1e-6f);

  ASSERT_NE(d.Find("Boot/Child/Leaf"), nullptr);
  EXPECT_FALSE(d.Find("Boot/Child")->active);
  // Leaf is a grandchild of Boot, so a path that skips Child must find nothing.
  EXPECT_EQ(d.Find("Boot/Leaf"), nullptr);
  EXPECT_EQ(d.Find(""), nullptr);
}

// Compares descriptions and second outputs, not the text with kBoot: writing adds the defaults and
// turns "euler" into "rotation", so the first output already differs from the sample. What must
// hold is that reading and writing again changes nothing more.
TEST(SceneDescriptionTest, WritesWhatItReads) {
  SceneDescription d = SceneDescription::Parse(kBoot);
  SceneDescription again = SceneDescription::Parse(d.ToText());
  EXPECT_EQ(again, d);
  EXPECT_EQ(again.ToText(), d.ToText());
  EXPECT_EQ(SceneDescription::Parse("{}").objects.size(), 0u);
}

TEST(SceneDescriptionTest, BadInputGivesAClearError) {
  struct Case {
    std::string text;
    const char* message;
  };
  // 600 nested arrays go beyond the 512 levels allowed, and they sit inside a field value, where
  // the limit on object depth does not reach.
  std::string deep = R"({"objects":[{"name":"x","components":[{"type":"T","fields":{"f":)" + std::string(600, '[') +
                     std::string(600, ']') + "}}]}]}";
  // An escaped quote does not end a string: the nesting after it still counts.
  std::string deepAfterQuote = R"({"objects":[{"name":"x\"[","components":[{"type":"T","fields":{"f":)" +
                               std::string(600, '[') + std::string(600, ']') + "}}]}]}";
  // Each message is a part that must occur somewhere in the error, so the wording around it may
  // change. Several include the path, which checks that the place is reported along with the
  // fault.
  const Case cases[] = {
      {"", "not valid JSON"},
      {"{\"objects\": [", "not valid JSON"},
      {"[]", "the description: must be a JSON object"},
      {R"({"objcts": []})", "unknown key \"objcts\""},
      {R"({"objects": {}})", "objects: must be an array"},
      {R"({"objects": [{}]})", "objects[0]: has no \"name\""},
      {R"({"objects": [{"name": 1}]})", "objects[0].name: must be a string"},
      {R"({"objects": [{"name": "a", "layer": 32}]})", "objects[0].layer: must be a layer number"},
      {R"({"objects": [{"name": "a", "active": 1}]})", "objects[0].active: must be true or false"},
      {R"({"objects": [{"name": "a", "transform": {"position": [1, 2]}}]})", "position: must be an array of 3 numbers"},
      {R"({"objects": [{"name": "a", "transform": {"rotation": [0,0,0,1], "euler": [0,0,0]}}]})", "both"},
      {R"({"objects": [{"name": "a", "children": [{"name": "b", "components": [{"fields": {}}]}]}]})",
       "objects[0].children[0].components[0]: has no \"type\""},
      {R"({"objects": [{"name": "a", "components": [{"type": "T", "fields": []}]}]})", "fields: must be an object"},
      {deep, "nested deeper than 512"},
      {deepAfterQuote, "nested deeper than 512"},
  };
  for (const auto& c : cases) {
    try {
      // Only a DescriptionError is caught, so an exception of some other type fails the test, as
      // does a text that is accepted.
      SceneDescription::Parse(c.text);
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const DescriptionError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.text.substr(0, 80) << " -> " << e.what();
    }
  }
}

TEST(SceneDescriptionTest, BracketsInsideStringsAreNoNesting) {
  // More brackets than the limit of 512 allows, yet as part of a name they leave the real nesting
  // at three levels.
  const std::string brackets(600, '[');
  SceneDescription d = SceneDescription::Parse(R"({"objects":[{"name":")" + brackets + R"("}]})");
  ASSERT_EQ(d.objects.size(), 1u);
  EXPECT_EQ(d.objects[0].name, brackets);
}

TEST(SceneDescriptionTest, ObjectNestingIsBounded) {
  // Each level adds one object and one array, so 101 levels make 204 brackets deep, far below 512:
  // the failure comes from the object limit. The innermost "children" is empty, which is why
  // exactly kMaxDepth levels still pass.
  auto nested = [](int levels) {
    std::string text = R"({"objects":[)";
    for (int i = 0; i < levels; ++i) text += R"({"name":"n","children":[)";
    for (int i = 0; i < levels; ++i) text += "]}";
    return text + "]}";
  };
  EXPECT_NO_THROW(SceneDescription::Parse(nested(SceneDescription::kMaxDepth)));
  EXPECT_THROW(SceneDescription::Parse(nested(SceneDescription::kMaxDepth + 1)), DescriptionError);
}

}  // namespace
}  // namespace engine::prefab
