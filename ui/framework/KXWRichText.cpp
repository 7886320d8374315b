/*
 * Turns bracketed tags into generator markup plus records, then patches the generated mesh by
 * those records. A changed base text goes through Convert to GetOutputText, which refills the
 * link, span and emoji lists; OnPopulateMesh later generates the mesh, works through those lists
 * and reports the emoji to the manager. Positions are kept as four times the UTF-16 offset in the
 * output text, so the lists, _text and _chars must come from the same conversion. Disabling hands
 * the link and emoji records back to their pools, so enabling has to convert again.
 */
#include "ui/framework/KXWRichText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/l10n/LocalizationMgr.h"
#include "core/log/D.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Utf.h"
#include "engine/ui/EventData.h"
#include "engine/ui/VertexHelper.h"
#include "ui/widgets/Utility.h"

namespace {

using engine::UIVertex;
using engine::Vector3;
using KXW::UI::RecordPool;

// In "[-11#Go]" the groups are "-11" and "Go"; the digits may be missing, the name may not. ASCII
// classes matter because TagId subtracts '0' from each digit, and single-line mode lets a name
// span a line break.
const KXW::Regex& TagRegex() {
  static const KXW::Regex r("\\[(\\-{0,1}\\d{0,})#(.+?)\\]", KXW::Regex::kSingleline | KXW::Regex::kAsciiClasses);
  return r;
}

// The shortest text that reads back as the same float: 24, 1.5.
std::string FloatText(float v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// Appends FloatText's digits. Small whole numbers (the usual emoji sizes) take the integer path, which
// writes the same digits for a fraction of the work.
void AppendFloat(std::u16string& out, float v) {
  char buf[32];
  std::to_chars_result r;
  // From 100000 on the shortest float form has an exponent, 1e+05, which the integer path would
  // not write; the bound also keeps the cast in range. Negative zero goes to the float path, which
  // writes -0.
  if (v == std::trunc(v) && std::fabs(v) < 1000 && !(v == 0 && std::signbit(v)))
    r = std::to_chars(buf, buf + sizeof buf, static_cast<int>(v));
  else
    r = std::to_chars(buf, buf + sizeof buf, v);
  if (r.ec != std::errc()) {
    out += u'0';
    return;
  }
  for (const char* p = buf; p != r.ptr; ++p) out += static_cast<char16_t>(*p);
}

// Group 1 as an id: empty or "-" is 0; nothing when it does not fit 32 bits.
std::optional<int32_t> TagId(std::u16string_view digits) {
  if (digits.empty() || digits == u"-") return 0;
  const bool negative = digits[0] == u'-';
  int64_t v = 0;
  for (size_t i = negative ? 1 : 0; i < digits.size(); ++i) {
    v = v * 10 + (digits[i] - u'0');
    // Checked after each digit, so v cannot overflow however long the number is. The bound is one
    // above the largest int32_t because 2147483648 is still valid with a minus sign; the check
    // after the sign is applied refuses it without one.
    if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(v);
}

bool IsWebAddress(std::string_view name) {
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  const std::string n = lower(name.substr(0, 8));
  return n.starts_with("http://") || n.starts_with("https://");
}

// Ownership of each record passes to the pool of its type, so a raw pointer or reference taken
// from the list earlier must not be used after this.
template <class T>
void ReleaseAll(std::vector<std::unique_ptr<T>>& list) {
  for (auto& r : list) RecordPool<T>::Release(std::move(r));
  list.clear();
}

}  // namespace

KXWRichText::~KXWRichText() = default;

void KXWRichText::FindManager() const {
  // A manager once found is kept, even if the text is moved under another parent. While none is
  // found, each conversion of a non-empty text searches again.
  if (!m_inlineManager.Get()) m_inlineManager = engine::Ref<KXWTextManager>(GetComponentInParent<KXWTextManager>());
}

// The two forms are replaced together: OnPopulateMesh looks up _chars by the index of the
// generator's character record, which only fits the text made here.
void KXWRichText::Convert(const std::string& input) const {
  _text = GetOutputText(input);
  _chars = engine::text::ToUtf16(_text);
}

std::string KXWRichText::GetText() const {
  std::string base = KXWText::GetText();
  // The base text may change without SetText of this class, so each read compares it with the one
  // converted last. An equal text keeps its records; a different one replaces them, so even this
  // const call can invalidate references into the lists.
  if (base != _baseText) {
    _baseText = std::move(base);
    Convert(_baseText);
  }
  return _text;
}

void KXWRichText::SetText(std::string value) {
  const std::string old = KXWText::GetText();
  if (value.empty()) {
    if (old.empty()) return;
    KXWText::SetText(std::move(value));
    SetVerticesDirty();
  } else if (value != old) {
    KXWText::SetText(std::move(value));
    SetVerticesDirty();
    SetLayoutDirty();
  }
  // The value may have been moved from by now. Reading the base text back also stores exactly what
  // GetText compares with, which saves a second conversion at the next read.
  _baseText = KXWText::GetText();
  Convert(_baseText);
}

// Measures the converted text and caps it at the width in sizeDelta unless horizontal overflow is
// on: 250 measured against 200 gives 200, or 250 with overflow. Without a rect transform the cap
// is 0.
float KXWRichText::preferredWidth() const {
  const std::string text = GetText();
  engine::TextGenerator g;
  const float w = g.GetPreferredWidth(text, GetGenerationSettings({0, 0}));
  const engine::RectTransform* rt = GetRectTransform();
  const float limit = rt ? rt->sizeDelta.x : 0.0f;
  return w < limit || horizontalOverflow == engine::HorizontalWrapMode::Overflow ? w : limit;
}

float KXWRichText::preferredHeight() const {
  const std::string text = GetText();
  const engine::RectTransform* rt = GetRectTransform();
  engine::TextGenerator g;
  // The height depends on where lines wrap, so it is measured at the rectangle's real width, while
  // the cap below comes from sizeDelta.
  const float h = g.GetPreferredHeight(text, GetGenerationSettings({rt ? rt->GetRect().width : 0.0f, 0}));
  const float limit = rt ? rt->sizeDelta.y : 0.0f;
  return h < limit || verticalOverflow == engine::VerticalWrapMode::Overflow ? h : limit;
}

void KXWRichText::ClickHref(std::string name, int32_t id) {
  // Only the -2 tag makes a link of id 2; clicks on other links are left to the other listeners of
  // OnHrefClick.
  if (id != 2) return;
  // Texts from mail and chat reach here: only web addresses are opened.
  if (!IsWebAddress(name)) {
    D::Warning("KXWRichText: not opening \"{0}\", which is no http or https address", name);
    return;
  }
  engine::Application::OpenURL(std::move(name));
}

// For "a b<color=red>c</color>" and a line break, the spaces go first, then whatever stands
// between angle brackets, then the break, which leaves "abc".
std::string KXWRichText::GetEnFilterStr(std::string_view raw) {
  if (KXW::Localization::LocalizationMgr::LanguageID() != 0) return std::string(raw);
  static const KXW::Regex tags("\\<.+?\\>");
  std::string s;
  s.reserve(raw.size());
  for (char c : raw)
    if (c != ' ') s += c;
  s = tags.ReplaceAll(s, "");
  std::erase(s, '\n');
  return s;
}

void KXWRichText::ReleaseRecords() {
  ReleaseAll(m_spriteInfo);
  ReleaseAll(_listHrefInfos);
}

// Although const, this releases the current records and fills the lists anew, also for an empty
// input. Calling it with a text other than the base text leaves the lists out of step with _text
// until the next conversion.
std::string KXWRichText::GetOutputText(const std::string& inputText) const {
  ReleaseAll(m_spriteInfo);
  ReleaseAll(_listHrefInfos);
  m_alignIndex.clear();
  if (inputText.empty()) return {};
  FindManager();
  const KXWTextManager* manager = m_inlineManager.Get();

  const std::u16string input = engine::text::ToUtf16(inputText);
  std::u16string out;
  out.reserve(2 * input.size() + 64);  // markup roughly doubles a tag
  // The position of the next output unit, times four because a unit's quad has four vertices:
  // after "a<color=blue>", 13 units, it is 52.
  auto L = [&] { return static_cast<int32_t>(out.size()) * 4; };
  auto append = [&](std::string_view utf8) { out += engine::text::ToUtf16(utf8); };
  TagRegex().Matches(input, matches_);
  // The first input unit not yet copied. It moves on only past a tag that was converted, so a tag
  // skipped by continue is copied as plain text along with what follows it.
  size_t start = 0;
  for (const KXW::RegexMatch& m : matches_) {
    const auto group = [&](size_t g) {
      const auto& span = m.groups[g];
      return span.index < 0 ? std::u16string_view() : std::u16string_view(input).substr(span.index, span.length);
    };
    const std::optional<int32_t> parsed = TagId(group(0));
    if (!parsed) continue;  // no tag: stays as written
    const int32_t id = *parsed;
    const std::u16string_view name16 = group(1);
    auto preceding = [&] { out.append(input, start, static_cast<size_t>(m.index) - start); };
    if (id < -10 || id == -3 || id == -2) {
      preceding();
      auto h = RecordPool<HrefInfo>::Get();
      h->Name = engine::text::ToUtf8(name16);
      h->Boxes.clear();
      if (id < -10) {
        out += u"<color=blue>";
        h->Id = -id;
        h->StartIndex = L();
        out += u'[';
        out += name16;
        out += u']';
        // One less than the unit after "]", so that QuadAt's division lands on "]" itself.
        // BoxLinks stops before the end quad, which keeps the closing bracket out of the box.
        h->EndIndex = L() - 1;
        out += u"</color>";
        h->lineColor = {0, 0, 1, 1};
      } else if (id == -3) {
        out += u"<color=#6daff8>";
        h->Id = 3;
        h->StartIndex = L();
        out += name16;
        h->EndIndex = L();
        out += u"</color>";
        h->lineColor = {0.43f, 0.69f, 0.97f, 1};
      } else {
        out += u"<color=#6daff8>";
        h->Id = 2;
        h->StartIndex = L();
        append(KXW::Localization::LocalizationMgr::Get(kMailKey, ""));
        out += u"</color>";
        h->EndIndex = L();
        h->lineColor = {0.427451f, 0.6862745f, 0.972549f, 1};
      }
      _listHrefInfos.push_back(std::move(h));
    } else if (id == -4) {
      preceding();
      const int32_t s = L();
      out += name16;
      m_alignIndex.emplace_back(s, L());
    } else {
      const std::string name = engine::text::ToUtf8(name16);
      // Ids from -10 to -5, -1 and everything from 0 up arrive here as asset ids. Without a
      // manager no emoji is known.
      const SpriteInforGroup* g = manager ? manager->FindGroup(id, name) : nullptr;
      if (!g) continue;  // no such emoji: stays as written
      preceding();
      auto r = RecordPool<SpriteTagInfo>::Get();
      r->Index = L();
      r->Id = id;
      r->Tag = name;
      // The same size the quad markup below asks for: size 24 and width 2 reserve 48 by 24.
      r->Size = {g->Size * g->Width, g->Size};
      // Needs at least one frame in the group; the manager finds no group without frames.
      r->UVs = g->ListSpriteInfor.front().Uv;
      r->XOffset = static_cast<int32_t>(g->Width * static_cast<float>(g->XOffset));
      r->YOffset = static_cast<int32_t>(g->Width * static_cast<float>(g->YOffset));
      // Stays false until PlaceEmoji has found the quad, so UpdateDrawSprite cannot report corners
      // of an earlier use.
      r->Placed = false;
      out += u"<quad size=";
      AppendFloat(out, g->Size);
      out += u" width=";
      AppendFloat(out, g->Width);
      out += u" />";
      m_spriteInfo.push_back(std::move(r));
    }
    start = static_cast<size_t>(m.index + m.length);
  }
  out.append(input, start, std::u16string::npos);
  return engine::text::ToUtf8(out);
}

// Dividing drops the remainder, so any of a unit's four positions finds its quad: 67 gives entry
// 16.
int KXWRichText::QuadAt(int32_t index4) const {
  const int32_t j = index4 / 4;
  if (index4 < 0 || j >= static_cast<int32_t>(m_CharactorPos.size())) return -1;
  return m_CharactorPos[static_cast<size_t>(j)];
}

void KXWRichText::OnPopulateMesh(engine::VertexHelper& vh) {
  if (!font) {
    vh.Clear();
    return;
  }
  // Read before the mesh is generated, since this may convert the text and replace the records
  // used below.
  const std::string text = GetText();
  PopulateText(generator_, text, vh);
  m_Characters = generator_.characters();
  const int v = vh.currentVertCount();
  const int n = static_cast<int>(m_Characters.size());
  m_CharactorPos.clear();
  int q = 0;
  // Up to ten missing quads still count as one quad per character: 30 characters need 80 vertices.
  // Otherwise zero-width characters and spaces are taken to have no quad, and their entry holds
  // the number of the next quad.
  const bool everyCharacterHasAQuad = v >= 4 * n - 40;
  for (int j = 0; j < n; ++j) {
    m_CharactorPos.push_back(q);
    if (everyCharacterHasAQuad) {
      ++q;
    } else if (m_Characters[static_cast<size_t>(j)].charWidth != 0 &&
               !(static_cast<size_t>(j) < _chars.size() && _chars[static_cast<size_t>(j)] == u' ')) {
      ++q;
    }
  }
  // Units past the visible ones (lines cut off by the rectangle) count as not generated.
  const int drawn = std::min(v, 4 * generator_.characterCountVisible());
  // The vertex limit is taken before BoxLinks appends its underlines, so AlignSpans does not reach
  // into them. UpdateDrawSprite comes last because it reports what PlaceEmoji has just placed.
  PlaceEmoji(vh, drawn);
  BoxLinks(vh, drawn);
  AlignSpans(vh, drawn);
  UpdateDrawSprite();
}

void KXWRichText::PlaceEmoji(engine::VertexHelper& vh, int v) {
  const engine::Transform& t = *GetTransform();
  UIVertex vert;
  for (auto& r : m_spriteInfo) {
    r->Placed = false;
    const int c = QuadAt(r->Index);
    if (c < 0 || 4 * c + 4 > v) continue;
    for (int k = 0; k < 4; ++k) {
      vh.PopulateUIVertex(vert, 4 * c + k);
      // All four corners share one texture point, so the placeholder shows no glyph; the picture
      // is drawn by the manager's graphic.
      vert.uv0 = {0, 0};
      // World space lets a graphic elsewhere in the scene use the corners. The offsets are added
      // after the transform, so its scale does not affect them.
      r->Pos[static_cast<size_t>(k)] = KXW::UI::Utility::TransformPoint2World(t, vert.position) +
                                       Vector3(static_cast<float>(r->XOffset), static_cast<float>(r->YOffset), 0);
      vh.SetUIVertex(vert, 4 * c + k);
    }
    r->Placed = true;
  }
}

void KXWRichText::BoxLinks(engine::VertexHelper& vh, int v) {
  if (_listHrefInfos.empty()) return;
  struct Line {
    Vector3 min, max;
    engine::Color color;
  };
  std::vector<Line> lines;
  UIVertex vert;
  for (auto& h : _listHrefInfos) {
    h->Boxes.clear();
    const int c0 = QuadAt(h->StartIndex);
    if (c0 < 0 || 4 * c0 >= v) continue;
    int c1 = QuadAt(h->EndIndex);
    if (c1 < 0) c1 = v / 4;  // an end past the records runs to the end of the mesh
    const int end = std::min(4 * c1, v);
    vh.PopulateUIVertex(vert, 4 * c0);
    Vector3 lo = vert.position, hi = vert.position;
    // Each box gets exactly one underline of the same extent. Underlines are only collected here
    // and appended to the mesh after all links are read.
    auto close = [&] {
      h->Boxes.push_back({lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
      lines.push_back({lo, hi, h->lineColor});
    };
    for (int i = 4 * c0; i < end; ++i) {
      vh.PopulateUIVertex(vert, i);
      const Vector3 p = vert.position;
      if (p.x < lo.x) {  // wrapped to a new line
        close();
        lo = hi = p;
      } else {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      }
    }
    // No later vertex closes the last line.
    close();
  }
  if (lines.empty()) return;
  // The underscore's quad gives the underline its texture coordinates.
  engine::TextGenerator underscore;
  const engine::RectTransform* rt = GetRectTransform();
  underscore.Populate("_", GetGenerationSettings(rt ? rt->GetRect().Size() : engine::Vector2()));
  UIVertex glyph[4];
  for (int k = 0; k < 4; ++k)
    glyph[k] = static_cast<size_t>(k) < underscore.verts().size() ? underscore.verts()[static_cast<size_t>(k)] : UIVertex{};
  // The strip lies inside the bottom of the box: at font size 20 it is 4 high, from the box's
  // lower edge upwards.
  const float rise = 0.2f * static_cast<float>(fontSize);
  for (const Line& l : lines) {
    std::string a = "Min X\t";
    a += FloatText(l.min.x);
    a += "Min Y\t";
    a += FloatText(l.min.y);
    engine::Log::Info(a);
    std::string b = "Max X\t";
    b += FloatText(l.max.x);
    b += "Max Y\t";
    b += FloatText(l.max.y);
    engine::Log::Info(b);
    const Vector3 p[4] = {{l.min.x, l.min.y + rise, l.min.z},
                          {l.max.x, l.min.y + rise, l.min.z},
                          {l.max.x, l.min.y, l.min.z},
                          {l.min.x, l.min.y, l.min.z}};
    UIVertex corner[4];
    for (int k = 0; k < 4; ++k) {
      corner[k] = glyph[k];
      corner[k].position = p[k];
      corner[k].color = l.color;
    }
    // The generator's corners run from the top left; the mesh's quads from the bottom left.
    const UIVertex quad[4] = {corner[3], corner[0], corner[1], corner[2]};
    vh.AddUIVertexQuad(quad);
  }
}

void KXWRichText::AlignSpans(engine::VertexHelper& vh, int v) {
  const engine::RectTransform* rt = GetRectTransform();
  const float halfWidth = rt ? rt->sizeDelta.x / 2 : 0.0f;
  UIVertex a, b;
  for (const auto& [s, e] : m_alignIndex) {
    // Keeps the three corner reads below inside the mesh. The span's last vertex, e - 1, may still
    // lie past the limit, hence the test in the loop.
    if (s < 0 || e < 4 || e - 2 >= v || s + 3 >= v) continue;
    // For a span from 4 to 12 these are vertex 9, the top left of the last quad, and vertex 7, the
    // bottom right of the first. On one line the last top is above the first bottom.
    vh.PopulateUIVertex(a, e - 3);
    vh.PopulateUIVertex(b, s + 3);
    if (!(a.position.y > b.position.y)) continue;  // wrapped: left where the generator put it
    vh.PopulateUIVertex(a, e - 2);
    // Vertex e - 2 is the span's right edge. Half the width is the rectangle's right edge when the
    // pivot is in the middle; with width 400 and an edge at 30 the span moves by 170.
    const float offset = halfWidth - a.position.x;
    for (int i = e - 1; i >= s; --i) {
      if (i >= v) continue;
      vh.PopulateUIVertex(a, i);
      a.position.x += offset;
      vh.SetUIVertex(a, i);
    }
  }
}

void KXWRichText::UpdateDrawSprite() {
  KXWTextManager* manager = m_inlineManager.Get();
  std::vector<int32_t> ids;
  for (const auto& r : m_spriteInfo)
    if (r->Placed && std::find(ids.begin(), ids.end(), r->Id) == ids.end()) ids.push_back(r->Id);
  if (manager) {
    // Assets reported last time but not now get a null list, which withdraws this text's emoji
    // from them. After a change from asset 7 to 8, 7 gets null and 8 its records.
    for (int32_t id : m_lastRenderIndexs)
      if (std::find(ids.begin(), ids.end(), id) == ids.end()) manager->UpdateTextInfo(this, color, id, nullptr);
    std::vector<const SpriteTagInfo*> records;
    for (int32_t id : ids) {
      records.clear();
      for (const auto& r : m_spriteInfo)
        if (r->Placed && r->Id == id) records.push_back(r.get());
      manager->UpdateTextInfo(this, color, id, &records);
    }
  }
  m_lastRenderIndexs = std::move(ids);
}

void KXWRichText::OnEnable() {
  KXWText::OnEnable();
  supportRichText = true;
  // Enabling happens repeatedly; a second listener would open the address twice per click.
  if (!clickRegistered_) {
    clickRegistered_ = true;
    OnHrefClick.AddListener([this](std::string name, int32_t id) { ClickHref(std::move(name), id); });
  }
  FindManager();
  // OnDisable released the records but left _baseText, so GetText would see no change and the
  // lists would stay empty.
  Convert(_baseText);
}

void KXWRichText::Start() {
  KXWText::Start();
  FindManager();
  _baseText = KXWText::GetText();
  // Converted even if the base text is unchanged, because a conversion made before a manager was
  // above this object left its emoji tags as written.
  Convert(_baseText);
  SetVerticesDirty();
  SetLayoutDirty();
}

void KXWRichText::OnDisable() {
  KXWText::OnDisable();
  // Must come before UpdateDrawSprite, which then finds no emoji and withdraws every asset this
  // text last reported.
  ReleaseRecords();
  UpdateDrawSprite();
}

void KXWRichText::Update() {
  const engine::Transform* t = GetTransform();
  const Vector3 pos = t->Position(), scale = t->LossyScale();
  const engine::Quaternion rot = t->Rotation();
  // The emoji corners are in world space, so a moved, scaled or turned text needs its mesh again.
  // The stored rotation starts as all zeros, which no real rotation equals, so the first update
  // always asks for one.
  if (!pos.ExactlyEquals(orginPos) || !scale.ExactlyEquals(orginScale) || rot.x != orginRoation.x || rot.y != orginRoation.y ||
      rot.z != orginRoation.z || rot.w != orginRoation.w) {
    SetVerticesDirty();
    orginPos = pos;
    orginScale = scale;
    orginRoation = rot;
  }
}

void KXWRichText::OnPointerClick(engine::PointerEventData& data) {
  const engine::RectTransform* rt = GetRectTransform();
  engine::Vector2 local;
  if (!rt || !engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, data.position, data.pressEventCamera(), local))
    return;
  for (const auto& h : _listHrefInfos)
    for (const engine::Rect& box : h->Boxes)
      if (box.Contains(local)) {
        OnHrefClick.Invoke(h->Name, h->Id);
        // Stops at the first box hit. A listener may also set this text, which empties the lists
        // being walked.
        return;
      }
}
