#pragma once
// Canvas raycasting for the global controls, with the toolkit's settings; a
// 2D collider seen by the block camera under the pointer swallows the whole
// touch, so 2D objects of another camera can take it before the UI does.
// TouchIgnore makes an object transparent to pointer raycasts; an
// IrregularButton's image takes touches only on its visible pixels.
#include <memory>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/scene/Ref.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

class Q1GraphicRaycaster : public engine::GraphicRaycaster {
 public:
  static constexpr const char* kTypeName = "Q1GraphicRaycaster";

  engine::Ref<engine::Camera> block_camera;

  // The canvas on its object, fetched on first use and kept while it lives.
  engine::Canvas* canvas() const;
  void Raycast(const engine::PointerEventData& eventData,
               std::vector<engine::RaycastResult>& resultAppendList) const override;
  // The graphics of foundGraphics that take the point, deepest first (equal
  // depths in their list order), appended to results.
  static void Raycast(const engine::Canvas* canvas, const engine::Camera* eventCamera,
                      const engine::Vector2& pointerPosition, const std::vector<engine::Graphic*>& foundGraphics,
                      std::vector<engine::Graphic*>& results);

  Q1GraphicRaycaster() = default;
  Q1GraphicRaycaster(const Q1GraphicRaycaster& o) : GraphicRaycaster(o), block_camera(o.block_camera) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<Q1GraphicRaycaster>(); }
  void RemapReferences(const engine::CloneMap& map) override { block_camera = map.Map(block_camera); }

 private:
  mutable engine::Ref<engine::Canvas> m_Canvas;
  mutable std::vector<engine::Graphic*> m_RaycastResults;
  mutable std::vector<engine::Graphic*> m_Graphics;  // the canvas's, per call
  // The static Raycast's work with the depths given: (graphic, index in foundGraphics) -> depth, -1 not drawn.
  template <class DepthOf>
  static void Collect(const engine::Camera* eventCamera, const engine::Vector2& pointerPosition,
                      const std::vector<engine::Graphic*>& foundGraphics, std::vector<engine::Graphic*>& results,
                      DepthOf&& depthOf);
  static std::vector<engine::Graphic*> s_SortedGraphics;
  static std::vector<engine::Graphic*> s_Drawn;  // the canvas's drawing order, for depths
  static std::vector<int> s_Depths;
};

// While isEnable is set, no screen point is valid on its object.
class TouchIgnore : public engine::Component, public engine::ICanvasRaycastFilter {
 public:
  static constexpr const char* kTypeName = "TouchIgnore";
  bool isEnable = true;

  bool IsRaycastLocationValid(const engine::Vector2&, const engine::Camera*) const override { return !isEnable; }
  TouchIgnore() = default;
  TouchIgnore(const TouchIgnore&) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<TouchIgnore>(); }
};

// Sets its image's alpha hit-test threshold to 0.2 when it wakes.
class IrregularButton : public engine::Component {
 public:
  static constexpr const char* kTypeName = "IrregularButton";
  static constexpr float kAlphaThreshold = 0.2f;

  void Awake() override;
  IrregularButton() = default;
  IrregularButton(const IrregularButton&) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<IrregularButton>(); }
};
