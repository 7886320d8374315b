/*
 * Shows one view at a time, chosen by buttons. Start connects the buttons, collects the label
 * texts and opens the default view; a click then runs SwitchView, which highlights, zooms and
 * shows in turn and calls OnSwitchView last, when all of that is done. m_Texts runs parallel to
 * tabs while changeTextColor is on, and m_CurrentViewIndex remembers which tab is widened.
 */
#include "ui/framework/TabView.h"

#include <algorithm>

#include "core/log/D.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

using engine::Ref;
using engine::SceneObject;

namespace {

template <class T>
void MapAll(std::vector<Ref<T>>& list, const engine::CloneMap& map) {
  for (auto& r : list) r = map.Map(r);
}

SceneObject* TabAt(const std::vector<Ref<SceneObject>>& list, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)].Get() : nullptr;
}

}  // namespace

// m_Texts, m_CurrentViewIndex, m_MinTabSiblingIndex and OnSwitchView are left out: they belong to
// one running instance, and the copy's Start collects its own texts and sibling index.
TabView::TabView(const TabView& o)
    : Behaviour(o),
      tabs(o.tabs),
      views(o.views),
      defaultViewIndex(o.defaultViewIndex),
      isHighLighted(o.isHighLighted),
      isTabZoom(o.isTabZoom),
      onSelectColor(o.onSelectColor),
      deSelectColor(o.deSelectColor),
      changeTextColor(o.changeTextColor),
      m_ZoomFactor(o.m_ZoomFactor) {}

void TabView::RemapReferences(const engine::CloneMap& map) {
  MapAll(tabs, map);
  MapAll(views, map);
}

void TabView::Start() {
  if (tabs.empty() || views.empty()) {
    D::Warning("No any tab and view exist.");
    return;
  }
  for (size_t i = 0; i < tabs.size(); ++i) {
    SceneObject* tab = tabs[i].Get();
    if (!tab) {
      // An empty entry keeps the positions in m_Texts equal to those in tabs.
      m_Texts.emplace_back();
      continue;
    }
    m_MinTabSiblingIndex = std::min(m_MinTabSiblingIndex, tab->GetTransform()->GetSiblingIndex());
    auto* button = tab->GetComponent<engine::Button>();
    if (!button) {
      D::Warning("Tab button {0} hasn't Button component", tab->Name());
      m_Texts.emplace_back();
      continue;
    }
    const auto index = static_cast<int32_t>(i);
    Ref<TabView> self(this);
    button->onClick.Add([self, index] {
      if (TabView* t = self.Get()) t->SwitchView(index);
    });
    if (!changeTextColor) continue;
    engine::Transform* child = tab->GetTransform()->Find("Text");
    engine::Text* text = child ? child->GetSceneObject()->GetComponent<engine::Text>() : nullptr;
    D::Assert(text != nullptr, "不要乱开修改字体颜色的开关，如果要开，文本的sceneobject名字需要设置为Text");
    if (text) text->color = deSelectColor;
    m_Texts.emplace_back(text);
  }
  // Runs after the loop, so the smallest sibling index is final before ZoomTab moves a tab.
  SwitchView(defaultViewIndex);
}

void TabView::SwitchView(int32_t index) {
  HighlightTab(index);
  ZoomTab(index);
  ShowView(index);
  if (OnSwitchView) OnSwitchView(index);
}

void TabView::HighlightTab(int32_t index) {
  SceneObject* tab = TabAt(tabs, index);
  if (!isHighLighted || !tab || !tab->GetComponent<engine::Button>()) return;
  if (auto* system = engine::EventSystem::current()) system->SetSelectedGameObject(tab);
}

void TabView::ZoomTab(int32_t index) {
  if (!isTabZoom) return;
  auto widen = [](SceneObject* tab, float factor, int32_t sibling) {
    auto* rt = tab ? dynamic_cast<engine::RectTransform*>(tab->GetTransform()) : nullptr;
    if (!rt) return;
    rt->sizeDelta.x *= factor;
    rt->SetSiblingIndex(sibling);
  };
  // The old tab is narrowed before the new one is widened, so picking the same tab twice does not
  // add up: at factor 1.2 a width of 100 becomes 120, then 100, then 120 again. The factor must
  // not be zero. -1 means that no tab is widened yet.
  if (m_CurrentViewIndex != -1) widen(TabAt(tabs, m_CurrentViewIndex), 1.0f / m_ZoomFactor, m_MinTabSiblingIndex);
  widen(TabAt(tabs, index), m_ZoomFactor, m_MinTabSiblingIndex + 2);
  m_CurrentViewIndex = index;
}

void TabView::ShowView(int32_t index) {
  // An index with no view leaves all views hidden.
  for (const auto& v : views)
    if (v) v->SetActive(false);
  if (SceneObject* v = TabAt(views, index)) v->SetActive(true);
  if (!changeTextColor) return;
  // All texts go back to the unselected colour first, so the previous tab needs no tracking here.
  for (const auto& t : m_Texts)
    if (t) t->color = deSelectColor;
  const bool has = index >= 0 && static_cast<size_t>(index) < m_Texts.size() && m_Texts[static_cast<size_t>(index)];
  D::Assert(has, "理论上每个button都该对应一个Text");
  if (has) m_Texts[static_cast<size_t>(index)]->color = onSelectColor;
}

bool TabView::IndexValidate(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < tabs.size(); }

SceneObject* TabView::GetTab(int32_t index) const {
  if (!IndexValidate(index)) {
    D::Error("Invalid index");
    return nullptr;
  }
  return TabAt(tabs, index);
}

SceneObject* TabView::GetView(int32_t index) const {
  if (!IndexValidate(index)) {
    D::Error("Invalid index");
    return nullptr;
  }
  // The check above counts tabs, so the index can still lie past the views; TabAt then gives null.
  return TabAt(views, index);
}
