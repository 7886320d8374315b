/*
 * Tests language choice and text lookup through the manager's public calls, with table files
 * written for the purpose and a preferences store in a temporary folder. The manager keeps its
 * state in statics, so the fixture resets it and the preferences around a test. The cases follow a
 * text from the lines of a file through the table cache to the fallback on the key, and the
 * language from device default or stored choice to id, code and listeners.
 */
#include "core/l10n/LocalizationMgr.h"

#include <gtest/gtest.h>

#include "core/tables/TableTesting.h"
#include "engine/io/Preferences.h"
#include "engine/io/TempFolder.h"
#include "engine/runtime/EngineTesting.h"

namespace KXW::Localization {
namespace {

using Mgr = LocalizationMgr;

struct LocalizationMgrTest : engine::testing::EngineTest {
  testing::AssetFolder assets;
  testing::DRecords records;
  engine::TempFolder data{"kxw-l10n"};

  // The reset puts the id back to -1, so the first read in a test resolves it from the fresh
  // preferences. No fr table is written here: a test can use fr as a missing file or write its
  // own.
  void SetUp() override {
    Mgr::ResetForTests();
    engine::Preferences::ResetForTests();
    engine::Preferences::Open(data.Path());
    assets.Write("Assets/Res/i18n/en.tsv", "key\ttext\nHELLO\tHello\nBYE\tBye\nEMPTY\t\nGOLD\t{0} gold\n");
    assets.Write("Assets/Res/i18n/de.tsv", "key\ttext\nHELLO\tHallo\nONLY_DE\tNur\n");
  }
  void TearDown() override {
    Mgr::ResetForTests();
    engine::Preferences::ResetForTests();
  }
};

TEST_F(LocalizationMgrTest, TableFileLines) {
  assets.Write("Assets/Res/i18n/fr.tsv",
               "FIRST\tdata on the header line is lost\r\n"
               "A\t  spaced  \textra\tfields\r"
               "B\tline\\nbreak\n"
               "NOTAB\n"
               "\n"
               "A\tsecond\n"
               "C\t\u00e9t\u00e9");
  records.Take();
  const auto& t = Mgr::Load("fr");
  EXPECT_EQ(t.count("LC_FIRST"), 0u);
  EXPECT_EQ(t.at("LC_B"), "line\\nbreak") << "escapes stay as they stand";
  EXPECT_EQ(t.at("LC_A"), "second") << "a repeated key takes the later line";
  EXPECT_EQ(t.at("LC_C"), "\u00e9t\u00e9");
  // A, B and C remain. The header, NOTAB and the blank line add nothing, and the blank line causes
  // no warning either.
  EXPECT_EQ(t.size(), 3u);
  const auto warned = records.Messages();
  ASSERT_EQ(warned.size(), 2u);
  EXPECT_EQ(warned[0], "[LocalizationMgr] Assets/Res/i18n/fr.tsv line 4 has no text: NOTAB");
  EXPECT_EQ(warned[1], "[LocalizationMgr] Assets/Res/i18n/fr.tsv line 6 repeats the key LC_A");

  // The first A above was overwritten, so its spaces and extra field are checked in a separate
  // file.
  assets.Write("Assets/Res/i18n/sp.tsv", "h\nA\t  spaced  \textra\n");
  EXPECT_EQ(Mgr::Load("sp").at("LC_A"), "  spaced  ") << "no trimming, further fields ignored";
}

TEST_F(LocalizationMgrTest, LookupsFallBackToTheKey) {
  EXPECT_EQ(Mgr::Get("LC_HELLO", ""), "Hello");
  EXPECT_EQ(Mgr::Get("LC_HELLO", "de"), "Hallo");
  EXPECT_EQ(Mgr::Get("LC_MISSING", ""), "LC_MISSING");
  EXPECT_EQ(Mgr::Get("LC_EMPTY", ""), "LC_EMPTY");
  EXPECT_EQ(Mgr::Get("", ""), "");
  EXPECT_EQ(Mgr::GetUIString("LC_BYE", "en"), "Bye");
  EXPECT_TRUE(Mgr::HasKeyByStrIndex("LC_EMPTY", "")) << "held, whatever its text";
  EXPECT_FALSE(Mgr::HasKeyByStrIndex("LC_ONLY_DE", ""));
  EXPECT_EQ(Mgr::Parse("LC_HELLO", "de"), "Hallo");
  // Without the LC_ prefix the text goes to the interpreter, which hands plain words back
  // unchanged.
  EXPECT_EQ(Mgr::Parse("plain words", "de"), "plain words");
}

TEST_F(LocalizationMgrTest, TablesAreCachedUntilRealse) {
  EXPECT_EQ(Mgr::Get("LC_HELLO", "en"), "Hello");
  EXPECT_EQ(Mgr::Get("LC_X", "fr"), "LC_X") << "no file: an empty table";
  // Written after the empty fr table was cached, so the new file goes unseen until Realse.
  assets.Write("Assets/Res/i18n/fr.tsv", "h\nX\tix\n");
  EXPECT_EQ(Mgr::Get("LC_X", "fr"), "LC_X") << "a failed load is not retried";
  assets.Write("Assets/Res/i18n/en.tsv", "h\nHELLO\tHi again\n");
  EXPECT_EQ(Mgr::Get("LC_HELLO", "en"), "Hello");
  Mgr::Realse();
  EXPECT_EQ(Mgr::Get("LC_X", "fr"), "ix");
  EXPECT_EQ(Mgr::Get("LC_HELLO", "en"), "Hi again");
  EXPECT_EQ(Mgr::Get("LC_HELLO", "EN"), "LC_HELLO") << "codes are file names as passed";
  EXPECT_EQ(Mgr::mLocalizationDic.count("EN"), 1u);
}

TEST_F(LocalizationMgrTest, DefaultDecidesOnlyWithoutAStoredChoice) {
  struct Case {
    const char* device;
    const char* code;
    int id;
  };
  // ZH, pt and Es are mapped to listed codes, ja falls back to en, and de and RU are listed
  // themselves. The upper-case letters show that codes are lowered first.
  for (const Case& c : {Case{"ZH", "cn", 1}, Case{"pt", "po", 4}, Case{"ja", "en", 0}, Case{"de", "de", 2},
                        Case{"Es", "sp", 7}, Case{"RU", "ru", 6}}) {
    // Clears the id resolved by the previous case; otherwise SetDefault would have no effect on
    // it.
    Mgr::ResetForTests();
    Mgr::SetDefault(c.device);
    EXPECT_EQ(Mgr::LanguageID(), c.id) << c.device;
    EXPECT_EQ(Mgr::GetLocalizationLanguage(), c.code) << c.device;
    Mgr::SetDefault("fr");
    EXPECT_EQ(Mgr::LanguageID(), c.id) << "a resolved id stays";
  }
  Mgr::ResetForTests();
  // The search lowers "DE" and finds id 2, while the log line shows the code as it was stored.
  engine::Preferences::SetString(Mgr::LL_PLAYERPREFS_KEY, "DE");
  Mgr::SetDefault("fr");
  EXPECT_EQ(Mgr::LanguageID(), 2) << "the stored choice wins";
  EXPECT_TRUE(WasLogged(engine::LogType::Log, "CurrentLanguage: DE, mLanguageID: 2"));
}

TEST_F(LocalizationMgrTest, ChoosingALanguageStoresItAndTellsListeners) {
  std::vector<std::pair<std::string, int>> heard;
  // The leading digit tells the two listeners apart, so the expected list also fixes the order in
  // which they are called.
  Mgr::ChaneLanguageEvent.Add([&](std::string code, int id) { heard.emplace_back("1:" + code, id); });
  Mgr::ChaneLanguageEvent.Add([&](std::string code, int id) { heard.emplace_back("2:" + code, id); });
  Mgr::SetLocalizationLanguage("DE");
  EXPECT_EQ(engine::Preferences::GetString(Mgr::LL_PLAYERPREFS_KEY), "DE");
  EXPECT_EQ(Mgr::LanguageID(), 2);
  // The code comes from the list, not from the stored spelling, so "DE" reads back as "de".
  EXPECT_EQ(Mgr::GetLocalizationLanguage(), "de");
  EXPECT_EQ(Mgr::Language(), "DE");
  EXPECT_EQ(heard, (std::vector<std::pair<std::string, int>>{{"1:de", 2}, {"2:de", 2}}));
  EXPECT_EQ(Mgr::Get("LC_HELLO", ""), "Hallo");

  // Remembered across runs (the runner saves the preferences at quit).
  ASSERT_TRUE(engine::Preferences::Save());
  // Reopening the same folder with the id back at -1 stands for the next run, so the 2 has to come
  // from the saved file.
  engine::Preferences::ResetForTests();
  engine::Preferences::Open(data.Path());
  Mgr::ResetForTests();
  EXPECT_EQ(Mgr::LanguageID(), 2);
}

TEST_F(LocalizationMgrTest, WritingTheId) {
  Mgr::SetLanguageID(3);
  EXPECT_EQ(Mgr::LanguageID(), 3) << "no listener: only the id changes";
  // Writing the id leaves the preferences alone; SetLocalizationLanguage is the call that stores a
  // choice.
  EXPECT_FALSE(engine::Preferences::HasKey(Mgr::LL_PLAYERPREFS_KEY));

  std::vector<std::pair<std::string, int>> heard;
  Mgr::ChaneLanguageEvent.Add([&](std::string code, int id) { heard.emplace_back(code, id); });
  Mgr::SetLanguageID(99);
  Mgr::SetLocalizationLanguage("xx");
  EXPECT_EQ(heard, (std::vector<std::pair<std::string, int>>{{"", 99}, {"", -1}}))
      << "an id outside the list comes with the empty code";
}

TEST_F(LocalizationMgrTest, UnlistedStoredCode) {
  engine::Preferences::SetString(Mgr::LL_PLAYERPREFS_KEY, "xx");
  EXPECT_EQ(Mgr::LanguageID(), -1);
  EXPECT_EQ(Mgr::LanguageID(), -1);
  EXPECT_EQ(CountLogged(engine::LogType::Log), 2u) << "every read repeats the lookup";
  // With id -1 lookups still work, as the first listed language steps in, whereas Language gives
  // an empty text.
  EXPECT_EQ(Mgr::GetLocalizationLanguage(), "en");
  EXPECT_EQ(Mgr::Language(), "");
  EXPECT_EQ(Mgr::Get("LC_HELLO", ""), "Hello");
  EXPECT_TRUE(Mgr::HasKey("LC_HELLO", 0));
}

TEST_F(LocalizationMgrTest, HasKeyAndGetTextLanguages) {
  Mgr::SetLocalizationLanguage("de");
  EXPECT_TRUE(Mgr::HasKey("LC_ONLY_DE", 0)) << "0 means the current language, not en";
  EXPECT_TRUE(Mgr::HasKey("LC_ONLY_DE", -1));
  // The list has 9 entries, so 9 is the first id past its end and means the current language.
  EXPECT_TRUE(Mgr::HasKey("LC_ONLY_DE", 9));
  // Id 3 is fr, which has no file here, so its table is empty.
  EXPECT_FALSE(Mgr::HasKey("LC_ONLY_DE", 3));
  EXPECT_TRUE(Mgr::HasKey("LC_ONLY_DE", 2));

  Mgr::SetLocalizationLanguage("en");
  EXPECT_EQ(Mgr::GetText("LC_HELLO", 3), "Hello") << "the language argument has no effect";
  // The argument 1500 is written with a thousands separator and put in place of {0} in the English
  // text.
  EXPECT_EQ(Mgr::GetText(R"({"typ":"lc","txt":"LC_GOLD","args":[{"typ":"int","val":1500}]})", 2), "1,500 gold");

  // With an empty list HasKey answers false before it loads a table. The next reset fills the list
  // again.
  Mgr::Languages.clear();
  EXPECT_FALSE(Mgr::HasKey("LC_HELLO", 0));
}

TEST_F(LocalizationMgrTest, InitLoadsTheStoredLanguageFromItsFolder) {
  assets.Write("Assets/Custom/de.tsv", "h\nHELLO\tServus\n");
  engine::Preferences::SetString(Mgr::LL_PLAYERPREFS_KEY, "de");
  records.Take();
  Mgr::Init("Custom/");
  EXPECT_EQ(Mgr::GetLanguageFileName("en"), "Assets/Custom/en.tsv");
  // Init loaded the stored language, de, and nothing else, so there is one table.
  EXPECT_EQ(Mgr::mLocalizationDic.size(), 1u);
  EXPECT_EQ(Mgr::Get("LC_HELLO", "de"), "Servus");
  EXPECT_EQ(records.Messages(), (std::vector<std::string>{"LocalizationMgr Init", "LocalizationMgr Over"}));
  // An empty path brings back the default folder. The de table read from Custom/ stays cached, as
  // Init does not clear the tables.
  Mgr::Init("");
  EXPECT_EQ(Mgr::GetLanguageFileName("en"), "Assets/Res/i18n/en.tsv");
}

TEST_F(LocalizationMgrTest, RegisterFunctionChecksItsArguments) {
  records.Take();
  Mgr::RegisterFunction("", [] { return std::vector<std::string>{"x"}; });
  Mgr::RegisterFunction("name", nullptr);
  auto logged = records.Take();
  // One error per refused call: the first for its empty name, the second for its empty function.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].Message, "[LocalizationMgr] RegisterFunction error： globaData or function is error");
  EXPECT_EQ(logged[0].Type, Debugger::KDBLogNode::KDBLogType::Error);
}

}  // namespace
}  // namespace KXW::Localization
