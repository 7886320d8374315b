/*
 * Exercises the preference store against real folders: a typical test sets values, saves, then
 * mimics a new process by resetting the store and opening the same folder, so what it reads back
 * can only have come from the file. The store is static state shared by the whole program, so the
 * fixture resets it before and after each test; Application's data path is shared too and is reset
 * afterwards. Some tests bind the folder with Open, one lets the store find it through
 * Application, and one runs with no folder at all.
 */
#include "engine/io/Preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/File.h"
#include "engine/io/TempFolder.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"

namespace engine {
namespace {

class PreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override { Preferences::ResetForTests(); }
  // Runs before the fixture's members are destroyed, so the store lets go of the folder before
  // TempFolder removes it.
  void TearDown() override {
    Preferences::ResetForTests();
    Application::ResetForTests();
  }
  // What a new run of the program sees: nothing in memory, then the folder opened.
  void Restart() {
    // The reset forgets values without saving, so later reads see only what the last Save wrote.
    Preferences::ResetForTests();
    Preferences::Open(tmp_.Path());
  }
  TempFolder tmp_;
};

TEST_F(PreferencesTest, TheFileIsReadableByItsOwnerOnly) {
  const std::string path = tmp_ / Preferences::kFileName;
  File::WriteAllText(path, R"({"entries":[]})");
  ::chmod(path.c_str(), 0666);  // an earlier file that anyone could read
  // With the umask cleared no permission bits are masked off, so the 0600 checked below has to
  // come from the store itself.
  const mode_t umask = ::umask(0);
  Preferences::Open(tmp_.Path());
  Preferences::SetString("login_AM_token", "token");
  const bool saved = Preferences::Save();
  ::umask(umask);
  // Checked only now because a failing ASSERT leaves the test at once, and the process umask has
  // to be put back first.
  ASSERT_TRUE(saved);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // st_mode also carries the file type; the mask keeps the permission bits. The 0666 of the
  // earlier file must not carry over to the one that replaces it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Restart();
  EXPECT_EQ(Preferences::GetString("login_AM_token"), "token");
}

TEST_F(PreferencesTest, ValuesSurviveARestart) {
  Preferences::Open(tmp_.Path());
  Preferences::SetString("Entrance_Info_gate_addr", "10.0.0.1:9000");
  Preferences::SetString("LOCALIZATION_LANGUAGE_PLAYER_SETTING", "简体中文");
  Preferences::SetInt("KDB_OUTPUT_ENGINE", 1);
  Preferences::SetInt("min", INT32_MIN);
  // 0.1 has no exact binary form, so the equality after the restart holds only if the file keeps
  // enough digits to give back the same float.
  Preferences::SetFloat("volume", 0.1f);
  // Close to the largest finite float, about 3.4028e38, so a rounding upwards in the file could
  // push it out of range.
  Preferences::SetFloat("big", 3.4e38f);
  Preferences::SetString("empty", "");
  // The explicit length keeps the zero byte, which would otherwise end the string after one byte.
  // These bytes are not valid UTF-8, so JSON text cannot carry them as they are.
  Preferences::SetString("binary", std::string("\xFF\x00\xC3", 3));
  // JSON has no number literal for NaN or the infinities, so these two need a form of their own in
  // the file.
  Preferences::SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
  Preferences::SetFloat("-inf", -std::numeric_limits<float>::infinity());
  Preferences::SetInt(std::string("key\xFE", 4), 7);
  ASSERT_TRUE(Preferences::Save());
  EXPECT_EQ(Preferences::FilePath(), tmp_ / Preferences::kFileName);
  // The preferences file is the only one in the folder, so the save left no temporary file behind.
  EXPECT_EQ(Directory::GetFiles(tmp_.Path()), std::vector<std::string>{tmp_ / Preferences::kFileName});

  Restart();
  EXPECT_EQ(Preferences::GetString("Entrance_Info_gate_addr"), "10.0.0.1:9000");
  EXPECT_EQ(Preferences::GetString("LOCALIZATION_LANGUAGE_PLAYER_SETTING"), "简体中文");
  EXPECT_EQ(Preferences::GetInt("KDB_OUTPUT_ENGINE"), 1);
  EXPECT_EQ(Preferences::GetInt("min"), INT32_MIN);
  EXPECT_EQ(Preferences::GetFloat("volume"), 0.1f);
  EXPECT_EQ(Preferences::GetFloat("big"), 3.4e38f);
  EXPECT_TRUE(Preferences::HasKey("empty"));
  // The non-empty default tells a stored empty string from an absent key.
  EXPECT_EQ(Preferences::GetString("empty", "default"), "");
  EXPECT_EQ(Preferences::GetString("binary"), std::string("\xFF\x00\xC3", 3));
  // NaN is unequal to itself, so EXPECT_EQ could not check it.
  EXPECT_TRUE(std::isnan(Preferences::GetFloat("nan")));
  EXPECT_EQ(Preferences::GetFloat("-inf"), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(Preferences::GetInt(std::string("key\xFE", 4)), 7);
}

TEST_F(PreferencesTest, DefaultsForMissingKeysAndForValuesOfAnotherKind) {
  // No folder is bound in this test: sets and gets work on memory alone.
  Preferences::SetInt("n", 5);
  Preferences::SetString("s", "text");
  EXPECT_EQ(Preferences::GetString("missing"), "");
  EXPECT_EQ(Preferences::GetString("missing", "d"), "d");
  EXPECT_EQ(Preferences::GetInt("missing", -1), -1);
  EXPECT_EQ(Preferences::GetFloat("missing", 2.5f), 2.5f);
  EXPECT_EQ(Preferences::GetString("n", "d"), "d");
  // The stored int 5 is not converted: asking for a float gives the default 9.0, not 5.0.
  EXPECT_EQ(Preferences::GetFloat("n", 9.0f), 9.0f);
  EXPECT_EQ(Preferences::GetInt("s", 3), 3);
  Preferences::SetString("n", "now text");  // a set replaces the kind too
  EXPECT_EQ(Preferences::GetString("n"), "now text");
  EXPECT_EQ(Preferences::GetInt("n", 4), 4);
}

TEST_F(PreferencesTest, DeletionsAreSavedToo) {
  Preferences::Open(tmp_.Path());
  Preferences::SetInt("a", 1);
  Preferences::SetInt("b", 2);
  Preferences::SetInt("c", 3);
  ASSERT_TRUE(Preferences::Save());
  // The first save already holds b, so the second has to write the file without it rather than
  // only add to it.
  Preferences::DeleteKey("b");
  EXPECT_FALSE(Preferences::HasKey("b"));
  ASSERT_TRUE(Preferences::Save());
  Restart();
  EXPECT_TRUE(Preferences::HasKey("a"));
  EXPECT_FALSE(Preferences::HasKey("b"));
  Preferences::DeleteAll();
  EXPECT_FALSE(Preferences::HasKey("a"));
  ASSERT_TRUE(Preferences::Save());
  Restart();
  EXPECT_FALSE(Preferences::HasKey("c"));
}

TEST_F(PreferencesTest, UnsavedChangesAreGoneAfterARestart) {
  Preferences::Open(tmp_.Path());
  Preferences::SetInt("saved", 1);
  ASSERT_TRUE(Preferences::Save());
  Preferences::SetInt("unsaved", 2);
  Restart();
  EXPECT_TRUE(Preferences::HasKey("saved"));
  EXPECT_FALSE(Preferences::HasKey("unsaved"));
}

TEST_F(PreferencesTest, ValuesSetBeforeTheFolderIsKnownOutliveTheLoad) {
  Preferences::Open(tmp_.Path());
  Preferences::SetString("player_guid", "stored");
  Preferences::SetString("other", "stored");
  ASSERT_TRUE(Preferences::Save());
  Preferences::ResetForTests();
  // Set while no folder is bound, so this value has to be merged with the file at the Open below.
  // The merge goes key by key: player_guid keeps "early", while other, not set in this run, comes
  // from the file.
  Preferences::SetString("player_guid", "early");
  EXPECT_FALSE(Preferences::IsOpen());
  EXPECT_FALSE(Preferences::Save());  // nowhere to save yet
  Preferences::Open(tmp_.Path());
  EXPECT_TRUE(Preferences::IsOpen());
  EXPECT_EQ(Preferences::GetString("player_guid"), "early");
  EXPECT_EQ(Preferences::GetString("other"), "stored");
}

TEST_F(PreferencesTest, FollowsTheApplicationDataFolder) {
  Application::SetPersistentDataPath(tmp_.Path());
  Preferences::SetString("player_adid", "first run");
  ASSERT_TRUE(Preferences::Save());
  EXPECT_EQ(Preferences::FilePath(), tmp_ / Preferences::kFileName);

  Preferences::ResetForTests();  // the next run: loaded at first use
  // Application still has its path, as only the store was reset, so this read itself triggers the
  // load.
  EXPECT_EQ(Preferences::GetString("player_adid"), "first run");

  TempFolder other;
  Application::SetPersistentDataPath(other.Path());
  // The changed path is noticed by this call, without an Open in between.
  EXPECT_FALSE(Preferences::HasKey("player_adid"));  // another folder, another store
  Preferences::SetInt("n", 1);
  ASSERT_TRUE(Preferences::Save());
  EXPECT_TRUE(File::Exists(other / Preferences::kFileName));

  Preferences::Open(tmp_.Path());  // an explicit folder wins over the application's
  EXPECT_EQ(Preferences::GetString("player_adid"), "first run");
  // n was saved in the other folder's file, so it must be gone along with that folder's values.
  EXPECT_FALSE(Preferences::HasKey("n"));
}

TEST_F(PreferencesTest, AnUnreadableFileIsSetAsideNotOverwritten) {
  const std::string path = tmp_ / Preferences::kFileName;
  // The contents go wrong at different depths: text that is no JSON, a root that is an array, an
  // int beyond 32 bits, an unknown kind, and a hex key without hex digits.
  const std::vector<std::string> broken = {
      "{not json",
      "[1, 2]",
      R"({"entries": [{"key": "k", "type": "int", "value": 1e20}]})",
      R"({"entries": [{"key": "k", "type": "colour", "value": 1}]})",
      R"({"entries": [{"key": {"hex": "zz"}, "type": "int", "value": 1}]})",
  };
  // The folder is kept between rounds, so the names build up: round 0 gives ".bad", round 1
  // ".bad.1" and round 4 ".bad.4".
  for (size_t i = 0; i < broken.size(); ++i) {
    const std::string& content = broken[i];
    // Every corrupt file is kept, numbered after the first.
    const std::string aside = path + ".bad" + (i == 0 ? "" : "." + std::to_string(i));
    File::WriteAllText(path, content);
    std::vector<std::string> errors;
    int h = Log::AddAnyThreadHandler([&](const std::string& m, const std::string&, LogType t) {
      if (t == LogType::Error) errors.push_back(m);
    });
    Restart();
    // The handler refers to this round's errors vector, so it has to go before the vector does.
    Log::RemoveHandler(h);
    EXPECT_EQ(errors.size(), 1u) << content;
    EXPECT_FALSE(Preferences::HasKey("k")) << content;
    EXPECT_FALSE(File::Exists(path)) << content;
    EXPECT_EQ(File::ReadAllText(aside), content);
    // Saving after the failed load creates a new file at the original path; the copy set aside
    // must stay unchanged.
    Preferences::SetInt("fresh", 1);
    ASSERT_TRUE(Preferences::Save());
    EXPECT_EQ(File::ReadAllText(aside), content);
  }
  EXPECT_EQ(File::ReadAllText(path + ".bad"), broken.front());
}

TEST_F(PreferencesTest, ThreadsSetAndReadAtOnce) {
  Preferences::Open(tmp_.Path());
  std::vector<std::thread> threads;
  // Four threads write 200 keys each, and each saves at i = 0, 50, 100 and 150, so saves overlap
  // with sets from other threads.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        Preferences::SetInt("t" + std::to_string(t) + "_" + std::to_string(i), i);
        Preferences::GetInt("t0_0");
        if (i % 50 == 0) Preferences::Save();
      }
    });
  }
  for (auto& th : threads) th.join();
  // The keys written after i = 150 may not be in a save from the loops, so this one is needed
  // before the restart.
  ASSERT_TRUE(Preferences::Save());
  Restart();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(Preferences::GetInt("t" + std::to_string(t) + "_199", -1), 199);
}

}  // namespace
}  // namespace engine
