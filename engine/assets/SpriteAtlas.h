#pragma once
// Sprites packed together under a tag, found by name.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Sprite.h"

namespace engine {

class SpriteAtlas : public Object {
 public:
  SpriteAtlas(std::string name, std::string tag, std::vector<std::shared_ptr<Sprite>> sprites)
      : Object(std::move(name)), tag_(std::move(tag)), sprites_(std::move(sprites)) {}

  const std::string& Tag() const { return tag_; }
  size_t SpriteCount() const { return sprites_.size(); }
  const std::vector<std::shared_ptr<Sprite>>& Sprites() const { return sprites_; }
  // The first sprite of that exact name; null when there is none.
  std::shared_ptr<Sprite> GetSprite(std::string_view name) const {
    for (const auto& s : sprites_)
      if (s && s->Name() == name) return s;
    return nullptr;
  }

 private:
  std::string tag_;
  std::vector<std::shared_ptr<Sprite>> sprites_;
};

}  // namespace engine
