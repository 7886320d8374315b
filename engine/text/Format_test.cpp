#include "engine/text/Format.h"

#include <gtest/gtest.h>

namespace engine::text {
namespace {

TEST(FormatTest, PlaceholdersAlignmentAndFormatParts) {
  const FormatArg vector3 = [](std::string_view fmt) {
    return "(" + FormatFloat(1.0f, fmt.empty() ? "F1" : fmt) + ", " + FormatFloat(2.5f, fmt.empty() ? "F1" : fmt) + ")";
  };
  const struct {
    const char* format;
    std::vector<FormatArg> args;
    const char* expected;
  } cases[] = {
      {"a {0}", {5}, "a 5"},
      {"{1}{0}{1}", {"a", "b"}, "bab"},
      {"{0} {1}", {true, false}, "True False"},
      {"[{0,-8}]", {"ab"}, "[ab      ]"},
      {"[{0,8}]", {"ab"}, "[      ab]"},
      {"[{0,2}]", {"abcd"}, "[abcd]"},
      {"[{0,4}]", {"中文"}, "[  中文]"},        // width counts UTF-16 units
      {"[{0,-3}]", {"😀"}, "[😀 ]"},            // a surrogate pair is two units
      {"[{0, -5:F1}]", {2.24}, "[2.2  ]"},
      {"{0 }", {"x"}, "x"},
      {"{0:F2}", {3.14159}, "3.14"},
      {"{0:N0} gold", {1234567}, "1,234,567 gold"},
      {"{0:0.##}", {0.5f}, "0.5"},
      {"{0:X8}", {uint32_t{0xBEEF}}, "0000BEEF"},
      {"{0:X}", {int8_t{-1}}, "FF"},
      {"{0:D3}", {7}, "007"},
      {"{0}", {24.0f}, "24"},
      {"{0}", {1.5}, "1.5"},
      {"{0}", {0.1f}, "0.1"},
      {"{{{0}}}", {7}, "{7}"},
      {"{{0}}", {7}, "{0}"},
      {"}}{{", {}, "}{"},
      {"{0}", {nullptr}, ""},
      {"{0}{1}", {'c', std::string("s")}, "cs"},
      {"{0}{1}", {u'\u4E2D', U'\U0001F600'}, "\xE4\xB8\xAD\xF0\x9F\x98\x80"},
      {"{0:bold} {0}", {[](std::string_view f) { return "<" + std::string(f) + ">"; }}, "<bold> <>"},
      {"{0} {0:F2}", {vector3}, "(1.0, 2.5) (1.00, 2.50)"},
      {"no placeholders", {1, 2}, "no placeholders"},
      {"{0:abc}", {"text"}, "text"},
      {"{0}", {INT64_MIN}, "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST(FormatTest, VariadicFormFormatsTheSameWay) {
  EXPECT_EQ(Format("{0}_{1}", "fx", int64_t{100000}), "fx_100000");
  EXPECT_EQ(Format("Assert Failed: n={0}", 3), "Assert Failed: n=3");
}

TEST(FormatTest, BadPlaceholdersThrow) {
  const struct {
    const char* format;
    int argCount;
  } cases[] = {
      {"{x}", 1},         {"{1}", 1},       {"{0}", 0},          {"{0", 1},        {"0}", 1},
      {"{", 1},           {"}", 1},         {"a { b", 1},        {"{0,}", 1},      {"{0,x}", 1},
      {"{ 0}", 1},        {"{-1}", 1},      {"{0:{}", 1},        {"{0:F2", 1},     {"{99999999}", 1},
      {"{0,99999999}", 1}, {"{0:D2}", 1},   {"{}", 1},           {"{0}}", 1},
  };
  for (const auto& c : cases) {
    std::vector<FormatArg> args(static_cast<std::size_t>(c.argCount), FormatArg(1.5));
    EXPECT_THROW(Format(c.format, args), FormatError) << c.format;
  }
}

}  // namespace
}  // namespace engine::text
