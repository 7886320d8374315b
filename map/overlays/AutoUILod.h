#pragma once
// Presentation that follows the map's zoom without a layer of its own: a UI
// object shown by the level of one zoom switch, UI offsets and scales read
// from zoom tables, and renderers switched on below a camera height. Each
// does nothing while no map is loaded. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/math/Vector2.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

// Shows its object at the levels whose flag is true, as far as the outside wish allows.
class AutoUILodActive : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "AutoUILodActive";

  // The base name of the switch followed.
  std::string lodType;
  // One flag per level; levels past the list take its last flag.
  std::vector<bool> activeState;
  int32_t curLod = 0;
  bool curActive = true;
  bool needActive = true;

  // The switch's listener: ignored for another switch or without flags.
  void ChangeLod(const std::string& type, int32_t level);
  // The outside wish, applied at once while the level allows the object.
  void ChangeActive(bool active);
  // A level's flag: true applies the outside wish, false hides the object.
  void ChangeTrueActive(bool active);

  void Start() override;
  void OnDestroy() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<AutoUILodActive>(); }

 private:
  engine::EventKey Key() const { return {this, 0}; }
  bool mSubscribed = false;
};

// Late in each frame, the anchored offset of its UI rectangle for the zoom, written only when the zoom changed.
class AutoUILodOffset : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "AutoUILodOffset";
  struct OffsetLodInfo {
    float zoom = 0;
    engine::Vector2 offset;
  };

  std::vector<OffsetLodInfo> offsetPos;
  float curZoom = 0;

  // (0, 0) for an empty table.
  engine::Vector2 GetCurOffset(float zoom) const;
  void ChangeZoom(float zoom);

  void LateUpdate() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<AutoUILodOffset>(); }
};

// Each frame, the uniform local scale for the zoom, written every frame.
class AutoUILodScale : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "AutoUILodScale";

  // (zoom, scale) points.
  std::vector<engine::Vector2> UnitScaleInfo;
  float curZoom = 0;

  // 1 for an empty table.
  float GetScale(float zoom) const;
  void ChangeZoom(float zoom);

  void Update() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<AutoUILodScale>(); }
};

// Switches its renderers on when the map camera goes below a height and off
// when it goes above; only a crossing switches them.
class VisibleInHeight : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "VisibleInHeight";

  float m_CameraHeight = 45;
  float mLastHeight = 0;
  bool mEnable = false;
  engine::Ref<engine::SceneObject> mMapCameraObj;
  std::vector<engine::Ref<engine::Renderer>> mRenderers;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override { mEnable = false; }
  void Update() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<VisibleInHeight>(); }
  void RemapReferences(const engine::CloneMap& map) override;
};
