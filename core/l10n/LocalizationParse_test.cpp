/*
 * Checks typed texts from the outside, mostly as tables of language, spec and expected result that
 * run through the manager's Parse. The fixture writes small "en" and "de" text tables and resets
 * the manager around each test, because language and registrations live in static state. Check
 * selects the language of a row and compares the result, with "=" standing for an unchanged input.
 * A few tests call the formatters directly, for languages or arguments that are simpler to reach
 * that way.
 */
#include "core/l10n/LocalizationParse.h"

#include <gtest/gtest.h>

#include "core/tables/TableTesting.h"
#include "engine/io/Preferences.h"
#include "engine/runtime/EngineTesting.h"

namespace KXW::Localization {
namespace {

using Mgr = LocalizationMgr;
using P = LocalizationMgr::LocalizationParse;

struct TypedTextTest : engine::testing::EngineTest {
  testing::AssetFolder assets;

  // The resets come first so that a language or preference left by an earlier test cannot affect
  // this one.
  void SetUp() override {
    Mgr::ResetForTests();
    engine::Preferences::ResetForTests();
    // Specs name these rows with an "LC_" prefix. PAIR swaps its arguments, BRACES wraps one in
    // escaped braces, and OPEN ends in an unmatched brace so that formatting fails.
    assets.Write("Assets/Res/i18n/en.tsv",
                 "key\ttext\nGOLD\t{0} gold\nPAIR\t{1} then {0}\nBRACES\t{{{0}}}\nOPEN\t{0} {\n");
    assets.Write("Assets/Res/i18n/de.tsv", "key\ttext\nGOLD\t{0} Gold\n");
  }
  void TearDown() override { Mgr::ResetForTests(); }

  // Static, so that the free function Check can call it without a fixture object.
  static int Id(const std::string& code) {
    for (size_t i = 0; i < Mgr::Languages.size(); ++i)
      if (Mgr::Languages[i] == code) return static_cast<int>(i);
    // Stands for a code that is not in the list; the "xx" rows use it to run without a valid
    // current language.
    return 99;
  }
};

// One row of a table for Check.
struct Case {
  std::string language;  // current language
  std::string spec;
  std::string result;    // "=" for the input itself
};

// Passes an empty parse language, so keys and numbers both follow the row's language.
void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Mgr::SetLanguageID(TypedTextTest::Id(c.language));
    const std::string expected = c.result == "=" ? c.spec : c.result;
    // The language and spec are printed on a mismatch, since the rows of a table share this one
    // line.
    EXPECT_EQ(Mgr::Parse(c.spec, ""), expected) << c.language << " " << c.spec;
  }
}

// Separates the two outcomes for an unusable "typ": missing or unregistered gives the input, empty
// or non-text gives an empty string. The array row stops at the first-character test, and the last
// row shows that blanks around the object are accepted.
TEST_F(TypedTextTest, TextsThatAreNoSpec) {
  Check({
      {"en", "A sentence, not JSON.", "="},
      {"en", "", "="},
      {"en", "{not json", "="},
      {"en", R"([{"typ":"plain","txt":"x"}])", "="},
      {"en", R"({"txt":"no typ"})", "="},
      {"en", R"({"typ":"unknown","txt":"x"})", "="},
      {"en", R"({"typ":"","txt":"x"})", ""},
      {"en", R"({"typ":5,"txt":"x"})", ""},
      {"en", R"(  {"typ":"plain","txt":"spaced"} )", "spaced"},
  });
}

// Placeholders in plain text stay as they are, since no formatting runs. A numeric "txt" gives an
// empty text, a missing one the input.
TEST_F(TypedTextTest, PlainAndVar) {
  Check({
      {"en", R"({"typ":"plain","txt":"as it is {0}"})", "as it is {0}"},
      {"en", R"({"typ":"var","txt":"v"})", "v"},
      {"en", R"({"typ":"plain","txt":12})", ""},
      {"en", R"({"typ":"plain"})", "="},
  });
}

