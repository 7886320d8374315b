#include "map/camera/camera/MapCameraMgr.h"

void MapCameraMgr::SetCameraSettingsForTests(std::shared_ptr<KXW::Map::MapCameraSetting> normal,
                                             std::shared_ptr<KXW::Map::MapCameraSetting> fte, bool useFte) {
  mCameraHeightSetting = std::move(normal);
  mCameraHeightSettingFTE = std::move(fte);
  mActiveCameraSetting = useFte ? mCameraHeightSettingFTE.get() : mCameraHeightSetting.get();
}

void MapCameraMgr::ResetForTests() {
  mLastCameraHeight = 0.0f;
  mCurrentCameraHeight = 0.0f;
  mCameraHeightSetting.reset();
  mCameraHeightSettingFTE.reset();
  mActiveCameraSetting = nullptr;
}
