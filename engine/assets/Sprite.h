#pragma once
// A rectangle of a texture with a pivot. The sprite keeps its texture alive.
#include <memory>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"

namespace engine {

// How the sprite's own mesh follows its pixels: the whole rect, or tight around the opaque ones.
enum class SpriteMeshType : int32_t { FullRect = 0, Tight = 1 };

class Sprite : public Object {
 public:
  // rect in pixels of the texture; pivot as a fraction of the rect (0.5, 0.5 is the centre).
  Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit = 100.0f)
      : Object(std::move(name)), texture_(std::move(texture)), rect_(rect), pivot_(pivot),
        pixelsPerUnit_(pixelsPerUnit) {}

  // A sprite over the whole texture, pivot at the centre.
  static std::shared_ptr<Sprite> FromTexture(const std::shared_ptr<Texture2D>& texture) {
    return std::make_shared<Sprite>(texture->Name(), texture,
                                    Rect(0, 0, static_cast<float>(texture->Width()),
                                         static_cast<float>(texture->Height())),
                                    Vector2(0.5f, 0.5f));
  }

  // Null when the texture was not found.
  const std::shared_ptr<Texture2D>& Texture() const { return texture_; }
  const Rect& GetRect() const { return rect_; }
  const Vector2& Pivot() const { return pivot_; }
  float PixelsPerUnit() const { return pixelsPerUnit_; }

  // Import settings. The border is in pixels of the rect: left, bottom,
  // right, top (x, y, z, w); what lies inside it stretches when sliced.
  const Vector4& Border() const { return border_; }
  void SetBorder(const Vector4& b) { border_ = b; }
  uint32_t Extrusion() const { return extrusion_; }
  void SetExtrusion(uint32_t pixels) { extrusion_ = pixels; }
  SpriteMeshType MeshType() const { return meshType_; }
  void SetMeshType(SpriteMeshType t) { meshType_ = t; }
  // Outlines for 2D colliders, each a closed polygon in pixels from the pivot.
  int GetPhysicsShapeCount() const { return static_cast<int>(physicsShapes_.size()); }
  const std::vector<Vector2>& GetPhysicsShape(int i) const { return physicsShapes_.at(static_cast<size_t>(i)); }
  void SetPhysicsShapes(std::vector<std::vector<Vector2>> shapes) { physicsShapes_ = std::move(shapes); }

  // The rect and its inside the border as fractions of the texture (x, y
  // the lower-left corner, z, w the upper-right); 0..1 without a texture.
  Vector4 OuterUV() const;
  Vector4 InnerUV() const;

 private:
  std::shared_ptr<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_;
  float pixelsPerUnit_;
  Vector4 border_;
  uint32_t extrusion_ = 1;
  SpriteMeshType meshType_ = SpriteMeshType::Tight;
  std::vector<std::vector<Vector2>> physicsShapes_;
};

inline Vector4 Sprite::OuterUV() const {
  if (!texture_) return {0, 0, 1, 1};
  const float w = static_cast<float>(texture_->Width()), h = static_cast<float>(texture_->Height());
  return {rect_.XMin() / w, rect_.YMin() / h, rect_.XMax() / w, rect_.YMax() / h};
}

inline Vector4 Sprite::InnerUV() const {
  if (!texture_) return {0, 0, 1, 1};
  const float w = static_cast<float>(texture_->Width()), h = static_cast<float>(texture_->Height());
  return {(rect_.XMin() + border_.x) / w, (rect_.YMin() + border_.y) / h, (rect_.XMax() - border_.z) / w,
          (rect_.YMax() - border_.w) / h};
}

}  // namespace engine
