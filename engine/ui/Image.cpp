// The image's meshes by type, and its alpha hit test.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/runtime/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/VertexHelper.h"

namespace engine {
namespace {

// Tiling stops adding tiles past this many quads; the tiles grow instead.
constexpr int kMaxTiledQuads = 16000;

using Corners = std::array<Vector2, 4>;  // bottom left, top left, top right, bottom right

// Corner i of the position pairs with corner i of the uv, so both arrays must use the order given
// at Corners. All four vertices share one colour and lie at z 0.
void AddQuad(VertexHelper& vh, const Corners& xy, const Corners& uv, Color32 c) {
  UIVertex q[4];
  for (int i = 0; i < 4; ++i) q[i] = {{xy[i].x, xy[i].y, 0}, c, uv[i]};
  vh.AddUIVertexQuad(q);
}

// The radial cut finds a corner's neighbours and its opposite by index arithmetic on this order,
// so changing it here would break the fills as well as the winding.
Corners Box(float x0, float y0, float x1, float y1) { return {{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}}; }

void AddBox(VertexHelper& vh, Vector2 p0, Vector2 p1, Vector2 uv0, Vector2 uv1, Color32 c) {
  AddQuad(vh, Box(p0.x, p0.y, p1.x, p1.y), Box(uv0.x, uv0.y, uv1.x, uv1.y), c);
}

// Borders shrunk in proportion where the rect is smaller than both together.
Vector4 AdjustedBorders(Vector4 border, const Rect& r) {
  // Axis 0 pairs components 0 and 2 of the border, axis 1 pairs 1 and 3. Borders of 10 and 10 on a
  // width of 10 give f = 0.5 and become 5 and 5, so they meet and leave no middle.
  for (int axis = 0; axis < 2; ++axis) {
    const float size = axis == 0 ? r.width : r.height;
    const float sum = border[axis] + border[axis + 2];
    if (size < sum && sum != 0) {
      const float f = size / sum;
      border[axis] *= f;
      border[axis + 2] *= f;
    }
  }
  return border;
}

// Moves the corners of a quarter so that only `fill` of it (0..1 of a quarter
// turn around `corner`) stays covered; the cut is a line through the corner.
void RadialCutCorners(Corners& xy, float cos, float sin, bool invert, int corner) {
  // i0 is the pivot and stays put; i2 is opposite it. The cut leaves the pivot at an angle
  // measured from the horizontal edge. Dividing the smaller of cos and sin by the larger turns
  // them into fractions of the box, where the line meets a far side. Without invert the part
  // between the horizontal edge and the line stays, with invert the other part. The result remains
  // four corners, two of which may coincide to form a triangle.
  const int i0 = corner, i1 = (corner + 1) % 4, i2 = (corner + 2) % 4, i3 = (corner + 3) % 4;
  if ((corner & 1) == 1) {
    if (sin > cos) {
      cos /= sin;
      sin = 1;
      if (invert) {
        xy[i1].x = Mathf::Lerp(xy[i0].x, xy[i2].x, cos);
        xy[i2].x = xy[i1].x;
      }
    } else if (cos > sin) {
      sin /= cos;
      cos = 1;
      if (!invert) {
        xy[i2].y = Mathf::Lerp(xy[i0].y, xy[i2].y, sin);
        xy[i3].y = xy[i2].y;
      }
    } else {
      // At exactly 45 degrees the line ends in the opposite corner, so the one corner moved below
      // lands on i2 and a triangle is left.
      cos = sin = 1;
    }
    if (!invert) xy[i3].x = Mathf::Lerp(xy[i0].x, xy[i2].x, cos);
    else xy[i1].y = Mathf::Lerp(xy[i0].y, xy[i2].y, sin);
  } else {
    // For corner 0 at 30 degrees without invert, sin becomes about 0.577: the top left and top
    // right corners both end at the right side, 0.577 of the way up, leaving the triangle under
    // the line.
    if (cos > sin) {
      sin /= cos;
      cos = 1;
      if (!invert) {
        xy[i1].y = Mathf::Lerp(xy[i0].y, xy[i2].y, sin);
        xy[i2].y = xy[i1].y;
      }
    } else if (sin > cos) {
      cos /= sin;
      sin = 1;
      if (invert) {
        xy[i2].x = Mathf::Lerp(xy[i0].x, xy[i2].x, cos);
        xy[i3].x = xy[i2].x;
      }
    } else {
      cos = sin = 1;
    }
    if (invert) xy[i3].y = Mathf::Lerp(xy[i0].y, xy[i2].y, sin);
    else xy[i1].x = Mathf::Lerp(xy[i0].x, xy[i2].x, cos);
  }
}

// False when nothing of the quarter is left to draw.
bool RadialCut(Corners& xy, Corners& uv, float fill, bool invert, int corner) {
  if (fill < 0.001f) return false;
  // A clockwise sweep starts on the vertical edge at corners 0 and 2 but on the horizontal edge at
  // 1 and 3. The angle is always taken from the horizontal one, so the sense flips at odd corners.
  if ((corner & 1) == 1) invert = !invert;
  if (!invert && fill > 0.999f) return true;
  float angle = Mathf::Clamp01(fill);
  // An inverted sweep keeps the part beyond the line, so a fill of 0.25 puts the line at 67.5
  // degrees. A full one puts it at 0, which leaves the quarter whole.
  if (invert) angle = 1 - angle;
  angle *= 90 * Mathf::Deg2Rad;
  const float c = std::cos(angle), s = std::sin(angle);
  // Positions and uvs get the same cos and sin. As the cut works in fractions of each box, the
  // picture is cropped and not distorted, even when the two boxes differ in shape.
  RadialCutCorners(xy, c, s, invert, corner);
  RadialCutCorners(uv, c, s, invert, corner);
  return true;
}

// The part (fx0..fx1, fy0..fy1) of the box v, and of the uv box t.
void SubBox(const Vector4& v, const Vector4& t, float fx0, float fx1, float fy0, float fy1, Corners& xy, Corners& uv) {
  // Both vectors hold the low corner in x, y and the high corner in z, w. Using the same fractions
  // for each keeps the texture in place when a box is split into halves or quadrants.
  xy = Box(Mathf::Lerp(v.x, v.z, fx0), Mathf::Lerp(v.y, v.w, fy0), Mathf::Lerp(v.x, v.z, fx1),
           Mathf::Lerp(v.y, v.w, fy1));
  uv = Box(Mathf::Lerp(t.x, t.z, fx0), Mathf::Lerp(t.y, t.w, fy0), Mathf::Lerp(t.x, t.z, fx1),
           Mathf::Lerp(t.y, t.w, fy1));
}

}  // namespace

void Image::SetFillAmount(float v) {
  v = Mathf::Clamp01(v);
  // The comparison comes after clamping, so setting 7 on an image that is already full changes
  // nothing and does not dirty the mesh.
  if (v == fillAmount_) return;
  fillAmount_ = v;
  SetVerticesDirty();
}

bool Image::hasBorder() const { return sprite && sprite->Border().SqrMagnitude() > 0; }

std::shared_ptr<Texture2D> Image::mainTexture() const {
  if (sprite && sprite->Texture()) return sprite->Texture();
  return Texture2D::WhiteTexture();
}

namespace {

// Rect units per sprite pixel: the sprite's pixels per unit against the canvas's reference.
float UnitsPerPixel(const Image& image) {
  const Canvas* c = image.GetCanvas();
  const float ref = c ? c->referencePixelsPerUnit : 100.0f;
  const float ppu = image.sprite ? image.sprite->PixelsPerUnit() : 100.0f;
  // A sprite with 50 pixels per unit on a canvas with reference 100 gives 2 rect units per pixel.
  // A zero or negative value on either side falls back to 1.
  return ppu > 0 && ref > 0 ? ref / ppu : 1.0f;
}

// The rect, shrunk to the sprite's aspect when preserving it.
Vector4 DrawingBox(const Image& image, const Rect& r) {
  Rect d = r;
  if (image.preserveAspect && image.sprite && image.sprite->GetRect().height > 0 && r.height > 0) {
    const float spriteRatio = image.sprite->GetRect().width / image.sprite->GetRect().height;
    const float rectRatio = r.width / r.height;
    // A sprite relatively wider than the rect keeps the full width, otherwise the full height, and
    // the spare space is split evenly. A 2:1 sprite in a 100 x 100 rect becomes 100 x 50, moved up
    // by 25.
    if (spriteRatio > rectRatio) {
      const float h = r.width / spriteRatio;
      d.y += (r.height - h) * 0.5f;
      d.height = h;
    } else {
      const float w = r.height * spriteRatio;
      d.x += (r.width - w) * 0.5f;
      d.width = w;
    }
  }
  return {d.XMin(), d.YMin(), d.XMax(), d.YMax()};
}

// Needs a sprite, which OnPopulateMesh checks first. Four cuts per axis make a 3 x 3 grid: a width
// of 200 centred on 0 with borders of 10 cuts at -100, -90, 90 and 100, while the uv cuts stay at
// the sprite's own borders.
void SlicedMesh(VertexHelper& vh, const Image& image, const Rect& r, Color32 c) {
  const Vector4 outer = image.sprite->OuterUV(), inner = image.sprite->InnerUV();
  const Vector4 b = AdjustedBorders(image.sprite->Border() * UnitsPerPixel(image), r);
  const float xs[4] = {r.XMin(), r.XMin() + b.x, r.XMax() - b.z, r.XMax()};
  const float ys[4] = {r.YMin(), r.YMin() + b.y, r.YMax() - b.w, r.YMax()};
  const float us[4] = {outer.x, inner.x, inner.z, outer.z};
  const float vs[4] = {outer.y, inner.y, inner.w, outer.w};
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) {
      if (!image.fillCenter && x == 1 && y == 1) continue;
      AddBox(vh, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, c);
    }
}

// Tiles of the sprite's inside the border fill the rect's inside; the edges
// repeat along their length; the last tile of a row or column is cut, its uv too.
void TiledMesh(VertexHelper& vh, const Image& image, const Rect& r, Color32 c) {
  const Sprite& s = *image.sprite;
  const Vector4 outer = s.OuterUV(), inner = s.InnerUV();
  const float unit = UnitsPerPixel(image);
  const Vector4 b = AdjustedBorders(s.Border() * unit, r);
  float tileW = (s.GetRect().width - s.Border().x - s.Border().z) * unit;
  float tileH = (s.GetRect().height - s.Border().y - s.Border().w) * unit;
  const float x0 = r.XMin() + b.x, x1 = r.XMax() - b.z, y0 = r.YMin() + b.y, y1 = r.YMax() - b.w;
  // A sprite whose borders leave no inside has no tile size of its own, so one tile spans the
  // whole inside of the rect.
  if (tileW <= 0) tileW = x1 - x0;
  if (tileH <= 0) tileH = y1 - y0;
  // A zero tile would divide by zero in count() and never advance the loop in steps().
  if (tileW <= 0 || tileH <= 0) return;
  // Captures by reference, so each call sees the tile size as grown so far. Only inside tiles are
  // counted; edge and corner quads come on top.
  auto count = [&] { return std::ceil((x1 - x0) / tileW) * std::ceil((y1 - y0) / tileH); };
  if (const double n = count(); n > kMaxTiledQuads) {
    // The square root spreads the growth over both axes. Rounding up can still exceed the limit,
    // hence the loop: 1000 x 1000 tiles of 40 grow to about 316, which gives 127 x 127 = 16129,
    // and one more step of 1.05 brings it to 121 x 121 = 14641.
    const float grow = static_cast<float>(std::sqrt(n / kMaxTiledQuads));
    tileW *= grow;
    tileH *= grow;
    while (count() > kMaxTiledQuads) {
      tileW *= 1.05f;
      tileH *= 1.05f;
    }
  }
  // Splits [from, to) into steps of `tile`; calls f(start, end, fraction of a tile).
  auto steps = [](float from, float to, float tile, auto&& f) {
    // An empty range makes no calls. A range of 100 with tiles of 40 yields fractions 1, 1 and
    // 0.5.
    for (float p = from; p < to; p += tile) {
      const float e = std::min(p + tile, to);
      f(p, e, (e - p) / tile);
    }
  };
  const bool border = image.hasBorder();
  if (image.fillCenter)
    steps(y0, y1, tileH, [&](float ya, float yb, float fy) {
      steps(x0, x1, tileW, [&](float xa, float xb, float fx) {
        AddBox(vh, {xa, ya}, {xb, yb}, {inner.x, inner.y},
               {Mathf::Lerp(inner.x, inner.z, fx), Mathf::Lerp(inner.y, inner.w, fy)}, c);
      });
    });
  // Without a border the inside already reaches the rect's edges, and the quads below would have
  // no area.
  if (!border) return;
  // The side edges use the same steps as the inside rows, so their seams line up with the tiles.
  // The top and bottom edges do the same with the columns.
  steps(y0, y1, tileH, [&](float ya, float yb, float fy) {
    const float v1 = Mathf::Lerp(inner.y, inner.w, fy);
    AddBox(vh, {r.XMin(), ya}, {x0, yb}, {outer.x, inner.y}, {inner.x, v1}, c);
    AddBox(vh, {x1, ya}, {r.XMax(), yb}, {inner.z, inner.y}, {outer.z, v1}, c);
  });
  steps(x0, x1, tileW, [&](float xa, float xb, float fx) {
    const float u1 = Mathf::Lerp(inner.x, inner.z, fx);
    AddBox(vh, {xa, r.YMin()}, {xb, y0}, {inner.x, outer.y}, {u1, inner.y}, c);
    AddBox(vh, {xa, y1}, {xb, r.YMax()}, {inner.x, inner.w}, {u1, outer.w}, c);
  });
  AddBox(vh, {r.XMin(), r.YMin()}, {x0, y0}, {outer.x, outer.y}, {inner.x, inner.y}, c);
  AddBox(vh, {x1, r.YMin()}, {r.XMax(), y0}, {inner.z, outer.y}, {outer.z, inner.y}, c);
  AddBox(vh, {r.XMin(), y1}, {x0, r.YMax()}, {outer.x, inner.w}, {inner.x, outer.w}, c);
  AddBox(vh, {x1, y1}, {r.XMax(), r.YMax()}, {inner.z, inner.w}, {outer.z, outer.w}, c);
}

void FilledMesh(VertexHelper& vh, const Image& image, Vector4 v, Color32 c) {
  const float amount = image.fillAmount();
  if (amount < 0.001f) return;
  Vector4 t = image.sprite ? image.sprite->OuterUV() : Vector4(0, 0, 1, 1);
  using M = Image::FillMethod;
  const M method = image.fillMethod;
  if (method == M::Horizontal || method == M::Vertical) {
    const int a = method == M::Horizontal ? 0 : 1;  // x or y: the low edge a, the high edge a + 2
    // Taken before t changes, so that the uv is trimmed by the same share as the box. With origin
    // 1 the high edge stays: -50..50 at 0.25 becomes 25..50.
    const float uvFill = (t[a + 2] - t[a]) * amount;
    if (image.fillOrigin == 1) {
      v[a] = v[a + 2] - (v[a + 2] - v[a]) * amount;
      t[a] = t[a + 2] - uvFill;
    } else {
      v[a + 2] = v[a] + (v[a + 2] - v[a]) * amount;
      t[a + 2] = t[a] + uvFill;
    }
  }
  Corners xy, uv;
  SubBox(v, t, 0, 1, 0, 1, xy, uv);
  // A full image is one plain quad for every method, so the radial code below only sees amounts
  // under 1.
  if (amount >= 1 || method == M::Horizontal || method == M::Vertical) {
    AddQuad(vh, xy, uv, c);
    return;
  }
  const bool cw = image.fillClockwise;
  const int origin = image.fillOrigin;
  if (method == M::Radial90) {
    if (RadialCut(xy, uv, amount, cw, origin)) AddQuad(vh, xy, uv, c);
    return;
  }
  if (method == M::Radial180) {
    for (int side = 0; side < 2; ++side) {
      const bool bottomOrTop = origin == 0 || origin == 2;
      const float fx0 = bottomOrTop ? (side == 0 ? 0.0f : 0.5f) : 0.0f;
      const float fx1 = bottomOrTop ? (side == 0 ? 0.5f : 1.0f) : 1.0f;
      const float fy0 = bottomOrTop ? 0.0f : (side == 0 ? 0.5f : 0.0f);
      const float fy1 = bottomOrTop ? 1.0f : (side == 0 ? 1.0f : 0.5f);
      SubBox(v, t, fx0, fx1, fy0, fy1, xy, uv);
      // Each half covers 0.5 of the amount. At 0.75 clockwise, side 0 gets 1.5, clamped to 1, and
      // side 1 gets 0.5; counterclockwise swaps the two.
      const float val = cw ? amount * 2 - static_cast<float>(side) : amount * 2 - static_cast<float>(1 - side);
      if (RadialCut(xy, uv, Mathf::Clamp01(val), cw, (side + origin + 3) % 4)) AddQuad(vh, xy, uv, c);
    }
    return;
  }
  for (int corner = 0; corner < 4; ++corner) {  // radial 360: a quarter turn per corner
    const float fx0 = corner < 2 ? 0.0f : 0.5f, fx1 = corner < 2 ? 0.5f : 1.0f;
    const float fy0 = corner == 0 || corner == 3 ? 0.0f : 0.5f, fy1 = corner == 0 || corner == 3 ? 0.5f : 1.0f;
    SubBox(v, t, fx0, fx1, fy0, fy1, xy, uv);
    // The origin shifts which quadrant fills first, while the pivot, (corner + 2) % 4, is the
    // quadrant's corner at the centre of the box. At 0.6 clockwise the turns 0 to 3 get 1, 1, 0.4
    // and 0, so three quads are drawn.
    const int turn = (corner + origin) % 4;
    const float val = cw ? amount * 4 - static_cast<float>(turn) : amount * 4 - static_cast<float>(3 - turn);
    if (RadialCut(xy, uv, Mathf::Clamp01(val), cw, (corner + 2) % 4)) AddQuad(vh, xy, uv, c);
  }
}

}  // namespace

