#pragma once
// Inline emoji of the rich texts. A rich text reserves an empty quad per emoji
// and reports the quads' world corners to the nearest manager above it; the
// manager keeps them per sprite asset and, once per frame in its LateUpdate,
// merges each changed asset's quads into one mesh that the asset's graphic
// draws with the emoji shader and the atlas texture.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/Material.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Graphic.h"
#include "ui/framework/KXWSpriteAsset.h"

class KXWRichText;

namespace KXW::UI {

// A pool of free records: a record taken keeps the values it had.
template <class T>
class RecordPool {
 public:
  static std::unique_ptr<T> Get() {
    auto& free = Free();
    if (free.empty()) return std::make_unique<T>();
    std::unique_ptr<T> r = std::move(free.back());
    free.pop_back();
    return r;
  }
  static void Release(std::unique_ptr<T> r) {
    if (r) Free().push_back(std::move(r));
  }
  static size_t FreeCount() { return Free().size(); }

 private:
  static std::vector<std::unique_ptr<T>>& Free() {
    static std::vector<std::unique_ptr<T>> free;
    return free;
  }
};

}  // namespace KXW::UI

// One emoji found in a rich text.
struct SpriteTagInfo {
  int32_t Index = 0;  // 4 x the output-text index of the placeholder
  int32_t Id = 0;
  std::string Tag;
  engine::Vector2 Size;
  std::array<engine::Vector3, 4> Pos{};  // world corners, in the placeholder's vertex order
  std::vector<engine::Vector2> UVs;
  int32_t XOffset = 0;
  int32_t YOffset = 0;
  bool Placed = false;  // whether the last mesh had its quad, so Pos is current
};

// Emoji quads: of one text for one asset, or merged for an asset. Taken from
// and returned to a pool; its lists keep their storage across uses.
struct MeshInfo {
  std::vector<engine::Vector3> Vertices;
  std::vector<engine::Vector2> UVs;
  std::vector<engine::Color> Colors;
  std::vector<int32_t> Triangles;  // never filled

  static std::unique_ptr<MeshInfo> Get() { return KXW::UI::RecordPool<MeshInfo>::Get(); }
  void Clear() {
    Vertices.clear();
    UVs.clear();
    Colors.clear();
    Triangles.clear();
  }
  static void Release(std::unique_ptr<MeshInfo> m) { KXW::UI::RecordPool<MeshInfo>::Release(std::move(m)); }
};

class KXWSpriteGraphic : public engine::MaskableGraphic {
 public:
  static constexpr const char* kTypeName = "KXWSpriteGraphic";
  static constexpr const char* kShaderName = "KXW/UI/Emoji";
  static constexpr const char* kAnimationKeyword = "EMOJI_ANIMATION";

  std::string _defaultShader;  // set with the asset; not read
  std::shared_ptr<KXWSpriteAsset> MKXWSpriteAsset;
  int32_t _cellAmount = 1;
  float _speed = 0;

  const MeshInfo* GetMeshInfo() const { return _meshInfo.get(); }
  // A value replaces the mesh (the previous one goes back to its pool); none
  // empties the current one. Either way the graphic is rebuilt.
  void SetMeshInfo(std::unique_ptr<MeshInfo> value);

  // Made on first read; later changes of the cells, speed or asset do not reach it.
  std::shared_ptr<engine::Material> material() const override;
  std::shared_ptr<engine::Texture2D> mainTexture() const override;

  KXWSpriteGraphic() = default;
  KXWSpriteGraphic(const KXWSpriteGraphic& o)
      : MaskableGraphic(o), _defaultShader(o._defaultShader), MKXWSpriteAsset(o.MKXWSpriteAsset),
        _cellAmount(o._cellAmount), _speed(o._speed) {}
  ~KXWSpriteGraphic() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWSpriteGraphic>(); }

 protected:
  // White quads that take only their text's alpha, so emoji keep their colours.
  void OnPopulateMesh(engine::VertexHelper& vh) override;

 private:
  mutable std::shared_ptr<engine::Material> _defaultMater;
  std::unique_ptr<MeshInfo> _meshInfo;
};

class KXWTextManager : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "KXWTextManager";
  using TagMap = std::map<std::string, SpriteInforGroup, std::less<>>;

  std::map<int32_t, TagMap> IndexSpriteInfo;
  std::vector<engine::Ref<KXWSpriteGraphic>> m_spriteGraphics;

  // Indexes the configured graphics' assets; assets already indexed stay.
  void Initialize();
  // With records, stores key's emoji quads of asset id in key's colour;
  // without (null), withdraws them. Either way id is merged next frame.
  void UpdateTextInfo(const KXWRichText* key, engine::Color keyColor, int32_t id,
                      const std::vector<const SpriteTagInfo*>* value);
  // The group of a tag in an asset, or null.
  const SpriteInforGroup* FindGroup(int32_t id, std::string_view tag) const;
  KXWSpriteGraphic* GraphicOf(int32_t id) const;
  const std::vector<int32_t>& RenderIndexs() const { return m_renderIndexs; }
  // The number of merges run, for the frame's one-merge-per-asset rule.
  int MergeCount() const { return merges_; }

  void OnEnable() override { Initialize(); }
  // The merge of the asset ids marked since the last one.
  void LateUpdate() override;
  void OnDestroy() override;

  KXWTextManager() = default;
  KXWTextManager(const KXWTextManager& o) : Behaviour(o), m_spriteGraphics(o.m_spriteGraphics) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<KXWTextManager>(); }
  void RemapReferences(const engine::CloneMap& map) override {
    for (auto& g : m_spriteGraphics) g = map.Map(g);
  }

 private:
  using TextMeshes = std::vector<std::pair<const KXWRichText*, std::unique_ptr<MeshInfo>>>;
  std::map<int32_t, TextMeshes> m_graphicMeshInfo;
  std::vector<int32_t> m_renderIndexs;
  int merges_ = 0;
};
