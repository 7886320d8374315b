#include "engine/text/BoundedJson.h"

#include <gtest/gtest.h>

#include <string>

namespace engine::text {
namespace {

std::string Nested(int levels, char open = '[', char close = ']') {
  return std::string(levels, open) + std::string(levels, close);
}

TEST(BoundedJsonTest, NestingUpToTheBoundReadsAndDeeperIsNoJson) {
  bool deep = true;
  EXPECT_FALSE(ParseBoundedJson(Nested(16), 16, false, &deep).is_discarded());
  EXPECT_FALSE(deep);
  EXPECT_TRUE(ParseBoundedJson(Nested(17), 16, false, &deep).is_discarded());
  EXPECT_TRUE(deep);
  // Objects count like arrays, and a deep member anywhere spoils the whole text.
  EXPECT_TRUE(ParseBoundedJson(R"({"a":1,"b":)" + Nested(16) + "}", 16, false, &deep).is_discarded());
  EXPECT_TRUE(deep);
  // Far deeper than any stack would take in a recursive reader.
  EXPECT_TRUE(ParseBoundedJson(Nested(200000), 16, false, &deep).is_discarded());
  EXPECT_TRUE(deep);
}

TEST(BoundedJsonTest, BadTextThrowsOnlyWhenAsked) {
  bool deep = true;
  EXPECT_TRUE(ParseBoundedJson("{bad", 16, false, &deep).is_discarded());
  EXPECT_FALSE(deep);
  EXPECT_THROW(ParseBoundedJson("{bad", 16, true), nlohmann::ordered_json::parse_error);
  EXPECT_EQ(ParseBoundedJson(R"({"k":[1,{"x":null}]})", 16, true).dump(), R"({"k":[1,{"x":null}]})");
}

}  // namespace
}  // namespace engine::text
