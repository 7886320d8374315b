#pragma once
// The component on the world map's camera object. It owns the cameras that
// render the map (its child cameras, which move together) and an optional
// overriding camera lent to the map for a while: reads come from the current
// main camera, writes go to every child camera, conversions use the main
// camera, and positioning moves the camera object or the overriding camera.
#include <optional>
#include <vector>

#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"

class MapCamera : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "MapCamera";

  // Added to every far-clip write; the camera collision component sets it each frame.
  static inline float FixFarClip = 0.0f;

  // The overriding camera while one is set, else the chosen child camera.
  engine::Camera* MainCamera();
  // The child cameras as gathered; nothing before the first gathering.
  const std::optional<std::vector<engine::Ref<engine::Camera>>>& Cameras() const { return m_Cameras; }

  // Gathers the child cameras once: this object's and its active
  // descendants', in hierarchy order; one is added when there are none. The
  // one tagged as the main camera becomes the main camera, else the first.
  void GetCamera();
  // Adds a camera to this object and makes it the only one.
  void AddCamera();
  // Switches the current main camera off and the new one on; null returns to the own cameras.
  void SetOverriddenMainCamera(engine::Camera* camera);
  bool IsUsingOverriddenCamera() const { return static_cast<bool>(mOverriddenCamera); }

  // Read from the main camera (defaults without one); written to every child camera.
  engine::CameraClearFlags ClearFlags();
  void SetClearFlags(engine::CameraClearFlags v);
  bool Orthographic();
  void SetOrthographic(bool v);
  float OrthographicSize();
  void SetOrthographicSize(float v);
  float Aspect();
  void SetAspect(float v);
  float FieldOfView();
  void SetFieldOfView(float v);
  float NearClipPlane();
  void SetNearClipPlane(float v);
  float FarClipPlane();
  // Each child camera gets v + FixFarClip.
  void SetFarClipPlane(float v);
  int PixelWidth();
  int PixelHeight();

  engine::Ray ScreenPointToRay(const engine::Vector3& pos);
  engine::Vector3 ScreenToWorldPoint(const engine::Vector3& position);
  engine::Vector3 WorldToScreenPoint(const engine::Vector3& position);
  engine::Vector3 ViewportToWorldPoint(const engine::Vector3& position);
  engine::Vector3 WorldToViewportPoint(const engine::Vector3& position);
  engine::Ray ViewportPointToRay(const engine::Vector3& pos);

  // With an overriding camera the child cameras go off and the overriding
  // camera moves; otherwise they go on and this object moves.
  void SetPosition(const engine::Vector3& pos);

  void Awake() override { GetCamera(); }
  void OnApplicationPause(bool paused) override;

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<MapCamera>(); }
  // A copy gathers its own cameras.
  MapCamera() = default;
  MapCamera(const MapCamera& other) : engine::Behaviour(other) {}

 private:
  template <class F>
  void ForEachChildCamera(F&& f);

  engine::Ref<engine::Camera> mOverriddenCamera;
  engine::Ref<engine::Camera> m_Camera;
  std::optional<std::vector<engine::Ref<engine::Camera>>> m_Cameras;
};

// Keeps a wanted camera position over the map: the camera manager applies it to every move.
class MapCameraBorderClamp {
 public:
  // The camera positions at the wanted (range-clamped) height whose look-at
  // points are the map corners (0, 0) and (width, height).
  static void GetCameraMoveRange(const engine::Vector3& newCameraPos, engine::Vector3& min, engine::Vector3& max);
  // Below the minimum height (and away from the current one) the camera
  // backs up along its view line to the minimum; with clampXZ the position
  // stays between the corner positions.
  static engine::Vector3 ClampPosition(engine::Vector3 newCameraPos, bool clampXZ, bool clampY);
};
