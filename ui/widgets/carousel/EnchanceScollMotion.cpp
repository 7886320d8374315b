// The carousel's motion: drags, snapping, the angle tween engine and easing.
#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/runtime/Time.h"
#include "ui/widgets/carousel/EnchanceScollView.h"

using engine::Mathf;
using engine::SceneObject;
using M = EnchanceScollView::Method;

// Unscaled time keeps the tweens at normal speed while the game's time scale is changed or zero.
float EnchanceScollView::Now() const { return engine::Time::UnscaledTime(); }

// ---- easing ----

void EnchanceScollView::InitTweenFunctions() {
  using e = EnchanceScollView;
  // Clears the table first, so a method without a set call below holds null, and Ease then returns
  // the ratio unchanged.
  sTransitions = {};
  auto set = [this](M m, UserCallBack f) { sTransitions[static_cast<int>(m)] = f; };
  set(M::LINEAR, e::linear);
  set(M::EASE_IN, e::easeIn);
  set(M::EASE_OUT, e::easeOut);
  set(M::EASE_IN_OUT, e::easeInOut);
  set(M::EASE_OUT_IN, e::easeOutIn);
  set(M::EASE_IN_OUT_BACK, e::easeInOutBack);
  set(M::EASE_OUT_IN_BACK, e::easeOutInBack);
  set(M::EASE_IN_ELASTIC, e::easeInElastic);
  set(M::EASE_OUT_ELASTIC, e::easeOutElastic);
  set(M::EASE_IN_OUT_ELASTIC, e::easeInOutElastic);
  set(M::EASE_IN_BOUNCE, e::easeInBounce);
  set(M::EASE_OUT_BOUNCE, e::easeOutBounce);
  set(M::EASE_IN_OUT_BOUNCE, e::easeInOutBounce);
  set(M::EASE_OUT_IN_BOUNCE, e::easeOutInBounce);
  set(M::EASE_IN_TO_OUT_ELASTIC, e::easeInToOutElastic);
}

float EnchanceScollView::Ease(Method method, float ratio) const {
  // A method number outside the table, or one without a function, gives linear motion instead of a
  // call through a bad pointer.
  const int m = static_cast<int>(method);
  UserCallBack f = m >= 0 && m < kMethodCount ? sTransitions[m] : nullptr;
  return f ? f(ratio) : ratio;
}

// Penner's curves, in single precision as the carousel computes them.
float EnchanceScollView::linear(float r) { return r; }
float EnchanceScollView::easeIn(float r) { return r * r * r; }
// easeIn turned around the point (0.5, 0.5): at 0.5 it gives -0.125 + 1 = 0.875, where easeIn
// gives 0.125.
float EnchanceScollView::easeOut(float r) {
  const float q = r - 1;
  return q * q * q + 1;
}
// Negative while r is below about 0.63, so a tween first backs away from its target; at 1 it gives
// 2.70158 - 1.70158 = 1.
float EnchanceScollView::easeInBack(float r) { return r * r * (2.70158f * r - 1.70158f); }
float EnchanceScollView::easeOutBack(float r) {
  const float q = r - 1;
  return q * q * (2.70158f * q + 1.70158f) + 1;
}
float EnchanceScollView::easeInElastic(float r) {
  if (r == 0 || r == 1) return r;
  return -std::pow(2.0f, 10 * (r - 1)) * std::sin((r - 1 - 0.075f) * (2 * Mathf::PI) / 0.3f);
}
float EnchanceScollView::easeOutElastic(float r) {
  // The formula misses the end slightly, giving about 1.0005 at 1, so both ends are returned as
  // they are.
  if (r == 0 || r == 1) return r;
  return std::pow(2.0f, -10 * r) * std::sin((r - 0.075f) * (2 * Mathf::PI) / 0.3f) + 1;
}
float EnchanceScollView::easeOutBounce(float r) {
  if (r < 1 / 2.75f) return 7.5625f * r * r;
  if (r < 2 / 2.75f) {
    r -= 1.5f / 2.75f;
    return 7.5625f * r * r + 0.75f;
  }
  if (r < 2.5f / 2.75f) {
    r -= 2.25f / 2.75f;
    return 7.5625f * r * r + 0.9375f;
  }
  r -= 2.625f / 2.75f;
  return 7.5625f * r * r + 0.984375f;
}
float EnchanceScollView::easeInBounce(float r) { return 1 - easeOutBounce(1 - r); }
// Runs f in the first half and g in the second, each squeezed to half the time and half the
// height. easeInOut at 0.25 is easeIn(0.5) / 2 = 0.0625.
float EnchanceScollView::easeCombined(UserCallBack f, UserCallBack g, float r) {
  if (r < 0.5f) return f(2 * r) / 2;
  return g(2 * (r - 0.5f)) / 2 + 0.5f;
}
float EnchanceScollView::easeInOut(float r) { return easeCombined(easeIn, easeOut, r); }
float EnchanceScollView::easeOutIn(float r) { return easeCombined(easeOut, easeIn, r); }
float EnchanceScollView::easeInOutBack(float r) { return easeCombined(easeInBack, easeOutBack, r); }
float EnchanceScollView::easeOutInBack(float r) { return easeCombined(easeOutBack, easeInBack, r); }
float EnchanceScollView::easeInOutElastic(float r) { return easeCombined(easeInElastic, easeOutElastic, r); }
float EnchanceScollView::easeOutInElastic(float r) { return easeCombined(easeOutElastic, easeInElastic, r); }
float EnchanceScollView::easeInToOutElastic(float r) { return easeCombined(easeIn, easeOutElastic, r); }
float EnchanceScollView::easeInOutBounce(float r) { return easeCombined(easeInBounce, easeOutBounce, r); }
float EnchanceScollView::easeOutInBounce(float r) { return easeCombined(easeOutBounce, easeInBounce, r); }

