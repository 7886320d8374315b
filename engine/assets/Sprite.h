#pragma once
// A rectangle of a texture with a pivot. The sprite keeps its texture alive.
#include <memory>

#include "engine/assets/Texture2D.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

namespace engine {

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

 private:
  std::shared_ptr<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_;
  float pixelsPerUnit_;
};

}  // namespace engine
