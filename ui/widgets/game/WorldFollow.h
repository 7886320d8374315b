#pragma once
// UI elements tied to the world: a label kept over a world object through the
// map's camera, a life bar moved to its object, a static registry of UI-to-
// target bindings with pooled records, and a view-area visibility report.
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

class UpdateUIPosByObject : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "UpdateUIPosByObject";

  // The map's render camera and the scene helpers' world-to-UI conversion:
  // those areas sit above the UI and install them at start-up; while either
  // is missing the element stays where it is.
  static inline engine::Camera* (*WorldCamera)() = nullptr;
  static inline engine::Vector2 (*WorldToUIPoint)(const engine::Canvas*, const engine::Vector3&,
                                                  const engine::Camera*) = nullptr;

  engine::Ref<engine::SceneObject> followObj;
  float mYOffset = 0;
  engine::Ref<engine::RectTransform> rectTrans;
  engine::Ref<engine::Canvas> canvas;
  std::vector<engine::Ref<engine::Transform>> childs;

  void SetInfo(engine::SceneObject* go, float yOffset) {
    followObj = go;
    mYOffset = yOffset;
  }
  void Start() override;
  void LateUpdate() override;
  UpdateUIPosByObject() = default;
  UpdateUIPosByObject(const UpdateUIPosByObject& o) : Behaviour(o), followObj(o.followObj), mYOffset(o.mYOffset) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UpdateUIPosByObject>(); }
  void RemapReferences(const engine::CloneMap& map) override { followObj = map.Map(followObj); }
};

class LifebarFollow : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "LifebarFollow";
  engine::Ref<engine::SceneObject> obj;
  engine::Ref<engine::Slider> slider;

  void Start() override;
  void Update() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<LifebarFollow>(); }
  void RemapReferences(const engine::CloneMap& map) override { obj = map.Map(obj); }
};

class UIBindToGO : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "UIBindToGO";
  struct BTG {
    engine::Ref<engine::Transform> stran;
    engine::Ref<engine::Transform> ttran;
    engine::Vector3 offset;
  };

  static std::shared_ptr<BTG> Bind(engine::Transform* stran, engine::Transform* ttran, const engine::Vector3& offset);
  static void UnBind(int idx);
  static std::shared_ptr<BTG> Pop();
  static void Push(const std::shared_ptr<BTG>& btg);
  static int index() { return index_; }
  static size_t BoundCount() { return bindMap_.size(); }
  static void ResetForTests();

  // Empty in this build: it exists so that a patch can replace it.
  void LateUpdate() override;
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<UIBindToGO>(); }

 private:
  static inline std::vector<std::shared_ptr<BTG>> bTGs_;
  static inline std::unordered_map<int, std::shared_ptr<BTG>> bindMap_;
  static inline int index_ = 0;
};

class CheckUIInViewArea : public engine::Behaviour {
 public:
  static constexpr const char* kTypeName = "CheckUIInViewArea";
  using OnVisible = std::function<void(bool visible, engine::SceneObject* o)>;

  engine::Ref<engine::SceneObject> ViewRectControlObj;
  OnVisible mOnVisible;
  engine::Ref<engine::RectTransform> mViewRectTransform;
  engine::Ref<engine::RectTransform> mThisObjRectTransform;
  float mWidth = 700;
  float mHeight = 300;
  bool isVisible = false;
  bool nextFrame = false;

  void SetOnVisibleCallback(OnVisible callback) { mOnVisible = std::move(callback); }
  bool IsRectTransformOverlap(const engine::RectTransform& rect1, const engine::RectTransform& rect2) const;
  void Start() override;
  void LateUpdate() override;
  CheckUIInViewArea() = default;
  CheckUIInViewArea(const CheckUIInViewArea& o)
      : Behaviour(o), ViewRectControlObj(o.ViewRectControlObj), mWidth(o.mWidth), mHeight(o.mHeight) {}
  std::shared_ptr<engine::Component> Clone() const override { return CloneAs<CheckUIInViewArea>(); }
  void RemapReferences(const engine::CloneMap& map) override { ViewRectControlObj = map.Map(ViewRectControlObj); }
};
