// The carousel's data, layout pass, item building and index jumps.
#include "ui/widgets/carousel/EnchanceScollView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/math/Mathf.h"
#include "engine/runtime/Log.h"
#include "engine/text/NumberFormat.h"
#include "ui/framework/EventTriggerListener.h"
#include "ui/widgets/UISkewImage.h"

using engine::Mathf;
using engine::RectTransform;
using engine::SceneObject;
using engine::Vector3;

namespace {

constexpr float kPI = Mathf::PI;
// Far outside the view. Slots without data are parked here at scale 0 and stay active.
constexpr float kParkedX = -99999;

// Gives null both for no object and for an object whose transform is not a rectangle, so callers
// need one check.
RectTransform* RectOf(const SceneObject* o) {
  return o ? dynamic_cast<RectTransform*>(o->GetTransform()) : nullptr;
}

// Extents serve as divisors and decide the instance count, so zero, negative, infinite and NaN
// sizes are refused.
bool UsableExtent(float v) { return std::isfinite(v) && v > 0; }

// Template values come from downloaded bundles: index arithmetic saturates instead of overflowing.
int Saturate(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// Copies the configuration alone. Members not listed, such as itemList, built_ and the tween
// state, start from their defaults, so a copied carousel builds its own instances. A new
// configuration field has to be added here too, or copies lose it.
EnchanceScollView::EnchanceScollView(const EnchanceScollView& o)
    : Behaviour(o),
      listDirection(o.listDirection),
      type(o.type),
      alignType(o.alignType),
      itemHeight(o.itemHeight),
      parent(o.parent),
      baseItem(o.baseItem),
      dragItem(o.dragItem),
      connectBeginEnd(o.connectBeginEnd),
      _radius(o._radius),
      tweenToIndexTime(o.tweenToIndexTime),
      _fadeColor(o._fadeColor),
      _showNum(o._showNum),
      _maxNum(o._maxNum),
      enableDrag(o.enableDrag),
      brakeTime(o.brakeTime),
      dragBackTime(o.dragBackTime),
      _farScale(o._farScale),
      _nearScale(o._nearScale),
      minScaleLimit(o.minScaleLimit),
      _dragStopValue(o._dragStopValue),
      _dragMult(o._dragMult),
      _slideMult(o._slideMult),
      _nearStopProgress(o._nearStopProgress),
      mdistanceFollowScale(o.mdistanceFollowScale),
      _offsetAngle(o._offsetAngle),
      isDynamicList(o.isDynamicList),
      canMove(o.canMove),
      touchDir(o.touchDir),
      needResize(o.needResize) {}

// The copy constructor took over the source's references, so each has to pass through the map to
// lead to its counterpart in the clone.
void EnchanceScollView::RemapReferences(const engine::CloneMap& map) {
  parent = map.Map(parent);
  baseItem = map.Map(baseItem);
  dragItem = map.Map(dragItem);
}

// ---- angle helpers ----

float EnchanceScollView::mod(float a, float b) {
  // fmod keeps the sign of a, so a negative remainder is lifted by b: mod(-90, 360) is 270. An
  // exact negative multiple gives b and not 0, as in mod(-360, 360) = 360.
  float r = std::fmod(a, b);
  if (a < 0) r += b;
  return r;
}

float EnchanceScollView::deg2rad(float a) { return mod(a, 360.0f) / 360.0f * 2.0f * kPI; }

int EnchanceScollView::Wrap(int k) const {
  // Brings an index into 1 to _maxNum: with ten items, 11 becomes 1 and 0 becomes 10. Without data
  // k comes back unchanged.
  if (_maxNum < 1) return k;
  int w = Mathf::FloorToInt(mod(static_cast<float>(k), static_cast<float>(_maxNum)));
  return w == 0 ? _maxNum : w;
}

// ---- properties ----

template <class T>
void EnchanceScollView::SetAndLayOut(T& field, T v) {
  // An unchanged value costs no layout pass. Before the build set_angle returns at once, so an
  // early value is simply stored.
  if (v == field) return;
  field = v;
  set_angle(_angle);
}

void EnchanceScollView::set_radius(float v) { SetAndLayOut(_radius, v); }
void EnchanceScollView::set_farScale(float v) { SetAndLayOut(_farScale, v); }
void EnchanceScollView::set_nearScale(float v) { SetAndLayOut(_nearScale, v); }
void EnchanceScollView::set_offsetAngle(float v) { SetAndLayOut(_offsetAngle, v); }
void EnchanceScollView::set_distanceFollowScale(bool v) { SetAndLayOut(mdistanceFollowScale, v); }

void EnchanceScollView::set_showNum(int v) {
  if (v == _showNum) return;
  _showNum = v;
  // _showNum decides angleSpace and the number of clones, so a layout pass is not enough and the
  // instances are built anew.
  InitListData();
}

void EnchanceScollView::set_dragMult(float v) {
  // Values of -1 and below are ignored, as is NaN. They would make the factor _dragMult + 1 zero
  // or negative and so stop or reverse a drag.
  if (v > -1 && v != _dragMult) _dragMult = v;
}

void EnchanceScollView::set_slideMult(float v) {
  if (v > -1 && v != _slideMult) _slideMult = v;
}

void EnchanceScollView::set_maxNum(int v) {
  if (v == _maxNum) return;
  // If the list cannot be built yet, the number is kept for a later build and there is nothing to
  // move.
  if (!built_ && !EnsureBuilt()) {
    _maxNum = v;
    return;
  }
  _maxNum = v;
  if (type == DragCycleGroupType::NormalList) {
    calcNormalListParams();
    angleMax = 0;
    if (showWindowWidth > itemShowWidth * static_cast<float>(_maxNum)) {
      set_angle(0);
      return;
    }
  } else {
    angleMax = 0;
    angleMin = -angleSpace * (static_cast<float>(v) - 1);
    angleMin2 = angleMin - angleSpace;
  }
  // Fewer items can leave the list outside its new limits. In a List with angleSpace 36, going
  // from ten items to four raises angleMin from -324 to -108, and a list standing at -200 glides
  // to -108.
  float target;
  if (_angle > 0) {
    target = 0;
  } else if (_angle < angleMin) {
    target = angleMin;
  } else {
    set_angle(_angle);
    return;
  }
  targetAngle = target;
  isCompleteMove = true;
  tweenAngle(0.5f, TweenValueType::Angle, target, Method::EASE_OUT, &EnchanceScollView::updateAngle, nullptr,
             nullptr);
}

// ---- layout ----

void EnchanceScollView::set_angle(float a, bool) {
  // Turns an angle into item positions, for tweens, setters and jumps alike. It stores a in
  // _realAngle but leaves _angle to the callers; a stale _angle would take the list back on the
  // next pass.
  if (!built_) return;
  _realAngle = a;
  count = static_cast<int>(itemList.size());
  // The lineScale at which LayoutList reaches minScaleLimit: with scales from 0.5 to 1 and a limit
  // of 0.6 it is 0.1 / 0.5 = 0.2. Equal scales would divide by zero.
  minLineScaleLimit = _nearScale == _farScale ? 0 : (minScaleLimit - _farScale) / (_nearScale - _farScale);
  if (type != DragCycleGroupType::Cycle) {
    const float lower = LowerLimit();
    // outEnd and outStart remember the last report, so the events fire on reaching or leaving a
    // limit and not on every pass.
    if (a <= lower && !outEnd) {
      outEnd = true;
      onOutEnd.Invoke(true);
    } else if (a > lower && outEnd) {
      outEnd = false;
      onOutEnd.Invoke(false);
    }
    if (a >= angleMax && !outStart) {
      outStart = true;
      onOutStart.Invoke(true);
    } else if (a < angleMax && outStart) {
      outStart = false;
      onOutStart.Invoke(false);
    }
  }
  // Read once: the handlers a pass starts with are the ones it may call.
  fillHandlers_ = !onInitializeItem.Empty();
  for (int i = 0; i < count; ++i) {
    RectTransform* item = itemList[i].Get();
    curItem = item;
    curAngle = itemStartAngleList[i] + a;
    if (!item) continue;  // destroyed by someone else: its slot stays, nothing to place
    switch (type) {
      case DragCycleGroupType::NormalList: LayoutNormal(i, item); break;
      case DragCycleGroupType::List: LayoutList(i, item); break;
      case DragCycleGroupType::Cycle: LayoutCycle(i, item); break;
    }
  }
}

void EnchanceScollView::Place(RectTransform* item, float x, float y) const {
  // x is measured along the list and y across it; the Left and Down cases mirror just the long
  // axis.
  switch (listDirection) {
    case Direction::horizontalRight: item->SetLocalPosition(Vector3(x, y, 0)); break;
    case Direction::horizontalLeft: item->SetLocalPosition(Vector3(-x, y, 0)); break;
    case Direction::verticallyTop: item->SetLocalPosition(Vector3(y, x, 0)); break;
    case Direction::verticallyDown: item->SetLocalPosition(Vector3(y, -x, 0)); break;
  }
}

// Shifts a scaled item across the list so that an edge stays in line instead of the centre. With
// itemHeight 200 and s 0.5, Top gives -50 + 100 = 50 and Bottom gives -50. TopBottom and BottomTop
// choose by the side on which the item lies.
float EnchanceScollView::AlignOffset(float x, float s) const {
  if (x == 0) return 0;
  const float half = static_cast<float>(itemHeight / 2);
  switch (alignType) {
    case Align::Top: return s * -half + half;
    case Align::Center: return 0;
    case Align::Bottom: return s * half - half;
    case Align::TopBottom: return Mathf::Sign(x) * (s * half - half);
    case Align::BottomTop: return -Mathf::Sign(x) * (s * half - half);
  }
  return 0;
}

// Slots are reused: each turn past the back moves a slot on by _showNum items. With 5 slots and
// _offsetAngle 0, slot 0 is item 1 at angle 0; at -200 the floor of -20 / 360 is -1, so it becomes
// item 6. The product is computed in 64 bits and limited afterwards.
int EnchanceScollView::LogicalIndex(int i) const {
  const int64_t laps = Mathf::FloorToInt((curAngle + _offsetAngle + 180) / 360);
  return Saturate(i - laps * _showNum + 1);
}

// Calls the handler just when a slot receives another item, so scrolling does not refill what is
// already shown. Indexes outside the data are remembered but not reported; a dynamic list has one
// more valid index, _maxNum + 1.
void EnchanceScollView::Refill(int i, RectTransform* item, int k) {
  if (k == itemIndexList[i]) return;
  itemIndexList[i] = k;
  const int64_t last = isDynamicList ? int64_t{_maxNum} + 1 : _maxNum;
  if (fillHandlers_ && k >= 1 && k <= last) onInitializeItem.Invoke(item->GetSceneObject(), k);
}

void EnchanceScollView::Tint(int i) {
  // The list is empty when the template carries no EnchanceSVItem; the items then keep their
  // colours.
  if (itemESVList.empty() || i >= static_cast<int>(itemESVList.size())) return;
  if (EnchanceSVItem* esv = itemESVList[i].Get()) {
    esv->set_color(color);
    esv->set_depth(depth);
  }
}

void EnchanceScollView::LayoutNormal(int i, RectTransform* item) {
  // Unrolls the circle into a line: the position is half the arc, negative from 180 degrees on.
  // That is also the angle at which LogicalIndex gives the slot its next item, so the jump from
  // one end to the other and the new content fall together.
  len = _radius * deg2rad(curAngle + _offsetAngle);
  const float x = len < kPI * _radius ? len / 2 : -(2 * kPI * _radius - len) / 2;
  int k = LogicalIndex(i);
  switch (listDirection) {
    case Direction::horizontalRight: item->SetLocalPosition(Vector3(x, 0, 0)); break;
    case Direction::horizontalLeft: item->SetLocalPosition(Vector3(-x, 0, 0)); break;
    case Direction::verticallyTop: item->SetLocalPosition(Vector3(0, x, 0)); break;
    case Direction::verticallyDown: item->SetLocalPosition(Vector3(0, -x, 0)); break;
  }
  if (!connectBeginEnd) {
    if (k >= 1 && k <= _maxNum) {
      item->SetLocalScale(Vector3::One());
    } else if (!(isDynamicList && k == int64_t{_maxNum} + 1)) {
      item->SetLocalScale(Vector3::Zero());
      item->SetLocalPosition(Vector3(kParkedX, 0, 0));
    }
  } else if (_maxNum < 1) {
    item->SetLocalScale(Vector3::Zero());  // no data to wrap into
    item->SetLocalPosition(Vector3(kParkedX, 0, 0));
  } else {
    // Wrapped before Refill, so the handler receives an index from 1 to _maxNum.
    k = Wrap(k);
    item->SetLocalScale(Vector3::One());
  }
  index = k;
  Refill(i, item, k);
}

void EnchanceScollView::LayoutList(int i, RectTransform* item) {
  len = _radius * deg2rad(curAngle + _offsetAngle);
  const float x0 = len < kPI * _radius ? len / 2 : -(2 * kPI * _radius - len) / 2;
  int k = LogicalIndex(i);
  angleShift = 180 - _offsetAngle;
  checkAngle = mod(curAngle, 360);
  // lineScale is 1 at angle 0, falls to 0 at angleShift and is back at 1 by 360. With _offsetAngle
  // 0, an angle of 90 gives 0.5, and scales from 0.5 to 1 then give s = 0.75.
  lineScale = checkAngle >= angleShift ? (checkAngle - angleShift) / (360 - angleShift)
                                       : (angleShift - checkAngle) / angleShift;
  float s = _farScale + lineScale * (_nearScale - _farScale);
  float x;
  if (mdistanceFollowScale) {
    // Spacing follows the scale: a lineScale of 0.5 puts the item at about 0.65 of _radius. The
    // other branch is linear in the angle and gives 0.5 of _radius at 90 degrees.
    x = _radius * (1 - std::pow(lineScale, 1.5f));
    if (!(x0 > 0)) x = -x;
  } else {
    x = 2 * x0 / kPI;
  }
  // Taken before lineScale is raised to its minimum, so items drawn at the smallest scale can
  // still differ in depth. A lineScale of 0.5 gives 50 * 500 = 25000.
  depth = Mathf::RoundToInt(std::floor(lineScale / 0.01f) * 500);
  if (s < minScaleLimit) s = minScaleLimit;
  if (lineScale < minLineScaleLimit) lineScale = minLineScaleLimit;
  red = _fadeColor.r + lineScale;
  green = _fadeColor.g + lineScale;
  blue = _fadeColor.b + lineScale;
  alpha = _fadeColor.a + lineScale;
  color = engine::Color(red, green, blue, alpha);
  Tint(i);
  // Placed at scale s, unless out of the data: then parked (the dynamic slot stays placed).
  const bool inRange = k >= 1 && k <= _maxNum;
  const bool parked = connectBeginEnd ? _maxNum < 1 : !inRange && !(isDynamicList && k == int64_t{_maxNum} + 1);
  if (parked) {
    item->SetLocalScale(Vector3::Zero());
    item->SetLocalPosition(Vector3(kParkedX, 0, 0));
  } else {
    item->SetLocalScale(Vector3(s, s, s));
    Place(item, x, AlignOffset(x, s));
  }
  if (connectBeginEnd) {
    k = Wrap(k);
  } else if (inRange && s == 1) {
    onCenterItemChange.Invoke(item->GetSceneObject(), k);
  }
  index = k;
  Refill(i, item, k);
}

void EnchanceScollView::LayoutCycle(int i, RectTransform* item) {
  // A circle seen from the side: angle 0 is the front at _nearScale, 90 lies _radius to the side
  // at the middle scale, and 180 is the back at _farScale.
  const float rad = deg2rad(curAngle);
  const float x = _radius * std::sin(rad);
  const float s = _farScale + (_nearScale - _farScale) * (std::cos(rad) + 1) / 2;
  depth = Mathf::RoundToInt(std::floor(s / 0.01f) * 500);
  // t runs from 0 at the back to 1 at the front and blends each channel from _fadeColor to 1.
  // Equal scales leave nothing to divide by, so t is then 1.
  const float t = _nearScale == _farScale ? 1 : (s - _farScale) / (_nearScale - _farScale);
  red = _fadeColor.r + (1 - _fadeColor.r) * t;
  green = _fadeColor.g + (1 - _fadeColor.g) * t;
  blue = _fadeColor.b + (1 - _fadeColor.b) * t;
  alpha = _fadeColor.a + (1 - _fadeColor.a) * t;
  color = engine::Color(red, green, blue, alpha);
  Tint(i);
  const float y = AlignOffset(x, s);
  const float shown = std::max(s, minScaleLimit);
  item->SetLocalScale(Vector3(shown, shown, shown));
  Place(item, x, y);
  SceneObject* o = item->GetSceneObject();
  o->SetActive(true);
  index = 0;
  // Cycle items do not pass through Refill: the handler runs for each item on each pass, with
  // index 0.
  if (fillHandlers_) onInitializeItem.Invoke(o, 0);
}

// ---- building ----

std::string EnchanceScollView::ConfigurationFault() const {
  // An empty result means the layout can go ahead. InitListData asks before it changes anything,
  // so AddInstance can use baseItem and parent without checks.
  SceneObject* base = baseItem.Get();
  SceneObject* window = parent.Get();
  if (!base) return "no baseItem";
  if (!window || !RectOf(window)) return "no parent with a rectangle";
  int instances = _showNum;
  if (type == DragCycleGroupType::NormalList) {
    const RectTransform* item = RectOf(base);
    if (!item) return "the baseItem has no rectangle";
    const bool vertical = listDirection == Direction::verticallyTop || listDirection == Direction::verticallyDown;
    const float w = vertical ? item->GetRect().height : item->GetRect().width;
    const float W = vertical ? RectOf(window)->GetRect().height : RectOf(window)->GetRect().width;
    if (!UsableExtent(w)) return "the baseItem's extent along the list is " + engine::text::FormatFloat(w);
    if (!UsableExtent(W)) return "the parent's extent along the list is " + engine::text::FormatFloat(W);
    if (touchDir == 0) {
      // The same count as in calcNormalListParams: a window of 400 with items of 100 needs 5. A
      // huge ratio would not fit an int, so it is cut to one above the maximum, which the test
      // below rejects.
      const double n = std::ceil(static_cast<double>(W) / w) + 1;
      instances = n > s_MaxInstanceCount ? s_MaxInstanceCount + 1 : static_cast<int>(n);
    }
  }
  if (instances < 1) return "showNum is " + std::to_string(instances);
  if (instances > s_MaxInstanceCount) {
    std::string s = "it asks for ";
    s += std::to_string(instances);
    s += " instances, more than ";
    s += std::to_string(s_MaxInstanceCount);
    return s;
  }
  return {};
}

bool EnchanceScollView::EnsureBuilt() {
  // A failed build leaves built_ false, so later calls try again once the configuration is
  // complete.
  if (!built_) InitListData();
  return built_;
}

void EnchanceScollView::RegisterDragHandlers(KXW::EventTriggerListener* listener) {
  if (!listener) return;
  struct Hook {
    const char* word;
    void (EnchanceScollView::*handler)(SceneObject*, engine::PointerEventData&);
  };
  static constexpr Hook kHooks[] = {{"onDrag", &EnchanceScollView::onDrag},
                                    {"onBeginDrag", &EnchanceScollView::onDragStart},
                                    {"onEndDrag", &EnchanceScollView::onDragEnd}};
  for (std::uintptr_t n = 0; n < std::size(kHooks); ++n) {
    // The view and the handler number form a key by which Contains finds an earlier registration.
    // One object can come here more than once, from AddInstance and again from
    // EnchanceSVItem::Start.
    const engine::EventKey key{this, n + 1};
    KXW::UIEvent* event = listener->GetUIEventByType(kHooks[n].word);
    if (!event || event->Contains(key)) continue;
    // The handler keeps a Ref instead of this, because the listener sits on another object and may
    // outlive the view.
    engine::Ref<EnchanceScollView> self(this);
    auto handler = kHooks[n].handler;
    listener->AddListener(kHooks[n].word, KXW::UIEventHandler{[self, handler](SceneObject* o, engine::PointerEventData& d) {
                                                                if (EnchanceScollView* v = self.Get()) (v->*handler)(o, d);
                                                              },
                                                              key});
  }
}

void EnchanceScollView::AddInstance(int position) {
  SceneObject* base = baseItem.Get();
  engine::Transform* bt = base->GetTransform();
  SceneObject* clone = SceneObject::Instantiate(base, bt->Position(), bt->Rotation(), parent->GetTransform());
  if (auto* esv = clone->GetComponent<EnchanceSVItem>()) {
    // Fills the lists that set_color walks; without it Tint would find nothing to paint.
    esv->init();
    itemESVList.emplace_back(esv);
  }
  RegisterDragHandlers(KXW::EventTriggerListener::Get(clone));
  clone->SetActive(true);
  // These three lists share one index and have to grow together. kUnshown marks the slot as not
  // filled, so Refill takes the first real index as a change.
  itemList.emplace_back(RectOf(clone));
  itemStartAngleList.push_back(angleSpace * static_cast<float>(position));
  itemIndexList.push_back(kUnshown);
}

void EnchanceScollView::InitListData() {
  const std::string fault = ConfigurationFault();
  if (!fault.empty()) {
    // Callers may retry often, so a fault is logged once until a build succeeds.
    if (!faultReported_) {
      std::string s = "EnchanceScollView '";
      s += GetSceneObject() ? GetSceneObject()->Name() : std::string();
      s += "' cannot lay out its items: ";
      s += fault;
      engine::Log::Error(s);
      faultReported_ = true;
    }
    return;
  }
  faultReported_ = false;
  SceneObject* surface = dragItem ? dragItem.Get() : parent.Get();
  RegisterDragHandlers(KXW::EventTriggerListener::Get(surface));
  // The lists are about to forget the old instances, so these are switched off and detached first.
  for (auto& item : itemList) {
    if (RectTransform* t = item.Get()) {
      t->GetSceneObject()->SetActive(false);
      t->SetParent(nullptr);
    }
  }
  itemList.clear();
  itemStartAngleList.clear();
  itemIndexList.clear();
  // Has to come before angleSpace and the loop, because it may change _showNum.
  if (type == DragCycleGroupType::NormalList) calcNormalListParams();
  baseItem->SetActive(false);
  angleSpace = 360.0f / static_cast<float>(_showNum);
  itemESVList.clear();
  for (int i = 0; i < _showNum; ++i) AddInstance(i);
  built_ = true;
  if (type == DragCycleGroupType::Cycle) angleMin = -angleSpace * (static_cast<float>(_maxNum) - 1);
  angleMax = 0;
  // lowest() stands for a limit not set so far. A Cycle, and a NormalList with touchDir 0, already
  // have theirs; otherwise ten items with angleSpace 72 give -648.
  if (angleMin == std::numeric_limits<float>::lowest()) {
    angleMin = -angleSpace * (static_cast<float>(_maxNum) - 1);
    angleMin2 = angleMin - angleSpace;
    std::string s = "angleMin is ";
    s += engine::text::FormatFloat(angleMin);
    s += ", angleMin2 is ";
    s += engine::text::FormatFloat(angleMin2);
    engine::Log::Info(s);
  }
  // The items do not fill the window, so both limits become equal and there is nothing to scroll.
  if (type == DragCycleGroupType::NormalList && showWindowWidth > itemShowWidth * static_cast<float>(_maxNum)) {
    angleMin = angleMax;
    angleMin2 = angleMax - angleSpace;
  }
}

void EnchanceScollView::calcNormalListParams() {
  const RectTransform* item = RectOf(baseItem.Get());
  const RectTransform* window = RectOf(parent.Get());
  if (!item || !window || !ConfigurationFault().empty()) return;  // keeps the last geometry
  const engine::Rect ir = item->GetRect(), wr = window->GetRect();
  const bool vertical = listDirection == Direction::verticallyTop || listDirection == Direction::verticallyDown;
  const float w = vertical ? ir.height : ir.width;
  const float W = vertical ? wr.height : wr.width;
  parentWidth = wr.width;
  parentHeight = wr.height;
  showWindowWidth = W;
  itemShowWidth = w;
  // With another touchDir the count, radius, offset and limits stay as they are; just the sizes
  // are measured.
  if (touchDir != 0) return;
  // One slot more than fits, so that an item can enter while another leaves. A window of 400 with
  // items of 100 gives 5 slots and an angleSpace of 72.
  _showNum = static_cast<int>(std::ceil(W / w)) + 1;
  angleSpace = 360.0f / static_cast<float>(_showNum);
  angleWindow = (W / w) * angleSpace;
  // Chosen so that one angleSpace moves an item by its own extent in LayoutNormal. In the same
  // example _radius is about 159 and _offsetAngle -108, which puts item 1 at -150, flush with the
  // window's edge at -200.
  _radius = 2 * w / deg2rad(angleSpace);
  _offsetAngle = -180 * (W - w) / (_radius * kPI);
  // Ten items in that window give 72 * (10 - 4) = 432, so angleMin is -432 and items 7 to 10 are
  // in view there. Fewer items than fit make e negative and the limit 0.
  const float e = angleSpace * (static_cast<float>(_maxNum) - W / w);
  angleMin = e < 0 ? 0 : -e;
  angleMin2 = angleMin - angleSpace;
}

void EnchanceScollView::toResize() {
  if (itemList.empty() || type != DragCycleGroupType::NormalList) return;
  if (!ConfigurationFault().empty()) return;  // the window became unusable: keep the last geometry
  calcNormalListParams();
  angleMax = 0;
  // Covers both the old and the new count: missing slots are added, and surplus ones are switched
  // off but kept for a later, larger window.
  const int n = std::max(_showNum, static_cast<int>(itemList.size()));
  itemESVList.clear();
  for (int pos = 0; pos < n; ++pos) {
    if (pos < static_cast<int>(itemList.size())) {
      RectTransform* t = itemList[pos].Get();
      if (pos < _showNum) {
        if (t) t->GetSceneObject()->SetActive(true);
        itemStartAngleList[pos] = angleSpace * static_cast<float>(pos);
        itemIndexList[pos] = kUnshown;
      } else if (t) {
        t->GetSceneObject()->SetActive(false);
      }
    } else {
      AddInstance(pos);
    }
  }
  set_showIndex(curShowIndex);
}

// ---- jumps ----

void EnchanceScollView::set_index(int idx) {
  if (!EnsureBuilt()) return;
  float target = -angleSpace * (static_cast<float>(std::min(idx, _maxNum)) - 1);
  // The upper limit is applied last, so it wins. In a List without data angleMin is +angleSpace,
  // and the target still ends at angleMax.
  if (target < angleMin) target = angleMin;
  if (target > angleMax) target = angleMax;
  targetAngle = target;
  set_angle(target);
  // Without this the next Update would carry on a running tween and pull the list away from the
  // jump.
  haveStartEnterFrame = false;
  _angle = target;
}

void EnchanceScollView::set_showIndex(int idx) {
  curShowIndex = idx;
  if (!EnsureBuilt()) return;
  const int64_t k = std::min(idx, _maxNum);
  const int64_t b = int64_t{_showNum} - 1;
  int64_t shown;
  // shown is the item to stand first. With 5 slots and ten items b is 4: idx 3 gives 1, idx 4
  // gives 2 and idx 7 gives 5, which shows items 5 to 8. idx 10 gives 10, and angleMin then limits
  // the target.
  if (k < b) {
    shown = 1;
  } else if (k == b) {
    shown = 2;
  } else if (idx < _maxNum) {
    shown = k - b + 2;
  } else {
    shown = k;
  }
  float target = -angleSpace * static_cast<float>(shown - 1);  // int64: exact for every int
  if (target < angleMin) target = angleMin;
  if (target > angleMax) target = angleMax;
  targetAngle = target;
  set_angle(target);
  haveStartEnterFrame = false;
  // Has to be set before refresh_list, which lays out from _angle.
  _angle = target;
  refresh_list();
}

void EnchanceScollView::refresh_list() {
  if (!EnsureBuilt()) return;
  // Overwrites the remembered indexes, so Refill sees a change in every slot and calls the handler
  // even where the item stays the same.
  std::fill(itemIndexList.begin(), itemIndexList.end(), kRefresh);
  set_angle(_angle);
}

SceneObject* EnchanceScollView::GetSVItemObject(int instanceIndex) const {
  // Takes a slot number from 0, not a data index. A slot whose object was destroyed gives null,
  // just like a number out of range.
  if (instanceIndex < 0 || instanceIndex >= static_cast<int>(itemList.size())) return nullptr;
  RectTransform* t = itemList[instanceIndex].Get();
  return t ? t->GetSceneObject() : nullptr;
}

void EnchanceScollView::fullDisplayItem(int idx) {
  RectTransform* item = nullptr;
  for (size_t i = 0; i < itemIndexList.size(); ++i) {
    // idx is a data index here. If no slot holds it at present, nothing moves.
    if (itemIndexList[i] == idx) {
      item = itemList[i].Get();
      break;
    }
  }
  const RectTransform* window = RectOf(parent.Get());
  if (!item || !window) return;
  const engine::Rect wr = window->GetRect(), ir = item->GetRect();
  const Vector3 p = item->LocalPosition();
  if (listDirection != Direction::verticallyTop && listDirection != Direction::verticallyDown) {
    const float W = wr.width, x = p.x, w = ir.width;
    // Positions count from the window's centre: in a window of 400, an item of 100 at x 180
    // reaches 230 and so passes the edge at 200. An item fully inside causes no tween.
    if (x + w / 2 > W / 2) {
      tweenToNear(idx, listDirection != Direction::horizontalRight);
    } else if (x - w / 2 < -W / 2) {
      tweenToNear(idx, listDirection == Direction::horizontalRight);
    }
  } else {
    const float H = wr.height, y = p.y, h = ir.height;
    if (y + h / 2 > H / 2) {
      tweenToNear(idx, listDirection != Direction::verticallyDown);
    } else if (y - h / 2 < -H / 2) {
      tweenToNear(idx, listDirection == Direction::verticallyDown);
    }
  }
}

// ---- lifecycle ----

void EnchanceScollView::Start() {
  InitTweenFunctions();
  // A script may have caused the build already, for example through set_index; building again
  // would throw those instances away.
  if (!built_) InitListData();
  set_angle(_angle);
}

void EnchanceScollView::Update() {
  // Runs before the tween step, because a completed resize ends in set_showIndex, which stops a
  // running tween.
  if (needResize) {
    toResize();
    needResize = false;
  }
  if (haveStartEnterFrame) tweenUpdate();
}

// ---- EnchanceSVItem ----

void EnchanceSVItem::RemapReferences(const engine::CloneMap& map) {
  for (auto& o : colorControlList) o = map.Map(o);
  scollview = map.Map(scollview);
}

void EnchanceSVItem::init() {
  const size_t n = colorControlList.size();
  // The lists get one entry for each control object, empty where a component is absent, so that
  // set_color can walk them with one index. Calling init again starts from fresh lists.
  imgList.assign(n, {});
  texList.assign(n, {});
  uisImgList.assign(n, {});
  textList.assign(n, {});
  baseDepthList.assign(n, 0);
  baseTextColorList.assign(n, engine::Color());
  for (size_t i = 0; i < n; ++i) {
    SceneObject* go = colorControlList[i].Get();
    if (!go) continue;
    imgList[i] = go->GetComponent<engine::Image>();
    // A skew image is a raw image too, but it keeps its own colours.
    for (auto* raw : go->GetComponents<engine::RawImage>()) {
      if (dynamic_cast<UISkewImage*>(raw)) {
        if (!uisImgList[i]) uisImgList[i] = raw;
      } else if (!texList[i]) {
        texList[i] = raw;
      }
    }
    textList[i] = go->GetComponent<engine::Text>();
    if (auto* skew = uisImgList[i].Get()) baseDepthList[i] = skew->depth();
    if (auto* text = textList[i].Get()) baseTextColorList[i] = text->color;
  }
}

namespace {
void Paint(engine::Graphic* g, const engine::Color& c) {
  // Layout passes set colours again and again, so an unchanged colour must not cause the vertices
  // to be rebuilt.
  if (!g || g->color == c) return;
  g->color = c;
  g->SetVerticesDirty();
}
}  // namespace

void EnchanceSVItem::set_color(const engine::Color& c) {
  for (size_t i = 0; i < imgList.size(); ++i) {
    Paint(imgList[i].Get(), c);
    Paint(texList[i].Get(), c);
    Paint(textList[i].Get(), c);
  }
}

void EnchanceSVItem::set_depth(int d) {
  if (d != _depth) _depth = d;
}

void EnchanceSVItem::Start() {
  // Clones made by AddInstance already have the handlers, and RegisterDragHandlers skips those it
  // finds. This path serves items placed under a carousel by other means.
  if (!autoFindEnchanceScollView) return;
  scollview = GetComponentInParent<EnchanceScollView>();
  if (EnchanceScollView* v = scollview.Get()) v->RegisterDragHandlers(KXW::EventTriggerListener::Get(GetSceneObject()));
}

// ---- EnchanceScollDragItem ----

void EnchanceScollDragItem::Start() {
  EnchanceScollView* v = esv.Get();
  // Without a view no listener is added, so the object takes no part in dragging.
  if (!v) return;
  v->RegisterDragHandlers(GetSceneObject()->AddComponent<KXW::EventTriggerListener>());
}
