/*
 * Turns changes to UI graphics into meshes once per canvas update, and answers what is drawn,
 * masked or hit by walking the transform hierarchy. A dirty mark queues the graphic;
 * PerformCanvasUpdate drains the queue through Rebuild, which calls the virtual OnPopulateMesh,
 * lets the mesh effects alter the result and keeps the vertices. Drawing order is not stored but
 * collected from the hierarchy at each call. The last part describes the UI component types by
 * name for the prefab code.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Material.h"
#include "engine/prefab/ComponentType.h"
#include "engine/runtime/StartupHooks.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/MeshEffect.h"
#include "engine/ui/TextFields.h"
#include "engine/ui/TextGenerator.h"
#include "engine/ui/VertexHelper.h"

namespace engine {
namespace {

// Graphics waiting for the canvas update, in the order they were first marked.
std::vector<Ref<Graphic>>& Pending() {
  static std::vector<Ref<Graphic>> v;
  return v;
}

}  // namespace

void Graphic::Enqueue() {
  // However many marks arrive before the rebuild, the graphic has one entry: the three calls of
  // SetAllDirty queue it once.
  if (queued_) return;
  queued_ = true;
  Pending().push_back(Ref<Graphic>(this));
}

void Graphic::SetAllDirty() {
  SetLayoutDirty();
  SetVerticesDirty();
  SetMaterialDirty();
}
void Graphic::SetVerticesDirty() {
  vertsDirty_ = true;
  Enqueue();
}
void Graphic::SetLayoutDirty() {
  layoutDirty_ = true;
  Enqueue();
}
void Graphic::SetMaterialDirty() {
  materialDirty_ = true;
  Enqueue();
}

void Graphic::Rebuild() {
  // Cleared before the fill, so a fill that throws leaves the graphic free to be queued by its
  // next mark; its flags stay set and the previous mesh stays in place. After a direct call the
  // old queue entry remains, but its later turn refills nothing unless the vertices were marked
  // again.
  queued_ = false;
  // Layout or material marks alone do not refill the mesh.
  if (vertsDirty_) {
    VertexHelper vh;
    OnPopulateMesh(vh);
    BaseMeshEffect::ModifyAll(*this, vh);
    mesh_ = vh.Vertices();
    ++fills_;
  }
  vertsDirty_ = layoutDirty_ = materialDirty_ = false;
}

void Graphic::PerformCanvasUpdate() {
  // The list is taken out first, because a rebuild may mark graphics and so push to Pending()
  // during the loop. Those entries wait for the next update.
  auto pending = std::move(Pending());
  Pending().clear();
  for (const auto& g : pending) {
    if (Graphic* graphic = g.Get()) {
      // Caught per graphic, so one failing fill does not keep the rest of the list from
      // rebuilding.
      try {
        graphic->Rebuild();
      } catch (const std::exception& e) {
        LogCaughtException(e, graphic->TypeName() + " rebuilding its mesh");
      }
    }
  }
}

size_t Graphic::PendingRebuildCount() { return Pending().size(); }

void Graphic::ResetForTests() { Pending().clear(); }

void Graphic::OnPopulateMesh(VertexHelper& vh) {
  const RectTransform* rt = GetRectTransform();
  if (!rt) return;
  const Rect r = rt->GetRect();
  const Color32 c = DrawnColor();
  // Corners run from (XMin, YMin) through (XMin, YMax) and (XMax, YMax) to (XMax, YMin), with the
  // texture spread once over the rect. For x 0..100 and y 0..50 that is (0,0), (0,50), (100,50),
  // (100,0).
  const UIVertex quad[4] = {{{r.XMin(), r.YMin(), 0}, c, {0, 0}},
                            {{r.XMin(), r.YMax(), 0}, c, {0, 1}},
                            {{r.XMax(), r.YMax(), 0}, c, {1, 1}},
                            {{r.XMax(), r.YMin(), 0}, c, {1, 0}}};
  vh.AddUIVertexQuad(quad);
}

RectTransform* Graphic::GetRectTransform() const { return dynamic_cast<RectTransform*>(GetTransform()); }

Canvas* Graphic::GetCanvas() const { return Canvas::Of(GetSceneObject()); }

CanvasRenderer* Graphic::GetCanvasRenderer() {
  SceneObject* o = GetSceneObject();
  if (!o) return nullptr;
  if (auto* r = o->GetComponent<CanvasRenderer>()) return r;
  return o->AddComponent<CanvasRenderer>();
}

Color Graphic::DrawnColor() const {
  // Reads the renderer without adding one, unlike GetCanvasRenderer. The result is written into
  // the vertices at a fill, and color is a plain field whose assignment marks nothing, so a new
  // colour needs SetVerticesDirty to reach the mesh.
  const CanvasRenderer* r = GetComponent<CanvasRenderer>();
  return r ? color * r->GetColor() : color;
}

bool Graphic::Raycast(const Vector2& screenPoint, const Camera* eventCamera) const {
  if (!raycastTarget || !IsActiveAndEnabled()) return false;
  if (const auto* r = GetComponent<CanvasRenderer>(); r && r->cull) return false;
  const RectTransform* rt = GetRectTransform();
  if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera)) return false;
  if (!CanvasGroup::GroupsAllow(GetSceneObject(), &CanvasGroup::blocksRaycasts)) return false;
  // Filters on the object and above it may refuse the point; a canvas that
  // sorts on its own is as far as they reach.
  for (const Transform* t = GetTransform(); t; t = t->Parent()) {
    const SceneObject* o = t->GetSceneObject();
    for (const auto& c : o->Components()) {
      const auto* f = dynamic_cast<const ICanvasRaycastFilter*>(c.get());
      if (!f) continue;
      // A disabled or inactive filter has no say; a filter that is not a Behaviour has no such
      // switch and is always asked.
      const auto* b = dynamic_cast<const Behaviour*>(c.get());
      if (b && !b->IsActiveAndEnabled()) continue;
      if (!f->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
    }
    // Tested after the object's own filters, so those beside the sorting canvas still count and
    // those above it do not.
    if (const Canvas* c = o->GetComponent<Canvas>(); c && c->Enabled() && c->overrideSorting) break;
  }
  return true;
}

std::shared_ptr<Material> Graphic::material() const { return material_ ? material_ : defaultGraphicMaterial(); }

void Graphic::SetMaterial(std::shared_ptr<Material> m) {
  // Compares pointers: setting the same material again marks nothing, and null returns to the
  // shared default.
  if (m == material_) return;
  material_ = std::move(m);
  SetMaterialDirty();
}

const std::shared_ptr<Material>& Graphic::defaultGraphicMaterial() {
  static const auto material = std::make_shared<Material>("Default UI Material", "UI/Default");
  return material;
}

std::shared_ptr<Texture2D> Graphic::mainTexture() const { return Texture2D::WhiteTexture(); }

int Graphic::depth() const {
  // Walks the canvas's whole hierarchy at each call, so for many graphics it is cheaper to collect
  // the list once. The third graphic collected has depth 2; a null canvas gives an empty list and
  // so -1.
  const auto graphics = GraphicRegistry::GetGraphicsForCanvas(GetCanvas());
  const auto it = std::find(graphics.begin(), graphics.end(), this);
  return it == graphics.end() ? -1 : static_cast<int>(it - graphics.begin());
}

std::vector<Graphic*> GraphicRegistry::GetGraphicsForCanvas(const Canvas* canvas) {
  std::vector<Graphic*> out;
  GetGraphicsForCanvas(canvas, out);
  return out;
}

namespace {

// Depth first over the active objects below t, in component order within an object.
void CollectGraphics(const Transform* t, const Canvas* canvas, std::vector<Graphic*>& out) {
  const SceneObject* o = t->GetSceneObject();
  // An inactive object ends the walk for its whole subtree.
  if (!o->ActiveInHierarchy()) return;
  for (const auto& c : o->Components())  // a nested canvas draws its own
    if (const auto* own = dynamic_cast<const Canvas*>(c.get()); own && own->Enabled()) {
      // The walk starts at the canvas's own object, which must pass. A disabled nested canvas does
      // not stop it, so the graphics below that one count for the outer canvas.
      if (own != canvas) return;
      break;
    }
  // Culling hides the graphics of this object alone; its children are still visited.
  const auto* r = o->GetComponent<CanvasRenderer>();
  if (!r || !r->cull)
    for (const auto& c : o->Components())
      if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->Enabled()) out.push_back(g);
  // Children come after their parent, and so are drawn later.
  for (size_t i = 0; i < t->ChildCount(); ++i) CollectGraphics(t->GetChild(i), canvas, out);
}

}  // namespace

void GraphicRegistry::GetGraphicsForCanvas(const Canvas* canvas, std::vector<Graphic*>& out) {
  // Cleared before the checks, so a null or inactive canvas leaves an empty list rather than the
  // caller's old one.
  out.clear();
  if (!canvas || !canvas->IsActiveAndEnabled()) return;
  CollectGraphics(canvas->GetTransform(), canvas, out);
}

bool MaskableGraphic::IsMasked() const {
  if (!maskable) return false;
  const Canvas* canvas = GetCanvas();
  for (const Transform* t = GetTransform(); t; t = t->Parent()) {
    const SceneObject* o = t->GetSceneObject();
    // A mask on the graphic's own object does not clip it. The canvas's object is still examined
    // before the walk stops there; without a canvas the walk goes on to the root.
    if (const Mask* m = o->GetComponent<Mask>(); m && m->MaskEnabled() && o != GetSceneObject()) return true;
    if (canvas && o == canvas->GetSceneObject()) break;
  }
  return false;
}

std::shared_ptr<Texture2D> RawImage::mainTexture() const { return texture ? texture : Texture2D::WhiteTexture(); }

void RawImage::OnPopulateMesh(VertexHelper& vh) {
  const RectTransform* rt = GetRectTransform();
  if (!rt) return;
  const Rect r = rt->GetRect();
  const Color32 c = DrawnColor();
  const Rect& uv = uvRect;
  // Same corner order as the default quad, with the UV corners paired to match. UVs from XMin 0.5
  // to XMax 1 show the right half of the texture across the full rect.
  const UIVertex quad[4] = {{{r.XMin(), r.YMin(), 0}, c, {uv.XMin(), uv.YMin()}},
                            {{r.XMin(), r.YMax(), 0}, c, {uv.XMin(), uv.YMax()}},
                            {{r.XMax(), r.YMax(), 0}, c, {uv.XMax(), uv.YMax()}},
                            {{r.XMax(), r.YMin(), 0}, c, {uv.XMax(), uv.YMin()}}};
  vh.AddUIVertexQuad(quad);
}

void Text::StoreText(std::string&& value) {
  // Compared with the stored text, not with GetText, so an override that shows something else has
  // to mark itself dirty when its shown text changes.
  if (value == m_Text) return;
  m_Text = std::move(value);
  SetVerticesDirty();
  SetLayoutDirty();
}

void Text::SetText(std::string value) { StoreText(std::move(value)); }

float Text::preferredWidth() const {
  TextGenerator g;
  return g.GetPreferredWidth(GetText(), GetGenerationSettings({0, 0}));
}

float Text::preferredHeight() const {
  const RectTransform* rt = GetRectTransform();
  // Rounds the width down to whole canvas pixels and converts back: 100.4 units at scale 2 are
  // 200.8 pixels, floored to 200, so 100 units. Without a rect transform the width is 0.
  const float width = rt ? std::floor(rt->GetRect().width * PixelsPerUnit()) / PixelsPerUnit() : 0.0f;
  TextGenerator g;
  return g.GetPreferredHeight(GetText(), GetGenerationSettings({width, 0}));
}

void Text::OnPopulateMesh(VertexHelper& vh) {
  TextGenerator g;
  PopulateText(g, GetText(), vh);
}

bool Text::PopulateText(TextGenerator& g, std::string_view text, VertexHelper& vh) const {
  // Cleared before the font check, so a false return leaves an empty mesh.
  vh.Clear();
  const RectTransform* rt = GetRectTransform();
  if (!font || !g.Populate(text, GetGenerationSettings(rt ? rt->GetRect().Size() : Vector2()))) return false;
  const auto& verts = g.verts();
  // The generator's vertices come in fours. Testing i + 3 skips an incomplete last group and
  // avoids the unsigned wrap that size() - 3 would have on an empty list.
  for (size_t i = 0; i + 3 < verts.size(); i += 4) {
    // Turns the order by one, the group's last vertex first, to get the corner order the quads are
    // added in.
    const UIVertex quad[4] = {verts[i + 3], verts[i], verts[i + 1], verts[i + 2]};
    vh.AddUIVertexQuad(quad);
  }
  return true;
}

Rect Text::GetPixelAdjustedRect() const {
  const auto* rt = dynamic_cast<const RectTransform*>(GetTransform());
  return rt ? rt->GetRect() : Rect();
}

TextGenerationSettings Text::GetGenerationSettings(const Vector2& extents) const {
  TextGenerationSettings s;
  s.font = font;
  s.fontSize = fontSize;
  s.fontStyle = fontStyle;
  s.lineSpacing = lineSpacing;
  s.richText = supportRichText;
  s.textAnchor = alignment;
  s.horizontalOverflow = horizontalOverflow;
  s.verticalOverflow = verticalOverflow;
  s.generationExtents = extents;
  if (const RectTransform* rt = GetRectTransform()) s.pivot = rt->pivot;
  s.pixelsPerUnit = PixelsPerUnit();
  // The drawn colour, so the canvas renderer's colour is already in the generated vertices.
  s.color = DrawnColor();
  return s;
}

float Text::PixelsPerUnit() const {
  const Canvas* c = GetCanvas();
  // The root canvas's factor counts, even when the nearest canvas is a nested one.
  return c ? c->RootCanvas()->ScaleFactor() : 1.0f;
}

void RegisterUiTypes() {
  using prefab::ComponentType;
  ComponentType<RectTransform>(RectTransform::kTypeName)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot);
  ComponentType<CanvasGroup>(CanvasGroup::kTypeName)
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
  // Kept in a variable so that DescribeImageFields can add the fields to it; Text below does the
  // same.
  ComponentType<Image> image(Image::kTypeName);
  DescribeImageFields(image);
  ComponentType<RawImage>(RawImage::kTypeName)
      .Field("color", &RawImage::color)
      .Field("raycastTarget", &RawImage::raycastTarget)
      .Field("uvRect", &RawImage::uvRect);
  ComponentType<Text> text(Text::kTypeName);
  DescribeTextFields(text);
  // scaleFactor goes through its getter and setter, while the other entries name the data members
  // directly.
  ComponentType<Canvas>(Canvas::kTypeName)
      .Field("renderMode", &Canvas::renderMode)
      .Field("worldCamera", &Canvas::worldCamera)
      .Field("planeDistance", &Canvas::planeDistance)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("sortingLayerID", &Canvas::sortingLayerID)
      .Field("targetDisplay", &Canvas::targetDisplay)
      .Field("overrideSorting", &Canvas::overrideSorting)
      .Field("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit)
      .Property("scaleFactor", &Canvas::ScaleFactor, &Canvas::SetScaleFactor);
  ComponentType<CanvasScaler>(CanvasScaler::kTypeName)
      .Field("uiScaleMode", &CanvasScaler::uiScaleMode)
      .Field("scaleFactor", &CanvasScaler::scaleFactor)
      .Field("referenceResolution", &CanvasScaler::referenceResolution)
      .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
      .Field("referencePixelsPerUnit", &CanvasScaler::referencePixelsPerUnit);
  ComponentType<CanvasRenderer>(CanvasRenderer::kTypeName)
      .Property("color", &CanvasRenderer::GetColor, &CanvasRenderer::SetColor)
      .Field("cull", &CanvasRenderer::cull);
  RegisterUiControlTypes();
}

// Scenes name these types, so they are known before the first one loads.
const StartupHook kUiTypesHook(StartupPhase::BeforeFirstScene, "UiTypes", [] { RegisterUiTypes(); });

}  // namespace engine