TEST_F(TypedTextTest, KeysWithArguments) {
  // The first row has no "args" and keeps its placeholder, while an empty list further down fails
  // because {0} has no value. In the nested row the inner spec becomes "5 gold", which the outer
  // template turns into "5 gold gold".
  Check({
      {"en", R"({"typ":"lc","txt":"LC_GOLD"})", "{0} gold"},
      {"en", R"({"typ":"lc","txt":"LC_GOLD","args":[{"typ":"int","val":1000000}]})", "1,000,000 gold"},
      {"en", R"({"typ":"lc","txt":"LC_PAIR","args":[{"typ":"plain","txt":"a"},{"typ":"plain","txt":"b"}]})",
       "b then a"},
      {"en", R"({"typ":"lc","txt":"LC_BRACES","args":[{"typ":"plain","txt":"x"}]})", "{x}"},
      {"en",
       R"({"typ":"lc","txt":"LC_GOLD","args":[{"typ":"lc","txt":"LC_GOLD","args":[{"typ":"int","val":5}]}]})",
       "5 gold gold"},
      // A missing key gives the key; its arguments are still interpreted.
      {"en", R"({"typ":"lc","txt":"LC_NONE","args":[{"typ":"int","val":1}]})", "LC_NONE"},
      {"en", R"({"typ":"lc","txt":"LC_NONE","args":[{"typ":"int","val":"x"}]})", "="},
      // An argument whose typ is no non-empty text empties the whole spec.
      {"en", R"({"typ":"lc","txt":"LC_GOLD","args":[{"typ":"","val":1}]})", ""},
      {"en", R"({"typ":"lc","txt":"LC_GOLD","args":[{"typ":null}]})", ""},
      {"en", R"({"typ":"lc","txt":"LC_GOLD","args":[{"typ":"plain","txt":"x"},{"typ":3}]})", ""},
      // Failures anywhere give the input back.
      {"en", R"({"typ":"lc","txt":"LC_GOLD","args":[]})", "="},
      {"en", R"({"typ":"lc","txt":"LC_PAIR","args":[{"typ":"plain","txt":"a"}]})", "="},
      {"en", R"({"typ":"lc","txt":"LC_GOLD","args":{"typ":"plain"}})", "="},
      {"en", R"({"typ":"lc","txt":"LC_GOLD","args":[5]})", "="},
      {"en", R"({"typ":"lc","txt":"LC_GOLD","args":[{"val":5}]})", "="},
      {"en", R"({"typ":"lc","txt":"LC_GOLD","args":[{"typ":"nope"}]})", "="},
      {"en", R"({"typ":"lc","txt":"LC_OPEN","args":[{"typ":"plain","txt":"a"}]})", "="},
      {"en", R"({"typ":"lc","txt":7})", "="},
      {"en", R"({"typ":"lc"})", "="},
  });
}

// Uses different languages for the key and the number, which the tables run by Check cannot do.
TEST_F(TypedTextTest, KeysUseTheParseLanguageAndNumbersTheCurrentOne) {
  // Index 0 has to be "en" here, as the comma in "12,345" comes from that language alone.
  Mgr::SetLanguageID(0);
  const std::string spec = R"({"typ":"lc","txt":"LC_GOLD","args":[{"typ":"int","val":12345}]})";
  EXPECT_EQ(Mgr::Parse(spec, "de"), "12,345 Gold");
  // The parse language is static and keeps its value after the call.
  EXPECT_EQ(P::ParseLanguage, "de");
  Mgr::SetLanguageID(Id("de"));
  // The roles are swapped: an English template around a number that "de" leaves ungrouped.
  EXPECT_EQ(Mgr::Parse(spec, "en"), "12345 gold");
}