void Image::OnPopulateMesh(VertexHelper& vh) {
  const RectTransform* rt = GetRectTransform();
  if (!rt) return;
  const Rect r = rt->GetRect();
  const Color32 c = DrawnColor();
  // The sliced and tiled builders dereference the sprite without checking, so an image without one
  // must leave here. Only Filled has a mesh of its own in that case.
  if (!sprite) {
    if (type == Type::Filled) FilledMesh(vh, *this, {r.XMin(), r.YMin(), r.XMax(), r.YMax()}, c);
    else Graphic::OnPopulateMesh(vh);
    return;
  }
  switch (type) {
    case Type::Sliced:
      // A sliced sprite without a border falls through to the simple quad below, which also
      // honours preserveAspect.
      if (hasBorder()) return SlicedMesh(vh, *this, r, c);
      break;
    case Type::Tiled:
      return TiledMesh(vh, *this, r, c);
    case Type::Filled:
      return FilledMesh(vh, *this, DrawingBox(*this, r), c);
    case Type::Simple:
      break;
  }
  const Vector4 v = DrawingBox(*this, r), uv = sprite->OuterUV();
  AddBox(vh, {v.x, v.y}, {v.z, v.w}, {uv.x, uv.y}, {uv.z, uv.w}, c);
}

bool Image::IsRaycastLocationValid(const Vector2& screenPoint, const Camera* eventCamera) const {
  // The order of these checks matters: a threshold of 0 accepts without touching the texture, and
  // one above 1 rejects even an image without a sprite.
  if (alphaHitTestMinimumThreshold <= 0) return true;
  if (alphaHitTestMinimumThreshold > 1) return false;
  if (!sprite || !sprite->Texture()) return true;
  const RectTransform* rt = GetRectTransform();
  Vector2 local;
  if (!rt || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screenPoint, eventCamera, local))
    return false;
  const Rect r = rt->GetRect();
  const Rect& sr = sprite->GetRect();
  // The point in pixels of the sprite's rect, through its border when sliced or tiled.
  Vector2 p{local.x - r.XMin(), local.y - r.YMin()};
  const bool bordered = (type == Type::Sliced || type == Type::Tiled) && hasBorder();
  const float unit = UnitsPerPixel(*this);
  const Vector4 border = sprite->Border();
  const Vector4 adjusted = AdjustedBorders(border * unit, r);
  for (int i = 0; i < 2; ++i) {
    const float size = i == 0 ? r.width : r.height;
    const float spriteSize = i == 0 ? sr.width : sr.height;
    // A reference into p, so each branch below replaces the rect coordinate with the sprite pixel
    // in place.
    float& q = i == 0 ? p.x : p.y;
    if (!bordered || type == Type::Tiled) {
      if (type == Type::Tiled) {
        // Length of one tile in pixels. With no border, unit 1 and a 40-pixel sprite, a point 90
        // units in wraps to pixel 10.
        const float inside = spriteSize - border[i] - border[i + 2];
        if (q <= adjusted[i]) q = adjusted[i] > 0 ? q / adjusted[i] * border[i] : 0;
        else if (size - q <= adjusted[i + 2]) q = spriteSize - (size - q) / unit;
        else q = border[i] + (inside > 0 ? std::fmod((q - adjusted[i]) / unit, inside) : 0);
      } else {
        q = size > 0 ? q / size * spriteSize : 0;
      }
      continue;
    }
    // Each border scales by its drawn size and the middle is interpolated. With a width of 400 and
    // borders of 10 on a 40-pixel sprite, q = 50 lies 40/380 into the middle and maps to about
    // pixel 12.1.
    if (q <= adjusted[i]) q = adjusted[i] > 0 ? q / adjusted[i] * border[i] : 0;
    else if (size - q <= adjusted[i + 2]) q = spriteSize - (adjusted[i + 2] > 0 ? (size - q) / adjusted[i + 2] * border[i + 2] : 0);
    else q = Mathf::Lerp(border[i], spriteSize - border[i + 2], Mathf::InverseLerp(adjusted[i], size - adjusted[i + 2], q));
  }
  const Texture2D& tex = *sprite->Texture();
  if (!tex.IsReadable()) {
    Log::Error("Image: the alpha hit test needs a readable texture, and " + tex.Name() + " is not; the point counts as a hit");
    return true;
  }
  // The sprite's rect offsets the point into the texture. A point on the far edge of a 40-pixel
  // texture floors to 40, and the clamp brings it back to 39.
  const int x = std::clamp(static_cast<int>(std::floor(sr.x + p.x)), 0, tex.Width() - 1);
  const int y = std::clamp(static_cast<int>(std::floor(sr.y + p.y)), 0, tex.Height() - 1);
  // An alpha equal to the threshold counts as a hit.
  return tex.GetPixel(x, y).a >= alphaHitTestMinimumThreshold;
}

}  // namespace engine