// ---- drags ----

float EnchanceScollView::DragAngle(float x, float y) {
  float delta;
  switch (listDirection) {
    case Direction::horizontalRight: delta = x - sx; break;
    case Direction::horizontalLeft: delta = -(x - sx); break;
    case Direction::verticallyTop: delta = y - sx; break;
    case Direction::verticallyDown: delta = -(y - sx); break;
    default: disAngle = 0; return 0;
  }
  // Turns the distance along the list into degrees on a circle of _radius. With _radius 500,
  // _dragMult 0 and a drag of 100 this is 0.2 / pi * 180 * 2.35, about 26.9 degrees.
  disAngle = (_dragMult + 1) * (delta / _radius / Mathf::PI * 180) * 2.35f;
  return disAngle;
}

void EnchanceScollView::onDragStart(SceneObject*, engine::PointerEventData& data) {
  if (!enableDrag) return;
  isCompleteMove = false;
  px = data.position.x;
  py = data.position.y;
  if (canMove && !onStartMove.Empty()) onStartMove.Invoke();
  // Drag targets are this angle plus the whole distance from sx, not a sum of small steps, so
  // rounding does not pile up.
  sAngle = _realAngle;
  switch (listDirection) {
    case Direction::horizontalRight:
    case Direction::horizontalLeft: sx = px; break;
    case Direction::verticallyTop:
    case Direction::verticallyDown: sx = py; break;
  }
  deltaList.clear();
}

void EnchanceScollView::onDrag(SceneObject*, engine::PointerEventData& data) {
  if (!enableDrag) return;
  // True keeps tweenUpdate from starting its brake while the pointer holds the list beyond a
  // limit.
  isCompleteMove = true;
  if (!canMove) return;
  px = data.position.x;
  py = data.position.y;
  float target = sAngle + DragAngle(px, py);
  // Beyond a limit just the share _dragStopValue of the excess counts. With lower at -288, a
  // target of -308 and _dragStopValue 0.5, the list goes to -298.
  if (!connectBeginEnd) {
    const float lower = LowerLimit();
    if (target < lower) {
      target = lower + _dragStopValue * (target - lower);
    } else if (target > angleMax) {
      target = angleMax + _dragStopValue * (target - angleMax);
    }
  }
  targetAngle = target;
  // Each drag event restarts a short tween from the current _angle. This smooths the steps between
  // events and lets tweenUpdate measure the angleTimeSpeed that onDragEnd turns into a throw.
  tweenAngle(0.1f, TweenValueType::Angle, target, Method::EASE_OUT, &EnchanceScollView::updateAngle, nullptr, nullptr);
}

