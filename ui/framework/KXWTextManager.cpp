/*
 * Collects emoji quads from many rich texts and draws them as one mesh per sprite asset.
 * UpdateTextInfo stores or withdraws one text's quads under an asset id and marks that id;
 * LateUpdate joins the stored quads of each marked id and hands the result to the matching
 * graphic, whose OnPopulateMesh emits them. Mesh records move by unique ownership between the
 * pool, the manager and the graphics, and since a pooled record keeps its old contents, it is
 * cleared before it is filled.
 */
#include "ui/framework/KXWTextManager.h"

#include <algorithm>

#include "engine/render/Shader.h"
#include "engine/ui/VertexHelper.h"
#include "ui/widgets/Utility.h"

// ---- the graphic ----

// Not pooled: a graphic may go with the last scene, after the pool.
KXWSpriteGraphic::~KXWSpriteGraphic() = default;

// Takes ownership of the value. Null keeps the current record and its storage for the graphic
// instead of returning it to the pool.
void KXWSpriteGraphic::SetMeshInfo(std::unique_ptr<MeshInfo> value) {
  if (value) {
    MeshInfo::Release(std::move(_meshInfo));
    _meshInfo = std::move(value);
  } else if (_meshInfo) {
    _meshInfo->Clear();
  }
  SetAllDirty();
}

std::shared_ptr<engine::Material> KXWSpriteGraphic::material() const {
  if (!_defaultMater) {
    auto shader = engine::Shader::Find(kShaderName);
    _defaultMater = shader ? engine::Shader::NewMaterial(*shader) : std::make_shared<engine::Material>("", kShaderName);
    _defaultMater->SetFloat("_CellAmount", static_cast<float>(_cellAmount));
    _defaultMater->SetFloat("_Speed", _speed);
    // A graphic without an asset is treated like a static one. The choice is fixed at the first
    // read, so the asset has to be set before that.
    if (!MKXWSpriteAsset || MKXWSpriteAsset->IsStatic) {
      _defaultMater->DisableKeyword(kAnimationKeyword);
    } else {
      _defaultMater->EnableKeyword(kAnimationKeyword);
    }
  }
  return _defaultMater;
}

std::shared_ptr<engine::Texture2D> KXWSpriteGraphic::mainTexture() const {
  if (MKXWSpriteAsset)
    if (auto t = MKXWSpriteAsset->TexSource()) return t;
  return MaskableGraphic::mainTexture();
}

void KXWSpriteGraphic::OnPopulateMesh(engine::VertexHelper& vh) {
  vh.Clear();
  if (!_meshInfo) return;
  const MeshInfo& m = *_meshInfo;
  engine::UIVertex quad[4];
  const size_t n = m.Vertices.size();
  // Every fourth vertex completes a quad: 8 vertices give quads at i = 3 and i = 7, while a
  // remainder of fewer than four is not emitted.
  for (size_t i = 0; i < n; ++i) {
    engine::UIVertex& v = quad[i % 4];
    v.position = m.Vertices[i];
    v.uv0 = i < m.UVs.size() ? m.UVs[i] : engine::Vector2();
    const float alpha = i < m.Colors.size() ? m.Colors[i].a : 1.0f;
    // Clamped before the cast, because a float outside the range of uint8_t has no defined
    // conversion. An alpha of 0.5 gives 127.
    v.color = {255, 255, 255, static_cast<uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f)};
    if (i % 4 == 3) vh.AddUIVertexQuad(quad);
  }
}

// ---- the manager ----

void KXWTextManager::Initialize() {
  for (const auto& ref : m_spriteGraphics) {
    const KXWSpriteGraphic* g = ref.Get();
    if (!g || !g->MKXWSpriteAsset) continue;
    const KXWSpriteAsset& asset = *g->MKXWSpriteAsset;
    // Of two assets with the same Id the first one indexed wins. This also makes repeated calls
    // from OnEnable cheap.
    if (IndexSpriteInfo.contains(asset.Id)) continue;
    TagMap tags;
    for (const SpriteInforGroup& group : asset.ListSpriteGroup) {
      // Skipped before the emplace, so a group without frames does not claim its tag and a later
      // group of that tag can still be used.
      if (group.ListSpriteInfor.empty()) continue;
      tags.emplace(group.Tag, group);  // the first group of a tag wins
    }
    IndexSpriteInfo.emplace(asset.Id, std::move(tags));
  }
}

