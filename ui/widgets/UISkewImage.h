#pragma once
// A raw image whose four corners are shifted by offsets when its mesh is
// built; writing an offset marks the whole graphic for a rebuild.
#include <memory>

#include "engine/math/Vector3.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/VertexHelper.h"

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

  // The offset of vertex i of the quad: 0 left bottom, 1 left top, 2 right top, any other right bottom.
  const engine::Vector3& GetOffsetVector(int i) const {
    if (i == 0) return leftBottom_;
    if (i == 1) return leftTop_;
    if (i == 2) return rightTop_;
    return rightBottom_;
  }

  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UISkewImage>(); }

 protected:
  // The raw image's quad, each vertex moved by its offset.
  void OnPopulateMesh(engine::VertexHelper& vh) override {
    RawImage::OnPopulateMesh(vh);
    ApplyOffsets(vh);
  }
  void ApplyOffsets(engine::VertexHelper& vh) const {
    engine::UIVertex v;
    for (int i = 0; i < vh.currentVertCount(); ++i) {
      vh.PopulateUIVertex(v, i);
      v.position += GetOffsetVector(i);
      vh.SetUIVertex(v, i);
    }
  }

 private:
  void Set(engine::Vector3& slot, const engine::Vector3& v) {
    slot = v;
    SetAllDirty();
  }
  engine::Vector3 leftBottom_, rightBottom_, leftTop_, rightTop_;
};
