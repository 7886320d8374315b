/*
 * Compares the object's position with the one kept from the last tested frame and switches the
 * camera on a change; two frame counters override that test.
 */
#include "map/camera/facade/CameraAutoHide.h"

#include "engine/math/Mathf.h"
#include "engine/scene/SceneObject.h"

void CameraAutoHide::Start() {
  if (!m_Camera) m_Camera = engine::Ref<engine::Camera>(GetComponent<engine::Camera>());
}

void CameraAutoHide::SwitchCamera(bool on) {
  if (m_Camera) m_Camera->SetEnabled(on);
}

void CameraAutoHide::Update() {
  if (!m_Camera) return;
  if (forceRenderFrameCnt > 0) {
    --forceRenderFrameCnt;
    SwitchCamera(true);
    return;
  }
  const engine::Vector3 position = GetTransform()->Position();
  const float d = engine::Vector3::Distance(m_Position, position);
  m_Position = position;
  const bool moved = d > engine::Mathf::Epsilon;
  if (!moved && m_Enabled) {
    SwitchCamera(false);
    m_Enabled = false;
  } else if (!m_Enabled && moved) {
    SwitchCamera(true);
    m_Enabled = true;
  }
  // Runs after the stillness test and overrules it: a value of 1 covers this frame and the next,
  // ending at -1.
  if (EnableFrame >= 0) {
    --EnableFrame;
    m_Enabled = true;
    SwitchCamera(true);
  }
}
