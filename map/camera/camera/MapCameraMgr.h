#pragma once
// The camera manager's height and table state, which the map reads: the
// current and previous camera height and the active camera height table
// (normal or first-time experience).
#include <memory>

#include "map/camera/facade/MapCameraSetting.h"

class MapCameraMgr {
 public:
  // Clamped height of the last move that changed the view centre.
  static float currentCameraHeight() { return mCurrentCameraHeight; }
  // Height of the camera object before that move.
  static float lastCameraHeight() { return mLastCameraHeight; }
  // The active table; null until the tables are loaded.
  static KXW::Map::MapCameraSetting* cameraSetting() { return mActiveCameraSetting; }
  static bool IsFTECameraSetting() {
    return mActiveCameraSetting != nullptr && mActiveCameraSetting == mCameraHeightSettingFTE.get();
  }

  // Installs the two tables and activates one, for tests of the code that reads them.
  static void SetCameraSettingsForTests(std::shared_ptr<KXW::Map::MapCameraSetting> normal,
                                        std::shared_ptr<KXW::Map::MapCameraSetting> fte, bool useFte);
  static void SetCameraHeightsForTests(float current, float last) {
    mCurrentCameraHeight = current;
    mLastCameraHeight = last;
  }
  static void ResetForTests();

 private:
  static inline float mLastCameraHeight = 0.0f;
  static inline float mCurrentCameraHeight = 0.0f;
  static inline std::shared_ptr<KXW::Map::MapCameraSetting> mCameraHeightSetting;
  static inline std::shared_ptr<KXW::Map::MapCameraSetting> mCameraHeightSettingFTE;
  static inline KXW::Map::MapCameraSetting* mActiveCameraSetting = nullptr;
};