void EnchanceScollView::onDragEnd(SceneObject*, engine::PointerEventData& data) {
  if (!enableDrag) return;
  isCompleteMove = false;
  if (!canMove) return;
  px = data.position.x;
  py = data.position.y;
  const float d = DragAngle(px, py);
  float target = d + sAngle + _slideMult * angleTimeSpeed * (_dragMult + 1);
  targetAngle = target;
  curIndex = 0;
  const float steps = target / angleSpace;
  // Snaps in the direction of the drag, not to the nearest item. With angleSpace 36 and a target
  // of -50, a negative d gives floor(-1.39) * 36 = -72; otherwise ceil gives -36.
  const float snapped = (d < 0 ? std::floor(steps) : std::ceil(steps)) * angleSpace;
  const float lower = LowerLimit();
  float c;
  if (connectBeginEnd) {
    targetAngle = snapped;
    c = snapped;
  } else {
    // A target outside the limits stays unsnapped: the tween runs over the edge, tweenUpdate
    // brakes it and moveComplete brings it back. curIndex comes from the limited angle c, so -72
    // with angleSpace 36 gives 1 + 2 = 3.
    if (target >= lower && target <= angleMax) targetAngle = snapped;
    c = target < lower ? lower : (target > angleMax ? angleMax : target);
  }
  curIndex = Mathf::FloorToInt(1 - c / angleSpace);
  const float time = std::fabs(_angle - targetAngle) / 360 + 0.2f;
  if (connectBeginEnd) {
    curIndex = Wrap(curIndex);
    tweenAngle(time, TweenValueType::Angle, targetAngle, Method::EASE_OUT, &EnchanceScollView::updateAngle,
               &EnchanceScollView::resetCurAngle, &EnchanceScollView::nearComplete);
    return;
  }
  // Already beyond a limit, so there is no throw and moveComplete starts the way back. It hands
  // tweenAngle a null near callback, which is why nearComplete is set after the call and not
  // before.
  if (_angle > angleMax || _angle < lower) {
    moveComplete();
    _nearCompleteF = &EnchanceScollView::nearComplete;
    return;
  }
  tweenAngle(time, TweenValueType::Angle, targetAngle, Method::EASE_OUT, &EnchanceScollView::updateAngle,
             &EnchanceScollView::moveComplete, &EnchanceScollView::nearComplete);
}

void EnchanceScollView::setExtendDragValue(const engine::Vector2& delta) {
  if (deltaList.size() == 2) deltaList.erase(deltaList.begin());
  deltaList.emplace_back(delta.x, Now());
}

float EnchanceScollView::getExtendDragSpeed() const {
  float distance = 0, time = 0;
  for (size_t i = 1; i < deltaList.size(); ++i) {
    distance += deltaList[i].x;
    time += deltaList[i].y - deltaList[0].y;
  }
  return distance / (1e-8f + time) * 0.0625f;
}

// ---- completions ----

void EnchanceScollView::moveComplete() {
  float target;
  const float lower = LowerLimit();
  // A list shorter than its window has a single rest position, angleMax, even if the angle lies
  // within the limits.
  if (type == DragCycleGroupType::NormalList && showWindowWidth > itemShowWidth * static_cast<float>(_maxNum)) {
    target = angleMax;
  } else if (_angle > angleMax) {
    target = angleMax;
  } else if (_angle < lower) {
    target = lower;
  } else {
    return;
  }
  _angle = _realAngle;
  // The way back starts outside the limits; with this false, tweenUpdate would take it for an
  // overshoot and brake it again.
  isCompleteMove = true;
  tweenAngle(dragBackTime, TweenValueType::Angle, target, Method::EASE_OUT, &EnchanceScollView::updateAngle, nullptr,
             nullptr);
}

void EnchanceScollView::nearComplete() {
  if (onStopMove.Empty()) return;
  // A NormalList counts from where it really stands: -72 with angleSpace 36 gives 3. The other
  // types report the curIndex stored when the target was chosen.
  if (type == DragCycleGroupType::NormalList) {
    onStopMove.Invoke(Mathf::RoundToInt(-_realAngle / angleSpace) + 1);
  } else {
    onStopMove.Invoke(curIndex);
  }
}

