#pragma once
// Emoji atlases: a sprite asset names its emoji by tag, each with the
// texture coordinates of its first frame and its placeholder's size. The
// data-asset kind "kxwsprite" is a JSON object:
//   {"Id": 7, "IsStatic": true, "TexSource": "Assets/Res/emoji/e7.png",
//    "ListSpriteGroup": [{"Tag": "smile", "Size": 24, "Width": 1,
//      "ListSpriteInfor": [{"Uv": [[0, 0], [0, 1], [1, 1], [1, 0]]}]}]}
// TexSource names a loaded texture asset; it is looked up on first use, so
// the texture may load after the asset.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/DataAsset.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

struct SpriteInfor {
  int32_t Id = 0;
  std::string Name;
  engine::Vector2 Pivot;
  engine::Rect Rect;
  std::shared_ptr<engine::Sprite> Sprite;
  std::string Tag;
  std::vector<engine::Vector2> Uv;  // one per quad corner, in the placeholder's vertex order
};

struct SpriteInforGroup {
  std::string Tag;
  std::vector<SpriteInfor> ListSpriteInfor;
  float Width = 1;
  float Size = 24;
  int32_t YOffset = 0;
  int32_t XOffset = 0;
};

class KXWSpriteAsset : public engine::DataAsset {
 public:
  static constexpr const char* kKindName = "kxwsprite";

  int32_t Id = 0;
  bool IsStatic = false;
  std::vector<SpriteInforGroup> ListSpriteGroup;

  // The atlas texture: the one set, else the loaded asset at TexSourcePath.
  std::shared_ptr<engine::Texture2D> TexSource() const;
  void SetTexSource(std::shared_ptr<engine::Texture2D> t) { texSource_ = std::move(t); }
  const std::string& TexSourcePath() const { return texSourcePath_; }

  // Throws engine::ArgumentError for a payload that is no such object.
  static std::shared_ptr<KXWSpriteAsset> Parse(std::string_view json);
  static void RegisterAssetKind();

 private:
  mutable std::shared_ptr<engine::Texture2D> texSource_;
  std::string texSourcePath_;
};
