/*
 * Checks the device facts from JSON file to Lua script, then the Android bridge, first with the
 * desktop's answers and then with a scripted fake. The tests change process-wide state such as the
 * facts, the bridge, the data path and the screen size. The fixture's destructor puts the facts
 * and the bridge back, so a test that replaces either needs no cleanup of its own.
 */
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include "engine/io/File.h"
#include "engine/io/TempFolder.h"
#include "engine/lua/LuaEnv.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/DeviceFacts.h"
#include "engine/render/Screen.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"

namespace engine {
namespace {

using android::AndroidJavaClass;
using android::AndroidJavaException;
using android::AndroidJavaObject;

class PlatformTest : public testing::EngineTest {
 protected:
  // This body runs before the members are destroyed, so both resets happen while the temporary
  // folder object still exists.
  ~PlatformTest() override {
    android::ResetForTests();
    Device::ResetForTests();
  }
  TempFolder folder;
};

TEST_F(PlatformTest, DeviceFactsComeFromAFileWithTypedChecks) {
  // Holds only while no earlier test has left its own facts behind. Both sides take the host name,
  // machine id and locale from the same desktop.
  EXPECT_EQ(Device::Facts(), DeviceFacts());  // the documented defaults
  File::WriteAllText(folder / "phone.json", R"({"processorCount": 6, "processorFrequency": 2400,
      "processorType": "ARMv8", "graphicsDeviceVendor": "ARM", "graphicsDeviceName": "Mali-G76",
      "systemMemorySize": 4096, "deviceModel": "KX Phone 6"})");
  DeviceFacts f = Device::Load(folder / "phone.json");
  EXPECT_EQ(f.processorCount, 6);
  EXPECT_EQ(f.processorFrequency, 2400);
  EXPECT_EQ(f.graphicsDeviceName, "Mali-G76");
  EXPECT_EQ(f.deviceModel, "KX Phone 6");
  EXPECT_EQ(f.operatingSystem, DeviceFacts().operatingSystem);  // missing keys keep the defaults
  Device::SetFacts(f);
  EXPECT_EQ(Device::Facts().systemMemorySize, 4096);
  // Covers the keys that the file above leaves out, apart from operatingSystem. Parse only returns
  // these facts; the stored ones stay those set from the file.
  const DeviceFacts more = Device::Parse(R"({"deviceName": "Pixel", "deviceUniqueIdentifier": "f00d",
      "systemLanguage": "ChineseTraditional", "graphicsDeviceType": "Vulkan", "graphicsMemorySize": 2048})");
  EXPECT_EQ(more.deviceName, "Pixel");
  EXPECT_EQ(more.deviceUniqueIdentifier, "f00d");
  EXPECT_EQ(more.systemLanguage, SystemLanguage::ChineseTraditional);
  EXPECT_EQ(more.graphicsDeviceType, "Vulkan");
  EXPECT_EQ(more.graphicsMemorySize, 2048);

  // Each message is a fragment to be found in the error text, so the prefix and the end of the
  // wording may change without breaking a case.
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {"[]", "not a JSON object"},
      {"{", "not a JSON object"},
      {R"({"processorCount": "six"})", "\"processorCount\" must be a whole number"},
      {R"({"processorCount": 0})", "\"processorCount\" must be a whole number"},
      {R"({"processorCount": 2.5})", "\"processorCount\" must be a whole number"},
      {R"({"deviceModel": 7})", "\"deviceModel\" must be a text"},
      {R"({"cores": 6})", "unknown key \"cores\""},
      {R"({"systemLanguage": "Klingon"})", "\"systemLanguage\" names no language"},
      {R"({"graphicsMemorySize": -1})", "\"graphicsMemorySize\" must be a whole number"},
  };
  for (const Case& c : cases) {
    try {
      Device::Parse(c.json);
      // Reached only when Parse accepts the bad input. An exception of another type is not caught
      // here and fails the test as well.
      ADD_FAILURE() << c.json;
    } catch (const DeviceFactsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.json << ": " << e.what();
    }
  }
  EXPECT_THROW(Device::Load(folder / "none.json"), DeviceFactsError);
  // The 6 comes from the SetFacts call above; the default is 8, so a reset to defaults would show
  // up too.
  EXPECT_EQ(Device::Facts().processorCount, 6);  // a bad file changes nothing
}

TEST_F(PlatformTest, ScriptsReadTheFacts) {
  DeviceFacts f;
  f.processorCount = 6;
  f.deviceModel = "KX Phone 6";
  Device::SetFacts(f);
  lua::LuaEnv env;
  auto r = env.DoString("return engine.Device.processorCount, engine.Device.deviceModel");
  ASSERT_EQ(r.size(), 2u);
  // The fact has to arrive in Lua as a number equal to 6, not as text.
  EXPECT_EQ(r[0], lua::LuaValue(6));
  EXPECT_EQ(r[1], lua::LuaValue("KX Phone 6"));
}