void EnchanceScollView::resetCurAngle() {
  // One lap of the data: limits of -324 and 0 with angleSpace 36 give 360. An angle of -400 then
  // becomes -40 and +50 becomes -310, so the result is above -range and at most 0.
  const float range = angleMax - angleMin + angleSpace;
  if (!(range > 0)) return;  // no lap to fold into (no data)
  float r = std::fmod(_realAngle, range);
  if (r > 0) r -= range;
  _realAngle = _angle = r;
}

// ---- jumps by tween ----

void EnchanceScollView::SetDynamic(bool isDynamic) {
  if (isDynamic == isDynamicList) return;
  isDynamicList = isDynamic;
  tweenToIndex(curIndex, true);
}

void EnchanceScollView::tweenToIndex(int idx, bool moveslow) {
  if (!EnsureBuilt()) return;
  const float k = static_cast<float>(std::min(idx, _maxNum)) - 1;
  if (!connectBeginEnd) {
    float target = -angleSpace * k;
    if (target < angleMin) target = angleMin;
    if (target > angleMax) target = angleMax;
    targetAngle = target;
    curIndex = Mathf::FloorToInt(1 - target / angleSpace);
    if (moveslow) {
      tweenAngle(0.75f, TweenValueType::Angle, target, Method::EASE_OUT, &EnchanceScollView::updateAngle, nullptr,
                 &EnchanceScollView::nearComplete);
    } else {
      // tweenToIndexTime is the time for 360 degrees, so a move of 180 takes half of it, unlike
      // the fixed time of the slow move.
      tweenAngle(tweenToIndexTime * std::fabs(_angle - target) / 360, TweenValueType::Angle, target, Method::EASE_IN_OUT,
                 &EnchanceScollView::updateAngle, nullptr, &EnchanceScollView::nearComplete);
    }
    return;
  }
  // Folds the angle into one lap first. After several turns all three candidates below, which lie
  // one lap apart, could otherwise be far away.
  resetCurAngle();
  const float n = static_cast<float>(_maxNum);
  // Takes the shortest way round. With ten items and angleSpace 36, going from item 10 at -324 to
  // item 1 gives the candidates 360, 0 and -360; the last is 36 degrees away, so the list moves
  // one step on instead of running back.
  const float c1 = -angleSpace * (k - n);
  const float c2 = -angleSpace * k;
  const float c3 = -angleSpace * (k + n);
  const float d1 = std::fabs(c1 - _realAngle), d2 = std::fabs(c2 - _realAngle), d3 = std::fabs(c3 - _realAngle);
  // Taken from c2, so curIndex does not carry the extra lap of c1 or c3.
  curIndex = Mathf::FloorToInt(1 - c2 / angleSpace);
  float target, distance;
  if (d1 <= d2 && d1 <= d3) {
    target = c1, distance = d1;
  } else if (d2 <= d1 && d2 <= d3) {
    target = c2, distance = d2;
  } else if (d3 < d1 && d3 < d2) {
    target = c3, distance = d3;
  } else {
    return;
  }
  targetAngle = target;
  tweenAngle(tweenToIndexTime * distance / 360, TweenValueType::Angle, target, Method::EASE_IN_OUT,
             &EnchanceScollView::updateAngle, nullptr, &EnchanceScollView::nearComplete);
}

void EnchanceScollView::tweenToNear(int idx, bool isBottom) {
  const float a = angleSpace * (static_cast<float>(std::min(idx, _maxNum)) - 1);
  // Puts the item at the first edge of the window, or with isBottom at the last. With angleSpace
  // 72 and angleWindow 288, item 6 gives -360, or 288 - 360 - 72 = -144, which shows items 3 to 6.
  float target = isBottom ? angleWindow - a - angleSpace : -a;
  if (target < angleMin) target = angleMin;
  if (target > angleMax) target = angleMax;
  targetAngle = target;
  tweenAngle(0.3f, TweenValueType::Angle, target, Method::EASE_IN_OUT, &EnchanceScollView::updateAngle, nullptr,
             &EnchanceScollView::nearComplete);
}

// ---- the tween engine ----