TEST_F(TypedTextTest, Integers) {
  // 2.5 and 3.5 pin rounding to even, giving 2 and 4. A fraction is accepted as a JSON number but
  // not as text, so "4.5" in quotes fails. The smallest int64_t still formats, while 1e300 and
  // 18446744073709551615 are out of range and come back unchanged.
  Check({
      {"en", R"({"typ":"int","val":-1234})", "-1,234"},
      {"en", R"({"typ":"int","val":-100000})", "-100,000"},
      {"en", R"({"typ":"int","val":999})", "999"},
      {"en", R"({"typ":"int","val":0})", "0"},
      {"en", R"({"typ":"int","val":-9223372036854775808})", "-9,223,372,036,854,775,808"},
      {"de", R"({"typ":"int","val":-1234})", "-1234"},
      {"cn", R"({"typ":"int","val":12345})", "1 2345"},
      {"cn", R"({"typ":"int","val":1000000})", "100 0000"},
      {"en", R"({"typ":"int","val":"42"})", "42"},
      {"en", R"({"typ":"int","val":2.5})", "2"},
      {"en", R"({"typ":"int","val":3.5})", "4"},
      {"en", R"({"typ":"int","val":true})", "1"},
      {"en", R"({"typ":"int","val":"4.5"})", "="},
      {"en", R"({"typ":"int","val":1e300})", "="},
      {"en", R"({"typ":"int","val":18446744073709551615})", "="},
      {"en", R"({"typ":"int","val":null})", "="},
      {"en", R"({"typ":"int"})", "="},
  });
}

TEST_F(TypedTextTest, FloatsAndPercentages) {
  // Precision 0 fails for "float", which needs a decimal point to split at, but works for
  // "percent". 40000 does not fit int16_t, and "1e39" is a valid double beyond the range of float.
  // "fr" gets neither grouping nor a percent sign.
  Check({
      {"en", R"({"typ":"float","val":1234.56,"precision":1})", "1,234.6"},
      {"en", R"({"typ":"float","val":-1234567.5,"precision":2})", "-1,234,567.50"},
      {"cn", R"({"typ":"float","val":123456.5,"precision":1})", "12 3456.5"},
      {"fr", R"({"typ":"float","val":1234.5,"precision":1})", "1234.5"},
      {"en", R"({"typ":"float","val":"2.25","precision":"2"})", "2.25"},
      {"en", R"({"typ":"float","val":1.5,"precision":0})", "="},
      {"en", R"({"typ":"float","val":1.5,"precision":-1})", "="},
      {"en", R"({"typ":"float","val":1.5,"precision":40000})", "="},
      {"en", R"({"typ":"float","val":"1e39","precision":2})", "="},
      {"en", R"({"typ":"percent","val":0.125,"precision":1})", "12.5%"},
      {"cn", R"({"typ":"percent","val":0.125,"precision":1})", "12.5%"},
      {"fr", R"({"typ":"percent","val":0.125,"precision":1})", "12.5"},
      {"en", R"({"typ":"percent","val":123.45,"precision":0})", "12345%"},
      {"en", R"({"typ":"percent","val":0.5,"precision":0})", "50%"},
      {"en", R"({"typ":"percent","val":0.5})", "="},
  });
}

