#pragma once
// A raw image whose four corners are shifted by offsets when its mesh is
// built; writing an offset marks the whole graphic for a rebuild.
#include <memory>

#include "engine/math/Vector3.h"
#include "engine/ui/Graphic.h"

class UISkewImage : public engine::RawImage {
 public:
  static constexpr const char* kTypeName = "UISkewImage";

  const engine::Vector3& OffsetLeftButtom() const { return leftBottom_; }
  void SetOffsetLeftButtom(const engine::Vector3& v) { Set(leftBottom_, v); }
  const engine::Vector3& OffsetRightButtom() const { return rightBottom_; }
  void SetOffsetRightButtom(const engine::Vector3& v) { Set(rightBottom_, v); }
  const engine::Vector3& OffsetLeftTop() const { return leftTop_; }
  void SetOffsetLeftTop(const engine::Vector3& v) { Set(leftTop_, v); }
  const engine::Vector3& OffsetRightTop() const { return rightTop_; }
  void SetOffsetRightTop(const engine::Vector3& v) { Set(rightTop_, v); }

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UISkewImage>(); }

 private:
  void Set(engine::Vector3& slot, const engine::Vector3& v) {
    slot = v;
    SetAllDirty();
  }
  engine::Vector3 leftBottom_, rightBottom_, leftTop_, rightTop_;
};
