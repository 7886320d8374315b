/*
 * Switches images between one shared grey material and the toolkit's default, and stretches a
 * transparent layer over the whole screen whose image can catch touches. SetGrey acts on real
 * changes of the flag, while the static helpers take an image of the toolkit's base type and leave
 * the flag alone.
 */
#include "ui/widgets/controls/KXWImage.h"

#include <cmath>

#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace KXW::UI {

std::shared_ptr<engine::Material> KXWImage::GreyMaterial;

void KXWImage::SetGrey(bool grey) {
  if (grey == mGrey) return;
  mGrey = grey;
  if (grey) SetSpriteGrey(this);
  else SetSpriteNormal(this);
}

void KXWImage::SetSpriteGrey(engine::Image* sprite) {
  if (!sprite) return;
  auto shader = engine::Shader::Find(kGreyShader);
  if (!shader) return;
  if (!GreyMaterial) GreyMaterial = engine::Shader::NewMaterial(*shader);
  sprite->SetMaterial(GreyMaterial);
}

void KXWImage::SetSpriteNormal(engine::Image* sprite) {
  if (sprite) sprite->SetMaterial(engine::Graphic::defaultGraphicMaterial());
}

void KXWUIMaskLayer::SetBlockClick(bool block) {
  mBlockClick = block;
  if (auto* image = GetComponent<KXWImage>()) image->raycastTarget = block;
}

void KXWUIMaskLayer::Start() {
  const float a = static_cast<float>(engine::Screen::Width()) / static_cast<float>(engine::Screen::Height());
  float w = 1920, h = 1080;
  // One side keeps its design size and the other grows: a 2:1 screen gives 2160 x 1080, a 3:2
  // screen 1920 x 1280.
  if (a > kDesignAspect) w = std::floor(a * 1080.0f);
  else if (a < kDesignAspect) h = std::floor(1920.0f / a);
  if (auto* rt = dynamic_cast<engine::RectTransform*>(GetTransform())) rt->sizeDelta = {w, h};
  if (auto* image = GetComponent<KXWImage>()) image->color = engine::Color(1, 1, 1, 0);
  GetTransform()->SetAsFirstSibling();
}

}  // namespace KXW::UI
