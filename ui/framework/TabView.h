#pragma once
// Switches the pages of a panel: tab buttons and a parallel array of views,
// one shown at a time; the chosen tab can be selected, widened and given its
// own text colour.
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Graphic.h"

using SwitchViewDelegate = std::function<void(int32_t index)>;

class TabView : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "TabView";

  std::vector<engine::Ref<engine::SceneObject>> tabs;
  std::vector<engine::Ref<engine::SceneObject>> views;
  int32_t defaultViewIndex = 0;
  bool isHighLighted = true;
  bool isTabZoom = false;
  engine::Color onSelectColor;
  engine::Color deSelectColor;
  bool changeTextColor = false;
  SwitchViewDelegate OnSwitchView;
  // One entry per tab; a tab without a button leaves an empty one.
  std::vector<engine::Ref<engine::Text>> m_Texts;
  float m_ZoomFactor = 1.2f;
  int32_t m_MinTabSiblingIndex = 100;
  int32_t m_CurrentViewIndex = -1;

  void SwitchView(int32_t index);
  void HighlightTab(int32_t index);
  void ZoomTab(int32_t index);
  void ShowView(int32_t index);
  bool IndexValidate(int32_t index) const;
  engine::SceneObject* GetTab(int32_t index) const;
  engine::SceneObject* GetView(int32_t index) const;

  void Start() override;

  TabView() = default;
  TabView(const TabView& o);
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<TabView>(); }
  void RemapReferences(const engine::CloneMap& map) override;
};
