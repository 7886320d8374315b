#pragma once
// The angle-driven carousel. Every item instance owns a start angle on a
// circle (its position times the angle step); adding the carousel angle gives
// its current angle, which alone decides the instance's place, scale, tint,
// depth and the logical data index it shows. Instances are recycled: when an
// instance's index changes, `onInitializeItem` asks the scripts to fill it.
//
// Three modes: `NormalList` (a straight, recycled list), `List` (a line that
// shrinks and fades away from the front) and `Cycle` (a ring seen from above).
// Angles decrease as the list advances: index k is in front at
// -angleSpace * (k - 1), so `angleMax` (0) is the start and `angleMin` the end.
//
// Motion runs through one small tween engine on unscaled time: drags trail the
// finger with short tweens, a drag's end adds inertia and snaps to a whole
// angle step, a fling past a limit brakes and springs back.
#include <array>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/collections/Event.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

class EnchanceSVItem;
namespace KXW {
class EventTriggerListener;
}

class EnchanceScollView : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "EnchanceScollView";

  enum class Direction { horizontalRight = 0, horizontalLeft = 1, verticallyTop = 2, verticallyDown = 3 };
  enum class DragCycleGroupType { List = 0, NormalList = 1, Cycle = 2 };
  enum class Align { Top = 0, Center = 1, Bottom = 2, TopBottom = 3, BottomTop = 4 };
  enum class TweenValueType { Angle = 0, AngleSpeed = 1 };
  enum class Method {
    LINEAR = 0,
    EASE_IN,
    EASE_OUT,
    EASE_IN_OUT,
    EASE_OUT_IN,
    EASE_IN_BACK,
    EASE_OUT_BACK,
    EASE_IN_OUT_BACK,
    EASE_OUT_IN_BACK,
    EASE_IN_ELASTIC,
    EASE_OUT_ELASTIC,
    EASE_IN_OUT_ELASTIC,
    EASE_IN_BOUNCE,
    EASE_OUT_BOUNCE,
    EASE_IN_OUT_BOUNCE,
    EASE_OUT_IN_BOUNCE,
    EASE_IN_TO_OUT_ELASTIC,
  };
  static constexpr int kMethodCount = 17;

  using OnInitializeItem = engine::Event<engine::SceneObject*, int>;
  using OnCenterItemChange = engine::Event<engine::SceneObject*, int>;
  using OnStopMove = engine::Event<int>;
  using OnOutStateChange = engine::Event<bool>;
  using StartMove = engine::Event<>;
  // The tween callbacks: operations of the carousel, so a step allocates nothing.
  using UserCall = void (EnchanceScollView::*)();
  using UserCallBack = float (*)(float);

  // The most instances a configuration may ask for (templates come from
  // downloaded bundles); a larger count leaves the carousel inert.
  static inline int s_MaxInstanceCount = 1000;
  // The index of an instance that has shown nothing since it was built, and after refresh_list.
  static constexpr int kUnshown = -9999999;
  static constexpr int kRefresh = -999999999;

  // ---- configuration ----
  Direction listDirection = Direction::horizontalRight;
  DragCycleGroupType type = DragCycleGroupType::NormalList;
  Align alignType = Align::Center;
  int itemHeight = 100;
  engine::Ref<engine::SceneObject> parent;
  engine::Ref<engine::SceneObject> baseItem;
  engine::Ref<engine::SceneObject> dragItem;
  bool connectBeginEnd = false;
  float _radius = 300;
  float tweenToIndexTime = 0.5f;
  engine::Color _fadeColor{0, 0, 0, 1};
  int _showNum = 0;
  int _maxNum = 0;
  bool enableDrag = true;
  float brakeTime = 0.15f;
  float dragBackTime = 0.8f;
  float _farScale = 0.5f;
  float _nearScale = 1.0f;
  float minScaleLimit = 0;
  float _dragStopValue = 0.5f;
  float _dragMult = 0;
  float _slideMult = 1;
  float _nearStopProgress = 0.8f;
  bool mdistanceFollowScale = false;
  float _offsetAngle = 0;
  bool isDynamicList = false;

  // ---- internal state ----
  bool canMove = true;
  int touchDir = 0;
  bool needResize = false;
  float angleMin = std::numeric_limits<float>::lowest();
  float angleMin2 = std::numeric_limits<float>::lowest();
  float angleMax = 0;
  float angleSpace = 0;
  float angleWindow = 0;
  float parentWidth = 0, parentHeight = 0;
  float showWindowWidth = 0, itemShowWidth = 0;
  std::vector<engine::Ref<engine::RectTransform>> itemList;
  std::vector<float> itemStartAngleList;
  std::vector<int> itemIndexList;
  std::vector<engine::Ref<EnchanceSVItem>> itemESVList;
  OnInitializeItem onInitializeItem;
  OnCenterItemChange onCenterItemChange;
  OnStopMove onStopMove;
  StartMove onStartMove;
  OnOutStateChange onOutStart;
  OnOutStateChange onOutEnd;
  float _realAngle = 0;
  float _angle = 0;
  bool outStart = false, outEnd = false;
  int curShowIndex = 1;
  int curIndex = 0;
  float targetAngle = 0;
  bool isCompleteMove = false;

  // Values of the current layout pass.
  engine::RectTransform* curItem = nullptr;
  float curAngle = 0, px = 0, py = 0;
  int index = 0;
  float len = 0;
  int depth = 0;
  float red = 0, green = 0, blue = 0, alpha = 0;
  engine::Color color;
  float lineScale = 0, angleShift = 0, checkAngle = 0;
  int count = 0;
  float minLineScaleLimit = 0;

  // ---- drag and tween state ----
  float sAngle = 0;
  float sx = 0;
  std::vector<engine::Vector2> deltaList;
  float disAngle = 0;
  bool haveStartEnterFrame = false;
  float _ct = 0;
  float _curTweenTime = 0, _totalTweenTime = 0;
  float _startAngle = 0, _toAngle = 0;
  Method _tweenMethod = Method::LINEAR;
  TweenValueType _tweenValueType = TweenValueType::Angle;
  UserCall _updateFunc = nullptr, _completeFunc = nullptr, _nearCompleteF = nullptr, _nearCompleteF2 = nullptr;
  float _lastAngle = 0;
  float angleSpeed = 0;
  float angleTimeSpeed = 0;
  std::array<UserCallBack, kMethodCount> sTransitions{};

  // ---- properties ----
  float radius() const { return _radius; }
  void set_radius(float v);
  int showNum() const { return _showNum; }
  void set_showNum(int v);
  int maxNum() const { return _maxNum; }
  void set_maxNum(int v);
  float farScale() const { return _farScale; }
  void set_farScale(float v);
  float nearScale() const { return _nearScale; }
  void set_nearScale(float v);
  float offsetAngle() const { return _offsetAngle; }
  void set_offsetAngle(float v);
  bool distanceFollowScale() const { return mdistanceFollowScale; }
  void set_distanceFollowScale(bool v);
  float dragMult() const { return _dragMult; }
  void set_dragMult(float v);
  float slideMult() const { return _slideMult; }
  void set_slideMult(float v);

  // ---- layout and index operations ----
  // The layout pass for one angle; the flag is accepted and ignored.
  void set_angle(float a, bool unused = false);
  void InitListData();
  void calcNormalListParams();
  void toResize();
  void set_index(int index);
  void set_showIndex(int index);
  void refresh_list();
  engine::SceneObject* GetSVItemObject(int instanceIndex) const;
  void fullDisplayItem(int index);
  // Whether the items are built (a layout pass before that does nothing).
  bool IsBuilt() const { return built_; }

  static float mod(float a, float b);
  static float deg2rad(float a);

  // ---- motion ----
  void onDragStart(engine::SceneObject* sender, engine::PointerEventData& data);
  void onDrag(engine::SceneObject* sender, engine::PointerEventData& data);
  void onDragEnd(engine::SceneObject* sender, engine::PointerEventData& data);
  void tweenToIndex(int index, bool moveslow);
  void tweenToNear(int index, bool isBottom);
  void SetDynamic(bool isDynamic);
  void tweenAngle(float time, TweenValueType tweenValueType, float toAngle, Method tweenMethod, UserCall updateF,
                  UserCall completeF, UserCall nearCompleteF);
  void tweenUpdate();
  static float execute(float startVar, float endVar, float progress) {
    return (endVar - startVar) * progress + startVar;
  }
  void updateAngle();
  void speedDownAngleChangeUpdate();
  void moveComplete();
  void nearComplete();
  void resetCurAngle();
  void InitTweenFunctions();
  // The easing function of a method; linear for one without an entry.
  float Ease(Method method, float ratio) const;
  // The easing curves of a ratio in [0, 1].
  static float linear(float r);
  static float easeIn(float r);
  static float easeOut(float r);
  static float easeInBack(float r);
  static float easeOutBack(float r);
  static float easeInElastic(float r);
  static float easeOutElastic(float r);
  static float easeOutBounce(float r);
  static float easeInBounce(float r);
  static float easeCombined(UserCallBack f, UserCallBack g, float r);
  static float easeInOut(float r);
  static float easeOutIn(float r);
  static float easeInOutBack(float r);
  static float easeOutInBack(float r);
  static float easeInOutElastic(float r);
  static float easeOutInElastic(float r);
  static float easeInToOutElastic(float r);
  static float easeInOutBounce(float r);
  static float easeOutInBounce(float r);
  // Drag-velocity sampling; the drag handlers do not use them.
  void setExtendDragValue(const engine::Vector2& delta);
  float getExtendDragSpeed() const;

  // Registers the three drag handlers on a listener once, however often it is asked.
  void RegisterDragHandlers(KXW::EventTriggerListener* listener);

  void Start() override;
  void Update() override;

  EnchanceScollView() = default;
  // A copy keeps the configuration; instances, events and tweens belong to the original.
  EnchanceScollView(const EnchanceScollView& o);
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<EnchanceScollView>(); }
  void RemapReferences(const engine::CloneMap& map) override;

 private:
  // Builds the items when none exist; false when the configuration cannot be laid out.
  bool EnsureBuilt();
  // Stores a changed value and lays out again at the current angle.
  template <class T>
  void SetAndLayOut(T& field, T v);
  // Why the configuration cannot be laid out, or empty.
  std::string ConfigurationFault() const;
  void AddInstance(int position);
  void LayoutNormal(int i, engine::RectTransform* item);
  void LayoutList(int i, engine::RectTransform* item);
  void LayoutCycle(int i, engine::RectTransform* item);
  // The logical index instance i shows at the current angle.
  int LogicalIndex(int i) const;
  void Refill(int i, engine::RectTransform* item, int k);
  void Place(engine::RectTransform* item, float x, float y) const;
  float AlignOffset(float x, float s) const;
  void Tint(int i);
  // A logical index wrapped into 1..maxNum; unchanged without data.
  int Wrap(int k) const;
  float LowerLimit() const { return isDynamicList ? angleMin2 : angleMin; }
  float DragAngle(float x, float y);
  float Now() const;

  bool built_ = false;
  bool fillHandlers_ = false;
  bool faultReported_ = false;
};

