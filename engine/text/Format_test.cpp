/*
 * Checks composite formatting from the caller's side: a table of formats, arguments and expected
 * texts, the variadic form, heap use, and malformed placeholders that must throw. The global
 * operator new is replaced so that each allocation bumps a per-thread counter, and the heap test
 * compares that counter before and after a run of calls. The tables go through the vector form of
 * Format, while the heap test uses the variadic forms, which read texts in place.
 */
#include "engine/text/Format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

// Heap allocations made by this thread, for the tests that formatting makes none.
namespace {
thread_local long tAllocations = 0;
}  // namespace

// A zero-byte request becomes one byte because malloc(0) may return null, which would be mistaken
// here for running out of memory. Both operator delete forms below must release with free to match
// this malloc.
void* operator new(std::size_t n) {
  ++tAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace engine::text {
namespace {

TEST(FormatTest, PlaceholdersAlignmentAndFormatParts) {
  // The callback picks its own default, "F1", when the placeholder has no format part, so one
  // argument gives "(1.0, 2.5)" for {0} and "(1.00, 2.50)" for {0:F2}.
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

TEST(FormatTest, ResultsWithinTheBufferTakeNoHeapMemory) {
  // The text is long enough that copying it into a std::string would allocate, so a zero count
  // shows that the variadic form only views it.
  const std::string name = "a name longer than any short-string room";
  FormatBuffer out;
  const long before = tAllocations;
  FormatTo(out, "{0} of {1}|", 3, int64_t{10});
  FormatTo(out, "{0:F2}|{1:0.00}|{2:E3}|{3:N2}|{4:P1}|", 3.14159, 1.005, 12345.678, 1234567.891, 0.256f);
  FormatTo(out, "{0,-8}|{1:X}|{2,6}|", "ab", 48879, name.substr(0, 3).size());
  FormatTo(out, "{0}|{1}|{2}|{3:R}|{4:D5}", name, true, 0.1 + 0.2, 1e300, -42);
  // The count is taken before any EXPECT runs, so allocations made by the test framework can't be
  // charged to formatting.
  const long made = tAllocations - before;
  EXPECT_EQ(made, 0);
  EXPECT_EQ(out.view(),
            "3 of 10|3.14|1.01|1.235E+004|1,234,567.89|25.6 %|ab      |BEEF|     3|"
            "a name longer than any short-string room|True|0.30000000000000004|1E+300|-00042");
  // A short result as a string takes none either; a long one takes its own room only.
  long mark = tAllocations;
  EXPECT_EQ(Format("{0:F2} of {1}", 2.5, 10), "2.50 of 10");
  EXPECT_EQ(tAllocations - mark, 0);
  mark = tAllocations;
  EXPECT_EQ(Format("{0}: {1}", name, 1).size(), name.size() + 3);
  // The single allocation is the returned string itself; the text still fits in the buffer's
  // inline room.
  EXPECT_EQ(tAllocations - mark, 1);
  // Past the inline room the buffer grows and keeps what it holds.
  for (int i = 0; i < 40; ++i) FormatTo(out, "[{0,5}]", i);
  // Each item is seven characters wide, so the last fourteen hold exactly the final two items.
  EXPECT_EQ(out.view().substr(out.size() - 14), "[   38][   39]");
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
    // The argument is a double on purpose: "{0:D2}" belongs in this table only because D is
    // refused for floating values, while an integer would accept it.
    std::vector<FormatArg> args(static_cast<std::size_t>(c.argCount), FormatArg(1.5));
    EXPECT_THROW(Format(c.format, args), FormatError) << c.format;
  }
}

}  // namespace
}  // namespace engine::text
