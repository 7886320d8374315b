#pragma once
// The whole world map as a small UI picture. Four corner handles mark where
// the map's corners lie on it; map points go onto the picture through them,
// the camera's view is outlined there, scripts place typed markers (those of
// the last type pulse), and taps and drags on the picture move the camera.
// Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"

class MiniMap : public engine::Behaviour, public engine::IDragHandler, public engine::IPointerClickHandler {
 public:
  static constexpr const char* kTypeName = "MiniMap";
  static constexpr int kCorners = 4;

  // Handle 0 at map (0, 0), 1 at (width, 0), 2 at (width, height), 3 at (0, height) until the first camera move.
  std::vector<engine::Ref<engine::RectTransform>> m_MapCorners;
  float m_MapWidth = 1800;
  float m_MapHeight = 1800;
  // Type t (from 1) uses entry t - 1.
  std::vector<engine::Ref<engine::SceneObject>> m_MapElements;
  engine::Ref<engine::LineRenderer> m_LineRender;

  std::array<engine::Vector3, kCorners> mCornerArr{};
  engine::Ref<engine::RectTransform> mRectTrans;
  engine::Ref<engine::Camera> mUiCamera;
  engine::Ref<engine::SceneObject> mMapCameraObj;
  engine::Vector3 mLastMapCameraPos;
  std::vector<engine::Ref<engine::SceneObject>> mElements;
  std::vector<engine::Ref<engine::SceneObject>> mBreathElements;
  bool isInit = false;

  MiniMap() = default;
  MiniMap(const MiniMap&) = default;
  ~MiniMap() override;

  // Once; later calls return at once.
  void Init();
  // A marker of the type at map (x, z); a type outside 1 to the template count is logged and adds nothing.
  void SetElement(int32_t type, float x, float z);
  void ClearElement();
  // Both move the camera to the map point under the pointer at once.
  void OnDrag(engine::PointerEventData& eventData) override;
  void OnPointerClick(engine::PointerEventData& eventData) override;

  // Bilinear through the corners, every factor clamped: points off the map land on the picture's edge.
  engine::Vector3 ConvertMapToUiPosition(const engine::Vector3& p) const;
  // Exact for level top and bottom edges; the height factor unclamped, so points off the picture leave the map.
  // Not finite for a degenerate picture.
  engine::Vector2 ConvertUiToMapPosition(const engine::Vector2& u) const;

  void Awake() override;
  void Start() override { Init(); }
  void Update() override;
  void OnDestroy() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<MiniMap>(); }
  void RemapReferences(const engine::CloneMap& map) override;

  // The live mini-maps, oldest first (for the runner's pictures).
  static std::vector<MiniMap*> Live();

 private:
  void UpdateOutline();
  void Pulse();
  void MoveCamera(const engine::PointerEventData& eventData);
};
