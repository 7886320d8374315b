/*
 * Declares scene components for trying out audio calls, with small reference structs that pair a
 * stored name with the call it is used for. The structs fetch the current engine on each call, so
 * a replacement set through SetCurrent takes effect from the next one.
 */
#pragma once
// The audio subsystem's developer test components, and the empty global
// sound component.
#include <cstdint>
#include <string>

#include "audio/SoundEngine.h"
#include "core/dispatch/SingletonComponent.h"

namespace KXW::Wwise {

class SDKWwiseGlobal : public SingletonComponent<SDKWwiseGlobal> {
 public:
  static constexpr const char* kTypeName = "KXW.Wwise.SDKWwiseGlobal";
  void Init() {}
  void Start() override {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<SDKWwiseGlobal>(); }
};

// Editor-set references of the integration that act on themselves.
struct WwiseBankRef {
  std::string name;
  void Load(bool decodeBank, bool saveDecodedBank) const {
    ISoundEngine::Current().BankManagerLoadBank(name, decodeBank, saveDecodedBank);
  }
};
struct WwiseEventRef {
  std::string name;
  uint32_t Post(const GameObj& go, uint32_t flags, AkCallback cb) const {
    // The cookie is always null, so a callback must carry its context in its own captures.
    return ISoundEngine::Current().PostEvent(name, go, flags, std::move(cb), nullptr);
  }
};
struct WwiseStateRef {
  std::string group, state;
  void SetValue() const { ISoundEngine::Current().SetState(group, state); }
};

class V7WwiseSample : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "V7WwiseSample";
  WwiseBankRef bank;
  WwiseEventRef eventRef;
  std::string rtpc;
  std::string switchGroup, switchState;
  WwiseStateRef stateRef;
  // Bit mask of wanted callback types. With the simulated engine, 12 (0x8 and 0x4) asks for
  // duration and marker, and the end callback arrives even with 0.
  uint32_t callbackFlags = 0;
  int32_t Speed = 2000;
  // Selects the action in Update: 1 to 9 each have one, and the default 0 does nothing.
  int32_t state = 0;
  // Raise it to run the selected action at the next Update, which lowers it again.
  bool can_update_first = false;

  int32_t CalculateMyValue() const { return Speed; }
  void Awake() override;
  void Start() override;
  void Update() override;
  void EventCallback(void* cookie, uint32_t type, const AkCallbackInfo& info);
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<V7WwiseSample>(); }
};

class WwiseBattleTest : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "WwiseBattleTest";
  void Start() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<WwiseBattleTest>(); }
};

// Adds no behaviour of its own; it gives the registered name a type that can be created and
// cloned.
class SDKWwiseTest : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "SDKWwiseTest";
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<SDKWwiseTest>(); }
};

void RegisterWwiseTestComponents();

}  // namespace KXW::Wwise
