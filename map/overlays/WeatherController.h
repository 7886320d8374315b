#pragma once
// The world map's day, dusk and night lighting. WeatherController owns the
// current lighting (two tint colours published to every shader, the colour of
// the scene's real-time light and the three ambient colours) and blends it on
// request, over real time, towards one of three moods, switching the night
// lights on or off part-way. Night lights register themselves while they are
// enabled; their registry and state are process-wide. S4's LightingMgr writes
// the ambient and light colours too: the two stay independent and the last
// write holds. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/Lighting.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Routine.h"
#include "engine/runtime/RoutineRunner.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

class CameraAutoHide;
class LightOnObject;

class WeatherController : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "WeatherController";
  static constexpr const char* kNightColor = "_NightColor1";
  static constexpr const char* kNightColorMapObject = "_NightColorMapObject_";
  static constexpr const char* kLightColor = "_LightColor0";

  enum class ELightColorType : int32_t { DayTime = 0, Dusk = 1, Night = 2 };

  // One mood's six colours; a new set is all (0, 0, 0, 0).
  class LightColorSetting {
   public:
    engine::Color nightColor{0, 0, 0, 0};
    engine::Color nightColorMapObject{0, 0, 0, 0};
    engine::Color realTimeLightColor0{0, 0, 0, 0};
    engine::Color skyColor{0, 0, 0, 0};
    engine::Color equatorColor{0, 0, 0, 0};
    engine::Color groundColor{0, 0, 0, 0};
  };
  using Setting = std::shared_ptr<LightColorSetting>;

  // The longest random delay, in seconds, of a night light following a delayed switch.
  static inline float DelaySetLightTime = 1;

  static void InitGlobalColor();
  // Records the state and switches every registered night light.
  static void TurnOnLight(bool isOn, bool isDelay);
  static void RegLightOnObjects(LightOnObject* go);
  static void UnRegLightOnObjects(LightOnObject* go);
  static const std::vector<engine::Ref<LightOnObject>>& LightOnObjects() { return mLightOnObjects; }
  static bool TurnOnLightState() { return mTurnOnLight; }
  static void ResetForTests();

  bool AutoSimulate = false;
  std::string MapGroundCameraPath = "MapRoot/MapCamera/CameraController/Map Ground";
  bool InitComplete = false;
  Setting DayTimeColorSettings;
  Setting DuskColorSettings;
  Setting NightColorSettings;

  engine::Color nightColor{0, 0, 0, 0};
  engine::Color nightColorMapObject{0, 0, 0, 0};
  engine::Color realTimeLightColor0{0, 0, 0, 0};
  engine::Color skyColor{0, 0, 0, 0};
  engine::Color equatorColor{0, 0, 0, 0};
  engine::Color groundColor{0, 0, 0, 0};
  engine::Color lastNightColor{0, 0, 0, 0};
  engine::Color lastNightColorMapObject{0, 0, 0, 0};
  engine::Color lastRealTimeLightColor{0, 0, 0, 0};
  engine::Color lastSkyColor{0, 0, 0, 0};
  engine::Color lastEquatorColor{0, 0, 0, 0};
  engine::Color lastGroundColor{0, 0, 0, 0};
  engine::Ref<engine::Light> realTimeLight;

  // Kept for the scripts; nothing reads them.
  bool saveNightColor = false;
  bool testChange = false;
  bool stopTest = false;
  bool switchLight = false;
  bool useDefaultNightColor = false;

  WeatherController() = default;
  WeatherController(const WeatherController& o);

  // Starts a change to the mood (0, 1 or 2) over fadeInTime seconds of real
  // time, switching the night lights once lightOnTime has passed; false for
  // any other mood. A change still blending stops, and the new one starts
  // from the colours it reached.
  bool ChangeLightNow(int32_t colorType, float fadeInTime, float lightOnTime);
  void SetDayTimeColor(Setting c) { DayTimeColorSettings = std::move(c); }
  void SetDuskColor(Setting c) { DuskColorSettings = std::move(c); }
  void SetNightColor(Setting c) { NightColorSettings = std::move(c); }
  void ApplyColorSettings(bool updateCamera);
  void SetEnableAutoSimulate(bool enable);

  Setting GetColorSettingByType(ELightColorType type) const;
  void SaveLightColorSetting(LightColorSetting& c) const;
  void Lerp2Color(const LightColorSetting& from, const LightColorSetting& to, float f);
  bool IsColorChanged() const;

  // The set the next change starts from.
  const Setting& fromColorSettings() const { return mFromColorSettings; }
  CameraAutoHide* groundCameraController() const;
  bool isBlending() const { return mBlending; }

  void Awake() override;
  // Empty; scripts may call them.
  void OnEnable() override {}
  void Start() override {}
  void Update() override {}

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<WeatherController>(); }
  void RemapReferences(const engine::CloneMap& map) override { realTimeLight = map.Map(realTimeLight); }

 private:
  engine::Routine StartUp();
  engine::Routine Blend(Setting from, Setting to, float fadeInTime, float lightOnTime);

  static inline std::vector<engine::Ref<LightOnObject>> mLightOnObjects;
  static inline bool mTurnOnLight = false;

  Setting mFromColorSettings;
  std::shared_ptr<engine::RoutineHandle> mSimulateHandler;
  std::shared_ptr<engine::RoutineHandle> mBlendHandler;
  bool mBlending = false;
  engine::Ref<CameraAutoHide> mGroundCameraController;
};

// A night light: registered with WeatherController while enabled.
class LightOnObject : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "LightOnObject";

  // At once, or after a random 0 to DelaySetLightTime seconds of game time.
  // Either way a delayed switch still pending is dropped, so the last request wins.
  void LightOn(bool isOn, bool isDelay);
  virtual void SetLightOn(bool isOn) { (void)isOn; }

  void OnEnable() override { WeatherController::RegLightOnObjects(this); }
  void OnDisable() override { WeatherController::UnRegLightOnObjects(this); }

  bool hasPendingSwitch() const { return mPending && !mPending->IsDone(); }
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<LightOnObject>(); }

 private:
  engine::Routine DelaySetLightOn(bool isOn);
  std::shared_ptr<engine::RoutineHandle> mPending;
};

class MixLightOnObject : public LightOnObject {
 public:
  static constexpr const char* kTypeName = "MixLightOnObject";
  std::vector<engine::Ref<engine::SceneObject>> LightObjectList;
  std::function<void(bool)> onLightOnEvent;

  void SetLightOnEvent(std::function<void(bool)> callback) { onLightOnEvent = std::move(callback); }
  // The callback first, then each present object of the list active or not.
  void SetLightOn(bool isOn) override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<MixLightOnObject>(); }
  void RemapReferences(const engine::CloneMap& map) override {
    for (auto& o : LightObjectList) o = map.Map(o);
  }
};

class SpriteLightOnObject : public LightOnObject {
 public:
  static constexpr const char* kTypeName = "SpriteLightOnObject";
  engine::Ref<engine::SpriteRenderer> mRenderer;

  void Start() override;
  // Enables the sprite renderer for on; nothing without one.
  void SetLightOn(bool isOn) override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<SpriteLightOnObject>(); }
};

class SpriteMaskLightOnObject : public LightOnObject {
 public:
  static constexpr const char* kTypeName = "SpriteMaskLightOnObject";
  static constexpr const char* kTurnLightOn = "_TurnLightOn";
  engine::Ref<engine::SpriteRenderer> mRenderer;

  void Start() override;
  // "_TurnLightOn" of the renderer's own material: 1 for on, 0 for off.
  void SetLightOn(bool isOn) override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<SpriteMaskLightOnObject>(); }
};
