#pragma once
// Control shells and small extensions of the toolkit: a clickable container
// that shows and hides three lists of objects by its selected state, a
// content size fitter that rebuilds its parent's layout at once when its own
// size changes, an eight-copy outline, and empty extensions that assets name.
#include <memory>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Mask.h"
#include "engine/ui/MeshEffect.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace KXW::UI {

class KXWContainerItem : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.UI.KXWContainerItem";
  using Rects = std::vector<engine::Ref<engine::RectTransform>>;

  Rects ControlChildsOn, ControlChildsOff, ControlChilds;

  engine::RectTransform* rectTransform();
  bool Selected() const { return m_Selected; }
  // The stored state only; objects change at the next click.
  void SetSelected(bool v) { m_Selected = v; }
  // The click handler: flips the state and shows it.
  void Click(engine::SceneObject* go, engine::PointerEventData& data);
  void ForceClick();
  void RemoveControlChild(engine::SceneObject* go);

  // Selected when a controlled child is active itself; shows the lists; clicks
  // of the object's EventTriggerListener reach Click.
  void Awake() override;

  KXWContainerItem() = default;
  KXWContainerItem(const KXWContainerItem& o)
      : Behaviour(o), ControlChildsOn(o.ControlChildsOn), ControlChildsOff(o.ControlChildsOff),
        ControlChilds(o.ControlChilds), m_Selected(o.m_Selected) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWContainerItem>(); }
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  void Show();
  engine::Ref<engine::RectTransform> m_Rect;
  bool m_Selected = false;
};

class KXWContentSizeFitter : public engine::ContentSizeFitter {
 public:
  static constexpr const char* kTypeName = "KXW.UI.KXWContentSizeFitter";
  engine::DrivenRectTransformTracker m_Tracker;

  engine::RectTransform* rectTransform();
  // While active, a size change of its rect rebuilds its parent's layout at once.
  void OnRectTransformDimensionsChange() override;

  KXWContentSizeFitter() = default;
  KXWContentSizeFitter(const KXWContentSizeFitter& o) : ContentSizeFitter(o) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWContentSizeFitter>(); }

 private:
  engine::Ref<engine::RectTransform> m_Rect;
};

// Eight copies of the graphic's triangles behind it, offset by the effect
// distance in the eight directions, in the effect colour.
class KXWOutline : public engine::Shadow {
 public:
  static constexpr const char* kTypeName = "KXW.UI.KXWOutline";
  void ModifyMesh(engine::VertexHelper& vh) override;
  KXWOutline() = default;
  KXWOutline(const KXWOutline&) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWOutline>(); }
};

class KXWButton : public engine::Button {
 public:
  static constexpr const char* kTypeName = "KXW.UI.KXWButton";
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWButton>(); }
};

class KXWToggle : public engine::Toggle {
 public:
  static constexpr const char* kTypeName = "KXW.UI.KXWToggle";
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWToggle>(); }
};

class KXWMask : public engine::Mask {
 public:
  static constexpr const char* kTypeName = "KXW.UI.KXWMask";
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWMask>(); }
};

class KXWRawImage : public engine::RawImage {
 public:
  static constexpr const char* kTypeName = "KXW.UI.KXWRawImage";
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWRawImage>(); }
};

}  // namespace KXW::UI