// The tint of one item instance: the parts to colour, found once at `init`.
class EnchanceSVItem : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "EnchanceSVItem";

  std::vector<engine::Ref<engine::SceneObject>> colorControlList;
  bool autoFindEnchanceScollView = false;
  engine::Ref<EnchanceScollView> scollview;
  int _depth = -1;
  // Per entry of colorControlList (by position); each component may be absent.
  std::vector<engine::Ref<engine::Image>> imgList;
  std::vector<engine::Ref<engine::RawImage>> texList;
  std::vector<engine::Ref<engine::RawImage>> uisImgList;
  std::vector<engine::Ref<engine::Text>> textList;
  // Recorded at init; the carousel does not read them.
  std::vector<int> baseDepthList;
  std::vector<engine::Color> baseTextColorList;

  void init();
  void set_color(const engine::Color& c);
  void set_depth(int d);

  void Start() override;

  EnchanceSVItem() = default;
  EnchanceSVItem(const EnchanceSVItem& o)
      : Behaviour(o), colorControlList(o.colorControlList), autoFindEnchanceScollView(o.autoFindEnchanceScollView) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<EnchanceSVItem>(); }
  void RemapReferences(const engine::CloneMap& map) override;
};

// A drag surface that feeds a carousel.
class EnchanceScollDragItem : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "EnchanceScollDragItem";
  engine::Ref<EnchanceScollView> esv;

  void Start() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<EnchanceScollDragItem>(); }
  void RemapReferences(const engine::CloneMap& map) override { esv = map.Map(esv); }
};