void EnchanceScollView::tweenAngle(float time, TweenValueType tweenValueType, float toAngle, Method tweenMethod,
                                   UserCall updateF, UserCall completeF, UserCall nearCompleteF) {
  // Records the tween in place of any running one and moves nothing yet: Update calls tweenUpdate
  // while haveStartEnterFrame is set.
  _totalTweenTime = time;
  _toAngle = toAngle;
  _tweenMethod = tweenMethod;
  _tweenValueType = tweenValueType;
  _updateFunc = updateF;
  _completeFunc = completeF;
  _nearCompleteF = nearCompleteF;
  _curTweenTime = 0;
  _startAngle = _angle;
  // A running tween keeps its clock. Resetting _ct on every drag event would lose the time since
  // the last frame.
  if (!haveStartEnterFrame) {
    _ct = Now();
    haveStartEnterFrame = true;
  }
}

void EnchanceScollView::updateAngle() { set_angle(_angle); }

void EnchanceScollView::speedDownAngleChangeUpdate() {
  // angleSpeed is in degrees per frame here; the speed tween in tweenUpdate lowers it to 0 over
  // brakeTime.
  _angle += angleSpeed;
  set_angle(_angle);
}

void EnchanceScollView::tweenUpdate() {
  const float now = Now();
  float dt = now - _ct;
  // angleTimeSpeed divides by dt, so a frame without elapsed time counts as one millisecond.
  if (dt == 0) dt = 0.001f;
  _ct = now;
  _curTweenTime += dt;
  if (_totalTweenTime - _curTweenTime > 0) {
    const float p = Ease(_tweenMethod, _curTweenTime / _totalTweenTime);
    // Reports the stop shortly before the motion ends. The pointer is cleared before the call, so
    // the next frame does not repeat it; the copy in _nearCompleteF2 is called on the last step.
    if (p > _nearStopProgress && _nearCompleteF) {
      const UserCall f = _nearCompleteF;
      _nearCompleteF2 = f;
      _nearCompleteF = nullptr;
      (this->*f)();
    }
    if (_tweenValueType == TweenValueType::AngleSpeed) {
      angleSpeed = execute(_startAngle, _toAngle, p);
      angleTimeSpeed = angleSpeed / dt;
    } else {
      _lastAngle = _angle;
      _angle = execute(_startAngle, _toAngle, p);
      angleSpeed = _angle - _lastAngle;
      angleTimeSpeed = angleSpeed / dt;
      // An open list that passes a limit switches from an angle tween to a speed tween, from the
      // present angleSpeed down to 0. _completeFunc is kept, so after onDragEnd moveComplete still
      // pulls the list back. isCompleteMove stops the switch from happening twice.
      if (!connectBeginEnd && !isCompleteMove &&
          (_angle > angleMax || (!isDynamicList && _angle < angleMin) || (isDynamicList && _angle < angleMin2))) {
        _curTweenTime = 0;
        _toAngle = 0;
        _startAngle = angleSpeed;
        _totalTweenTime = brakeTime;
        _updateFunc = &EnchanceScollView::speedDownAngleChangeUpdate;
        _tweenValueType = TweenValueType::AngleSpeed;
        _tweenMethod = Method::LINEAR;
        isCompleteMove = true;
      }
    }
    if (_updateFunc) (this->*_updateFunc)();
    return;
  }
  // Cleared before the callbacks, because moveComplete may start a new tween that sets it again;
  // clearing it afterwards would stop that tween at once.
  haveStartEnterFrame = false;
  const float p = Ease(_tweenMethod, 1);
  if (_tweenValueType == TweenValueType::AngleSpeed) {
    angleSpeed = execute(_startAngle, _toAngle, p);
    angleTimeSpeed = angleSpeed / dt;
  } else {
    _angle = execute(_startAngle, _toAngle, p);
  }
  if (_updateFunc) (this->*_updateFunc)();
  if (_nearCompleteF) {
    const UserCall f = _nearCompleteF;
    _nearCompleteF = nullptr;
    (this->*f)();
  }
  if (_nearCompleteF2) {
    const UserCall f = _nearCompleteF2;
    _nearCompleteF2 = nullptr;
    (this->*f)();
  }
  if (_completeFunc) (this->*_completeFunc)();
}