TEST_F(TypedTextTest, AmountsWithUnits) {
  // The pairs around a limit matter most. 999994 with precision 2 stays "999.99 K", while 999999
  // rounds to "1000.00" and moves up to "1.00 M". In "cn", 99999999 rounds to 10000 万, whose 5
  // digits exceed 9 - 5 = 4, so it becomes "1 亿"; 999900000000 is exactly 9999 亿 and stays. "vi"
  // has no unit table and gives the input.
  Check({
      {"en", R"({"typ":"int_unit","val":99,"precision":0})", "99"},
      {"en", R"({"typ":"int_unit","val":99,"precision":2})", "99.00"},
      {"en", R"({"typ":"int_unit","val":999,"precision":0})", "999"},
      {"en", R"({"typ":"int_unit","val":1000,"precision":0})", "1 K"},
      {"en", R"({"typ":"int_unit","val":1500,"precision":2})", "1.50 K"},
      {"en", R"({"typ":"int_unit","val":999994,"precision":2})", "999.99 K"},
      {"en", R"({"typ":"int_unit","val":1000000,"precision":0})", "1 M"},
      {"en", R"({"typ":"int_unit","val":10000000,"precision":0})", "10 M"},
      {"en", R"({"typ":"int_unit","val":1000000000,"precision":1})", "1.0 B"},
      {"en", R"({"typ":"int_unit","val":1000000000000,"precision":0})", "1 T"},
      {"en", R"({"typ":"int_unit","val":10000000000000000,"precision":0})", "10000 T"},
      {"en", R"({"typ":"int_unit","val":-1500,"precision":1})", "-1.5 K"},
      // The unit follows the digits of the magnitude, so negative amounts get one too.
      {"en", R"({"typ":"int_unit","val":-5000,"precision":0})", "-5 K"},
      {"en", R"({"typ":"int_unit","val":-999,"precision":0})", "-999"},
      // Rounding that reaches the next unit moves up to it.
      {"en", R"({"typ":"int_unit","val":999999,"precision":0})", "1 M"},
      {"en", R"({"typ":"int_unit","val":999999,"precision":2})", "1.00 M"},
      {"en", R"({"typ":"int_unit","val":999999999999999,"precision":0})", "1000 T"},
      {"cn", R"({"typ":"int_unit","val":9999,"precision":0})", "9999"},
      {"cn", R"({"typ":"int_unit","val":20000,"precision":1})", "2.0 万"},
      {"cn", R"({"typ":"int_unit","val":100000000,"precision":0})", "1 亿"},
      {"cn", R"({"typ":"int_unit","val":99999999,"precision":0})", "1 亿"},
      {"cn", R"({"typ":"int_unit","val":1000000000000,"precision":0})", "1 兆"},
      {"cn", R"({"typ":"int_unit","val":999900000000,"precision":0})", "9999 亿"},
      {"de", R"({"typ":"int_unit","val":2500000,"precision":1})", "2.5 Mio."},
      {"ru", R"({"typ":"int_unit","val":3000,"precision":0})", "3 тыс"},
      {"fr", R"({"typ":"int_unit","val":4200000000,"precision":1})", "4.2 Md"},
      {"sp", R"({"typ":"int_unit","val":7000000000000,"precision":0})", "7 B"},
      {"vi", R"({"typ":"int_unit","val":99,"precision":0})", "="},
      {"en", R"({"typ":"int_unit","val":99,"precision":-1})", "="},
  });
  // Calls the formatter directly, so these rows do not depend on the current language. The LL
  // suffixes give the tuples one common type, which the braced list needs.
  for (auto [lang, num, text] : {std::tuple{"jp", 1000000000000LL, "1 兆"}, std::tuple{"jp", 300000000LL, "3 億"},
                                 std::tuple{"kr", 50000LL, "5 만"}, std::tuple{"kr", 2000000000000LL, "2 조"}}) {
    EXPECT_EQ(P::FormatIntUnitByLanguage(lang, num, 0), text) << lang << " " << num;
  }
}

TEST_F(TypedTextTest, NoCommaForms) {
  // Integers, fractions, texts and booleans are written out without grouping; null and arrays have
  // no text and fail. For "float_no_comma" the value is divided by 10000 as an integer, so 99999
  // gives "9.0" and -25000 gives "-2".
  Check({
      {"en", R"({"typ":"int_no_comma","val":1234567})", "1234567"},
      {"en", R"({"typ":"int_no_comma","val":-5})", "-5"},
      {"en", R"({"typ":"int_no_comma","val":1.5})", "1.5"},
      {"en", R"({"typ":"int_no_comma","val":"text"})", "text"},
      {"en", R"({"typ":"int_no_comma","val":false})", "False"},
      {"en", R"({"typ":"int_no_comma","val":null})", "="},
      {"en", R"({"typ":"int_no_comma","val":[1]})", "="},
      {"en", R"({"typ":"float_no_comma","val":25000,"precision":2})", "2.00"},
      {"en", R"({"typ":"float_no_comma","val":99999,"precision":1})", "9.0"},
      {"en", R"({"typ":"float_no_comma","val":-25000,"precision":0})", "-2"},
      {"en", R"({"typ":"float_no_comma","val":25000})", "="},
  });
}

