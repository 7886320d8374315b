#include "platform/device/KXOpenUDID.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "engine/io/File.h"
#include "engine/io/FileTesting.h"
#include "engine/platform/DeviceFacts.h"
#include "platform/device/DeviceTesting.h"

namespace KX {
namespace {

using engine::Preferences;

class KXOpenUDIDTest : public testing::DeviceTest {
 protected:
  // Two ids, separated by a comma; the tests expect the first one in the UDID.
  KXOpenUDIDTest() { NativeAnswers(nullptr, "a1b2c3d4e5f60718,second"); }

  std::string FilePath() const { return data.Path() + "/sdcard/ORVANTA-KX-STORAGE/KXW/ORVANTA-KX-NEWUDIDs"; }
  // What a reinstall leaves: the shared file, no preferences.
  void Reinstall() {
    // The preference file is deleted between the reset and the reopening, so Open finds no stored
    // values. The statics of KXOpenUDID are reset too, as a new process would start with them.
    engine::Preferences::ResetForTests();
    std::filesystem::remove(data / engine::Preferences::kFileName);
    engine::Preferences::Open(data.Path());
    KXOpenUDID::ResetForTests();
  }
};

TEST_F(KXOpenUDIDTest, FirstStartComposesFromTheGuidAndKeepsIt) {
  KXOpenUDID::Init();
  EXPECT_TRUE(KXOpenUDID::hasOldAndroidID());  // this run made the GUID
  const std::string guid = Preferences::GetString("player_guid");
  EXPECT_TRUE(std::regex_match(guid, std::regex("[0-9a-f]{32}"))) << guid;
  EXPECT_EQ(Preferences::GetString("player_android_id"), "a1b2c3d4e5f60718");

  const std::string udid = KXOpenUDID::GetUDID();
  EXPECT_EQ(udid, "a1b2c3d4e5f60718$" + guid);
  EXPECT_EQ(Preferences::GetString("kxq_udid_new"), udid);
  EXPECT_EQ(engine::File::ReadAllText(FilePath()), udid + "\n");

  // The advertising id arrives later; the UDID stays.
  engine::AdvertisingId::SetAnswer({true, "ad-9", true, ""});
  // The answer is delivered by the player's step, not by Init itself, and one answer serves both
  // the advertising and the Google key.
  KXOpenUDID::Init();
  player.Step(0.02);
  EXPECT_EQ(KXOpenUDID::GetADID(), "ad-9");
  EXPECT_EQ(KXOpenUDID::GetGAID(), "ad-9");
  EXPECT_EQ(KXOpenUDID::GetUDID(), udid);
}

TEST_F(KXOpenUDIDTest, StoredAdvertisingIdGivesTheAtForm) {
  Preferences::SetString("player_adid", "ad-7");
  Preferences::SetString("player_guid", "0123456789abcdef0123456789abcdef");
  // The GUID set above is found, so none is made and the flag stays false. The advertising id then
  // takes the GUID's place in the UDID.
  KXOpenUDID::VarifyGUID();
  EXPECT_FALSE(KXOpenUDID::hasOldAndroidID());
  EXPECT_EQ(KXOpenUDID::GetUDID(), "a1b2c3d4e5f60718@ad-7");
}

TEST_F(KXOpenUDIDTest, ReinstallRestoresTheUdidFromTheFile) {
  const std::string udid = KXOpenUDID::GetUDID();
  Reinstall();
  // A UDID composed now would start with this other id, so an equal UDID below can only come from
  // the file.
  NativeAnswers(nullptr, "other-device-id");
  EXPECT_EQ(KXOpenUDID::GetUDID(), udid);
  EXPECT_EQ(Preferences::GetString("kxq_udid_new"), udid);  // written back
  EXPECT_EQ(engine::File::ReadAllText(FilePath()), udid + "\n");
}

TEST_F(KXOpenUDIDTest, AFullDiskWhileTheUdidIsWrittenBackKeepsTheFile) {
  const std::string udid = KXOpenUDID::GetUDID();
  Reinstall();
  {
    // The file is written back as it is read, and the disk is full.
    const engine::testing::FileSizeLimit full(4);
    EXPECT_EQ(KXOpenUDID::GetUDID(), udid);
  }
  EXPECT_TRUE(WasLogged(engine::LogType::Error, "FileUtil.WriteFile: {"));
  EXPECT_EQ(engine::File::ReadAllText(FilePath()), udid + "\n");
  // The next start after another reinstall still finds this device's UDID.
  Reinstall();
  NativeAnswers(nullptr, "other-device-id");
  EXPECT_EQ(KXOpenUDID::GetUDID(), udid);
}

TEST_F(KXOpenUDIDTest, FileThatHoldsNoUdidIsNotUsed) {
  // Too long for the 256 limit, a control character, and bytes outside ASCII. The literal is split
  // after \x01 because the hex escape would otherwise take "def" as further digits.
  for (const std::string& text : {std::string(300, 'x'), std::string("abc\x01" "def"), std::string("caf\xC3\xA9")}) {
    Reinstall();
    // The first pass has no storage folder yet, and the file is written here without the helper
    // that would make it.
    std::filesystem::create_directories(std::filesystem::path(FilePath()).parent_path());
    engine::File::WriteAllText(FilePath(), text);
    const std::string udid = KXOpenUDID::GetUDID();
    // rfind from position 0 tests for a prefix; the GUID after it is new on each pass.
    EXPECT_EQ(udid.rfind("a1b2c3d4e5f60718$", 0), 0u) << udid;
  }
  EXPECT_TRUE(WasLogged(engine::LogType::Warning, "KXOpenUDID: the UDID file holds no UDID"));
  EXPECT_EQ(KXOpenUDID::AcceptFileUdid("id$guid\r\n"), "id$guid");
  EXPECT_EQ(KXOpenUDID::AcceptFileUdid(std::string(256, 'u')), std::string(256, 'u'));
}

TEST_F(KXOpenUDIDTest, WithoutPermissionTheUdidLivesInThePreferences) {
  Preferences::SetString("player_adid", "ad-7");
  engine::android::Desktop().storagePermissionGranted = false;
  EXPECT_EQ(KXOpenUDID::GetUDID(), "a1b2c3d4e5f60718@ad-7");
  // Needs both conditions: a missing advertising id alone would turn the file on again.
  EXPECT_FALSE(KXOpenUDID::mNeedReadeExt);
  EXPECT_FALSE(std::filesystem::exists(FilePath()));
}

TEST_F(KXOpenUDIDTest, DeviceIdentifierOfZerosIsStoredEmpty) {
  auto facts = engine::Device::Facts();
  facts.deviceUniqueIdentifier = "00000000-0000-0000-0000-000000000000";
  engine::Device::SetFacts(facts);
  EXPECT_EQ(KXOpenUDID::GetDeviceUniqueIdentifier(), "");
  EXPECT_TRUE(Preferences::HasKey("device_id"));
  // The default "unset" would come back for a missing key, so "" proves that an empty value was
  // stored.
  EXPECT_EQ(Preferences::GetString("device_id", "unset"), "");
  facts.deviceUniqueIdentifier = "f00d";
  engine::Device::SetFacts(facts);
  EXPECT_EQ(KXOpenUDID::GetDeviceUniqueIdentifier(), "f00d");
}

TEST_F(KXOpenUDIDTest, MissingAndroidIdIsLoggedAndTriedAgain) {
  NativeAnswers(nullptr, "");
  // The list's one element is empty: stored as it is, so the next run asks again.
  EXPECT_EQ(KXOpenUDID::VarifyAndroidID(), "");
  // The stored "" counts as missing, so GetAndroidID asks again and gets the new answer.
  NativeAnswers(nullptr, "late-id");
  EXPECT_EQ(KXOpenUDID::GetAndroidID(), "late-id");
}

TEST_F(KXOpenUDIDTest, GoogleIdWhileAnotherCallerWaitsStoresNothing) {
  EXPECT_TRUE(Foundation::RequestGoogleAdvertisingID([](const std::string&) {}));
  engine::AdvertisingId::SetAnswer({true, "g-1", true, ""});
  // The first request is still waiting, so this one's callback does not run and the answer goes to
  // the empty callback above.
  KXOpenUDID::VarifyGoogleAID();
  player.Step(0.02);
  EXPECT_EQ(KXOpenUDID::GetGAID(), "");
}

}  // namespace
}  // namespace KX
