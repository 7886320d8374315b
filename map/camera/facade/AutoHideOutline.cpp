/*
 * Switches a renderer off above one camera height and on below a lower one; between the two limits
 * neither branch runs, so the state holds.
 */
#include "map/camera/facade/AutoHideOutline.h"

#include "engine/scene/SceneObject.h"

void AutoHideOutlineBase::Start() {
  m_Renderer = engine::Ref<engine::Renderer>(GetComponent<engine::Renderer>());
  m_Enabled = true;
}

void AutoHideOutlineBase::Update() {
  if (!m_Renderer || !CameraHeight) return;
  const float h = CameraHeight();
  if (m_Enabled && h > hideAbove_) {
    m_Renderer->SetEnabled(false);
    m_Enabled = false;
  } else if (!m_Enabled && h < showBelow_) {
    m_Renderer->SetEnabled(true);
    m_Enabled = true;
  }
}
