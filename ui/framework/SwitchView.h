#pragma once
// Switches the pages of a panel by toggles: turning a tab's toggle on shows
// its view, turns the other toggles off and raises onViewSwitched.
#include <memory>
#include <vector>

#include "engine/prefab/AssetEvent.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

class SwitchView : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "SwitchView";
  // Raised with the index of the shown view; templates may set its listeners.
  using SwitchEvent = engine::prefab::AssetEvent<int32_t>;

  std::vector<engine::Ref<engine::SceneObject>> tabs;
  std::vector<engine::Ref<engine::SceneObject>> views;
  bool isHideImage = false;
  int32_t currentViewIndex = 0;
  std::shared_ptr<SwitchEvent> onViewSwitched;

  // Nothing when isOn is false. An index outside the views (negative, or at
  // or beyond their number) shows view 0.
  void ShowView(int32_t index, bool isOn);
  void ShowDefaultView(int32_t index);

  void OnEnable() override;
  void Start() override;

  SwitchView() = default;
  SwitchView(const SwitchView& o);
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<SwitchView>(); }
  void RemapReferences(const engine::CloneMap& map) override;
};