// The "plain" row succeeds because it does not ask for the current language, unlike the two number
// rows.
TEST_F(TypedTextTest, NumbersNeedACurrentLanguage) {
  Check({
      {"xx", R"({"typ":"int","val":1})", "="},
      {"xx", R"({"typ":"percent","val":1,"precision":0})", "="},
      {"xx", R"({"typ":"plain","txt":"fine"})", "fine"},
  });
}

TEST_F(TypedTextTest, NestingIsBounded) {
  // Wraps one plain text in the given number of "lc" specs. The plain core does not count toward
  // the depth limit, which ParseLC alone applies.
  auto nested = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += R"({"typ":"lc","txt":"LC_GOLD","args":[)";
    s += R"({"typ":"plain","txt":"core"})";
    for (int i = 0; i < depth; ++i) s += "]}";
    return s;
  };
  Mgr::SetLanguageID(0);
  std::string ten = "core";
  // Each of the ten levels puts its argument before " gold", so the words pile up behind "core".
  for (int i = 0; i < 10; ++i) ten += " gold";
  EXPECT_EQ(Mgr::Parse(nested(10), ""), ten);
  // Far above the limit of 64: the failure has to pass through the levels already entered and give
  // back the whole input.
  const std::string deep = nested(5000);
  EXPECT_EQ(Mgr::Parse(deep, ""), deep);
}

TEST_F(TypedTextTest, Grouping) {
  struct G {
    std::string num;
    int digit;
    char16_t split;
    std::string out;
  };
  // U+00A0 takes two bytes in UTF-8 and checks that the reversal keeps separators intact. A lone
  // sign and an empty text pass through, and a group size of 0 returns the number untouched.
  for (const G& g : {G{"1000000", 3, u',', "1,000,000"}, G{"-100000", 3, u',', "-100,000"},
                     G{"123", 3, u',', "123"}, G{"1234", 3, u'\u00a0', "1\u00a0234"}, G{"12345", 4, u' ', "1 2345"},
                     G{"", 3, u',', ""}, G{"-", 3, u',', "-"}, G{"12", 0, u',', "12"}}) {
    EXPECT_EQ(P::FormatInteger(g.num, g.digit, g.split), g.out) << g.num;
  }
  // The emoji is four bytes in UTF-8 and has to come out as one character.
  EXPECT_EQ(P::Reverse("ab\U0001F600c"), "c\U0001F600ba");
  EXPECT_EQ(P::FormatIntegerByLangguage("de", "1234567"), "1234567");
}

TEST_F(TypedTextTest, GlobalFunctionsRegisterOnce) {
  Mgr::RegisterFunction("level", [] { return std::vector<std::string>{"1"}; });
  // The second registration under the same name must leave the first function in place.
  Mgr::RegisterFunction("level", [] { return std::vector<std::string>{"2"}; });
  // An ASSERT, because the next line dereferences the result of Find and must not run when the
  // entry is absent.
  ASSERT_EQ(P::mFunctionDic.Count(), 1);
  EXPECT_EQ((*P::mFunctionDic.Find("level"))(), std::vector<std::string>{"1"});
  // Has to change along with the table whenever a type word is added or removed.
  EXPECT_EQ(P::mParseFunctions().Count(), 9);
}

}  // namespace
}  // namespace KXW::Localization
