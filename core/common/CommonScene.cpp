// The scene and screen half of KXW.Common.
#include <cmath>

#include "core/common/Common.h"
#include "engine/runtime/TypeName.h"
#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/text/Utf.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace KXW {
namespace {

using engine::Object;
using engine::SceneObject;
using engine::Transform;

// Keeps what follows the last "::", so engine::Image becomes Image in the warning text.
std::string ShortTypeName(const std::type_info& type) {
  std::string name = engine::ReadableTypeName(type);
  if (auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

// For methods that cannot go on without the object: null and destroyed pointers both end in an
// exception that starts with the given text. The methods that treat a dead object as "nothing to
// do" test IsAlive themselves and return early.
template <class T>
T& Need(T* p, const char* what) {
  if (!Object::IsAlive(p)) throw engine::NullReferenceError(std::string(what) + " is absent or destroyed");
  return *p;
}

// Every descendant of t, depth first in child order, t itself left out.
template <class F>
void ForEachDescendant(const Transform* t, F&& f) {
  t->VisitDepthFirst([&](const Transform* d) {
    // The visitor also reports the start node, hence the test. The cast is needed because it hands
    // out const pointers while the callbacks change components.
    if (d != t) f(const_cast<Transform*>(d));
    return true;
  });
}

}  // namespace

// ---- hierarchy search and paths ----

Transform* Common::FindTransformInChild(Transform* root, std::string_view name) {
  if (!Object::IsAlive(root)) return nullptr;
  // Find covers the direct children and paths such as A/X, so a direct child beats a deeper one of
  // the same name. After that the search finishes one child's whole sub-tree before the next: with
  // A/B/X and C/X, and A before C, the result is A/B/X.
  if (Transform* hit = root->Find(name)) return hit;
  for (size_t i = 0; i < root->ChildCount(); ++i) {
    if (Transform* hit = FindTransformInChild(root->GetChild(i), name)) return hit;
  }
  return nullptr;
}

SceneObject* Common::FindObjInChild(SceneObject* root, std::string_view name) {
  if (!Object::IsAlive(root)) return nullptr;
  Transform* t = FindTransformInChild(root->GetTransform(), name);
  return t ? t->GetSceneObject() : nullptr;
}

// Reads the name of root without a test, so the caller must pass a live object.
void Common::WarnMissingChild(SceneObject* root, std::string_view childName, const std::type_info& type) {
  D::Warning("对象 {0} 的子对象中，没有找到名为 {1} 的 {2} 控件.", root->Name(), childName, ShortTypeName(type));
}

// A dead child is reported as an assertion, while a live object without a parent gives null
// silently.
SceneObject* Common::GetParent(SceneObject* child) {
  if (!Object::IsAlive(child)) {
    D::Assert(false, "参数错误，空子节点");
    return nullptr;
  }
  Transform* parent = child->GetTransform()->Parent();
  return parent ? parent->GetSceneObject() : nullptr;
}

// The path leaves top out: for root/top/a/b/c and top it is a/b/c. When top is null, destroyed or
// no ancestor of obj, the walk runs to the scene root and gives the full path. The same object for
// both gives an empty string.
std::string Common::GetHierarchyPath(Transform* obj, Transform* top) {
  if (!Object::IsAlive(obj) || obj == top) return {};
  const bool below = Object::IsAlive(top) && obj->IsChildOf(top);
  std::string path = obj->Name();
  for (Transform* t = obj->Parent(); t && !(below && t == top); t = t->Parent()) path = t->Name() + "/" + path;
  return path;
}

std::string Common::GetSceneObjectHierarchyPath(SceneObject* go) {
  if (!Object::IsAlive(go)) return {};
  std::string path = go->Name();
  for (Transform* t = go->GetTransform()->Parent(); t; t = t->Parent()) {
    path = engine::text::Format("{0}/{1}", t->Name(), path);
  }
  return path;
}

// ---- sub-tree helpers ----

void Common::TraverseSetLayer(SceneObject* obj, int layer) {
  // Unlike SetLayer, this includes inactive objects, since the callback never cuts a branch off.
  if (!Object::IsAlive(obj)) return;
  obj->GetTransform()->VisitDepthFirst([layer](const Transform* t) {
    t->GetSceneObject()->SetLayer(layer);
    return true;
  });
}

void Common::SetLayer(SceneObject* obj, std::string_view layer, bool recursive) {
  if (!Object::IsAlive(obj)) return;
  // An unknown name yields -1, which the engine's SetLayer refuses, so the objects keep their
  // layers.
  const int number = engine::Layers::NameToLayer(layer);
  obj->SetLayer(number);
  if (!recursive) return;
  obj->GetTransform()->VisitDepthFirst([&](const Transform* t) {
    SceneObject* o = t->GetSceneObject();
    // The start object was set above and is exempt from the active test, so an inactive start
    // still passes the layer on to active children.
    if (t != obj->GetTransform()) {
      if (!o->ActiveSelf()) return false;  // inactive descendants keep their layer, and so do theirs
      o->SetLayer(number);
    }
    return true;
  });
}

void Common::ReplaceMaterial(Transform* trans, const engine::Material* org,
                             const std::shared_ptr<engine::Material>& newMat) {
  if (!Object::IsAlive(trans)) return;
  ForEachDescendant(trans, [&](Transform* t) {
    auto* r = t->GetSceneObject()->GetComponent<engine::Renderer>();
    // Compares by identity, so an equal copy of org does not match. A null org matches nothing,
    // because a renderer without a shared material is skipped first.
    if (r && r->SharedMaterial() && r->SharedMaterial().get() == org) r->SetMaterial(newMat);
  });
}

void Common::ReplaceMaterial(Transform* trans, const std::shared_ptr<engine::Material>& newMat) {
  if (!Object::IsAlive(trans)) return;
  ForEachDescendant(trans, [&](Transform* t) {
    auto* r = t->GetSceneObject()->GetComponent<engine::Renderer>();
    if (r && r->SharedMaterial()) r->SetMaterial(newMat);
  });
}

void Common::DestroyChildren(SceneObject* gameObject) {
  if (!Object::IsAlive(gameObject)) return;
  Transform* t = gameObject->GetTransform();
  // Destroy takes effect only at the end of the frame, so ChildCount stays fixed during the loop.
  // With immediate removal the rising index would skip every second child.
  for (size_t i = 0; i < t->ChildCount(); ++i) Object::Destroy(t->GetChild(i)->GetSceneObject());
}

// The result tells whether an animator was found, not whether it has the named state.
bool Common::TryPlaySceneObjectAni(SceneObject* ob, std::string_view aniName) {
  if (!Object::IsAlive(ob)) return false;
  auto* animator = ob->GetComponentInChildren<engine::Animator>();
  if (!animator) return false;
  animator->Play(std::string(aniName));
  return true;
}

// ---- cameras and screen ----

std::optional<engine::Vector3> Common::ScreenPointToWorldXZPlane(const engine::Camera* camera,
                                                                 const engine::Vector3& screenPosition, float y) {
  const engine::Ray ray = Need(camera, "ScreenPointToWorldXZPlane: the camera").ScreenPointToRay(screenPosition);
  const engine::Vector3 o = ray.origin;
  const engine::Vector3 d = ray.direction;
  // A ray parallel to the plane never meets it.
  if (d.y == 0.0f) return std::nullopt;
  // Solves o.y + t * d.y = y. From (0, 10, -10) with direction (0, -0.707, 0.707) and y = 0, t is
  // about 14.14 and the point is the origin.
  const float t = (y - o.y) / d.y;
  const engine::Vector3 p(o.x + t * d.x, y, o.z + t * d.z);
  // An almost level ray can make t overflow to infinity; that counts as no meeting point, like the
  // parallel case.
  if (!std::isfinite(p.x) || !std::isfinite(p.z)) return std::nullopt;
  return p;
}

bool Common::IsInView(const engine::Vector3& worldPos, const engine::Camera* c) {
  if (!Object::IsAlive(c)) return false;
  const engine::Vector3 vp = c->WorldToViewportPoint(worldPos);
  // Edges count as inside. The negated form also rejects NaN, since each comparison with it is
  // false.
  if (!(vp.x >= 0.0f && vp.x <= 1.0f && vp.y >= 0.0f && vp.y <= 1.0f)) return false;
  // A point behind the camera can still project into the 0 to 1 range, so the sign along the view
  // direction decides. A point level with the camera gives 0 and is out of view.
  return engine::Vector3::Dot(c->Forward(), worldPos - c->Position()) > 0.0f;
}

engine::Vector2 Common::ConvertPixelOffsetToWorldOffset(const engine::Vector2& pixelVec, const engine::Camera* cam) {
  const engine::Camera& c = Need(cam, "ConvertPixelOffsetToWorldOffset: the camera");
  // An orthographic view is 2 * orthographicSize world units high. With size 6 and 600 pixels, one
  // pixel is 0.02 units, and the offset (30, -60) becomes (-0.6, 1.2), with both signs turned
  // round.
  return -pixelVec * (2.0f * c.orthographicSize / static_cast<float>(c.PixelHeight()));
}

void Common::RectTransformSetWorldPositionWithScale(engine::RectTransform* trans, const engine::Camera* cm,
                                                    const engine::Vector2& scaler, const engine::Vector3& pos,
                                                    float scale) {
  engine::RectTransform& rt = Need(trans, "RectTransformSetWorldPositionWithScale: the rect transform");
  // Both checks come before the first write, so a throw leaves the rect transform unchanged.
  const engine::Vector3 s = Need(cm, "RectTransformSetWorldPositionWithScale: the camera").WorldToScreenPoint(pos);
  rt.anchoredPosition = {scaler.x * s.x, scaler.y * s.y};
  rt.SetLocalScale({scale, scale, scale});
}

// ---- rich text ----

std::vector<std::string> Common::SplitBattleLogText(const engine::Text* text, std::string_view value) {
  const engine::Text& box = Need(text, "SplitBattleLogText: the text");
  if (!box.font) throw engine::NullReferenceError("SplitBattleLogText: the text has no font");
  const engine::RectTransform* rt = box.GetRectTransform();
  const int width = rt ? static_cast<int>(rt->sizeDelta.x) : 0;
  // The glyphs have to be requested before GetCharacterInfo can measure them below.
  box.font->RequestCharactersInTexture(value, box.fontSize, box.fontStyle);

  const std::u16string u = engine::text::ToUtf16(value);
  const size_t n = u.size();
  auto advance = [&](char16_t c) {
    auto info = box.font->GetCharacterInfo(c, box.fontSize, engine::FontStyle::Normal);
    return info ? info->advance : 0;
  };
  std::vector<std::string> lines;
  // openTag is the tag in force at i, and carried is the prefix the current line starts with. The
  // line begins at s and has measured width a.
  std::u16string openTag, carried;
  size_t s = 0;
  int a = 0;
  size_t i = 0;
  while (i < n) {
    // Tags add no width. They stay in the output because lines are cut from s to i, tags included.
    if (u[i] == u'<') {
      const size_t close = u.find(u'>', i);
      if (!openTag.empty()) {
        openTag.clear();  // only one level: this '<' starts the closing tag
        i = close == std::u16string::npos ? i + 1 : close + 1;
      } else if (close == std::u16string::npos) {
        openTag = u.substr(i);
        // Steps over the '<' alone, so the characters of the unfinished tag are still measured.
        i += 1;
      } else {
        openTag = u.substr(i, close - i + 1);
        i = close + 1;
      }
      continue;
    }
    const int adv = advance(u[i]);
    a += adv;
    // The character that overflows opens the next line. With room for three letters, abcdefg
    // breaks at d: abc is stored, s becomes 3 and a restarts at one letter.
    if (a > width) {
      std::u16string line = carried + u.substr(s, i - s);
      if (!openTag.empty()) {
        // Looks ahead for the next complete tag and appends it, so a line cut inside a tag is
        // closed. For <color=red>abcdef</color> the first line becomes <color=red>abc</color>.
        size_t lt = std::u16string::npos;
        for (size_t k = i; k < n; ++k) {
          if (u[k] == u'<' && lt == std::u16string::npos) lt = k;
          if (u[k] == u'>') {
            if (lt != std::u16string::npos) line += u.substr(lt, k - lt + 1);
            break;
          }
        }
      }
      // Must follow the building of the line, which still needs the old prefix. It becomes empty
      // when no tag is open.
      carried = openTag;
      lines.push_back(engine::text::ToUtf8(line));
      a = adv;
      s = i;
    }
    ++i;
  }
  // Any non-empty text has a rest here, because s stays below n; empty text gives no lines.
  if (s < n) lines.push_back(engine::text::ToUtf8(carried + u.substr(s)));
  return lines;
}

}  // namespace KXW