TEST_F(PlatformTest, TheDesktopBridgeAnswersStorageAndTheDisplayFrame) {
  // The bridge is expected to report this folder as the data directory, which ties the storage
  // answers to a path the test knows.
  Application::SetPersistentDataPath(folder.Path());
  Screen::SetResolution(1080, 2340);
  {
    // The inner braces matter: the wrappers must be destroyed before the count of live objects is
    // checked below.
    AndroidJavaObject dir = AndroidJavaClass("android.os.Environment").CallStatic<AndroidJavaObject>("getDataDirectory");
    const std::string path = dir.Call<std::string>("getPath");
    EXPECT_EQ(path, folder.Path());
    AndroidJavaObject stat("android.os.StatFs", path);
    const int64_t bytes = stat.Call<int64_t>("getBlockCountLong") * stat.Call<int64_t>("getBlockSizeLong");
    struct statvfs fs {};
    ASSERT_EQ(::statvfs(folder.Path().c_str(), &fs), 0);
    // Compares the total size of the file system, not its free space: 1000 blocks of 4096 bytes
    // would give 4,096,000.
    EXPECT_EQ(bytes, static_cast<int64_t>(fs.f_blocks) * static_cast<int64_t>(fs.f_frsize));

    AndroidJavaObject activity = AndroidJavaClass(android::kPlayerClass).GetStatic<AndroidJavaObject>("currentActivity");
    AndroidJavaObject view = activity.Get<AndroidJavaObject>("mPlayer").Call<AndroidJavaObject>("getView");
    AndroidJavaObject rect("android.graphics.Rect");
    // The rectangle is passed as an argument and filled in by the call, so its size is read from
    // rect afterwards.
    view.Call("getWindowVisibleDisplayFrame", rect);
    EXPECT_EQ(rect.Call<int32_t>("height"), 2340);
    EXPECT_EQ(rect.Call<int32_t>("width"), 1080);
    // Shows that the bridge does count objects while they are held; without this the zero below
    // could pass with no counting at all.
    EXPECT_GT(android::CurrentBridge().LiveObjects(), 0u);
  }
  EXPECT_EQ(android::CurrentBridge().LiveObjects(), 0u);  // every object released with its holder
}

TEST_F(PlatformTest, AndroidSideErrorsAreTheirOwnKind) {
  auto fake = std::make_shared<android::FakeAndroidBridge>();
  // Handlers are keyed by class name, a dot and the method name. This one throws, to show that
  // message and Java stack trace both reach the caller.
  fake->On("android.os.Environment.getDataDirectory", [](android::ObjectId, const std::vector<android::Value>&)
                                                          -> android::Value {
    throw AndroidJavaException("java.lang.SecurityException: denied", "\tat Environment.getDataDirectory\n");
  });
  fake->On("kx.Numbers.answer", [](android::ObjectId, const std::vector<android::Value>&) -> android::Value {
    return int32_t{42};
  });
  android::SetBridge(fake);
  AndroidJavaClass env("android.os.Environment");
  try {
    env.CallStatic<AndroidJavaObject>("getDataDirectory");
    ADD_FAILURE();
  } catch (const AndroidJavaException& e) {
    EXPECT_NE(std::string(e.what()).find("denied"), std::string::npos);
    EXPECT_NE(e.JavaStackTrace().find("getDataDirectory"), std::string::npos);
  }
  EXPECT_THROW(env.CallStatic<int32_t>("getRootDirectory"), AndroidJavaException);  // unknown: Android side
  AndroidJavaClass numbers("kx.Numbers");
  EXPECT_EQ(numbers.CallStatic<int32_t>("answer"), 42);
  // The handler gives a 32-bit value, and reading it as a 64-bit one is accepted as widening.
  EXPECT_EQ(numbers.CallStatic<int64_t>("answer"), 42);
  try {
    // No conversion from number to text is made, so the mismatch must surface as ArgumentError.
    numbers.CallStatic<std::string>("answer");  // our misuse, not the Android side's
    ADD_FAILURE();
  } catch (const AndroidJavaException&) {
    ADD_FAILURE() << "a type mismatch is no Android-side error";
  } catch (const ArgumentError& e) {
    EXPECT_NE(std::string(e.what()).find("gave int, not string"), std::string::npos) << e.what();
  }
  EXPECT_THROW(AndroidJavaObject().Call<int32_t>("x"), NullReferenceError);
  // The class wrappers env and numbers are still in scope here, so they must not count as live
  // objects.
  EXPECT_EQ(fake->LiveObjects(), 0u);
}

}  // namespace
}  // namespace engine
