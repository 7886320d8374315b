#pragma once
// The scroll bar and the drop-down. A drop-down shows its options as a list
// made from its template: the list first, then one item per option in option
// order, each a copy of the template's item with its text, image and toggle.
// Picking an item sets the value and hides the list. How the list and the
// items are made can be overridden.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/collections/Event.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Scrollbar : public Selectable {
 public:
  static constexpr const char* kTypeName = "engine.Scrollbar";
  enum class Direction : int32_t { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };
  Direction direction = Direction::LeftToRight;
  Ref<RectTransform> handleRect;
  Event<float> onValueChanged;

  float value() const { return value_; }
  // Clamped to [0, 1] and snapped to the steps; fires onValueChanged on a change.
  void SetValue(float v, bool sendCallback = true);
  // The handle's share of the bar, in [0, 1].
  float size() const { return size_; }
  void SetSize(float s);
  // 0 or 1: continuous; otherwise the value moves in numberOfSteps - 1 steps.
  int numberOfSteps() const { return steps_; }
  void SetNumberOfSteps(int n);

  Scrollbar() = default;
  Scrollbar(const Scrollbar& o)
      : Selectable(o), direction(o.direction), handleRect(o.handleRect), value_(o.value_), size_(o.size_), steps_(o.steps_) {}
  std::shared_ptr<Component> Clone() const override { return CloneAs<Scrollbar>(); }
  void RemapReferences(const CloneMap& map) override;

 private:
  void PlaceHandle();
  float value_ = 0, size_ = 0.2f;
  int steps_ = 0;
};

class Dropdown : public Selectable, public IPointerClickHandler {
 public:
  static constexpr const char* kTypeName = "engine.Dropdown";
  struct OptionData {
    std::string text;
    std::shared_ptr<Sprite> image;
  };

  std::vector<OptionData> options;
  // An inactive object holding the list's look, with an item (a toggle) inside.
  Ref<RectTransform> template_;
  Ref<Text> captionText;
  Ref<Image> captionImage;
  Event<int> onValueChanged;

  int value() const { return value_; }
  // Clamped to the options; fires onValueChanged on a change and shows the option.
  void SetValue(int v, bool sendCallback = true);
  void AddOptions(const std::vector<std::string>& texts);
  void ClearOptions();
  void RefreshShownValue();

  void Show();
  void Hide();
  bool IsExpanded() const { return static_cast<bool>(list_); }
  // The shown list's items, in option order.
  std::vector<SceneObject*> Items() const;

  // A click shows the list.
  void OnPointerClick(PointerEventData& data) override;

  Dropdown() = default;
  Dropdown(const Dropdown& o)
      : Selectable(o), options(o.options), template_(o.template_), captionText(o.captionText),
        captionImage(o.captionImage), value_(o.value_) {}
  std::shared_ptr<Component> Clone() const override { return CloneAs<Dropdown>(); }
  void RemapReferences(const CloneMap& map) override;

 protected:
  // A live copy of the template beside it; the list's items are made under it.
  virtual SceneObject* CreateDropdownList(SceneObject* templateObject);
  virtual void DestroyDropdownList(SceneObject* list);
  // A copy of the item template under its parent in the list.
  virtual SceneObject* CreateItem(SceneObject* itemTemplate);
  void OnDisable() override;

 private:
  void OnSelectItem(int index);
  Ref<SceneObject> list_;
  std::vector<Ref<SceneObject>> items_;
  int value_ = 0;
};

}  // namespace engine
