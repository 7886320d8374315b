#pragma once
// The framework's image with a grey mode, and the full-screen mask layer
// behind a screen's widgets whose flags tell the world map whether taps and
// drags on the empty parts of the screen reach it.
#include <memory>

#include "engine/assets/Material.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/Graphic.h"

namespace KXW::UI {

class KXWImage : public engine::Image {
 public:
  static constexpr const char* kTypeName = "KXW.UI.KXWImage";
  static constexpr const char* kGreyShader = "KXW/ImageGray";

  bool mGrey = false;
  // The material every grey image shares, made on first use; null until then.
  static std::shared_ptr<engine::Material> GreyMaterial;

  bool Grey() const { return mGrey; }
  // A change greys or restores the image.
  void SetGrey(bool grey);
  // The grey material on the image; nothing when the shader is not found or the image is null.
  static void SetSpriteGrey(engine::Image* sprite);
  // The toolkit's default material on the image; nothing for a null image.
  static void SetSpriteNormal(engine::Image* sprite);

  KXWImage() = default;
  KXWImage(const KXWImage&) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWImage>(); }
};

class KXWUIMaskLayer : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXW.UI.KXWUIMaskLayer";
  static constexpr float kDesignAspect = 1.7777778f;  // 16:9

  bool mBlockClick = false;

  bool BlockClick() const { return mBlockClick; }
  // Stores the flag; the KXWImage beside it takes raycasts exactly while it is set.
  void SetBlockClick(bool block);
  bool BlockDrag() const { return blockDrag_; }
  void SetBlockDrag(bool block) { blockDrag_ = block; }

  // Covers the screen at the 1920 x 1080 design's scale, invisible but hit,
  // behind its siblings.
  void Start() override;

  KXWUIMaskLayer() = default;
  KXWUIMaskLayer(const KXWUIMaskLayer&) = default;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWUIMaskLayer>(); }

 private:
  bool blockDrag_ = false;
};

}  // namespace KXW::UI
