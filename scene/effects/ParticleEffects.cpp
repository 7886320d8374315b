/*
 * Fading is deferred: SetAlpha only records a factor, and the next Update multiplies it into the
 * colours captured in Awake, so Awake has to run before the first fade. Clipping gathers materials
 * once in Start, swaps their shaders where a clipping variant is found, and then gives them all
 * the same rectangle. Showing and hiding act at once on four lists of references and skip the null
 * ones. The codec at the end turns the fade entries into JSON and back.
 */
#include "scene/effects/ParticleEffects.h"

#include <algorithm>
#include <set>

#include "core/log/D.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"

void ParticleActive::RemapReferences(const engine::CloneMap& map) {
  for (auto& r : particleList) r = map.Map(r);
  for (auto& r : sceneObjectList) r = map.Map(r);
  for (auto& r : condObjList) r = map.Map(r);
  for (auto& r : trailRendererList) r = map.Map(r);
}

void ParticleActive::Show() {
  for (const auto& p : particleList)
    if (p) p->Play();
  for (const auto& o : sceneObjectList)
    if (o) o->SetActive(true);
  for (const auto& t : condObjList)
    if (t) t->SetVariable("condState", 2);
  for (const auto& t : trailRendererList)
    if (engine::TrailRenderer* tr = t.Get()) {
      // The trail's object is switched on, then points left from an earlier showing are dropped,
      // so that no streak joins the old place to the new one.
      tr->GetSceneObject()->SetActive(true);
      tr->Clear();
    }
}

void ParticleActive::Hide() {
  for (const auto& p : particleList)
    if (p) p->Stop();
  for (const auto& o : sceneObjectList)
    if (o) o->SetActive(false);
  for (const auto& t : condObjList)
    if (t) t->SetVariable("condState", 1);
  for (const auto& t : trailRendererList)
    if (engine::TrailRenderer* tr = t.Get()) tr->GetSceneObject()->SetActive(false);
}

void ParticleAlpha::Awake() {
  for (ItemData& item : Materials) {
    if (item.Mat) item.OriginalColor = item.Mat->GetColor(item.ColorName);
    // The default -1 keeps the material's own alpha, 0.4 replaces it, and 1.7 would count as 1.
    if (item.RawAlpha > 0.0f) item.OriginalColor.a = std::clamp(item.RawAlpha, 0.0f, 1.0f);
    item.PropertyId = engine::Shader::PropertyToID(item.ColorName);
  }
  _alpha = 1.0f;
  _dirty = false;
}

void ParticleAlpha::SetAlpha(float alpha) {
  _alpha = std::clamp(alpha, 0.0f, 1.0f);
  // Several calls before the next frame cost one round of material writes.
  _dirty = true;
}

void ParticleAlpha::Update() {
  if (!_dirty) return;
  for (const ItemData& item : Materials) {
    if (!item.Mat) continue;
    // Scaling starts from the captured colour, not the material's current one, so repeated fades
    // do not compound: 0.8 at factor 0.5 gives 0.4 however often it is applied.
    engine::Color c = item.OriginalColor;
    c.a *= _alpha;
    item.Mat->SetColor(item.PropertyId, c);
  }
  _dirty = false;
}

void ParticleClip::Start() {
  auto* canvas = GetComponentInParent<engine::Canvas>(true);
  // Overwrites whatever the field held before; without a canvas above, the reference is null.
  Canvas = engine::Ref<engine::Transform>(canvas ? canvas->GetSceneObject()->GetTransform() : nullptr);
  auto* view = GetComponentInParent<engine::ScrollRect>(true);
  ScrollRect = engine::Ref<engine::RectTransform>(
      view ? dynamic_cast<engine::RectTransform*>(view->GetSceneObject()->GetTransform()) : nullptr);
  const auto systems = GetComponentsInChildren<engine::ParticleSystem>(true);
  // Renderers of all particle systems come first, then mesh renderers on the same objects;
  // m_materialList keeps that order.
  for (engine::ParticleSystem* ps : systems) Take(ps->GetComponent<engine::ParticleSystemRenderer>());
  for (engine::ParticleSystem* ps : systems)
    for (engine::MeshRenderer* mr : ps->GetSceneObject()->GetComponents<engine::MeshRenderer>()) Take(mr);
  // Comes last because it needs both references and the filled list.
  SetArea();
}

void ParticleClip::Take(engine::Renderer* r) {
  if (!r) return;
  std::shared_ptr<engine::Material> m = r->GetMaterial();
  if (!m) return;
  // Listed before the shader lookup, so a material without a variant gets the area too.
  m_materialList.push_back(m);
  std::string clip = m->ShaderName();
  clip += kClipSuffix;
  if (std::shared_ptr<engine::Shader> s = engine::Shader::Find(clip)) {
    m->SetShader(s);
    return;
  }
  // The shader stays, and "_Area" is still set; said once per shader.
  static std::set<std::string> told;
  // The set is static, so a second component meeting the same shader logs nothing either.
  if (told.insert(m->ShaderName()).second) D::Warning("ParticleClip: no shader {0}", clip);
}

engine::Vector4 ParticleClip::CalculateArea(const engine::Vector3& position) {
  const engine::Transform* canvas = Canvas.Get();
  const engine::RectTransform* view = ScrollRect.Get();
  if (!canvas || !view) return {};
  mCanvasScale = canvas->LocalScale().x;
  const float s = mCanvasScale;
  const float w = view->sizeDelta.x, h = view->sizeDelta.y;
  const float px = view->pivot.x, py = view->pivot.y;
  // The pivot splits the scaled size around the position. With scale 0.01, size 200 x 100, pivot
  // 0.5 and position (1, 2), the result is (0, 1.5, 2, 2.5).
  return {position.x - s * w * px, position.y - s * h * py, position.x + s * w * (1 - px), position.y + s * h * (1 - py)};
}

void ParticleClip::SetArea() {
  const engine::RectTransform* view = ScrollRect.Get();
  if (!view) return;
  // A snapshot: after the view moves or resizes, SetArea has to be called again.
  const engine::Vector4 area = CalculateArea(view->Position());
  for (const auto& m : m_materialList) m->SetVector("_Area", area);
}

namespace engine::prefab {

void FieldCodec<ItemData>::Read(const Json& j, ItemData& out, const ReferenceMap& refs) {
  if (!j.is_object()) detail::BadValue("{\"Mat\": {\"asset\": path}, \"ColorName\": name, \"RawAlpha\": a}", j);
  // Reset first, so a key absent from the JSON leaves its default, not an old value.
  out = ItemData{};
  if (j.contains("Mat")) FieldCodec<std::shared_ptr<Material>>::Read(j["Mat"], out.Mat, refs);
  if (j.contains("ColorName")) FieldCodec<std::string>::Read(j["ColorName"], out.ColorName, refs);
  if (j.contains("RawAlpha")) FieldCodec<float>::Read(j["RawAlpha"], out.RawAlpha, refs);
}

Json FieldCodec<ItemData>::Write(const ItemData& v, const ReferenceMap& refs) {
  // OriginalColor and PropertyId are not written, since Awake derives them.
  return Json{{"Mat", FieldCodec<std::shared_ptr<Material>>::Write(v.Mat, refs)},
              {"ColorName", v.ColorName},
              {"RawAlpha", v.RawAlpha}};
}

}  // namespace engine::prefab
