/*
 * Checks CPU counter parsing against small stat files, the storage size against a faked Java
 * bridge, and the operating system code for Android. The fixture lets a test point the stat path
 * at a temporary folder and install its own bridge, then undoes both afterwards because they are
 * shared by the whole process. Captured log messages show whether a failure was reported as well
 * as answered with a fallback value.
 */
#include "scene/helpers/DeviceUtils.h"

#include <gtest/gtest.h>

#include "core/common/DCapture.h"
#include "engine/io/File.h"
#include "engine/io/TempFolder.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"

namespace KXW {
namespace {

using namespace engine::android;

class DeviceUtilsTest : public engine::testing::EngineTest {
 protected:
  ~DeviceUtilsTest() override {
    DeviceUtils::CpuStatPath = "/proc/stat";
    SetBridge(nullptr);
  }
  // Messages taken from the capture are kept in records, so a second search can still find text
  // that came with an earlier message.
  bool Warned(std::string_view text) {
    for (const auto& r : capture.Take()) records.push_back(r.message);
    for (const auto& m : records)
      if (m.find(text) != std::string::npos) return true;
    return false;
  }
  engine::TempFolder root;
  testing::DCapture capture;
  std::vector<std::string> records;
};

TEST_F(DeviceUtilsTest, CpuStatFixtures) {
  struct Case {
    const char* text;
    std::tuple<int32_t, int32_t, int32_t> want;
    bool warns;
  };
  // The first row shows the columns used: of 10 20 30 40 the second is skipped. The others fail as
  // a whole: 2147483648 is one above the int32 maximum, three numbers are too few, and "ten" is no
  // number.
  for (const Case& c : std::vector<Case>{
           {"cpu  10 20 30 40 50\ncpu0 1 2 3 4 5\n", {10, 30, 40}, false},
           {"cpu  10 20 30 2147483648 50\n", {0, 0, 0}, true},
           {"cpu  10 20 30\n", {0, 0, 0}, true},
           {"cpu  ten 20 30 40\n", {0, 0, 0}, true},
       }) {
    SCOPED_TRACE(c.text);
    DeviceUtils::CpuStatPath = root / "stat";
    engine::File::WriteAllText(DeviceUtils::CpuStatPath, c.text);
    // Both stores are emptied, or one row's warning would count for the next.
    records.clear();
    capture.Take();
    EXPECT_EQ(DeviceUtils::ParseCpuStat(), c.want);
    EXPECT_EQ(Warned("ParseCpuStat failed: "), c.warns);
  }
  DeviceUtils::CpuStatPath = root / "none";
  EXPECT_EQ(DeviceUtils::ParseCpuStat(), (std::tuple<int32_t, int32_t, int32_t>{0, 0, 0}));
  EXPECT_EQ(DeviceUtils::GetCpuUsage(), 0.0f);
}

TEST_F(DeviceUtilsTest, RomSizeThroughTheBridge) {
  auto fake = std::make_shared<FakeAndroidBridge>();
  SetBridge(fake);
  fake->On("android.os.Environment.getDataDirectory", [&](ObjectId, const std::vector<Value>&) -> Value {
    return fake->Make("java.io.File");
  });
  fake->On("android.os.StatFs.<init>", [](ObjectId, const std::vector<Value>&) -> Value { return {}; });
  fake->On("java.io.File.getPath", [](ObjectId, const std::vector<Value>&) -> Value { return std::string("/data"); });
  fake->On("android.os.StatFs.getBlockCountLong", [](ObjectId, const std::vector<Value>&) -> Value { return int64_t{1000}; });
  fake->On("android.os.StatFs.getBlockSizeLong", [](ObjectId, const std::vector<Value>&) -> Value { return int64_t{4096}; });
  // 1000 blocks of 4096 bytes.
  EXPECT_EQ(DeviceUtils::GetDeviceRomSize(), 4096000);

  fake->On("android.os.StatFs.getBlockSizeLong", [](ObjectId, const std::vector<Value>&) -> Value {
    throw AndroidJavaException("no storage", "at android.os.StatFs");
  });
  EXPECT_EQ(DeviceUtils::GetDeviceRomSize(), -1);
  EXPECT_TRUE(Warned("GetDeviceRomSize failed: no storage"));
  EXPECT_TRUE(Warned("at android.os.StatFs"));

  // A result of the wrong type is not treated like a Java exception: it reaches the caller instead
  // of becoming -1.
  fake->On("android.os.StatFs.getBlockSizeLong", [](ObjectId, const std::vector<Value>&) -> Value {
    return std::string("not a number");
  });
  EXPECT_THROW(DeviceUtils::GetDeviceRomSize(), engine::ArgumentError);
}

TEST_F(DeviceUtilsTest, PlatformCode) {
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  EXPECT_EQ(ApplicationUtil::GetOSType(), 11);
}

}  // namespace
}  // namespace KXW
