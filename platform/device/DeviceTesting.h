#pragma once
// The device tests' set-up: the engine reset, a fresh data folder, the
// desktop bridge (which tests may change), and kxfoundation's stand-in loaded
// from the runner's folder as the runner loads it, back at its defaults.
#include <gtest/gtest.h>

#include <memory>

#include "engine/io/Preferences.h"
#include "engine/io/TempFolder.h"
#include "engine/platform/AdvertisingId.h"
#include "engine/platform/AndroidBridge.h"
#include "engine/platform/NativeLibrary.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/EngineTesting.h"
#include "platform/device/Foundation.h"
#include "platform/device/GameFileUtilAndroid.h"
#include "platform/device/KXOpenUDID.h"
#include "platform/host/SDKMgr.h"

namespace KX::testing {

class DeviceTest : public engine::testing::EngineTest {
 protected:
  DeviceTest() {
    engine::Application::SetPersistentDataPath(data.Path());
    engine::Preferences::Open(data.Path());
    bridge = engine::android::MakeDesktopBridge();
    engine::android::SetBridge(bridge);
    engine::NativeLibrary::SetLibraryFolder(KXW_NATIVE_DIR);
    Reset();
  }
  ~DeviceTest() override {
    Reset();
    engine::Preferences::ResetForTests();
  }

  // kxfoundation's answers from now on (null keeps one).
  void NativeAnswers(const char* country, const char* uuids) {
    stand_in.Entry<void(const char*, const char*)>("KXTest_Foundation_SetAnswers")(country, uuids);
  }

  engine::TempFolder data{"kxw-device"};
  std::shared_ptr<engine::android::FakeAndroidBridge> bridge;
  engine::NativeLibrary stand_in{"kxfoundation"};

 private:
  void Reset() {
    stand_in.Entry<void()>("KXTest_Foundation_Reset")();
    Foundation::ResetForTests();
    KXOpenUDID::ResetForTests();
    GameFileUtilAndroid::mCanWriteStorage = false;
    KXW::SDKMgr::ResetForTests();
  }
};

}  // namespace KX::testing
