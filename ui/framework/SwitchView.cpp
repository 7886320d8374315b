/*
 * Keeps one view of a panel visible according to its toggles. Start makes each toggle found on a
 * tab call ShowView with its position. ShowView resets the tabs, shows the chosen view, stores its
 * index and raises the event last, so listeners see the finished state.
 */
#include "ui/framework/SwitchView.h"

#include "core/log/D.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

using engine::Ref;
using engine::SceneObject;

// The event is copied into an object of its own; copying the pointer would make both components
// share one set of listeners.
SwitchView::SwitchView(const SwitchView& o)
    : Behaviour(o),
      tabs(o.tabs),
      views(o.views),
      isHideImage(o.isHideImage),
      currentViewIndex(o.currentViewIndex),
      onViewSwitched(o.onViewSwitched ? std::make_shared<SwitchEvent>(*o.onViewSwitched) : nullptr) {}

void SwitchView::RemapReferences(const engine::CloneMap& map) {
  for (auto& t : tabs) t = map.Map(t);
  for (auto& v : views) v = map.Map(v);
  if (onViewSwitched) onViewSwitched->RemapReferences(map);
}

void SwitchView::OnEnable() {
  // Keeps an event that a template or a copy already supplied, with its listeners.
  if (!onViewSwitched) onViewSwitched = std::make_shared<SwitchEvent>();
}

void SwitchView::Start() {
  for (size_t i = 0; i < tabs.size(); ++i) {
    auto* toggle = tabs[i] ? tabs[i]->GetComponent<engine::Toggle>() : nullptr;
    if (!toggle) continue;
    Ref<SwitchView> self(this);
    const auto index = static_cast<int32_t>(i);
    toggle->onValueChanged.Add([self, index](bool on) {
      if (SwitchView* s = self.Get()) s->ShowView(index, on);
    });
  }
}

void SwitchView::ShowView(int32_t index, bool isOn) {
  if (!isOn) return;
  if (index < 0 || static_cast<size_t>(index) >= views.size()) index = 0;
  for (size_t i = 0; i < tabs.size(); ++i) {
    SceneObject* view = i < views.size() ? views[i].Get() : nullptr;
    D::Assert(view != nullptr, "");
    if (view) view->SetActive(false);
    SceneObject* tab = tabs[i].Get();
    if (!tab) continue;
    if (auto* image = tab->GetComponent<engine::Image>()) image->SetEnabled(true);
    // Turning a toggle off can bring its listener back here with isOn false, which returns at the
    // top, so the calls do not nest further.
    if (static_cast<int32_t>(i) != index)
      if (auto* toggle = tab->GetComponent<engine::Toggle>()) toggle->SetIsOn(false);
  }
  // Has to follow the loop, which enables the images of the tabs again.
  if (isHideImage && static_cast<size_t>(index) < tabs.size() && tabs[static_cast<size_t>(index)])
    if (auto* image = tabs[static_cast<size_t>(index)]->GetComponent<engine::Image>()) image->SetEnabled(false);
  if (static_cast<size_t>(index) < views.size())
    if (SceneObject* view = views[static_cast<size_t>(index)].Get()) view->SetActive(true);
  currentViewIndex = index;
  if (onViewSwitched) onViewSwitched->Invoke(index);
}

void SwitchView::ShowDefaultView(int32_t index) {
  if (index >= 0 && static_cast<size_t>(index) < tabs.size() && tabs[static_cast<size_t>(index)])
    if (auto* toggle = tabs[static_cast<size_t>(index)]->GetComponent<engine::Toggle>()) toggle->SetIsOn(true);
  // Called directly as well, so the view shows even if the toggle was already on.
  ShowView(index, true);
}