// The pointer leads into IndexSpriteInfo, which holds copies of the groups; it is good for as long
// as that entry stays in the map.
const SpriteInforGroup* KXWTextManager::FindGroup(int32_t id, std::string_view tag) const {
  auto a = IndexSpriteInfo.find(id);
  if (a == IndexSpriteInfo.end()) return nullptr;
  auto t = a->second.find(tag);
  return t == a->second.end() ? nullptr : &t->second;
}

KXWSpriteGraphic* KXWTextManager::GraphicOf(int32_t id) const {
  for (const auto& ref : m_spriteGraphics) {
    KXWSpriteGraphic* g = ref.Get();
    if (g && g->MKXWSpriteAsset && g->MKXWSpriteAsset->Id == id) return g;
  }
  return nullptr;
}

// The key serves purely as an identity and is never dereferenced here. An entry stays until its
// text withdraws it with null or the manager is destroyed.
void KXWTextManager::UpdateTextInfo(const KXWRichText* key, engine::Color keyColor, int32_t id,
                                    const std::vector<const SpriteTagInfo*>* value) {
  auto find = [&](TextMeshes& texts) {
    return std::find_if(texts.begin(), texts.end(), [&](const auto& e) { return e.first == key; });
  };
  if (value) {
    if (KXWSpriteGraphic* g = GraphicOf(id)) {
      TextMeshes& texts = m_graphicMeshInfo[id];
      auto it = find(texts);
      if (it == texts.end()) {
        texts.emplace_back(key, MeshInfo::Get());
        // Appending may reallocate the vector, so the iterator is taken afresh.
        it = texts.end() - 1;
      }
      MeshInfo& m = *it->second;
      // Needed for a record from the pool and for one already holding this text's previous quads;
      // without it the old emoji would remain beside the new.
      m.Clear();
      const engine::Transform& t = *g->GetTransform();
      for (const SpriteTagInfo* r : *value) {
        // Each corner adds one entry to all three lists, keeping them parallel: two emoji give 8
        // positions, 8 colours and 8 texture coordinates. Positions use the graphic's transform as
        // it is now, so moving the graphic later does not recompute them.
        for (int k = 0; k < 4; ++k) {
          m.Vertices.push_back(KXW::UI::Utility::TransformWorld2Point(t, r->Pos[static_cast<size_t>(k)]));
          m.Colors.push_back(keyColor);
          m.UVs.push_back(static_cast<size_t>(k) < r->UVs.size() ? r->UVs[static_cast<size_t>(k)] : engine::Vector2());
        }
      }
    }
  } else if (auto texts = m_graphicMeshInfo.find(id); texts != m_graphicMeshInfo.end()) {
    if (auto it = find(texts->second); it != texts->second.end()) {
      MeshInfo::Release(std::move(it->second));
      texts->second.erase(it);
    }
  }
  // Marked once however many texts report in a frame, so the asset is merged once. A withdrawal
  // marks it too, otherwise the removed emoji would stay on screen.
  if (std::find(m_renderIndexs.begin(), m_renderIndexs.end(), id) == m_renderIndexs.end()) m_renderIndexs.push_back(id);
}

void KXWTextManager::LateUpdate() {
  if (m_renderIndexs.empty()) return;
  for (int32_t id : m_renderIndexs) {
    KXWSpriteGraphic* g = GraphicOf(id);
    if (!g) continue;
    ++merges_;
    auto texts = m_graphicMeshInfo.find(id);
    // No text has quads left for this asset, so the graphic's mesh is emptied. This still counts
    // as a merge.
    if (texts == m_graphicMeshInfo.end() || texts->second.empty()) {
      g->SetMeshInfo(nullptr);
      continue;
    }
    std::unique_ptr<MeshInfo> merged = MeshInfo::Get();
    merged->Clear();
    // Texts are appended in the order they first reported. As each contributes whole quads, the
    // groups of four stay aligned in the merged lists.
    for (const auto& [text, m] : texts->second) {
      merged->Vertices.insert(merged->Vertices.end(), m->Vertices.begin(), m->Vertices.end());
      merged->UVs.insert(merged->UVs.end(), m->UVs.begin(), m->UVs.end());
      merged->Colors.insert(merged->Colors.end(), m->Colors.begin(), m->Colors.end());
    }
    g->SetMeshInfo(std::move(merged));
  }
  // Ids without a graphic are dropped as well; they are merged again after another UpdateTextInfo
  // marks them.
  m_renderIndexs.clear();
}

// Returns the per-text records to the pool. Merged meshes already belong to their graphics and are
// not touched.
void KXWTextManager::OnDestroy() {
  for (auto& [id, texts] : m_graphicMeshInfo)
    for (auto& [text, m] : texts) MeshInfo::Release(std::move(m));
  m_graphicMeshInfo.clear();
}
